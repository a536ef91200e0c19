// Where a user finds things on the screen, from the form description: the
// window's client area (below the menu bar) stands at a fixed place, and each
// control at its designed place in twips (15 to a pixel). The points are the
// controls' centres, in pixels of the client area.
#pragma once

#include "in_pixels.h"
#include "ui/form_description.h"

#include <QPoint>
#include <QRect>

#include <string_view>

namespace place {

using tolvane::design::Container;

// The client area on the screen.
inline constexpr QRect Client = InPixels(tolvane::design::ClientArea);
inline constexpr QPoint ClientOnScreen = Client.topLeft();

// A control's place in the client area; a control on a tab is placed from the
// tab container's top-left corner, header row included.
constexpr QRect InClient(std::string_view name)
{
    using tolvane::design::Controls;
    using tolvane::design::RowOf;
    const tolvane::design::Control& control = Controls[RowOf(name)];
    const QRect place = InPixels(control.place);
    if (control.container == Container::Window) {
        return place;
    }
    return place.translated(InPixels(Controls[RowOf("SSTab1")].place).topLeft());
}

constexpr QPoint Centre(std::string_view name)
{
    return InClient(name).center();
}

// The headers share the container's top row, each a fifth of its width.
constexpr QPoint TabHeader(int index)
{
    const QRect tabs = InClient("SSTab1");
    const int width = tabs.width() / tolvane::design::TabsPerRow;
    return QRect(tabs.left() + index * width, tabs.top(), width, tolvane::design::TabHeaderHeight)
        .center();
}
inline constexpr int VendorsTab = tolvane::design::TabIndex(Container::VendorsTab);
inline constexpr int InfusionsTab = tolvane::design::TabIndex(Container::InfusionsTab);
inline constexpr int FoodsTab = tolvane::design::TabIndex(Container::FoodsTab);
inline constexpr int DollsTab = tolvane::design::TabIndex(Container::DollsTab);

inline constexpr QPoint FamilyField = Centre("FamilyField");
inline constexpr QPoint GenusField = Centre("GenusField");
inline constexpr QPoint SpeciesField = Centre("SpeciesField");
inline constexpr QPoint NameField = Centre("NameField");
inline constexpr QPoint QuantityField = Centre("QuantityField");
inline constexpr QPoint ScriptField = Centre("ScriptField");

inline constexpr QPoint Command2 = Centre("Command2");
inline constexpr QPoint VendorField2 = Centre("VendorField2");
inline constexpr QPoint Option2 = Centre("Option2");

inline constexpr QPoint Infusion1 = Centre("Infusion(1)");
inline constexpr QPoint Amount1 = Centre("Amount(1)");

inline constexpr QPoint Command1 = Centre("Command1");
inline constexpr QPoint FoodField4 = Centre("FoodField4");

inline constexpr QPoint DollsField2 = Centre("DollsField2");

// The menu bar fills the window above the client area. Its first title
// begins a few pixels in from the left, after the style's margin; the other
// titles and the items stand where the font puts them, so they are reached
// with the keyboard instead: a menu by its place from the left, an item by
// its place from the top, not counting separators, which the arrow keys skip.
inline constexpr int FirstMenuTitle = 10;

struct MenuItem {
    int menu;
    int item;
};
inline constexpr MenuItem SaveItem{0, 1};
inline constexpr MenuItem QuitItem{0, 2};
inline constexpr MenuItem AboutItem{1, 0};

// The About panel's fixed place and size on the screen.
inline constexpr QRect AboutOnScreen = InPixels(tolvane::design::AboutPanel);

} // namespace place
