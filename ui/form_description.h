// The main window described once: one row per control, in the design's words
// (its name, kind, where it stands, its place in twips, its caption), with
// where its value lives in ObjectFields, its places in the focus order and in
// New's order, and the label that names it or, failing one, the name that
// assistive tools read for it. The window is built, read into a snapshot and
// reset by New from these rows alone; start texts come from a default
// ObjectFields.
#pragma once

#include "core/object_fields.h"
#include "twips.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane::design {

inline constexpr std::string_view Title = "Tolvane V 1.0";
// The client area below the menu bar: where it first stands on the screen, and its size.
inline constexpr Twips ClientArea{2820, 765, 4575, 6750};
// The About panel, shown in the window's stead: its place on the screen, and its size.
inline constexpr Twips AboutPanel{2775, 1875, 4665, 3510};

// The window's common zone, or one of the four tabs of the tab container.
enum class Container { Window, VendorsTab, InfusionsTab, FoodsTab, DollsTab };
// What a screen reader calls the group of the two option buttons, which the
// design leaves without a label.
inline constexpr std::string_view OptionGroupName = "What the vendor dispenses";

inline constexpr std::array<std::string_view, 4> TabCaptions = {"&Vendors", "&Infusions", "&Foods",
                                                                "&Dolls"};
// The headers stand in one row along the top of the tab container, each a
// fifth of its width and 20 pixels high, over the pages.
inline constexpr int TabsPerRow = 5;
inline constexpr int TabHeaderHeight = 20;

enum class Kind { Tabs, Label, TextBox, MultiLineBox, Button, Option, List, Picture };

inline constexpr int NoFocus = -1;
inline constexpr int NotReset = 0;

struct Control {
    std::string_view name; // the design's name, also the widget's object name
    Kind kind;
    Container container;
    Twips place; // from the container's top-left corner; a picture's own size
    std::string_view caption;

    // Where the value lives in ObjectFields: a text, the choice an option
    // button stands for, or the position of one of a record's lists.
    std::string ObjectFields::*text = nullptr;
    bool ObjectFields::*choice = nullptr;
    bool chosenWhen = true;
    std::array<int, ListCount> ObjectFields::*positions = nullptr;
    std::size_t index = 0;

    int tabOrder = NoFocus;          // only the order of the numbers matters
    int newStep = NotReset;          // New sets its controls by step; a shared step in row order
    std::string_view label;          // the label that names the control
    std::string_view accessibleName; // what a screen reader calls it when no label names it
    std::string_view description;    // what a screen reader adds: what a button does
};

// One maker per kind, so that a row can hold only what its kind has.
constexpr Control Tabs(std::string_view name, Container in, Twips place, int tabOrder)
{
    Control tabs{name, Kind::Tabs, in, place};
    tabs.tabOrder = tabOrder;
    return tabs;
}

constexpr Control Label(std::string_view name, Container in, Twips place, std::string_view caption)
{
    return {name, Kind::Label, in, place, caption};
}

constexpr Control Picture(std::string_view name, Container in, Twips place,
                          std::string_view accessibleName)
{
    Control picture{name, Kind::Picture, in, place};
    picture.accessibleName = accessibleName;
    return picture;
}

constexpr Control Button(std::string_view name, Container in, Twips place, std::string_view caption,
                         int tabOrder, std::string_view description)
{
    Control button{name, Kind::Button, in, place, caption};
    button.tabOrder = tabOrder;
    button.description = description;
    return button;
}

constexpr Control TextBox(std::string_view name, Container in, Twips place,
                          std::string ObjectFields::*text, int tabOrder, int newStep,
                          std::string_view label, std::string_view accessibleName = {})
{
    Control box{name, Kind::TextBox, in, place};
    box.text = text;
    box.tabOrder = tabOrder;
    box.newStep = newStep;
    box.label = label;
    box.accessibleName = accessibleName;
    return box;
}

// A box without a member (the script box) holds no value of the record; New empties it.
constexpr Control MultiLineBox(std::string_view name, Container in, Twips place,
                               std::string ObjectFields::*text, int tabOrder, int newStep,
                               std::string_view label, std::string_view accessibleName = {})
{
    Control box = TextBox(name, in, place, text, tabOrder, newStep, label, accessibleName);
    box.kind = Kind::MultiLineBox;
    return box;
}

