#include "core/uWebBrowser.h"

#include "core/mGlobvars.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {
TWebBrowserFabrik fabrik() {
    static const TWebBrowserFabrik f = []() -> TWebBrowserFabrik {
        // WebEngine asks at its load whether its views may share their OpenGL contexts.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Beside the program; in the build tree, the build's program folder (tests and tools elsewhere).
        QStringList fehler;
        for (const QString& datei :
             {QCoreApplication::applicationDirPath() + QStringLiteral("/libtarvion_webbrowser.so"),
              QStringLiteral(TARVION_WEBBROWSER_BAU)}) {
            QLibrary lib(datei);
            if (auto e = reinterpret_cast<TWebBrowserFabrik>(lib.resolve("tarvionWebBrowserErzeugen")))
                return e;
            fehler << lib.errorString();
        }
        if (Vars)
            Vars->mServiceLog(QStringLiteral("Browser nicht geladen: ") + fehler.join(QStringLiteral("; ")));
        return nullptr;
    }();
    return f;
}
} // namespace

QWidget* WebBrowserErzeugen(QWidget* parent, TWebBrowserAnbindung& a) {
    const TWebBrowserFabrik f = fabrik();
    return f ? f(parent, &a) : nullptr;
}
