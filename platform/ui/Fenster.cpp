/*
 * Fits top-level windows into the screen's work area as they are shown. An event filter on the
 * application catches the Show event and hands the window to FensterEinpassen(), which widens it
 * for its title, limits it to the work area less the frame, and moves it inside. Pixel constants
 * are meant for 96 dpi and scaled to the window's screen.
 */
#include "platform/ui/Fenster.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tui {

namespace {

// At 144 dpi, 36 px become 54.
int skaliert(const QWidget* fenster, int px) {
    const QScreen* s = fenster && fenster->screen() ? fenster->screen() : QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInch() : 96.0;
    return qRound(px * dpi / 96.0);
}

// The frame the platform reports around the client area (none before a window manager has mapped it).
struct TRahmen {
    int links, oben, rechts, unten;
};

// Before the window is mapped the frame equals the client area and the top would be 0, so at least
// the estimated title bar height is reserved.
TRahmen rahmen(const QWidget* fenster) {
    const QRect g = fenster->geometry(), f = fenster->frameGeometry();
    return {g.left() - f.left(), std::max(TitelleisteHoehe(fenster), g.top() - f.top()),
            f.right() - g.right(), f.bottom() - g.bottom()};
}

class TEinpasser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        // Spontaneous show events come from the window system, such as on restoring a minimised
        // window; those leave size and position alone.
        if (ev->type() == QEvent::Show && !ev->spontaneous() && obj->isWidgetType()) {
            auto* w = static_cast<QWidget*>(obj);
            const Qt::WindowType typ = w->windowType();
            if (w->isWindow() &&
                (typ == Qt::Window || typ == Qt::Dialog || typ == Qt::Sheet || typ == Qt::Tool))
                FensterEinpassen(w);
        }
        return QObject::eventFilter(obj, ev);
    }
};

} // namespace

int TitelleisteHoehe(const QWidget* fenster) {
    return skaliert(fenster, 36);
}

int TitelBreite(const QWidget* fenster) {
    QString titel = fenster->windowTitle();
    // Qt's placeholder for the modified mark is not shown as such, so it must not count towards
    // the width.
    titel.remove(QStringLiteral("[*]"));
    if (titel.isEmpty()) return 0;
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    // Icon, three buttons and the bar's margins beside the text.
    return QFontMetrics(f).horizontalAdvance(titel) + skaliert(fenster, 28 + 3 * 32 + 32);
}

QRect Arbeitsbereich(const QWidget* fenster) {
    const QScreen* s = fenster && fenster->screen() ? fenster->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1366, 768);
}

void FensterEinpassen(QWidget* fenster) {
    if (!fenster || !fenster->isWindow()) return;
    if (fenster->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QRect wa = Arbeitsbereich(fenster);
    const TRahmen r = rahmen(fenster);
    QSize soll = fenster->size();
    soll.setWidth(std::min(std::max(soll.width(), TitelBreite(fenster)), wa.width() - r.links - r.rechts));
    soll.setHeight(std::min(soll.height(), wa.height() - r.oben - r.unten));
    // Applied last, so the window's own minimum size wins even over the work area.
    soll = soll.expandedTo(fenster->minimumSize()).boundedTo(fenster->maximumSize());
    // The client area in the work area; the room for the title bar above it is kept by the height, the
    // window manager puts the bar there.
    const QRect g = fenster->geometry();
    // QRect::right() is the last pixel inside, hence the + 1. In a work area 1920 wide starting at
    // 0, without side frames, a window 800 wide at 1500 moves to 1120. The outer max lets the left
    // edge win when the window is too wide.
    const int x = std::max(wa.left() + r.links, std::min(g.left(), wa.right() + 1 - r.rechts - soll.width()));
    const int y = std::max(wa.top(), std::min(g.top(), wa.bottom() + 1 - r.unten - soll.height()));
    if (x != g.left() || y != g.top())
        fenster->setGeometry(QRect(QPoint(x, y), soll));
    else if (soll != fenster->size())
        fenster->resize(soll);
}

void FensterEinpassenAnmelden() {
    static TEinpasser* einpasser = nullptr;
    // A second call installs no second filter; a call before the application object exists does
    // nothing and can be repeated later.
    if (einpasser || !qApp) return;
    einpasser = new TEinpasser(qApp);
    qApp->installEventFilter(einpasser);
}

} // namespace tui
