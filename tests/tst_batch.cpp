// tolvane-batch without the window: the CSV as spreadsheets write it, every
// problem's words and place, and the command line as a shell runs it.
#include "batch/csv_rows.h"
#include "batch/objects_file.h"
#include "commands/save_script.h"
#include "core/class_number.h"
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <variant>
#include <vector>

using namespace tolvane;
using namespace tolvane::batch;

namespace {

using Rows = QList<QPair<int, QStringList>>;

// Turns the bytes into pairs of a line number and that row's cells through ForEachCsvRow. The
// callback takes every row it is given and returns true each time. The line number is the one the
// reader reports for the row, which in the data below is the line the row starts on.
Rows Read(const QByteArray& bytes)
{
    Rows rows;
    const auto take = [&](const CsvRow& row) {
        QStringList cells;
        for (const std::string& cell : row.cells) {
            cells << QString::fromStdString(cell);
        }
        rows.append({row.line, cells});
        return true;
    };
    // When the reader reports a break, the rows gathered before it are dropped and only the error
    // is returned. For example, "a,b\nc\"d,e\n" gives the single pair {2, {"error: ..."}}, not row
    // 1 followed by the error, so a data row expects either all its rows or one error row.
    if (const auto broken =
            ForEachCsvRow(std::string_view(bytes.data(), std::size_t(bytes.size())), take)) {
        const QString error = QStringLiteral("error: ") + QString::fromStdString(broken->reason);
        return {{broken->line, {error}}};
    }
    return rows;
}

// The file name given here is the prefix of every message, as in "objects.csv:2: ...". The
// contents come straight from the bytes, so no file is read. Output::Files is passed as the
// batch's output kind.
QStringList ProblemsOf(const QByteArray& bytes)
{
    const ObjectsFile objects(QStringLiteral("objects.csv"), bytes, Output::Files);
    QStringList problems;
    for (const std::string& problem : objects.Problems()) {
        problems << QString::fromStdString(problem);
    }
    return problems;
}

// What Save COS writes of a script the core builds.
QByteArray SavedBytes(const std::string& script)
{
    // Every piece WriteSavedBytes hands to the sink is appended in order, and the sink returns
    // true for each one.
    QByteArray bytes;
    const bool whole =
        WriteSavedBytes(AsInABox(QString::fromStdString(script)), [&](QByteArrayView piece) {
            bytes += piece;
            return true;
        });
    // Q_ASSERT is checked only in builds without QT_NO_DEBUG.
    Q_ASSERT(whole);
    return bytes;
}

// RunBatch returns these defaults when the process does not finish normally. Since -1 is not an
// exit code any row expects, the status comparison then fails.
struct Command {
    int status = -1;
    QByteArray out, err;
};

// Runs the batch program at the path TOLVANE_BATCH with the given folder as its working directory.
// Relative names such as "objects.csv" or "-o out/sub" therefore resolve inside that temporary
// folder.
Command RunBatch(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TOLVANE_BATCH), arguments);
    // The program gets 60 seconds. waitForFinished also returns false when the process never
    // starts, and a crash gives CrashExit; in all these cases the empty Command is returned.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    // What it says goes to standard error as text, which Windows writes with
    // CR LF; the scripts go to standard output as bytes.
    return {process.exitCode(), process.readAllStandardOutput(),
            process.readAllStandardError().replace("\r\n", "\n")};
}

// The system's own words for a file that is not there.
QByteArray NoSuchFile()
{
    // The expected text comes from QFile's own errorString for the same failure, so it matches the
    // platform's wording and language. If such a file did exist, the result is empty and the
    // expected text becomes just "missing.csv: " plus a line break.
    QFile missing(QStringLiteral("there-is-no-such-file.csv"));
    return missing.open(QIODevice::ReadOnly) ? QByteArray() : missing.errorString().toUtf8();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failing QVERIFY or QCOMPARE in this void helper marks the test failed but returns only
    // from the helper; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestBatch : public QObject {
    Q_OBJECT

private slots:
    void spreadsheetCsv_data();
    void spreadsheetCsv();
    void problems_data();
    void problems();
    void atMostAHundredProblemsListed();
    void commandLine_data();
    void commandLine();
    void nothingWrittenWhenARowIsWrong();
    void savesEachObject();
    void templateGivesTheStartScripts();
};

