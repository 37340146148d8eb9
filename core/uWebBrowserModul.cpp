// libtarvion_webbrowser.so: the news window's browser on Qt WebEngine (see uWebBrowser.h).

#include "core/uWebBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace QtWebEngineCore {
// What WebEngine runs when it is loaded before the application object: the OpenGL context its views share.
Q_DECL_IMPORT void initialize();
} // namespace QtWebEngineCore

namespace {
QWebEngineProfile* profil() {
    static QWebEngineProfile* p = nullptr;
    if (!p) {
        // Loaded after the application object: the share context is set up now, before the first view.
        QtWebEngineCore::initialize();
        p = new QWebEngineProfile(QStringLiteral("Tarvion26"), qApp);
        const QString ordner = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/Tarvion26.WebEngine");
        QDir().mkpath(ordner);
        p->setPersistentStoragePath(ordner);
        p->setCachePath(ordner + QStringLiteral("/Cache"));
    }
    return p;
}
} // namespace

extern "C" Q_DECL_EXPORT QWidget* tarvionWebBrowserErzeugen(QWidget* parent, TWebBrowserAnbindung* a) {
    auto* view = new QWebEngineView(parent);
    view->setPage(new QWebEnginePage(profil(), view));
    view->hide();
    QObject::connect(view, &QWebEngineView::loadFinished, view, [f = a->NavigationBeendet](bool ok) {
        if (f) f(ok);
    });
    QObject::connect(view->page(), &QWebEnginePage::newWindowRequested, view,
                     [f = a->NeuesFenster](QWebEngineNewWindowRequest& r) {
                         if (f) f(r.requestedUrl());
                     });
    a->View = view;
    a->Laden = [view](const QUrl& u) { view->load(u); };
    return view;
}
