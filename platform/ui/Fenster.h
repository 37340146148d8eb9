#pragma once
// Windows that fit the screen: the work area holds the whole window with the title bar that the window
// manager adds, and the window is wide enough for its title.

class QWidget;
class QRect;

namespace tui {

// Height of a window manager's title bar (at least the frame the platform reports).
int TitelleisteHoehe(const QWidget* fenster);
// Width a window needs so that its title bar shows the title whole (title text and the bar's buttons).
int TitelBreite(const QWidget* fenster);
// The work area of the screen the window is on.
QRect Arbeitsbereich(const QWidget* fenster);
// Size and position of the window within the work area, title bar included, and at least as wide as its
// title needs; a maximised window is left alone.
void FensterEinpassen(QWidget* fenster);
// Every window of the application is fitted in this way each time it is shown.
void FensterEinpassenAnmelden();

} // namespace tui
