// The design font comes with the system: on Debian, from fonts-dejavu-extra,
// a dependency of the package.
#include "design_font.h"

namespace tolvane {

void AddDesignFontFiles()
{
}

} // namespace tolvane
