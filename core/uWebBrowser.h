#pragma once
// The embedded browser of the news window. Qt WebEngine and the sixty libraries below it live in a module
// of their own (libtarvion_webbrowser.so beside the program), loaded at the first news window instead of
// at every start of the program.

#include <QUrl>

#include <functional>

class QWebEngineView;
class QWidget;

struct TWebBrowserAnbindung {
    // Set by the caller: the navigation ended; the page asks to open an address in a new window.
    std::function<void(bool)> NavigationBeendet;
    std::function<void(const QUrl&)> NeuesFenster;
    // Set by the module: the view, and the load of an address into it.
    QWebEngineView* View = nullptr;
    std::function<void(const QUrl&)> Laden;
};

// A hidden browser view, child of parent, on the program's profile (cookies and cache below the user's
// data folder, "Tarvion26.WebEngine" in the XDG data folder); nullptr when the module cannot be loaded.
QWidget* WebBrowserErzeugen(QWidget* parent, TWebBrowserAnbindung& a);

// The module's entry point.
extern "C" using TWebBrowserFabrik = QWidget * (*)(QWidget * parent, TWebBrowserAnbindung* a);
