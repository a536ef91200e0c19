#include "objects.h"

#include "core/box_limits.h"
#include "core/chemical_lists.h"
#include "core/class_number.h"
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"
#include "ui/std_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace tolvane::batch {
namespace {

using design::Control;
using design::Kind;

// A cell as a message shows it, on one line: line breaks and other control
// characters as escapes, bytes that are not UTF-8 as U+FFFD.
std::string Quoted(std::string_view cell)
{
    QString shown;
    for (const QChar c : ToQt(cell)) {
        if (c == u'\n') {
            shown += QLatin1String("\\n");
        } else if (c == u'\r') {
            shown += QLatin1String("\\r");
        } else if (c.category() == QChar::Other_Control) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return '"' + ToStd(shown) + '"';
}

// "Family: \"12x\" is not ...", for the column that holds the member.
std::string About(std::string ObjectFields::*member, std::string_view cell, std::string_view reason)
{
    const auto& columns = FieldColumns();
    const auto column = std::ranges::find_if(
        columns, [&](const Column& c) { return c.control->text == member; });
    return column->name + ": " + Quoted(cell) + ' ' + std::string(reason);
}

std::optional<int> ListPosition(std::string_view cell)
{
    int position = 0;
    const char* end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, position);
    if (error != std::errc{} || stop != end || position < 0 || position >= ListSize) {
        return std::nullopt;
    }
    return position;
}

// Where each label stands in a list, case aside; looked up rather than
// compared with each of the list's 256 entries, it saves most of the time a
// file of many rows takes to read.
using LabelPlaces = std::map<std::string, std::vector<int>>;

LabelPlaces PlacesOf(const std::array<std::string_view, ListSize>& labels)
{
    LabelPlaces places;
    for (int position = 0; position < ListSize; ++position) {
        places[CaseFolded(labels[static_cast<std::size_t>(position)])].push_back(position);
    }
    return places;
}

// A list's entry, by its number or by its label as the window shows it.
std::variant<int, std::string> ListChoice(const Control& list, std::string_view cell)
{
    static const LabelPlaces chemicalPlaces = PlacesOf(ChemicalNames);
    static const LabelPlaces amountPlaces = PlacesOf(AmountLabels);
    if (const auto position = ListPosition(cell)) {
        return *position;
    }
    const bool chemicals = list.positions == &ObjectFields::Infusion;
    const LabelPlaces& places = chemicals ? chemicalPlaces : amountPlaces;
    const auto label = places.find(CaseFolded(cell));
    if (label == places.end()) {
        return chemicals ? std::string("is not in the list: give a chemical as the list shows "
                                       "it, or its number from 0 to 255")
                         : std::string("is not an amount from 0 to 255");
    }
    const std::vector<int>& found = label->second;
    if (found.size() == 1) {
        return found.front();
    }
    std::string at;
    for (const int position : found) {
        at += (at.empty() ? "at " : " and at ") + std::to_string(position);
    }
    return "stands in the list more than once, " + at + ": give its number";
}

// The longest line of a text as a multi-line box holds it.
qsizetype LongestLineOf(const QString& text)
{
    qsizetype longest = 0;
    for (const auto line : QStringView(text).tokenize(u'\n')) {
        longest = std::max(longest, line.size());
    }
    return longest;
}

// The cell's text put into the box's field, as the box would hold it; the
// reason when the box would not take it.
std::optional<std::string> FillBox(ObjectFields& fields, const Control& box, std::string_view cell)
{
    // Stateless: a sequence cut off at the end is an error, not kept for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(QByteArrayView(cell.data(), static_cast<qsizetype>(cell.size())));
    if (utf8.hasError()) {
        return "is not UTF-8 text: save the file as CSV in UTF-8";
    }
    if (box.kind == Kind::TextBox) {
        if (std::ranges::any_of(text, [](QChar c) { return BreaksOneLine(c.unicode()); })) {
            return "holds a line break, or a NUL; the window's box of one line takes neither";
        }
    } else {
        if (text.contains(QChar::Null)) {
            return "holds a NUL character";
        }
        text = AsInABox(text);
    }
    if (LongestLineOf(text) > LongestLine) {
        return "has a line longer than the window's boxes take (" + std::to_string(LongestLine) +
               " characters)";
    }
    fields.*box.text = box.kind == Kind::TextBox ? std::string(cell) : ToStdWithCrLf(text);
    return std::nullopt;
}

// A cell's value put into the field; the reason when it cannot be.
std::optional<std::string> Fill(ObjectFields& fields, const Control& control,
                                std::string_view cell)
{
    switch (control.kind) {
    case Kind::TextBox:
    case Kind::MultiLineBox:
        return FillBox(fields, control, cell);
    case Kind::Option:
        // The two buttons' captions: this one's, and the other one's.
        for (const Control& option : design::Controls) {
            if (option.choice == control.choice && SameWords(option.caption, Trimmed(cell))) {
                fields.*control.choice = option.chosenWhen;
                return std::nullopt;
            }
        }
        return "is neither " + OptionCaption(control, true) + " nor " +
               OptionCaption(control, false);
    case Kind::List: {
        auto choice = ListChoice(control, Trimmed(cell));
        if (const int* position = std::get_if<int>(&choice)) {
            (fields.*control.positions)[control.index] = *position;
            return std::nullopt;
        }
        return std::get<std::string>(std::move(choice));
    }
    default:
        return "is not a field"; // no column is made of any other kind
    }
}

using Run = GenerationOutcome (*)(ObjectFields&, bool&);

Run RunOf(Tab tab)
{
    switch (tab) {
    case Tab::Vendors:
        return RunVendor;
    case Tab::Infusions:
        return RunInfusion;
    case Tab::Foods:
        return RunFood;
    case Tab::Dolls:
        return RunDoll;
    }
    return RunDoll;
}

// Why these three texts make no class number, part by part.
void ClassProblems(std::vector<Problem>& problems, int line,
                   const std::array<std::string ObjectFields::*, 3>& parts, const ObjectFields& fields)
{
    constexpr std::array Kinds = {ClassPart::Family, ClassPart::Genus, ClassPart::Species};
    for (std::size_t part = 0; part < parts.size(); ++part) {
        const std::string& text = fields.*parts[part];
        if (const auto reason = ClassPartProblem(Kinds[part], text)) {
            problems.push_back({line, About(parts[part], text, *reason)});
        }
    }
}

} // namespace

