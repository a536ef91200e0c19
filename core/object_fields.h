// The values a generation run works on, and what it hands back to the window.
#pragma once

#include "member_count.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

namespace tolvane {

// How many lists of each kind the Infusions tab has: four chemicals, each
// with its amount, whose positions the record keeps in order. (How many
// entries a list holds is ListSize.)
inline constexpr std::size_t ListCount = 4;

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
    std::array<int, ListCount> Infusion{};
    std::array<int, ListCount> Amount{};

    bool operator==(const ObjectFields&) const = default;
};

// The record's members in two lists, for code that goes through them all (the
// fuzzer fills each one): the texts in the record's order, then the others. A
// member added to the record and to neither list fails the build.
inline constexpr std::array ObjectTextMembers{
    &ObjectFields::NameField,    &ObjectFields::QuantityField, &ObjectFields::UsedField,
    &ObjectFields::FamilyField,  &ObjectFields::GenusField,    &ObjectFields::SpeciesField,
    &ObjectFields::ClassField,   &ObjectFields::FoodField1,    &ObjectFields::FoodField2,
    &ObjectFields::FoodField3,   &ObjectFields::FoodField4,    &ObjectFields::DollsField1,
    &ObjectFields::DollsField2,  &ObjectFields::DollsField3,   &ObjectFields::VendorField1,
    &ObjectFields::VendorField2, &ObjectFields::VendorField3,  &ObjectFields::VendorField4,
};
inline constexpr std::tuple ObjectOtherMembers{&ObjectFields::Option1, &ObjectFields::Infusion,
                                               &ObjectFields::Amount};
static_assert(Distinct(ObjectTextMembers), "no text member is named twice");
static_assert(MemberCount<ObjectFields>() ==
                  ObjectTextMembers.size() + std::tuple_size_v<decltype(ObjectOtherMembers)>,
              "every member of ObjectFields is in ObjectTextMembers or ObjectOtherMembers");

struct GenerationOutcome {
    bool ClassUpdated = false;             // the snapshot's ClassField is new and must be shown
    std::optional<std::string> ScriptText; // none when no script was built
    bool Beep = false;
};

} // namespace tolvane
