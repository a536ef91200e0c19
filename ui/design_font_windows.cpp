// Windows has no DejaVu of its own: the program carries the design font in
// its resources.
#include "design_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace tolvane {
namespace {

constexpr QLatin1String DesignName("DejaVu Sans Condensed");

// The family the font database gave the carried regular face. Windows' own
// database reads the family a font names for older programs, "DejaVu Sans
// Condensed"; FreeType's (Qt's freetype font engine, the offscreen platform)
// reads its typographic family, "DejaVu Sans", and tells the faces of that
// family apart by their width.
QString& CarriedFamily()
{
    static QString family(DesignName);
    return family;
}

} // namespace

void ChooseFontEngine()
{
    // Qt's FreeType engine on Windows keeps the face's advance widths under
    // vertical hinting, where the GDI engine widened " Start position :" past
    // its label. A platform the user names, here or with -platform (which Qt
    // reads first), stays theirs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
    }
}

void AddDesignFontFiles()
{
    const int regular =
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSansCondensed.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSansCondensed-Bold.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(regular);
    if (!families.isEmpty()) {
        CarriedFamily() = families.first();
    }
}

QFont DesignFace()
{
    QFont face(CarriedFamily());
    if (CarriedFamily() != DesignName) {
        // A system with DejaVu Sans of its own has faces of the normal width
        // in that family too, which Qt prefers when no width is asked for.
        // The carried face is semi-condensed (width class 4).
        face.setStretch(QFont::SemiCondensed);
    }
    return face;
}

} // namespace tolvane
