// The window's decorative pictures, made from ui/pictures/image1..7.png and
// their @2x drawings, and the program's icon, made from ui/pictures/tolvane.png.
#pragma once

#include <QIcon>
#include <QPixmap>

class QString;

namespace tolvane {

// The picture a design name ("Image1" to "Image7") stands for, for a screen
// of the given device pixel ratio: its logical size stays the design's.
[[nodiscard]] QPixmap DesignPicture(const QString& name, qreal ratio = 1);

// The program's icon as compiled in, at the sizes window systems show it
// (16 to 64 pixels), sharp at 1x and 2x.
[[nodiscard]] QIcon CompiledInIcon();

} // namespace tolvane
