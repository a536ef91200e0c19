// Where a user finds things on the screen: the window's client area (below
// the menu bar) stands at a fixed place, and each control at its designed
// place in twips (15 to a pixel). The points are the controls' centres, in
// pixels of the client area.
#pragma once

#include <QPoint>
#include <QRect>

namespace place {

inline constexpr QPoint ClientOnScreen{188, 51};

constexpr QPoint InClient(int left, int top, int width, int height)
{
    return {(left + width / 2) / 15, (top + height / 2) / 15};
}

// Tab controls are placed relative to the tab container, at client 8, 8.
constexpr QPoint InTab(int left, int top, int width, int height)
{
    return QPoint{8, 8} + InClient(left, top, width, height);
}

// The four headers share the container's width in fifths of 57 pixels.
constexpr QPoint TabHeader(int index)
{
    return {8 + 57 * index + 28, 18};
}
inline constexpr int VendorsTab = 0;
inline constexpr int InfusionsTab = 1;
inline constexpr int FoodsTab = 2;
inline constexpr int DollsTab = 3;

inline constexpr QPoint FamilyField = InClient(960, 3240, 855, 285);
inline constexpr QPoint GenusField = InClient(960, 3600, 855, 285);
inline constexpr QPoint SpeciesField = InClient(960, 3960, 855, 285);
inline constexpr QPoint NameField = InClient(1080, 4320, 3375, 285);
inline constexpr QPoint QuantityField = InClient(1080, 4680, 3375, 285);
inline constexpr QPoint ScriptField = InClient(120, 5400, 4335, 1215);

inline constexpr QPoint Command2 = InTab(2760, 480, 1335, 375);
inline constexpr QPoint VendorField2 = InTab(360, 1320, 1335, 285);
inline constexpr QPoint Option2 = InTab(960, 2520, 855, 195);

inline constexpr QPoint Infusion1 = InTab(240, 1200, 1815, 315);
inline constexpr QPoint Amount1 = InTab(2160, 1200, 975, 315);

inline constexpr QPoint Command1 = InTab(2880, 480, 1215, 375);
inline constexpr QPoint FoodField4 = InTab(240, 2040, 3855, 735);

inline constexpr QPoint DollsField2 = InTab(1800, 960, 855, 285);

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
inline constexpr QRect AboutOnScreen{185, 125, 311, 234};

} // namespace place
