// The icon of every window of the program: the icon theme's, by the desktop
// entry's name, as the menu shows it; the compiled-in one until then, and
// wherever the theme has none.
#pragma once

#include <chrono>

class QApplication;

namespace tolvane {

// How long after the first paint the theme is asked. Reading its pictures
// loads every image-format plugin (and the SVG engine), which the start
// cannot afford; the compiled-in icon shows the same picture meanwhile.
inline constexpr std::chrono::milliseconds ThemeIconDelay{1000};

// Gives the application the compiled-in icon now, and the theme's once the
// program has painted and ThemeIconDelay has passed.
void UseProgramIcon(QApplication& application);

} // namespace tolvane
