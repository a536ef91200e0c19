// A CSV file as spreadsheets export it (RFC 4180: quoted cells, doubled
// quotes, line breaks inside quotes, CR LF or LF, a UTF-8 byte-order mark),
// read with libcsv into rows of cells. Cells keep every byte, spaces too.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Each of the file's rows in turn, without the empty ones (no cell holds more
// than spaces), until `take` returns false; then where its quoting is broken,
// if it is (after the rows before that place). One row is held at a time.
[[nodiscard]] std::optional<CsvError> ForEachCsvRow(std::string_view bytes,
                                                    const std::function<bool(CsvRow&)>& take);

} // namespace tolvane::batch