constexpr Control Option(std::string_view name, Container in, Twips place, std::string_view caption,
                         bool ObjectFields::*choice, bool chosenWhen, int tabOrder, int newStep)
{
    Control option{name, Kind::Option, in, place, caption};
    option.choice = choice;
    option.chosenWhen = chosenWhen;
    option.tabOrder = tabOrder;
    option.newStep = newStep;
    return option;
}

constexpr Control List(std::string_view name, Container in, Twips place,
                       std::array<int, ListCount> ObjectFields::*positions, std::size_t index,
                       int tabOrder, int newStep, std::string_view accessibleName)
{
    Control list{name, Kind::List, in, place};
    list.accessibleName = accessibleName;
    list.positions = positions;
    list.index = index;
    list.tabOrder = tabOrder;
    list.newStep = newStep;
    return list;
}

// clang-format off
inline constexpr std::array Controls = [] {
using enum Container;
using F = ObjectFields; // in the value column
return std::array{
//  kind          name             container      left  top   width height  caption, value                         tab  New  label, or else a name; what a button does
    Tabs        ("SSTab1",         Window,       {120,  120,  4335, 3015},                                           0),
    Label       ("Label8",         Window,       {120,  3240, 615,  255},   "Family :"),
    TextBox     ("FamilyField",    Window,       {960,  3240, 855,  285},   &F::FamilyField,                        18,  3,  "Label8"),
    Label       ("Label9",         Window,       {120,  3600, 615,  255},   "Genus :"),
    TextBox     ("GenusField",     Window,       {960,  3600, 855,  285},   &F::GenusField,                         21,  4,  "Label9"),
    Label       ("Label11",        Window,       {2160, 3600, 735,  255},   "Class :"),
    TextBox     ("ClassField",     Window,       {2880, 3600, 1455, 285},   &F::ClassField,                         24,  5,  "Label11"),
    Label       ("Label10",        Window,       {120,  3960, 735,  255},   "Species :"),
    TextBox     ("SpeciesField",   Window,       {960,  3960, 855,  285},   &F::SpeciesField,                       22,  6,  "Label10"),
    Label       ("Label5",         Window,       {120,  4320, 615,  255},   "Name :"),
    TextBox     ("NameField",      Window,       {1080, 4320, 3375, 285},   &F::NameField,                          14,  2,  "Label5"),
    Label       ("Label6",         Window,       {120,  4680, 735,  255},   "Quantity :"),
    TextBox     ("QuantityField",  Window,       {1080, 4680, 3375, 285},   &F::QuantityField,                      15,  17, "Label6"),
    Label       ("Label7",         Window,       {120,  5040, 735,  255},   "Used :"),
    TextBox     ("UsedField",      Window,       {1080, 5040, 3375, 285},   &F::UsedField,                          16,  18, "Label7"),
    MultiLineBox("ScriptField",    Window,       {120,  5400, 4335, 1215},  nullptr,                                10,  1,  {}, "Script"),

    Label       ("Label12",        VendorsTab,   {240,  480,  975,  255},   "Image File :"),
    TextBox     ("VendorField1",   VendorsTab,   {1200, 480,  975,  285},   &F::VendorField1,                       30,  7,  "Label12"),
    Button      ("Command2",       VendorsTab,   {2760, 480,  1335, 375},   "Generate",                             31,      "Builds the vendor script"),
    Label       ("Label13",        VendorsTab,   {120,  960,  1695, 255},   "Created Object's class :"),
    Picture     ("Image1",         VendorsTab,   {1920, 1080, 1155, 1785},                                                   "Snack machine"),
    Picture     ("Image2",         VendorsTab,   {3120, 1080, 1155, 1785},                                                   "Drinks dispenser"),
    // The family, genus and species of the object the vendor creates.
    TextBox     ("VendorField2",   VendorsTab,   {360,  1320, 1335, 285},   &F::VendorField2,                       33,  8,  {}, "Created object's family"),
    TextBox     ("VendorField3",   VendorsTab,   {360,  1680, 1335, 285},   &F::VendorField3,                       34,  9,  {}, "Created object's genus"),
    TextBox     ("VendorField4",   VendorsTab,   {360,  2040, 1335, 285},   &F::VendorField4,                       35,  10, {}, "Created object's species"),
    Option      ("Option1",        VendorsTab,   {120,  2520, 735,  195},   "Food",    &F::Option1, true,           36,  11),
    Option      ("Option2",        VendorsTab,   {960,  2520, 855,  195},   "Liquide", &F::Option1, false,          37,  12),

    Picture     ("Image4",         InfusionsTab, {3240, 480,  870,  870},                                                    "Syringe"),
    List        ("Infusion(0)",    InfusionsTab, {240,  840,  1815, 315},   &F::Infusion, 0,                        25,  19, "Chemical 1"),
    List        ("Amount(0)",      InfusionsTab, {2160, 840,  975,  315},   &F::Amount, 0,                          39,  20, "Amount 1"),
    List        ("Infusion(1)",    InfusionsTab, {240,  1200, 1815, 315},   &F::Infusion, 1,                        26,  19, "Chemical 2"),
    List        ("Amount(1)",      InfusionsTab, {2160, 1200, 975,  315},   &F::Amount, 1,                          40,  20, "Amount 2"),
    List        ("Infusion(2)",    InfusionsTab, {240,  1560, 1815, 315},   &F::Infusion, 2,                        27,  19, "Chemical 3"),
    List        ("Amount(2)",      InfusionsTab, {2160, 1560, 975,  315},   &F::Amount, 2,                          41,  20, "Amount 3"),
    Picture     ("Image5",         InfusionsTab, {3240, 1680, 870,  870},                                                    "Flask"),
    List        ("Infusion(3)",    InfusionsTab, {240,  1920, 1815, 315},   &F::Infusion, 3,                        28,  19, "Chemical 4"),
    List        ("Amount(3)",      InfusionsTab, {2160, 1920, 975,  315},   &F::Amount, 3,                          42,  20, "Amount 4"),
    Button      ("Command3",       InfusionsTab, {240,  2400, 1815, 375},   "Generate",                             38,      "Builds the infusion script"),

    Label       ("Label1",         FoodsTab,     {240,  480,  855,  255},   "Image file  :"),
    TextBox     ("FoodField1",     FoodsTab,     {1800, 480,  735,  285},   &F::FoodField1,                         2,   13, "Label1"),
    Button      ("Command1",       FoodsTab,     {2880, 480,  1215, 375},   "Generate",                             9,       "Builds the food script"),
    Label       ("Label2",         FoodsTab,     {240,  840,  1095, 255},   " Start position :"),
    TextBox     ("FoodField2",     FoodsTab,     {1800, 840,  735,  285},   &F::FoodField2,                         4,   14, "Label2"),
    Picture     ("Image3",         FoodsTab,     {3000, 960,  735,  570},                                                    "Slice of cake"),
    Label       ("Label3",         FoodsTab,     {240,  1200, 1575, 255},   "Number of images :"),
    TextBox     ("FoodField3",     FoodsTab,     {1800, 1200, 735,  285},   &F::FoodField3,                         6,   15, "Label3"),
    Label       ("Label4",         FoodsTab,     {240,  1680, 3255, 375},   "Type what the object does whin it is eaten :"),
    MultiLineBox("FoodField4",     FoodsTab,     {240,  2040, 3855, 735},   &F::FoodField4,                         8,   16, "Label4"),

    Label       ("Label14",        DollsTab,     {240,  600,  855,  255},   "Image file :"),
    TextBox     ("DollsField1",    DollsTab,     {1800, 600,  855,  285},   &F::DollsField1,                        43,  21, "Label14"),
    Label       ("Label15",        DollsTab,     {240,  960,  975,  255},   "Start image :"),
    TextBox     ("DollsField2",    DollsTab,     {1800, 960,  855,  285},   &F::DollsField2,                        47,  22, "Label15"),
    Picture     ("Image6",         DollsTab,     {3480, 1080, 615,  615},                                                    "Doll's face"),
    Label       ("Label16",        DollsTab,     {240,  1320, 1455, 255},   "Number of images :"),
    TextBox     ("DollsField3",    DollsTab,     {1800, 1320, 855,  285},   &F::DollsField3,                        49,  23, "Label16"),
    Picture     ("Image7",         DollsTab,     {3240, 1800, 675,  690},                                                    "Doll"),
    Button      ("Command4",       DollsTab,     {840,  2280, 1215, 375},   "Generate",                             45,      "Builds the doll script"),
};
}();
// clang-format on