// Each expected row carries the line number the row starts on in the file, counting from 1.
void TestBatch::spreadsheetCsv_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");
    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("LF") << QByteArray("a,b\nc,d\n")
                        << Rows{{1, ab}, {2, {QStringLiteral("c"), QStringLiteral("d")}}};
    QTest::newRow("CR LF") << QByteArray("a,b\r\nc,d\r\n")
                           << Rows{{1, ab}, {2, {QStringLiteral("c"), QStringLiteral("d")}}};
    QTest::newRow("no line break at the end") << QByteArray("a,b") << Rows{{1, ab}};
    // The three bytes before the first cell are not part of cell "a".
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a,b\r\n")
                                     << Rows{{1, ab}};
    QTest::newRow("quoted comma and doubled quotes")
        << QByteArray("\"x, y\",\"say \"\"hi\"\"\"\n")
        << Rows{{1, {QStringLiteral("x, y"), QStringLiteral("say \"hi\"")}}};
    QTest::newRow("line breaks inside quotes, the next row's line counted")
        << QByteArray("a,b\r\n\"one\r\ntwo\nthree\",x\r\nc,d\r\n")
        << Rows{{1, ab},
                {2, {QStringLiteral("one\r\ntwo\nthree"), QStringLiteral("x")}},
                {5, {QStringLiteral("c"), QStringLiteral("d")}}};
    QTest::newRow("empty lines and rows of empty cells left out")
        << QByteArray("a,b\n\n,,\n \nc,d\n\n")
        << Rows{{1, ab}, {5, {QStringLiteral("c"), QStringLiteral("d")}}};
    // Empty cells after the last filled one stay, so this row has four cells. Only a row whose
    // cells are all empty is left out.
    QTest::newRow("trailing empty columns kept as cells")
        << QByteArray("a,b,,\n") << Rows{{1, {QStringLiteral("a"), QStringLiteral("b"), {}, {}}}};
    QTest::newRow("spaces are the cell's")
        << QByteArray(" a , b\n") << Rows{{1, {QStringLiteral(" a "), QStringLiteral(" b")}}};
    QTest::newRow("a quote inside an unquoted cell")
        << QByteArray("a,b\nc\"d,e\n")
        << Rows{{2,
                 {QStringLiteral("error: a quote inside a cell that is not quoted, or after "
                                 "the closing quote of one that is")}}};
    QTest::newRow("a quoted cell never closed")
        << QByteArray("a,b\n\"c,d\ne\n")
        << Rows{{2, {QStringLiteral("error: a quoted cell that is never closed")}}};
}

void TestBatch::spreadsheetCsv()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    QCOMPARE(Read(bytes), rows);
}

