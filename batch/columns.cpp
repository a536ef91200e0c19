/*
 * Builds the CSV file's columns from the window's design table once, and answers lookups by header
 * text, tab name and start value. MakeColumns walks the focus chain and keeps the controls that
 * hold a value, leaving out the class field and the option button whose chosenWhen is false. It
 * stable-sorts them by container and names each by its field name, putting the tab's name before
 * it when a field in another container has the same words. FieldColumns keeps that vector in a
 * function-local static, so the Column pointers FindColumn returns stay valid for the rest of the
 * run. Every match goes through Trimmed and SameWords, so case and surrounding spaces and tabs do
 * not count.
 */
#include "columns.h"

#include "core/chemical_lists.h"

#include <algorithm>
#include <cctype>

namespace tolvane::batch {
namespace {

using design::Control;
using design::Kind;

// A label's caption as a column's name: "Image file  :" is "Image file".
std::string_view CaptionWords(std::string_view caption)
{
    // Trimming before the colon is taken means a colon followed by spaces still goes. The second
    // trim takes the spaces that stood before the colon.
    caption = Trimmed(caption);
    if (caption.ends_with(':')) {
        caption.remove_suffix(1);
    }
    return Trimmed(caption);
}

// What the window calls a field: its label's caption, or else the name a
// screen reader reads for it; the option buttons, their group's.
std::string_view FieldName(const Control& control)
{
    if (control.kind == Kind::Option) {
        return design::OptionGroupName;
    }
    if (!control.label.empty()) {
        // The label is found by its row in design::Controls, and its caption, without the colon,
        // names the field.
        return CaptionWords(design::Controls[design::RowOf(control.label)].caption);
    }
    return control.accessibleName;
}

bool IsColumn(const Control& control)
{
    // The class number is made, not given; the second option button is the
    // first one's other answer.
    return design::HoldsValue(control) && control.text != &ObjectFields::ClassField &&
           (!control.choice || control.chosenWhen);
}

std::vector<Column> MakeColumns()
{
    std::vector<const Control*> fields;
    for (const std::size_t row : design::FocusChain) {
        if (IsColumn(design::Controls[row])) {
            fields.push_back(&design::Controls[row]);
        }
    }
    // The window's own fields first, then each tab's, in the tabs' order.
    std::ranges::stable_sort(fields, {}, &Control::container);
    std::vector<Column> columns;
    for (const Control* field : fields) {
        const std::string_view name = FieldName(*field);
        // Only a field in a different container makes the name shared, and the test runs from both
        // sides. With "Number of images" on both Foods and Dolls, both columns get their tab's
        // name first.
        const bool shared = std::ranges::any_of(fields, [&](const Control* other) {
            return other->container != field->container && SameWords(FieldName(*other), name);
        });
        std::string column;
        if (shared) {
            // The container's value minus one is the tab's place in AllTabs, which the
            // static_assert below pins: Vendors is 1 and becomes 0, Dolls is 4 and becomes 3.
            column = TabName(AllTabs[static_cast<std::size_t>(field->container) - 1]) + ' ';
        }
        column += name;
        columns.push_back({std::move(column), field});
    }
    return columns;
}

} // namespace

static_assert(static_cast<int>(design::Container::VendorsTab) == 1 &&
                  static_cast<int>(design::Container::DollsTab) == 4,
              "the tabs' containers follow the window's own zone, in the tabs' order");

std::string CaseFolded(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool SameWords(std::string_view a, std::string_view b)
{
    // Folding works byte by byte and keeps the length, so unequal sizes can never match. Checking
    // the size first skips the two copies.
    return a.size() == b.size() && CaseFolded(a) == CaseFolded(b);
}

std::string OptionCaption(const design::Control& option, bool chosen)
{
    // The search runs over the whole design table and is dereferenced without a check. Each choice
    // field must therefore have a button for both true and false.
    const auto button = std::ranges::find_if(design::Controls, [&](const Control& other) {
        return other.choice == option.choice && other.chosenWhen == chosen;
    });
    return std::string(button->caption);
}

std::string StartCell(const Column& column)
{
    const Control& control = *column.control;
    // A default-made ObjectFields gives the window's start values. A list's number becomes the
    // label the window shows: a chemical name for Infusion, an amount label for any other list.
    const ObjectFields start;
    if (control.text) {
        return start.*control.text;
    }
    if (control.positions) {
        const int position = (start.*control.positions)[control.index];
        const auto& labels =
            control.positions == &ObjectFields::Infusion ? ChemicalNames : AmountLabels;
        return std::string(labels[static_cast<std::size_t>(position)]);
    }
    return OptionCaption(control, start.*control.choice);
}

std::string TabName(Tab tab)
{
    std::string name(design::TabCaptions[static_cast<std::size_t>(tab)]);
    std::erase(name, '&');
    return name;
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // With "  Tab ", first is 2 and the last non-space is 4, so the length is 3 and the result is
    // "Tab". A cell of only spaces or tabs gives an empty view.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

const std::vector<Column>& FieldColumns()
{
    // Made on the first call only. Later calls, and every Column pointer handed out, share the
    // same vector.
    static const std::vector<Column> columns = MakeColumns();
    return columns;
}

const Column* FindColumn(std::string_view header)
{
    header = Trimmed(header);
    const auto& columns = FieldColumns();
    const auto found = std::ranges::find_if(
        columns, [&](const Column& column) { return SameWords(column.name, header); });
    // An unknown header gives nullptr, which ReadHeader stores for a column without a name.
    return found == columns.end() ? nullptr : &*found;
}

std::optional<Tab> FindTab(std::string_view cell)
{
    cell = Trimmed(cell);
    for (const Tab tab : AllTabs) {
        // The cell is compared with the caption after its '&' is taken out, so "vendors " names
        // Vendors.
        if (SameWords(TabName(tab), cell)) {
            return tab;
        }
    }
    return std::nullopt;
}

} // namespace tolvane::batch
