#pragma once
// The window "Aktuelle Informationen aus dem Web": the maker's news page at start. The page is shown as
// rich text (no scripts run); its links open in the user's default browser after the link check. The
// check box keeps the window away for 7 days.

#include <QDialog>
#include <QUrl>

class QCheckBox;
class QTextBrowser;

class TAktuelleInfoAusdemWebForm : public QDialog {
    Q_OBJECT
public:
    // Loads the news page when it is reachable.
    explicit TAktuelleInfoAusdemWebForm(QWidget* parent = nullptr);

    QTextBrowser* EdgeBrowser1 = nullptr;
    QCheckBox* cbNichtMehrAnzeigen = nullptr;

    // The page that was loaded (empty when none).
    QUrl Seite() const { return m_seite; }

protected:
    void done(int r) override;

private:
    void FormCreate();
    void EdgeBrowser1NavigationCompleted(bool IsSuccess, const QByteArray& html);
    void EdgeBrowser1NewWindowRequested(const QUrl& url);
    void FormClose();

    QUrl m_seite;
};
