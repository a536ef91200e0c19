// What "New COS" puts back, in the order it sets it. The controls are named
// as in the window; setting FamilyField, GenusField or SpeciesField fires its
// change handler, so ClassField is set between them and read "0" at the end.
#pragma once

#include <array>
#include <string_view>
#include <variant>

namespace tolvane {

struct NewValue {
    std::string_view control;
    std::variant<std::string_view, bool, int> value; // a text, an option's state, a list position
};

extern const std::array<NewValue, 29> NewValues;

} // namespace tolvane
