// The design font comes with the system: on Debian, from fonts-dejavu-extra,
// a dependency of the package.
#include "design_font.h"

namespace tolvane {

void ChooseFontEngine()
{
    // Qt's engine here is FreeType's, which takes the font's hinting
    // preference over fontconfig's.
}

void AddDesignFontFiles()
{
}

QFont DesignFace()
{
    return QFont(QStringLiteral("DejaVu Sans Condensed"));
}

} // namespace tolvane
