#include "new_values.h"

namespace tolvane {

using namespace std::string_view_literals;

// The one difference from the window's start texts: "New object", small o.
// clang-format off
const std::array<NewValue, 29> NewValues = {{
    {"ScriptField", ""sv},
    {"NameField", "New object"sv},
    {"FamilyField", "0"sv},
    {"GenusField", "0"sv},
    {"ClassField", "0"sv},
    {"SpeciesField", "0"sv},
    {"VendorField1", "milk"sv},
    {"VendorField2", "0"sv},
    {"VendorField3", "0"sv},
    {"VendorField4", "0"sv},
    {"Option1", true},
    {"Option2", false},
    {"FoodField1", "food"sv},
    {"FoodField2", "3"sv},
    {"FoodField3", "3"sv},
    {"FoodField4", ""sv},
    {"QuantityField", "255"sv},
    {"UsedField", "0"sv},
    {"Infusion(0)", 0},
    {"Infusion(1)", 0},
    {"Infusion(2)", 0},
    {"Infusion(3)", 0},
    {"Amount(0)", 0},
    {"Amount(1)", 0},
    {"Amount(2)", 0},
    {"Amount(3)", 0},
    {"DollsField1", "pets"sv},
    {"DollsField2", "24"sv},
    {"DollsField3", "1"sv},
}};
// clang-format on

} // namespace tolvane
