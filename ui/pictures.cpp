#include "pictures.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tolvane {
namespace {

struct Picture {
    const char* name; // the PNG's base name, e.g. "image1"
    int width;
    int height;
    const std::uint32_t* pixels; // premultiplied ARGB, row by row
};

// Decoded at build time by picture_pixels: reading a PNG at start-up would
// scan the image-format plugins and bring in libpng, 0.2 MB more at the
// first paint.
#include "picture_pixels.inc"

} // namespace

QPixmap DesignPicture(const QString& name)
{
    const auto picture =
        std::find_if(std::begin(Pictures), std::end(Pictures), [&](const Picture& p) {
            return name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0;
        });
    Q_ASSERT(picture != std::end(Pictures));
    // The pixmap shares the compiled-in pixels: nothing is decoded or copied.
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(picture->pixels),
                                     picture->width, picture->height,
                                     picture->width * static_cast<int>(sizeof(std::uint32_t)),
                                     QImage::Format_ARGB32_Premultiplied));
}

} // namespace tolvane