void TestBatch::problems_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("problems");
    const auto one = [](const char* problem) { return QStringList{QString::fromUtf8(problem)}; };
    QTest::newRow("unknown column") << QByteArray("Tab,Colour\nFoods,red\n")
                                    << one("objects.csv:1: \"Colour\" is not a column "
                                           "(tolvane-batch --template lists them)");
    // " Name " and "name" count as the same column once spaces and letter case are set aside. The
    // message quotes the later one as it is written.
    QTest::newRow("a column twice, case aside") << QByteArray("Tab, Name ,name\nFoods,a,b\n")
                                                << one("objects.csv:1: \"name\" is a column twice");
    QTest::newRow("no Tab column")
        << QByteArray("Name\nCake\n")
        << one("objects.csv:1: no column is \"Tab\", which says whose Generate makes each object");
    // The row holds 3 cells, one more than the 2 columns the header names.
    QTest::newRow("more cells than columns")
        << QByteArray("Tab,Name\nFoods,Cake,red\n")
        << one("objects.csv:2: 3 cells, but the first row names only 2 columns");
    QTest::newRow("no such tab")
        << QByteArray("Tab\nKitchen\n")
        << one("objects.csv:2: Tab: \"Kitchen\" is not a tab: Vendors, Infusions, Foods or Dolls");
    QTest::newRow("a cell under a column without a name")
        << QByteArray("Tab,,Name\nFoods,x,Cake\n")
        << one("objects.csv:2: a cell in a column without a name: \"x\"");
    // Both bad cells on the same row are listed, in column order. Family must lie in -128..127 and
    // Genus in -32768..32767.
    QTest::newRow("a food's family and genus, each")
        << QByteArray("Tab,Family,Genus\nFoods,12x,40000\n")
        << QStringList{
               QStringLiteral(
                   "objects.csv:2: Family: \"12x\" is not a whole number from -128 to 127"),
               QStringLiteral(
                   "objects.csv:2: Genus: \"40000\" is not a whole number from -32768 to 32767")};
    QTest::newRow("a vendor's created object")
        << QByteArray("Tab,Created object's species\nVendors,200\n")
        << one("objects.csv:2: Created object's species: \"200\" is not a whole number from -128 "
               "to 127");
    QTest::newRow("a chemical not in the list")
        << QByteArray("Tab,Chemical 2\nInfusions,Lemonade\n")
        << one("objects.csv:2: Chemical 2: \"Lemonade\" is not in the list: give a chemical as "
               "the list shows it, or its number from 0 to 255");
    QTest::newRow("a chemical the list has twice")
        << QByteArray("Tab,Chemical 1\nInfusions,adrenaline\n")
        << one("objects.csv:2: Chemical 1: \"adrenaline\" stands in the list more than once, at "
               "69 and at 100: give its number");
    QTest::newRow("an amount past the list")
        << QByteArray("Tab,Amount 4\nInfusions,256\n")
        << one("objects.csv:2: Amount 4: \"256\" is not an amount from 0 to 255");
    QTest::newRow("neither option")
        << QByteArray("Tab,What the vendor dispenses\nVendors,Soup\n")
        << one("objects.csv:2: What the vendor dispenses: \"Soup\" is neither Food nor Liquide");
    // The cell's line break shows in the message as the two characters backslash and n.
    QTest::newRow("a line break in a box of one line")
        << QByteArray("Tab,Name\nFoods,\"Ca\nke\"\n")
        << one("objects.csv:2: Name: \"Ca\\nke\" holds a line break, or a NUL; the window's box "
               "of one line takes neither");
    // 32768 characters is one more than the 32767 the message names as the limit. The whole cell
    // is quoted in the message.
    QTest::newRow("a line longer than a box takes")
        << "Tab,Foods Image file\nFoods," + QByteArray(32768, 'x') + "\n"
        << one(("objects.csv:2: Foods Image file: \"" + std::string(32768, 'x') +
                "\" has a line longer than the window's boxes take (32767 characters)")
                   .c_str());
    // Byte E9 on its own is not valid UTF-8. The message shows it as U+FFFD, the Unicode
    // replacement character, written here as its UTF-8 bytes.
    QTest::newRow("not UTF-8")
        << QByteArray("Tab,Name\nFoods,Caf\xE9\n")
        << one("objects.csv:2: Name: \"Caf\xEF\xBF\xBD\" is not UTF-8 text: save the file as "
               "CSV in UTF-8");
    QTest::newRow("one name on two rows")
        << QByteArray("Tab,Name\nFoods,Cake\nDolls,Pet\nDolls,Cake\n")
        << one("objects.csv:4: Name: \"Cake\" is also the name on line 2: both would be saved as "
               "Cake.cos");
    QTest::newRow("a name with a folder")
        << QByteArray("Tab,Name\nFoods,../Cake\n")
        << one("objects.csv:2: Name: \"../Cake\" names a folder too; the scripts are saved in "
               "one folder (-o), under their names alone");
