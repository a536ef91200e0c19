#include "objects_file.h"

#include "commands/save_script.h"
#include "ui/std_text.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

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

// Why the system would take no file of this name, found before anything is
// written rather than at the row's save. Windows takes neither these
// characters (':' would name a stream of another file) nor its devices' names,
// whatever follows the first dot.
std::optional<std::string> RefusedFileName([[maybe_unused]] const QString& fileName)
{
#ifdef Q_OS_WIN
    static const QString refused = QStringLiteral("<>:\"|?*");
    if (std::ranges::any_of(fileName, [](QChar c) { return c < u' ' || refused.contains(c); })) {
        return "holds a character Windows takes in no file name: < > : \" | ? * or a control "
               "character";
    }
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(fileName.section(u'.', 0, 0)).hasMatch()) {
        return "is the name of a device on Windows, not of a file";
    }
#endif
    return std::nullopt;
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
    if (auto refused = RefusedFileName(fileName)) {
        return "Name: \"" + NameField + "\" " + *refused;
    }
    const auto [first, isNew] = named.try_emplace(FileKey(fileName), line);
    if (!isNew) {
        return "Name: \"" + NameField + "\" is also the name on line " +
               std::to_string(first->second) + ": both would be saved as " + ToStd(fileName);
    }
    return std::nullopt;
}

} // namespace

ObjectsFile::ObjectsFile(const QString& fileName, QByteArray bytes, Output output)
    : fileName_(fileName), bytes_(std::move(bytes)), output_(output)
{
    Check();
}

std::string_view ObjectsFile::Bytes() const
{
    return {bytes_.constData(), static_cast<std::size_t>(bytes_.size())};
}

void ObjectsFile::Add(int line, const std::string& text)
{
    problems_.push_back(ToStd(fileName_) + ':' + std::to_string(line) + ": " + text);
}

void ObjectsFile::Check()
{
    const auto add = [&](const std::vector<Problem>& problems) {
        for (const Problem& problem : problems) {
            Add(problem.line, problem.text);
        }
    };
    bool headerRead = false;
    // The line of the row that first had each file name.
    std::map<QString, int> named;
    const auto broken = ForEachCsvRow(Bytes(), [&](const CsvRow& row) {
        if (!headerRead) {
            headerRead = true;
            auto header = ReadHeader(row);
            if (auto* problems = std::get_if<std::vector<Problem>>(&header)) {
                add(*problems);
                return false;
            }
            header_ = std::get<Header>(std::move(header));
            return true;
        }
        ++objectCount_;
        auto read = ReadFields(header_, row);
        if (auto* problems = std::get_if<std::vector<Problem>>(&read)) {
            add(*problems);
            return true;
        }
        auto [fields, tab] = std::get<0>(std::move(read));
        if (output_ == Output::Files) {
            if (auto problem = NameProblem(fields.NameField, row.line, named)) {
                Add(row.line, *problem);
            }
        }
        if (auto made = Generate(std::move(fields), tab, row.line);
            auto* problems = std::get_if<std::vector<Problem>>(&made)) {
            add(*problems);
        }
        return true;
    });
    if (broken) {
        Add(broken->line, broken->reason);
    } else if (!headerRead) {
        problems_.push_back(ToStd(fileName_) + ": no rows: the first row names the columns");
    }
}

void ObjectsFile::ForEachObject(const std::function<bool(int line, const Object&)>& take) const
{
    bool header = true;
    const auto broken = ForEachCsvRow(Bytes(), [&](const CsvRow& row) {
        if (std::exchange(header, false)) {
            return true;
        }
        auto [fields, tab] = std::get<0>(ReadFields(header_, row));
        return take(row.line, std::get<Object>(Generate(std::move(fields), tab, row.line)));
    });
    Q_ASSERT(!broken);
}

QString SavedFileName(const QString& folder, const ObjectFields& fields)
{
    return QDir(folder).filePath(SaveFileName(ToQt(fields.NameField)));
}

} // namespace tolvane::batch
