// The values a generation run works on, and what it hands back to the window.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tolvane {

// One member per input control of the main window, named after it. A
// default-constructed record holds the window's design start values.
struct ObjectFields {
    // The common fields: the header lines, and the family, genus and species
    // that make up the class number (ClassField, kept live by the window).
    std::string NameField = "New Object";
    std::string QuantityField = "255", UsedField = "0";
    std::string FamilyField = "0", GenusField = "0", SpeciesField = "0", ClassField = "0";
    // Foods tab: image file, start position, number of images, and the lines
    // run when the object is eaten (CR LF between them).
    std::string FoodField1 = "food", FoodField2 = "3", FoodField3 = "3", FoodField4;
    // Dolls tab: image file, start image, number of images.
    std::string DollsField1 = "pets", DollsField2 = "24", DollsField3 = "1";
    // Vendors tab: the machine's image file, then the family, genus and
    // species of the object it creates, and whether that is a food or a drink.
    std::string VendorField1 = "milk", VendorField2 = "0", VendorField3 = "0", VendorField4 = "0";
    bool Option1 = true; // "Food" chosen; false means "Liquide"
    // Infusions tab: the positions chosen in the four chemical lists (the
    // chemical's number) and the four amount lists (the amount), 0..255.
    std::array<int, 4> Infusion{};
    std::array<int, 4> Amount{};

    bool operator==(const ObjectFields&) const = default;
};

struct GenerationOutcome {
    bool ClassUpdated = false;             // the snapshot's ClassField is new and must be shown
    std::optional<std::string> ScriptText; // none when no script was built
    bool Beep = false;
};

} // namespace tolvane
