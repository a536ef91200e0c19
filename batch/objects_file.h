// A CSV file of objects, read and checked whole before anything is written:
// every problem of every row, as a compiler lists them, or every object. Its
// rows are read again for each pass rather than kept: what it holds beyond
// the file's bytes is one row, and for the check a hash and a line a row.
#pragma once

#include "objects.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::batch {

// Where the scripts go: files in a folder, where two rows must not name one
// file and a name must not lead elsewhere, or one stream.
enum class Output { Files, Stream };

class ObjectsFile {
public:
    // The bytes are the file's; its name is what each problem begins with.
    ObjectsFile(const QString& fileName, QByteArray bytes, Output output);

    // "objects.csv:7: Family: \"12x\" is not a whole number from -128 to 127",
    // in the file's order.
    [[nodiscard]] const std::vector<std::string>& Problems() const { return problems_; }
    [[nodiscard]] std::size_t ObjectCount() const { return objectCount_; }

    // For a file without problems: each row's object in turn, made again, so
    // that no more than one script is held at a time. Stops when `take`
    // returns false.
    void ForEachObject(const std::function<bool(int line, const Object&)>& take) const;

private:
    // Where a row's file would be: the hash of its name as the system
    // compares names.
    struct FileAt {
        std::size_t hash;
        int line;
    };

    void Check();
    // Two rows naming one file, each but the first.
    [[nodiscard]] std::vector<Problem> NamedTwice(std::vector<FileAt> files) const;

    QString fileName_;
    QByteArray bytes_;
    [[nodiscard]] std::string_view Bytes() const;
    Output output_;
    Header header_;
    std::size_t objectCount_ = 0;
    std::vector<std::string> problems_;
};

// The file an object is saved as in the folder: its name and ".cos", as
// Save COS names it.
[[nodiscard]] QString SavedFileName(const QString& folder, const ObjectFields& fields);

} // namespace tolvane::batch
