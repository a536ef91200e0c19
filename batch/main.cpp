// tolvane-batch: the window's scripts for many objects at once, from a CSV
// file of one object a row. Exit status: 0 when every object was written (or,
// with --check, would be), 1 for a problem in the input or a save that
// failed, 2 for a command line it does not take.
#include "columns.h"
#include "commands/save_script.h"
#include "objects_file.h"
#include "standard_output.h"
#include "ui/std_text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csv.h>

#include <cstdio>
#include <string>

namespace tolvane::batch {
namespace {

// A cap on the problem lines printed. The summary line still gives the full count.
constexpr std::size_t MostProblemsListed = 100;

void Print(std::FILE* stream, const std::string& line)
{
    // fwrite writes the string's bytes as they are, so text holding a NUL is not cut short the way
    // fputs would cut it. Write errors are not checked here.
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
}

int UsageError(const QString& reason)
{
    Print(stderr, "tolvane-batch: " + ToStd(reason));
    Print(stderr, "Try 'tolvane-batch --help'.");
    // Status 2 marks a command line it does not take, so each caller can return this result
    // directly.
    return 2;
}

void PrintRow(const std::vector<std::string>& cells)
{
    for (std::size_t at = 0; at < cells.size(); ++at) {
        if (at > 0) {
            std::fputc(',', stdout);
        }
        // libcsv's csv_fwrite puts the cell in quotes and doubles any quote inside it. Every cell
        // therefore reads back the same, commas and line breaks included.
        csv_fwrite(stdout, cells[at].data(), cells[at].size());
    }
    // Rows end in CR LF, as RFC 4180 has them.
    std::fputs("\r\n", stdout);
}

// Every column, and a row of the window's start values for each tab.
void PrintTemplate()
{
    // The header and every row walk FieldColumns in the same order, so each cell stands under its
    // column's name.
    std::vector<std::string> header{std::string(TabColumn)};
    for (const Column& column : FieldColumns()) {
        header.push_back(column.name);
    }
    PrintRow(header);
    for (const Tab tab : AllTabs) {
        std::vector<std::string> row{TabName(tab)};
        for (const Column& column : FieldColumns()) {
            // StartCell does not depend on the tab, so the four rows differ only in their Tab
            // cell.
            row.push_back(StartCell(column));
        }
        PrintRow(row);
    }
}

int ListProblems(const std::vector<std::string>& problems)
{
    // With 130 problems, the first 100 are printed, then "and 30 more problems", then
    // "tolvane-batch: 130 problems; nothing was written".
    for (std::size_t at = 0; at < problems.size() && at < MostProblemsListed; ++at) {
        Print(stderr, problems[at]);
    }
    if (problems.size() > MostProblemsListed) {
        Print(stderr, "and " + std::to_string(problems.size() - MostProblemsListed) +
                          " more problems");
    }
    Print(stderr, "tolvane-batch: " + std::to_string(problems.size()) +
                      (problems.size() == 1 ? " problem" : " problems") + "; nothing was written");
    return 1;
}

int WriteToStandardOutput(const ObjectsFile& objects)
{
    bool written = true;
    objects.ForEachObject([&](int, const Object& object) {
        // The writer reports whether fwrite took the whole piece. The callback returns that
        // result, so the first failed write is the one kept.
        written = WriteSavedBytes(object.script, [](QByteArrayView piece) {
            return std::fwrite(piece.data(), 1, static_cast<std::size_t>(piece.size()), stdout) ==
                   static_cast<std::size_t>(piece.size());
        });
        return written;
    });
    // Buffered output can fail only at flush. Putting fflush first makes it run even after a
    // failed write.
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        Print(stderr, "tolvane-batch: the scripts could not all be written to standard output");
        return 1;
    }
    return 0;
}

int Save(const QString& fileName, const ObjectsFile& objects, const QString& folder)
{
    // mkpath also makes any missing parent folders. A folder that already exists is not an error.
    if (!QDir().mkpath(folder)) {
        Print(stderr, "tolvane-batch: " + ToStd(QDir::toNativeSeparators(folder)) +
                          ": the folder cannot be made");
        return 1;
    }
    const std::string shownFolder = ToStd(QDir::toNativeSeparators(QDir(folder).absolutePath()));
    // The folder's changes reach the disk once, after the last save.
    FolderSyncs later;
    std::size_t failed = 0;
    objects.ForEachObject([&](int line, const Object& object) {
        const QString file = SavedFileName(folder, object.fields);
        if (const auto failure = SaveScript(file, object.script, &later)) {
            ++failed;
            Print(stderr, ToStd(fileName) + ':' + std::to_string(line) + ": " +
                              ToStd(NameForMessage(QDir::toNativeSeparators(file))) + ": " +
                              ToStd(*failure));
        }
        // Returning true goes on past a failed save. Each failure is counted and printed with its
        // CSV line, and the other objects are still saved.
        return true;
    });
    if (const auto failure = later.SyncAll()) {
        Print(stderr, "tolvane-batch: the scripts were put in place in " + shownFolder +
                          ", but the disk reported an error while recording them: " +
                          ToStd(*failure));
        // A failed sync returns before the summary, so no saved count is printed.
        return 1;
    }
    // With 10 objects and 2 failures, it prints "8 scripts saved in …; 2 could not be saved" and
    // returns 1.
    const std::size_t saved = objects.ObjectCount() - failed;
    Print(stdout, std::to_string(saved) + (saved == 1 ? " script" : " scripts") + " saved in " +
                      shownFolder +
                      (failed > 0 ? "; " + std::to_string(failed) + " could not be saved" : ""));
    return failed > 0 ? 1 : 0;
}

int Run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes the object scripts of a CSV file, one object a row, exactly as the window's\n"
        "Generate and Save COS would, and saves each as <Name>.cos. The first row names\n"
        "the columns: Tab (Vendors, Infusions, Foods or Dolls), then the window's fields\n"
        "by their captions; --template prints them all. A cell left empty, or a column\n"
        "left out, takes the window's start value. Every row is checked before anything\n"
        "is written.");
    parser.addPositionalArgument("file.csv", "The objects, one a row.");
    const QCommandLineOption folder({"o", "output"},
                                    "Saves the scripts in the folder DIR (default: the current "
                                    "folder), making it if need be.",
                                    "DIR");
    const QCommandLineOption toStdout(
        "stdout", "Writes the scripts to standard output, one after another, instead.");
    const QCommandLineOption checkOnly("check", "Checks every row; writes nothing.");
    const QCommandLineOption templateOnly(
        "template", "Prints a CSV file to fill in: every column, and a row of the window's "
                    "start values for each tab.");
    parser.addOptions({folder, toStdout, checkOnly, templateOnly});
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // parse, unlike Qt's process, does not end the program on an error. A bad option therefore
    // goes through UsageError and exits with 2.
    if (!parser.parse(arguments)) {
        return UsageError(parser.errorText());
    }
    // Help and version are answered before the option checks, so they win over a conflicting
    // command line.
    if (parser.isSet(help)) {
        Print(stdout, ToStd(parser.helpText()));
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, "tolvane-batch " + ToStd(QCoreApplication::applicationVersion()));
        return 0;
    }
    const QStringList files = parser.positionalArguments();
    // Each of the four is counted once. More than one is refused, and none means the scripts are
    // saved in the current folder.
    const int outputs = int(parser.isSet(folder)) + int(parser.isSet(toStdout)) +
                        int(parser.isSet(checkOnly)) + int(parser.isSet(templateOnly));
    if (outputs > 1) {
        return UsageError(QStringLiteral("-o, --stdout, --check and --template go one at a time"));
    }
    if (parser.isSet(templateOnly)) {
        if (!files.isEmpty()) {
            return UsageError(QStringLiteral("--template reads no file"));
        }
        PrintTemplate();
        // PrintRow does not check its writes, so the flush result alone decides whether the
        // template got out.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (files.size() != 1) {
        return UsageError(files.isEmpty() ? QStringLiteral("no CSV file named")
                                          : QStringLiteral("one CSV file at a time"));
    }
    const QString& fileName = files.front();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Print(stderr, ToStd(fileName) + ": " + ToStd(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns no error of its own, so the device is asked after the read.
    if (file.error() != QFileDevice::NoError) {
        Print(stderr, ToStd(fileName) + ": " + ToStd(file.errorString()));
        return 1;
    }
    const ObjectsFile objects(fileName, bytes,
                              parser.isSet(toStdout) ? Output::Stream : Output::Files);
    // Any problem in any row stops here, before a single script is written. That makes --check and
    // a real run agree on what fails.
    if (!objects.Problems().empty()) {
        return ListProblems(objects.Problems());
    }
    if (parser.isSet(checkOnly)) {
        const std::size_t count = objects.ObjectCount();
        Print(stdout, std::to_string(count) + (count == 1 ? " object" : " objects") +
                          " checked: no problems");
        return 0;
    }
    if (parser.isSet(toStdout)) {
        return WriteToStandardOutput(objects);
    }
    return Save(fileName, objects, parser.isSet(folder) ? parser.value(folder) : QStringLiteral("."));
}

} // namespace
} // namespace tolvane::batch

int main(int argc, char* argv[])
{
    // The application object must exist before the name, the version and the arguments are asked
    // for.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tolvane-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    // Called before anything is printed, so every line goes out under the same setting.
    tolvane::batch::SetStandardOutputToBytes();
    return tolvane::batch::Run(QCoreApplication::arguments());
}
