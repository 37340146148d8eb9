#pragma once
// The window "Aktuelle Informationen aus dem Web": the maker's news page at start in an embedded browser
// (Qt WebEngine), shown once the page has loaded; pages it opens in a new window go to the user's
// default browser after the link check. The check box keeps the window away for 7 days.

#include <QDialog>
#include <QUrl>

class QCheckBox;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;

class TAktuelleInfoAusdemWebForm : public QDialog {
    Q_OBJECT
public:
    // Starts loading the news page when it is reachable.
    explicit TAktuelleInfoAusdemWebForm(QWidget* parent = nullptr);

    QWebEngineView* EdgeBrowser1 = nullptr;
    QCheckBox* cbNichtMehrAnzeigen = nullptr;

    // The page that is loaded (empty when none).
    QUrl Seite() const { return m_seite; }
    // The browser's profile of the program: cookies and cache kept below the user's data folder
    // ("Tarvion26.WebEngine" in the XDG data folder).
    static QWebEngineProfile* Profil();

signals:
    // The navigation to the news page ended (after the browser was shown or left hidden).
    void navigationBeendet(bool IsSuccess);

protected:
    void done(int r) override;

private:
    void FormCreate();
    void EdgeBrowser1NavigationCompleted(bool IsSuccess);
    void EdgeBrowser1NewWindowRequested(QWebEngineNewWindowRequest& Args);
    void FormClose();

    QUrl m_seite;
};
