#include "design_font.h"

namespace tolvane {

QFont DesignFont()
{
    // A narrow sans face at the design's 10-pixel size: the captions were laid
    // out for a small, narrow dialog font and overflow a wider one.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(10);
    return font;
}

} // namespace tolvane