// What the rows must agree on, checked as the program compiles.
constexpr bool EveryRow(auto rule)
{
    return std::ranges::all_of(Controls, rule);
}

constexpr auto RowsWhere(auto matches)
{
    return std::ranges::count_if(Controls, matches);
}

constexpr bool HoldsValue(const Control& control)
{
    return control.text || control.choice || control.positions;
}

// clang-format off
static_assert(Controls[0].kind == Kind::Tabs, "the tabs come first: their controls stand on them");
static_assert(EveryRow([](const Control& row) {
    return RowsWhere([&](const Control& other) { return other.name == row.name; }) == 1;
}), "every name is unique");
static_assert(EveryRow([](const Control& row) {
    return row.tabOrder == NoFocus ||
           RowsWhere([&](const Control& other) { return other.tabOrder == row.tabOrder; }) == 1;
}), "every place in the focus order is unique");
static_assert(EveryRow([](const Control& row) {
    return row.label.empty() || RowsWhere([&](const Control& other) {
        return other.name == row.label && other.kind == Kind::Label;
    }) == 1;
}), "every label named is a label of the form");
static_assert(EveryRow([](const Control& row) {
    const bool typedInto = row.kind == Kind::TextBox || row.kind == Kind::MultiLineBox || row.kind == Kind::List;
    return !typedInto || row.label.empty() != row.accessibleName.empty();
}), "every box and list is named, by its label or else by a name of its own");
static_assert(EveryRow([](const Control& row) {
    const bool needsValue = row.kind == Kind::TextBox || row.kind == Kind::Option || row.kind == Kind::List;
    return HoldsValue(row) || !needsValue;
}), "every text box, option button and list has its value in the record");
static_assert(EveryRow([](const Control& row) { return !HoldsValue(row) || row.newStep != NotReset; }),
              "New resets every value");
