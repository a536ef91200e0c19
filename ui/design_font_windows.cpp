// Windows has no DejaVu of its own: the program carries the design font in
// its resources.
#include "design_font.h"

#include <QFontDatabase>

namespace tolvane {

void AddDesignFontFiles()
{
    for (const char* file :
         {":/fonts/DejaVuSansCondensed.ttf", ":/fonts/DejaVuSansCondensed-Bold.ttf"}) {
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
}

} // namespace tolvane
