// Where the program knows no window-system call of its own, a tool window's
// flags are all it can ask.
#include "window_hints.h"

namespace tolvane {

void KeepOffTaskBar(QWidget*)
{
}

} // namespace tolvane
