#include "objects_file.h"

#include "commands/save_script.h"
#include "ui/std_text.h"

#include <QDir>

#include <map>
#include <optional>

namespace tolvane::batch {
namespace {

// Two names are one file where the system does not tell case apart.
QString FileKey(const QString& fileName)
{
#ifdef Q_OS_WIN
    return fileName.toCaseFolded();
#else
    return fileName;
#endif
}

// Why an object cannot be saved beside the others under its name; `named`
// holds the line that first named each file.
std::optional<std::string> NameProblem(const std::string& NameField, int line,
                                       std::map<QString, int>& named)
{
    const QString name = ToQt(NameField);
    // Outside input says where a file goes only within the folder given.
    if (name.contains(u'/') || name.contains(u'\\')) {
        return "Name: \"" + NameField +
               "\" names a folder too; the scripts are saved in one folder (-o), under their "
               "names alone";
    }
    const QString fileName = SaveFileName(name);
    const auto [first, isNew] = named.try_emplace(FileKey(fileName), line);
    if (!isNew) {
        return "Name: \"" + NameField + "\" is also the name on line " +
               std::to_string(first->second) + ": both would be saved as " + ToStd(fileName);
    }
    return std::nullopt;
}

} // namespace

ObjectsFile::ObjectsFile(const QString& fileName, std::string_view bytes, Output output)
    : fileName_(fileName), output_(output)
{
    auto read = ReadCsv(bytes);
    if (const auto* error = std::get_if<CsvError>(&read)) {
        problems_.push_back(ToStd(fileName_) + ':' + std::to_string(error->line) + ": " +
                            error->reason);
        return;
    }
    rows_ = std::get<std::vector<CsvRow>>(std::move(read));
    if (rows_.empty()) {
        problems_.push_back(ToStd(fileName_) + ": no rows: the first row names the columns");
        return;
    }
    Check();
}

void ObjectsFile::Check()
{
    const auto add = [&](const std::vector<Problem>& problems) {
        for (const Problem& problem : problems) {
            problems_.push_back(ToStd(fileName_) + ':' + std::to_string(problem.line) + ": " +
                                problem.text);
        }
    };
    auto header = ReadHeader(rows_.front());
    rows_.erase(rows_.begin());
    if (auto* problems = std::get_if<std::vector<Problem>>(&header)) {
        add(*problems);
        return;
    }
    header_ = std::get<Header>(std::move(header));
    // The line of the row that first had each file name.
    std::map<QString, int> named;
    for (const CsvRow& row : rows_) {
        auto read = ReadFields(header_, row);
        if (auto* problems = std::get_if<std::vector<Problem>>(&read)) {
            add(*problems);
            continue;
        }
        auto [fields, tab] = std::get<0>(std::move(read));
        if (output_ == Output::Files) {
            if (auto problem = NameProblem(fields.NameField, row.line, named)) {
                add({{row.line, std::move(*problem)}});
            }
        }
        if (auto made = Generate(std::move(fields), tab, row.line);
            auto* problems = std::get_if<std::vector<Problem>>(&made)) {
            add(*problems);
        }
    }
}

void ObjectsFile::ForEachObject(const std::function<bool(int line, const Object&)>& take) const
{
    for (const CsvRow& row : rows_) {
        auto read = ReadFields(header_, row);
        auto [fields, tab] = std::get<0>(std::move(read));
        auto made = Generate(std::move(fields), tab, row.line);
        if (!take(row.line, std::get<Object>(made))) {
            return;
        }
    }
}

QString SavedFileName(const QString& folder, const ObjectFields& fields)
{
    return QDir(folder).filePath(SaveFileName(ToQt(fields.NameField)));
}

} // namespace tolvane::batch