static_assert([] {
    const int lastStep = std::ranges::max(Controls, {}, &Control::newStep).newStep;
    for (int step = 1; step <= lastStep; ++step) {
        if (RowsWhere([&](const Control& row) { return row.newStep == step; }) == 0) {
            return false;
        }
    }
    return true;
}(), "New's steps run from 1 without a gap");
// clang-format on

// The row of the control with this name. Usable at run time; in a constant
// expression a name that no row has does not compile.
constexpr std::size_t RowOf(std::string_view name)
{
    for (std::size_t row = 0; row < Controls.size(); ++row) {
        if (Controls[row].name == name) {
            return row;
        }
    }
    throw "no control has this name";
}

// The rows that have a number in a column, in the order of their numbers;
// rows that share a number keep the order of the table.
template <int Control::*column, int none>
constexpr auto RowsInOrderOf()
{
    constexpr auto count = std::ranges::count_if(
        Controls, [](const Control& control) { return control.*column != none; });
    std::array<std::size_t, count> rows{};
    std::size_t next = 0;
    for (std::size_t row = 0; row < Controls.size(); ++row) {
        if (Controls[row].*column != none) {
            rows[next++] = row;
        }
    }
    std::ranges::sort(rows, {},
                      [](std::size_t row) { return std::pair(Controls[row].*column, row); });
    return rows;
}

inline constexpr auto FocusChain = RowsInOrderOf<&Control::tabOrder, NoFocus>();
inline constexpr auto NewOrder = RowsInOrderOf<&Control::newStep, NotReset>();

constexpr int TabIndex(Container container)
{
    return static_cast<int>(container) - static_cast<int>(Container::VendorsTab);
}

} // namespace tolvane::design
