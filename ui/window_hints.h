// What a window asks of the window system beyond Qt's flags: on X11
// (window_hints_x11.cpp) and Windows (window_hints_windows.cpp), that it stay
// off the task bar.
#pragma once

class QWidget;

namespace tolvane {

// Keeps a top-level window off the task bar every time it is shown, while
// leaving it to the window switcher.
void KeepOffTaskBar(QWidget* window);

} // namespace tolvane