std::variant<Header, std::vector<Problem>> ReadHeader(const CsvRow& row)
{
    Header header;
    std::vector<Problem> problems;
    bool tabFound = false;
    for (std::size_t at = 0; at < row.cells.size(); ++at) {
        const std::string_view cell = Trimmed(row.cells[at]);
        const Column* column = cell.empty() ? nullptr : FindColumn(cell);
        const bool tab = SameWords(cell, TabColumn);
        const bool twice = (tab && tabFound) ||
                           (column && std::ranges::find(header.columns, column) != header.columns.end());
        if (twice) {
            problems.push_back({row.line, Quoted(cell) + " is a column twice"});
        } else if (!cell.empty() && !column && !tab) {
            problems.push_back(
                {row.line, Quoted(cell) + " is not a column (tolvane-batch --template lists them)"});
        }
        if (tab && !tabFound) {
            tabFound = true;
            header.tab = at;
        }
        header.columns.push_back(column);
    }
    if (!tabFound) {
        problems.push_back(
            {row.line, "no column is \"Tab\", which says whose Generate makes each object"});
    }
    if (!problems.empty()) {
        return problems;
    }
    return header;
}

std::variant<std::pair<ObjectFields, Tab>, std::vector<Problem>> ReadFields(const Header& header,
                                                                            const CsvRow& row)
{
    std::vector<Problem> problems;
    for (std::size_t at = header.columns.size(); at < row.cells.size(); ++at) {
        if (!Trimmed(row.cells[at]).empty()) {
            problems.push_back({row.line, std::to_string(row.cells.size()) +
                                              " cells, but the first row names only " +
                                              std::to_string(header.columns.size()) + " columns"});
            break;
        }
    }
    const auto cellAt = [&](std::size_t at) {
        return at < row.cells.size() ? std::string_view(row.cells[at]) : std::string_view();
    };
    const auto tab = FindTab(cellAt(header.tab));
    if (!tab) {
        std::string tabs;
        for (const Tab each : AllTabs) {
            tabs += (tabs.empty() ? "" : each == AllTabs.back() ? " or " : ", ") + TabName(each);
        }
        problems.push_back({row.line, std::string(TabColumn) + ": " + Quoted(cellAt(header.tab)) +
                                          " is not a tab: " + tabs});
    }
    ObjectFields fields;
    for (std::size_t at = 0; at < header.columns.size(); ++at) {
        const Column* column = header.columns[at];
        const std::string_view cell = cellAt(at);
        if (!column) {
            if (at != header.tab && !Trimmed(cell).empty()) {
                problems.push_back({row.line, "a cell in a column without a name: " + Quoted(cell)});
            }
            continue;
        }
        if (cell.empty()) {
            continue; // the window's start value
        }
        if (auto reason = Fill(fields, *column->control, cell)) {
            problems.push_back({row.line, column->name + ": " + Quoted(cell) + ' ' + *reason});
        }
    }
    if (!problems.empty()) {
        return problems;
    }
    return std::pair(std::move(fields), *tab);
}

std::variant<Object, std::vector<Problem>> Generate(ObjectFields fields, Tab tab, int line)
{
    // The window keeps the class number up to date as the fields are typed.
    UpdateClass(fields);
    bool IsComplete = false;
    GenerationOutcome outcome = RunOf(tab)(fields, IsComplete);
    if (outcome.ScriptText) {
        return Object{std::move(fields), AsInABox(ToQt(*outcome.ScriptText))};
    }
    std::vector<Problem> problems;
    if (tab == Tab::Foods && fields.ClassField == InvalidClass) {
        ClassProblems(problems, line,
                      {&ObjectFields::FamilyField, &ObjectFields::GenusField,
                       &ObjectFields::SpeciesField},
                      fields);
    } else if (tab == Tab::Vendors && IsComplete &&
               !ComposeClass(fields.VendorField2, fields.VendorField3, fields.VendorField4)) {
        ClassProblems(problems, line,
                      {&ObjectFields::VendorField2, &ObjectFields::VendorField3,
                       &ObjectFields::VendorField4},
                      fields);
    }
    if (problems.empty()) {
        problems.push_back({line, outcome.Beep ? "the script is too big for the memory there is"
                                               : "the window would build no script"});
    }
    return problems;
}

QString AsInABox(const QString& text)
{
    // What a box makes a line break of, as text is typed, pasted or put in:
    // CR LF, CR, LF and Unicode's paragraph and line separators; and Qt's
    // own marks of a frame's beginning and end (U+FDD0, U+FDD1).
    QString box(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(box.data());
    const char16_t* const begin = out;
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = in + text.size();
    for (; in != end; ++in) {
        switch (*in) {
        case u'\r':
            if (in + 1 != end && in[1] == u'\n') {
                ++in;
            }
            [[fallthrough]];
        case u'\u2028':
        case u'\u2029':
        case u'\uFDD0':
        case u'\uFDD1':
            *out++ = u'\n';
            break;
        default:
            *out++ = *in;
        }
    }
    box.truncate(out - begin);
    return box;
}

} // namespace tolvane::batch
