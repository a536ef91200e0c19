#include "pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace tolvane {
namespace {

struct Picture {
    const char* name; // the PNG's base name, e.g. "image1" for image1.png and image1@2x.png
    int ratio;        // 2 for a drawing at twice the size
    int width;
    int height;
    const std::uint32_t* pixels; // premultiplied ARGB, row by row
};

// The pixels a start at 1x does not read (the 2x drawings, the icon's larger
// sizes) go to a section at the end of the program, away from those it reads:
// the kernel maps the neighbouring pages of each page read, which count as
// memory in use; between the 1x pixels they cost 0.25 MB at the first paint.
#ifdef __ELF__
#define TOLVANE_COLD_PIXELS [[gnu::section(".lrodata.cold")]]
#else
#define TOLVANE_COLD_PIXELS
#endif

// Decoded at build time by picture_pixels: reading a PNG at start-up would
// scan the image-format plugins and bring in libpng, 0.2 MB more at the
// first paint.
#include "picture_pixels.inc"

// The pixmap shares the compiled-in pixels: nothing is decoded or copied.
QPixmap Wrap(const Picture& picture)
{
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.width,
                                     picture.height,
                                     picture.width * static_cast<int>(sizeof(std::uint32_t)),
                                     QImage::Format_ARGB32_Premultiplied));
}

// The icon at 16 to 64 pixels, each drawn from the compiled-in size it needs
// for the screen (at 2x, 16 is drawn from 32): Qt's own engine would count
// its sizes in device pixels, and the window system would get them doubled.
class CompiledInIconEngine : public QIconEngine {
public:
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {32, 32}, {48, 48}, {64, 64}};
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    // In device pixels: the smallest compiled-in size that is large enough,
    // scaled down if it is larger.
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const Picture* best = nullptr;
        for (const Picture& picture : Pictures) {
            if (std::string_view(picture.name) == "tolvane" &&
                (!best || (best->width < size.width() && picture.width > best->width) ||
                 (picture.width >= size.width() && picture.width < best->width))) {
                best = &picture;
            }
        }
        const QPixmap pixmap = Wrap(*best);
        return pixmap.size() == size
                   ? pixmap
                   : pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, shown);
    }

    QIconEngine* clone() const override { return new CompiledInIconEngine; }
};

} // namespace

QPixmap DesignPicture(const QString& name, qreal ratio)
{
    const int drawn = ratio > 1 ? 2 : 1;
    const auto picture =
        std::find_if(std::begin(Pictures), std::end(Pictures), [&](const Picture& p) {
            return p.ratio == drawn &&
                   name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0;
        });
    Q_ASSERT(picture != std::end(Pictures));
    QPixmap pixmap = Wrap(*picture);
    if (drawn != ratio && ratio > 1) {
        // Between the drawings (1.5x, say): the larger one scaled down smoothly
        // to the screen's pixels, which is sharper than the smaller one scaled up.
        const QSize size(static_cast<int>(std::lround(picture->width * ratio / drawn)),
                         static_cast<int>(std::lround(picture->height * ratio / drawn)));
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    pixmap.setDevicePixelRatio(drawn == 1 ? 1 : ratio);
    return pixmap;
}

QIcon CompiledInIcon()
{
    return QIcon(new CompiledInIconEngine);
}

} // namespace tolvane
