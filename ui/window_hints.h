// What a window asks of the window system beyond Qt's flags. On X11 that is
// the window-manager state that keeps it off the task bar; elsewhere nothing.
#pragma once

class QWidget;

namespace tolvane {

// Keeps a top-level window off the task bar every time it is shown, while
// leaving it to the window switcher.
void KeepOffTaskBar(QWidget* window);

} // namespace tolvane
