/*
 * Checks a CSV file of objects once, when it is built, and later makes its objects again, reading
 * the rows from the held bytes for each pass. Check reads the first row into header_, then for
 * each later row reads the fields, checks the name as a file name when saving to files and keeps a
 * hash of it, and runs Generate, gathering every problem with its line. Rows whose name hashes are
 * equal are then read again by NamedTwice to find names that would be one file. ForEachObject
 * expects Check to have found no problems.
 */
#include "objects_file.h"

#include "commands/save_script.h"
#include "ui/std_text.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace tolvane::batch {
namespace {

// Two names are one file where the system does not tell case apart.
QString FileKey(const QString& fileName)
{
#ifdef Q_OS_WIN
    // Names differing only in case are one file here, so they get one key: "Object.cos" and
    // "object.cos" fold alike.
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
    // Characters below a space are the control characters; any of them or any refused one is
    // enough.
    if (std::ranges::any_of(fileName, [](QChar c) { return c < u' ' || refused.contains(c); })) {
        return "holds a character Windows takes in no file name: < > : \" | ? * or a control "
               "character";
    }
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Only the part before the first dot is matched, so "con.txt" and "NUL .cos" (trailing spaces
    // allowed) are both refused.
    if (device.match(fileName.section(u'.', 0, 0)).hasMatch()) {
        return "is the name of a device on Windows, not of a file";
    }
#endif
    // On other systems no name is refused here.
    return std::nullopt;
}

// Why an object cannot be saved in the folder under its name, whatever the
// other rows' names.
std::optional<std::string> NameProblem(const std::string& NameField)
{
    const QString name = ToQt(NameField);
    // Outside input says where a file goes only within the folder given.
    if (name.contains(u'/') || name.contains(u'\\')) {
        return "Name: \"" + NameField +
               "\" names a folder too; the scripts are saved in one folder (-o), under their "
               "names alone";
    }
    // The name is checked as Save would write it, after SaveFileName, not as the cell holds it.
    if (auto refused = RefusedFileName(SaveFileName(name))) {
        return "Name: \"" + NameField + "\" " + *refused;
    }
    return std::nullopt;
}

} // namespace

ObjectsFile::ObjectsFile(const QString& fileName, QByteArray bytes, Output output)
    : fileName_(fileName), bytes_(std::move(bytes)), output_(output)
{
    // Problems and ObjectCount are filled here, so they are ready as soon as the object exists.
    Check();
}

std::string_view ObjectsFile::Bytes() const
{
    // A view over bytes_ without a copy; it lasts while this object does.
    return {bytes_.constData(), static_cast<std::size_t>(bytes_.size())};
}

void ObjectsFile::Check()
{
    std::vector<Problem> found;
    // Each row's problems go onto found; they are put in line order at the end.
    const auto add = [&](std::vector<Problem> problems) {
        std::ranges::move(problems, std::back_inserter(found));
    };
    bool headerRead = false;
    std::vector<FileAt> files;
    const auto broken = ForEachCsvRow(Bytes(), [&](const CsvRow& row) {
        if (!headerRead) {
            headerRead = true;
            auto header = ReadHeader(row);
            if (auto* problems = std::get_if<std::vector<Problem>>(&header)) {
                add(std::move(*problems));
                // Returning false stops the rows: without a header no row can be read, so only the
                // header's problems are reported.
                return false;
            }
            header_ = std::get<Header>(std::move(header));
            return true;
        }
        // Every row after the header counts, whether or not it has problems.
        ++objectCount_;
        auto read = ReadFields(header_, row);
        if (auto* problems = std::get_if<std::vector<Problem>>(&read)) {
            add(std::move(*problems));
            // A row whose fields fail is not generated, but the pass goes on so that later rows'
            // problems are listed too.
            return true;
        }
        auto [fields, tab] = std::get<0>(std::move(read));
        if (output_ == Output::Files) {
            if (auto problem = NameProblem(fields.NameField)) {
                found.push_back({row.line, std::move(*problem)});
            } else {
                // Only a hash and a line are kept per row; NamedTwice reads the names again where
                // hashes are equal.
                files.push_back({qHash(FileKey(SaveFileName(ToQt(fields.NameField)))), row.line});
            }
        }
        // Generate runs even after a name problem, so one row can report both.
        if (auto made = Generate(std::move(fields), tab, row.line);
            auto* problems = std::get_if<std::vector<Problem>>(&made)) {
            add(std::move(*problems));
        }
        return true;
    });
    // A row that cannot be read ends the pass, and the check for names used twice is skipped.
    if (broken) {
        found.push_back({broken->line, broken->reason});
    } else if (!headerRead) {
        // An empty file gives this one problem, with no line number.
        problems_.push_back(ToStd(fileName_) + ": no rows: the first row names the columns");
        return;
    } else {
        add(NamedTwice(std::move(files)));
    }
    // A stable sort keeps one row's problems in the order found and puts NamedTwice's, added last,
    // among them by line.
    std::ranges::stable_sort(found, {}, &Problem::line);
    for (const Problem& problem : found) {
        problems_.push_back(ToStd(fileName_) + ':' + std::to_string(problem.line) + ": " +
                            problem.text);
    }
}

std::vector<Problem> ObjectsFile::NamedTwice(std::vector<FileAt> files) const
{
    // Only the rows whose names hash alike are read again and compared whole:
    // a file's names are never all held at once.
    std::ranges::sort(files, [](const FileAt& a, const FileAt& b) {
        // Equal hashes end up side by side, the earliest line first.
        return std::tie(a.hash, a.line) < std::tie(b.hash, b.line);
    });
    std::set<int> alike;
    for (std::size_t at = 1; at < files.size(); ++at) {
        if (files[at].hash == files[at - 1].hash) {
            alike.insert({files[at - 1].line, files[at].line});
        }
    }
    std::vector<Problem> problems;
    // With no equal hashes no two names can be one file, so the bytes are not read again.
    if (alike.empty()) {
        return problems;
    }
    std::map<QString, int> firstLines;
    bool header = true;
    [[maybe_unused]] const auto broken = ForEachCsvRow(Bytes(), [&](const CsvRow& row) {
        if (std::exchange(header, false) || !alike.contains(row.line)) {
            return true;
        }
        // Only rows that passed ReadFields in Check went into files, so these rows hold fields.
        const std::string name = std::get<0>(ReadFields(header_, row)).first.NameField;
        const QString fileName = SaveFileName(ToQt(name));
        // The first line stays with its key; rows come in file order, so each later row names the
        // first one, and names that merely hash alike get separate keys and no problem.
        const auto [first, isNew] = firstLines.try_emplace(FileKey(fileName), row.line);
        if (!isNew) {
            problems.push_back({row.line, "Name: \"" + name + "\" is also the name on line " +
                                              std::to_string(first->second) +
                                              ": both would be saved as " + ToStd(fileName)});
        }
        return true;
    });
    return problems;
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
    // The folder joined with the file name Save gives the object's name.
    return QDir(folder).filePath(SaveFileName(ToQt(fields.NameField)));
}

} // namespace tolvane::batch
