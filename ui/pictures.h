// The window's decorative pictures, made from ui/pictures/image1..7.png.
#pragma once

#include <QPixmap>

class QString;

namespace tolvane {

// The picture a design name ("Image1" to "Image7") stands for.
[[nodiscard]] QPixmap DesignPicture(const QString& name);

} // namespace tolvane
