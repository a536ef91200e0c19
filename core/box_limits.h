// What the window's boxes hold, and so what a field's text can be: the window
// refuses an edit past these, and the batch refuses a cell past them.
#pragma once

#include <algorithm>
#include <array>

namespace tolvane {

// The longest line a box takes, in UTF-16 code units: Qt's own default for a
// box of one line.
inline constexpr int LongestLine = 32767;

// What a box of one line never holds: every character Unicode counts as a line
// break, and NUL, which would end the file's name where the system reads it.
inline constexpr std::array<char32_t, 8> OneLineBreakers = {
    U'\0', U'\n', U'\v', U'\f', U'\r', U'\u0085' /* next line */, U'\u2028', U'\u2029'};

[[nodiscard]] constexpr bool BreaksOneLine(char32_t c)
{
    return std::ranges::find(OneLineBreakers, c) != OneLineBreakers.end();
}

} // namespace tolvane
