#include "csv_rows.h"

#include "columns.h"

#include <csv.h>

#include <algorithm>

namespace tolvane::batch {
namespace {

struct Reader {
    const std::function<bool(CsvRow&)>& take;
    CsvRow row;
    int line = 1;    // the line being read
    int rowLine = 0; // the line the row being read began on; 0 between rows
    bool taking = true;
};

void EndCell(void* text, std::size_t length, void* reader)
{
    static_cast<Reader*>(reader)->row.cells.emplace_back(static_cast<const char*>(text), length);
}

void EndRow(int, void* data)
{
    auto& reader = *static_cast<Reader*>(data);
    const bool empty = std::ranges::all_of(
        reader.row.cells, [](const std::string& cell) { return Trimmed(cell).empty(); });
    if (!empty && reader.taking) {
        reader.row.line = reader.rowLine;
        reader.taking = reader.take(reader.row);
    }
    reader.row.cells.clear();
    reader.rowLine = 0;
}

// A cell's spaces are its own: a spreadsheet quotes only what must be.
int NoSpaces(unsigned char)
{
    return 0;
}

// Where the text's next line begins: after LF, CR LF or a lone CR.
std::size_t NextLine(std::string_view text, std::size_t from)
{
    const std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) {
        return text.size();
    }
    return text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
}

} // namespace

std::optional<CsvError> ForEachCsvRow(std::string_view bytes,
                                      const std::function<bool(CsvRow&)>& take)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    csv_parser parser{};
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        return CsvError{0, "out of memory"};
    }
    csv_set_space_func(&parser, NoSpaces);
    Reader reader{take};
    // A line at a time, so that each row knows the line it begins on.
    for (std::size_t at = 0; at < bytes.size() && reader.taking; ++reader.line) {
        const std::size_t next = NextLine(bytes, at);
        const std::string_view line = bytes.substr(at, next - at);
        if (reader.rowLine == 0 && line.find_first_not_of("\r\n") != std::string_view::npos) {
            reader.rowLine = reader.line;
        }
        if (csv_parse(&parser, line.data(), line.size(), EndCell, EndRow, &reader) != line.size()) {
            const int error = csv_error(&parser);
            csv_free(&parser);
            return CsvError{reader.line, error == CSV_EPARSE
                                             ? "a quote inside a cell that is not quoted, or "
                                               "after the closing quote of one that is"
                                             : csv_strerror(error)};
        }
        at = next;
    }
    if (!reader.taking) {
        csv_free(&parser);
        return std::nullopt;
    }
    const bool finished = csv_fini(&parser, EndCell, EndRow, &reader) == 0;
    csv_free(&parser);
    if (!finished) {
        return CsvError{reader.rowLine, "a quoted cell that is never closed"};
    }
    return std::nullopt;
}

} // namespace tolvane::batch
