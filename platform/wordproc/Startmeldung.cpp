/*
 * Announces a program about to be started to the X11 window manager and returns the startup id it
 * is to be started with. StartmeldungAnkuendigen opens its own connection, creates a tiny window
 * that is never shown, obtains the server's time through it and sends the message in pieces to the
 * root window. The id contains that time, so the time has to be known before id and message are
 * built. The small helper types free replies and close the connection on every way out.
 */
#include "platform/wordproc/Startmeldung.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

struct XcbFrei {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbAntwort = std::unique_ptr<T, XcbFrei>;

// xcb_connect returns an object even when connecting fails, and that one must be given to
// xcb_disconnect too; the destructor does so on each return.
struct Verbindung {
    xcb_connection_t* c = nullptr;
    ~Verbindung() {
        if (c) xcb_disconnect(c);
    }
};

// The 0 lets the server create an atom it does not know yet; without a reply the result is
// XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const XcbAntwort<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_ATOM_NONE;
}

// A value in the message's quoting: blanks, quotes and backslashes escaped by a backslash.
QString zitiert(const QString& s) {
    QString out;
    for (const QChar ch : s) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('"') || ch == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

} // namespace

QString StartmeldungAnkuendigen(const QString& bin, const QString& name, const QString& wmClass) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return QString();
    Verbindung v;
    int iScreen = 0;
    v.c = xcb_connect(nullptr, &iScreen);
    if (!v.c || xcb_connection_has_error(v.c)) return QString();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(v.c));
    for (int i = 0; i < iScreen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) return QString();
    const xcb_window_t root = it.data->root;

    // The server's time of now: a property changed on a window of our own, read from its notice.
    const xcb_window_t w = xcb_generate_id(v.c);
    // xcb expects the values in ascending order of their mask bits: override-redirect, then the
    // event mask, without which no property notice would arrive.
    const uint32_t werte[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(v.c, XCB_COPY_FROM_PARENT, w, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, werte);
    const xcb_atom_t zeitAtom = atom(v.c, "_TARVION_STARTZEIT");
    // No data is needed: replacing a property raises a notice even when its content is empty.
    xcb_change_property(v.c, XCB_PROP_MODE_REPLACE, w, zeitAtom, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(v.c);
    xcb_timestamp_t zeit = 0;
    // A broken connection yields null and ends the loop with zeit still 0, which is handled below.
    while (xcb_generic_event_t* e = xcb_wait_for_event(v.c)) {
        const XcbAntwort<xcb_generic_event_t> ereignis(e);
        if ((e->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if (p->window == w && p->atom == zeitAtom) {
                zeit = p->time;
                break;
            }
        }
    }
    if (zeit == 0) {
        xcb_destroy_window(v.c, w);
        return QString();
    }

    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    // Keeps ids of one process apart even when two starts get the same server time.
    static int iZaehler = 0;
    const QString id = QStringLiteral("tarvion-%1-%2-%3-%4_TIME%5")
                           .arg(QCoreApplication::applicationPid())
                           .arg(QString::fromLocal8Bit(host).remove(QLatin1Char(' ')), bin)
                           .arg(++iZaehler)
                           .arg(zeit);
    // "new:" with the id and what the window manager matches the started program's windows by, sent
    // to the root window in pieces of 20 bytes, the first as _NET_STARTUP_INFO_BEGIN, the end a NUL.
    const QByteArray meldung = (QStringLiteral("new: ID=%1 NAME=%2 SCREEN=%3 BIN=%4 WMCLASS=%5 TIMESTAMP=%6")
                                    .arg(zitiert(id), zitiert(name))
                                    .arg(iScreen)
                                    .arg(zitiert(bin), zitiert(wmClass))
                                    .arg(zeit))
                                   .toUtf8() +
                               QByteArray(1, '\0');
    const xcb_atom_t beginn = atom(v.c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t weiter = atom(v.c, "_NET_STARTUP_INFO");
    // A message of 130 bytes, its NUL included, goes out as 7 events; the last carries 10 bytes,
    // followed by zeros from the memset.
    for (qsizetype i = 0; i < meldung.size(); i += 20) {
        xcb_client_message_event_t m;
        std::memset(&m, 0, sizeof m);
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 8;
        // Receivers put the pieces together by this window, so it is the same in all of them and
        // is destroyed after the last.
        m.window = w;
        m.type = i == 0 ? beginn : weiter;
        std::memcpy(m.data.data8, meldung.constData() + i,
                    static_cast<size_t>(std::min<qsizetype>(20, meldung.size() - i)));
        xcb_send_event(v.c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&m));
    }
    xcb_destroy_window(v.c, w);
    xcb_flush(v.c);
    // Waiting for a reply ensures that the server has handled the requests before it when the
    // connection closes on return.
    const XcbAntwort<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(v.c, xcb_get_input_focus(v.c), nullptr));
    return id;
}
