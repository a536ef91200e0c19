// A second, independent model of the class number for the fuzz targets to
// hold the core against. It shares no method with the core: the grammar is
// checked character by character, ranges by comparing digit strings, and the
// sum is taken in 128 bits, where it cannot overflow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::fuzz {

__extension__ typedef __int128 Int128;

inline constexpr Int128 SmallestClass = -4295000064;
inline constexpr Int128 LargestClass = 4278157056;

// The value of a text of the form -?[0-9]+ whose magnitude, leading zeros
// stripped, is at most `largest` when positive and `smallestMagnitude` when
// negative (both plain digit strings such as "32767" and "32768").
[[nodiscard]] std::optional<Int128> ReferenceInteger(std::string_view text,
                                                     std::string_view largest,
                                                     std::string_view smallestMagnitude);

// Family and species within -128..127, genus within -32768..32767.
[[nodiscard]] std::optional<Int128> ReferenceClass(std::string_view family, std::string_view genus,
                                                   std::string_view species);

// Plain decimal, written digit by digit.
[[nodiscard]] std::string ReferenceText(Int128 value);

} // namespace tolvane::fuzz
