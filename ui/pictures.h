// The window's decorative pictures, compiled in as the pixels a QPixmap holds
// (premultiplied ARGB, row by row), made at build time from ui/pictures/*.png.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct Picture {
    std::string_view name; // the PNG's base name, e.g. "image1"
    int width;
    int height;
    const std::uint32_t* pixels;
};

extern const std::array<Picture, 7> Pictures;
