// The window was designed in twips, 1/1440 inch: at 96 dots per inch a pixel
// is 15 twips. The tests work their expected places out from the design's
// numbers themselves.
#pragma once

#include "ui/twips.h"

#include <QRect>

constexpr QRect InPixels(int left, int top, int width, int height)
{
    constexpr int twipsPerPixel = 1440 / 96;
    return {left / twipsPerPixel, top / twipsPerPixel, width / twipsPerPixel,
            height / twipsPerPixel};
}

constexpr QRect InPixels(tolvane::Twips place)
{
    return InPixels(place.left, place.top, place.width, place.height);
}
