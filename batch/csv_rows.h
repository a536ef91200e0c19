// A CSV file as spreadsheets export it (RFC 4180: quoted cells, doubled
// quotes, line breaks inside quotes, CR LF or LF, a UTF-8 byte-order mark),
// read with libcsv into rows of cells. Cells keep every byte, spaces too.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvane::batch {

struct CsvRow {
    int line = 0; // the line of the file the row begins on, from 1
    std::vector<std::string> cells;
};

struct CsvError {
    int line = 0;
    std::string reason;
};

// The file's rows, without the empty ones (no cell holds more than spaces);
// or where its quoting is broken.
[[nodiscard]] std::variant<std::vector<CsvRow>, CsvError> ReadCsv(std::string_view bytes);

} // namespace tolvane::batch
