#pragma once
// Startup notification for a program the user starts from this one (freedesktop.org "startup
// notification"): on X11 the window manager gives the started program's first window the focus and
// puts it in front, as for a program started from the desktop's menu.

#include <QString>

// A startup id for the program `bin` (e.g. "soffice") announced to the window manager of the X server
// the application shows its windows on, carrying the server's time of now ("…_TIME<time>"); the program
// is to be started with it in DESKTOP_STARTUP_ID. Empty when the application shows no windows on an X
// server (offscreen, Wayland) or the server cannot be reached.
QString StartmeldungAnkuendigen(const QString& bin, const QString& name, const QString& wmClass);
