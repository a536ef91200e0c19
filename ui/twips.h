// The window was designed in twips, 1/1440 inch: at 96 dots per inch 15 twips
// make one pixel. Qt scales these logical pixels on high-DPI screens itself.
#pragma once

#include <QRect>

namespace tolvane {

struct Twips {
    int left, top, width, height;

    [[nodiscard]] constexpr QRect Pixels() const
    {
        return {left / 15, top / 15, width / 15, height / 15};
    }
};

} // namespace tolvane