#ifdef Q_OS_WIN
    // Refused before anything is written, not at the row's save.
    QTest::newRow("a name Windows takes in no file name")
        << QByteArray("Tab,Name\nFoods,a:b\n")
        << one("objects.csv:2: Name: \"a:b\" holds a character Windows takes in no file name: "
               "< > : \" | ? * or a control character");
    QTest::newRow("a device's name")
        << QByteArray("Tab,Name\nFoods,Cake\nFoods,con \n")
        << one("objects.csv:3: Name: \"con \" is the name of a device on Windows, not of a file");
    QTest::newRow("one name on two rows, case aside")
        << QByteArray("Tab,Name\nFoods,Cake\nDolls,CAKE\n")
        << one("objects.csv:3: Name: \"CAKE\" is also the name on line 2: both would be saved "
               "as CAKE.cos");
#endif
    // The broken quoting is reported with the file name and the line where it starts, in the same
    // form as the other problems.
    QTest::newRow("broken quoting, where it is")
        << QByteArray("Tab,Name\r\nFoods,\"Cake\r\n")
        << one("objects.csv:2: a quoted cell that is never closed");
    // A header with no rows is no problem at all: the expected list is empty.
    QTest::newRow("only a header") << QByteArray("Tab,Name\n") << QStringList{};
    // With no rows at all there is no line to name, so the message carries only the file name.
    QTest::newRow("nothing at all")
        << QByteArray("\n") << one("objects.csv: no rows: the first row names the columns");
}

void TestBatch::problems()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, problems);
    QCOMPARE(ProblemsOf(bytes), problems);
}

void TestBatch::atMostAHundredProblemsListed()
{
    QTemporaryDir folder;
    QByteArray bytes("Tab,Name,Family\n");
    for (int row = 0; row < 150; ++row) {
        bytes += "Foods,n" + QByteArray::number(row) + ",x\n";
    }
    Write(folder.filePath(QStringLiteral("many.csv")), bytes);
    const Command run = RunBatch({QStringLiteral("many.csv")}, folder.path());
    QCOMPARE(run.status, 1);
    // trimmed() removes the final line break, so split gives no empty last entry.
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    QCOMPARE(lines.size(), 102);
    QCOMPARE(lines[99],
             QByteArray("many.csv:101: Family: \"x\" is not a whole number from -128 to 127"));
    QCOMPARE(lines[100], QByteArray("and 50 more problems"));
    QCOMPARE(lines[101], QByteArray("tolvane-batch: 150 problems; nothing was written"));
}

// As the rows show, help and version exit with 0, a misused command line with 2, and a file that
// cannot be read with 1.
void TestBatch::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("says"); // on standard output or error
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("Usage: ");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                             << QByteArray("tolvane-batch " TOLVANE_VERSION "\n");
    QTest::newRow("an unknown option")
        << QStringList{QStringLiteral("--colour")} << 2 << QByteArray("Unknown option 'colour'");
    QTest::newRow("no file") << QStringList{} << 2 << QByteArray("no CSV file named");
    QTest::newRow("two files") << QStringList{QStringLiteral("a.csv"), QStringLiteral("b.csv")} << 2
                               << QByteArray("one CSV file at a time");
    QTest::newRow("two outputs") << QStringList{QStringLiteral("--check"),
                                                QStringLiteral("--stdout"), QStringLiteral("a.csv")}
                                 << 2 << QByteArray("one at a time");
    // The expected text is built from NoSuchFile so that it holds the system's own words.
    QTest::newRow("a missing file")
        << QStringList{QStringLiteral("missing.csv")} << 1 << "missing.csv: " + NoSuchFile() + '\n';
    // commandLine makes "folder" in each temporary folder before the run.
    QTest::newRow("a folder for a file")
        << QStringList{QStringLiteral("folder")} << 1 << QByteArray("folder: ");
}

