// From a row of cells to an object's script, as the window would make it:
// the row's values in the window's fields (the start value where a cell is
// empty or its column left out), then the Generate of the row's tab. Where
// the window would refuse a value or build no script, the reasons instead,
// each with the column it is in.
#pragma once

#include "columns.h"
#include "core/object_fields.h"
#include "csv_rows.h"

#include <QString>

#include <string>
#include <variant>
#include <vector>

namespace tolvane::batch {

// What the header row says each cell of a row is: the Tab column, a field's
// column, or a column without a name (a spreadsheet's empty trailing ones),
// whose cells must be empty.
struct Header {
    std::vector<const Column*> columns; // nullptr: the Tab column or a column without a name
    std::size_t tab = 0;                // the Tab column's place
};

struct Problem {
    int line = 0;
    std::string text; // "Family: \"12x\" is not a whole number from -128 to 127"
};

[[nodiscard]] std::variant<Header, std::vector<Problem>> ReadHeader(const CsvRow& row);

struct Object {
    ObjectFields fields; // as the run left them: the class made
    QString script; // as the window's script box holds it, each line break '\n'
};

// The row's values, checked as the window's boxes and lists would take them.
[[nodiscard]] std::variant<std::pair<ObjectFields, Tab>, std::vector<Problem>>
ReadFields(const Header& header, const CsvRow& row);

// The tab's Generate on the fields, as the window runs it.
[[nodiscard]] std::variant<Object, std::vector<Problem>> Generate(ObjectFields fields, Tab tab,
                                                                  int line);

// A text as a multi-line box holds it once put in: every line break as the
// box makes one ('\n'). The window's script box turns the script into this,
// and Save writes it.
[[nodiscard]] QString AsInABox(const QString& text);

} // namespace tolvane::batch
