#pragma once
// The window "Aktuelle Informationen aus dem Web": the maker's news page at start in an embedded browser
// (Qt WebEngine, in its module: uWebBrowser.h), shown once the page has loaded; pages it opens in a new
// window go to the user's default browser after the link check. The check box keeps the window away for
// 7 days.

#include <QDialog>
#include <QUrl>

#include <functional>

class QCheckBox;
class QWebEngineView;

class TAktuelleInfoAusdemWebForm : public QDialog {
    Q_OBJECT
public:
    // Starts loading the news page when it is reachable (and the browser's module could be loaded).
    explicit TAktuelleInfoAusdemWebForm(QWidget* parent = nullptr);

    QWebEngineView* EdgeBrowser1 = nullptr;
    QCheckBox* cbNichtMehrAnzeigen = nullptr;

    // The page that is loaded (empty when none).
    QUrl Seite() const { return m_seite; }

signals:
    // The navigation to the news page ended (after the browser was shown or left hidden).
    void navigationBeendet(bool IsSuccess);

protected:
    void done(int r) override;

private:
    void FormCreate();
    void EdgeBrowser1NavigationCompleted(bool IsSuccess);
    void EdgeBrowser1NewWindowRequested(const QUrl& Adresse);
    void FormClose();

    QUrl m_seite;
    // EdgeBrowser1 as widget, and the load of an address into it.
    QWidget* m_browser = nullptr;
    std::function<void(const QUrl&)> m_laden;
};