// The expected text may come on either stream, so both are searched together, and both are printed
// when the check fails.
void TestBatch::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, says);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    const Command run = RunBatch(arguments, folder.path());
    QCOMPARE(run.status, status);
    QVERIFY2((run.out + run.err).contains(says), (run.out + run.err).constData());
}

void TestBatch::nothingWrittenWhenARowIsWrong()
{
    QTemporaryDir folder;
    Write(folder.filePath(QStringLiteral("objects.csv")),
          "Tab,Name,Family\nDolls,Pet,1\nFoods,Cake,x\nDolls,Toy,2\n");
    // Both ways of writing are tried against the same folder. -o also gets the folder "out", and
    // the loop's checks show that no such folder is left behind.
    for (const QString& output : {QStringLiteral("-o"), QStringLiteral("--stdout")}) {
        QStringList arguments{output};
        if (output == QLatin1String("-o")) {
            arguments << QStringLiteral("out");
        }
        // operator<< adds the file name to arguments and returns it, so each run gets the output
        // option and then the file.
        const Command run = RunBatch(arguments << QStringLiteral("objects.csv"), folder.path());
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.startsWith("objects.csv:3: Family: \"x\""));
        // Only the CSV itself is left in the folder after each run; no script and no output folder
        // have been written.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("objects.csv")});
    }
}

void TestBatch::savesEachObject()
{
    QTemporaryDir folder;
    Write(folder.filePath(QStringLiteral("objects.csv")),
          "Tab,Name,Family\r\nDolls,Pet,1\r\nDolls,Toy,2\r\n");
    // "out/sub" does not exist before this run, yet the scripts are then read from it.
    const Command saved =
        RunBatch({QStringLiteral("-o"), QStringLiteral("out/sub"), QStringLiteral("objects.csv")},
                 folder.path());
    QCOMPARE(saved.status, 0);
    QVERIFY(saved.out.startsWith("2 scripts saved in "));
    const Command written =
        RunBatch({QStringLiteral("--stdout"), QStringLiteral("objects.csv")}, folder.path());
    QCOMPARE(written.status, 0);
    QByteArray files;
    for (const char* name : {"out/sub/Pet.cos", "out/sub/Toy.cos"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        files += file.readAll();
    }
    QCOMPARE(written.out, files);
    // The Pet row rebuilt through the core: the same fields are set, UpdateClass is called and
    // then GenerateDoll. The first saved file must begin with what SavedBytes makes of that
    // script.
    ObjectFields pet;
    pet.NameField = "Pet";
    pet.FamilyField = "1";
    UpdateClass(pet);
    QVERIFY(files.startsWith(SavedBytes(GenerateDoll(pet))));
    const Command checked =
        RunBatch({QStringLiteral("--check"), QStringLiteral("objects.csv")}, folder.path());
    QCOMPARE(checked.status, 0);
    QCOMPARE(checked.out, QByteArray("2 objects checked: no problems\n"));
}

void TestBatch::templateGivesTheStartScripts()
{
    QTemporaryDir folder;
    // --template writes to standard output a CSV whose header cells are all quoted.
    const Command made = RunBatch({QStringLiteral("--template")}, folder.path());
    QCOMPARE(made.status, 0);
    QVERIFY(made.out.startsWith("\"Tab\",\"Name\",\"Quantity\",\"Used\",\"Family\""));
    Write(folder.filePath(QStringLiteral("template.csv")), made.out);
    const Command written =
        RunBatch({QStringLiteral("--stdout"), QStringLiteral("template.csv")}, folder.path());
    QCOMPARE(written.status, 0);
    ObjectFields start;
    UpdateClass(start);
    // The template's rows come out as the four start scripts in this order: vendor, infusion, food
    // and doll. Each one is built from untouched ObjectFields after UpdateClass.
    const QByteArray expected = SavedBytes(GenerateVendor(start, "0")) +
                                SavedBytes(GenerateInfusion(start)) +
                                SavedBytes(GenerateFood(start)) + SavedBytes(GenerateDoll(start));
    QCOMPARE(written.out, expected);
}

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_batch.moc"
