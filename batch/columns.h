// The columns a CSV file of objects has: `Tab`, then one per field of the
// window, named by the caption the window shows it with (without the colon),
// or, where a box has no caption, by what a screen reader calls it. A caption
// that two tabs share takes the tab's name before it ("Foods Number of
// images"). The class number is not a column: it is made from the family,
// genus and species, as the window keeps it.
#pragma once

#include "ui/form_description.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::batch {

// The four tabs, in the window's order.
enum class Tab { Vendors, Infusions, Foods, Dolls };
inline constexpr std::array AllTabs = {Tab::Vendors, Tab::Infusions, Tab::Foods, Tab::Dolls};
static_assert(AllTabs.size() == design::TabCaptions.size());

inline constexpr std::string_view TabColumn = "Tab";

// A tab's name: its caption without the '&' ("Vendors").
[[nodiscard]] std::string TabName(Tab tab);

struct Column {
    std::string name;
    // The control whose value the column holds; for the two option buttons,
    // the first, and the column names the chosen one by its caption.
    const design::Control* control = nullptr;
};

// Every field's column, the window's own fields first, then each tab's in
// the tabs' order, each group in the window's focus order.
[[nodiscard]] const std::vector<Column>& FieldColumns();

// The column a header cell names, case and surrounding spaces aside.
[[nodiscard]] const Column* FindColumn(std::string_view header);

// The tab a cell names, case and surrounding spaces aside.
[[nodiscard]] std::optional<Tab> FindTab(std::string_view cell);

// The same words, case aside (the names and captions are ASCII).
[[nodiscard]] bool SameWords(std::string_view a, std::string_view b);
[[nodiscard]] std::string CaseFolded(std::string_view text);

// The caption of the option button that gives `chosen` to the option's field.
[[nodiscard]] std::string OptionCaption(const design::Control& option, bool chosen);

// The column's cell for the value its field starts with in the window: a
// list's entry and an option by what the window shows.
[[nodiscard]] std::string StartCell(const Column& column);

// Surrounding spaces and tabs taken away.
[[nodiscard]] std::string_view Trimmed(std::string_view text);

} // namespace tolvane::batch
