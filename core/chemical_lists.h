// What the Infusions tab's drop-down lists hold. A list position is what a
// script receives: the chemical's number, or the amount itself. Labels are for
// display only and are not unique ("Adrenaline" stands at 69 and at 100).
#pragma once

#include <array>
#include <string_view>

namespace tolvane {

inline constexpr int ListSize = 256;

// Unnamed chemicals (73 to 98, 106 to 230) are labelled with their number.
extern const std::array<std::string_view, ListSize> ChemicalNames;

// "0" to "255": in an amount list label and position agree.
extern const std::array<std::string_view, ListSize> AmountLabels;

} // namespace tolvane
