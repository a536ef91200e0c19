// tolvane-batch makes the window's scripts byte for byte: each row of one
// table is typed into the window, generated and saved there, and put in a CSV
// file for the batch; the two saved files must be the same bytes.
#include "batch/columns.h"
#include "batch/objects_file.h"
#include "commands/save_script.h"
#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tolvane;
using namespace tolvane::batch;

namespace {

using Cells = QList<QPair<QString, QString>>; // column, cell

// Quotes every cell and doubles any quote inside it, so say "hi" becomes "say ""hi""". Commas and
// line breaks inside a cell then stay part of the cell.
QByteArray CsvCell(const QString& text)
{
    return '"' + text.toUtf8().replace('"', "\"\"") + '"';
}

// As a user types each value into its box, or picks it, then presses the
// tab's Generate and saves.
QByteArray SavedByTheWindow(QWidget& window, Tab tab, const Cells& cells)
{
    // FindColumn gives each column's design control. The control's name is the widget's object
    // name, and its kind decides how the value is entered.
    for (const auto& [name, cell] : cells) {
        const design::Control& control = *FindColumn(name.toStdString())->control;
        const QString widget =
            QString::fromLatin1(control.name.data(), qsizetype(control.name.size()));
        switch (control.kind) {
        case design::Kind::TextBox:
            Find<QLineEdit>(window, widget)->setText(cell);
            break;
        case design::Kind::MultiLineBox: {
            auto* box = Find<QPlainTextEdit>(window, widget);
            // Selecting all and inserting replaces the box's whole text through its cursor, as
            // typing over a selection does.
            box->selectAll();
            box->insertPlainText(cell);
            break;
        }
        case design::Kind::Option:
            // Every radio button anywhere in the window whose text equals the cell is clicked, for
            // example "Liquide".
            for (auto* option : window.findChildren<QRadioButton*>()) {
                if (option->text() == cell) {
                    option->click();
                }
            }
            break;
        case design::Kind::List: {
            auto* list = Find<QComboBox>(window, widget);
            bool number = false;
            // A cell that reads as a whole number picks that index, so "200" selects entry 200.
            // Any other cell is looked up by text, as "Hunger" is. When findText finds nothing it
            // gives -1, which leaves the list with no selection.
            const int position = cell.toInt(&number);
            list->setCurrentIndex(number ? position : list->findText(cell));
            break;
        }
        default:
            qFatal("not a field");
        }
    }
    // A tab's Generate buttons are the Button controls whose container number is the tab's value
    // plus one, so the Tab with value 0 matches container 1.
    for (const design::Control& button : design::Controls) {
        if (button.kind == design::Kind::Button &&
            static_cast<std::size_t>(button.container) == static_cast<std::size_t>(tab) + 1) {
            Find<QPushButton>(
                window, QString::fromLatin1(button.name.data(), qsizetype(button.name.size())))
                ->click();
        }
    }
    Trigger(window, "SaveMNU");
    // The saved file is the one SaveFileName gives for the Name box's text. When it cannot be
    // opened, the bytes "no file" make the comparison fail with readable output.
    QFile file(SaveFileName(Find<QLineEdit>(window, QStringLiteral("NameField"))->text()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no file");
}

QByteArray SavedByTheBatch(Tab tab, const Cells& cells)
{
    // Builds a CSV of two lines ending in CR LF: the header, with "Tab" unquoted and the column
    // names quoted, then the one row, starting with the tab's name.
    QByteArray csv = "Tab";
    QByteArray row = CsvCell(QString::fromStdString(TabName(tab)));
    for (const auto& [name, cell] : cells) {
        csv += ',' + CsvCell(name);
        row += ',' + CsvCell(cell);
    }
    csv += "\r\n" + row + "\r\n";
    const ObjectsFile objects(QStringLiteral("objects.csv"), csv, Output::Files);
    // When the batch finds a problem, its first message is returned in place of the script, so a
    // failed comparison shows why.
    if (!objects.Problems().empty()) {
        return QByteArray::fromStdString(objects.Problems().front());
    }
    QByteArray bytes;
    // The scripts ForEachObject passes are written through WriteSavedBytes into one buffer.
    objects.ForEachObject([&](int, const Object& object) {
        return WriteSavedBytes(object.script, [&](QByteArrayView piece) {
            bytes += piece;
            return true;
        });
    });
    return bytes;
}

} // namespace

// This lets Tab be a data column in QTest::addColumn and be read back with QFETCH.
Q_DECLARE_METATYPE(tolvane::batch::Tab)

class TestBatchWindow : public WindowFixture {
    Q_OBJECT

private slots:
    void sameBytes_data();
    void sameBytes();
};

void TestBatchWindow::sameBytes_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<Cells>("cells");
    // One row per tab with no cells, so the window keeps its start values and the batch gets a
    // file with only the Tab column.
    for (const Tab tab : AllTabs) {
        QTest::addRow("%s, start values", TabName(tab).c_str()) << tab << Cells{};
    }
    // The values cover a comma and quotes in a name, spaces around a number, a negative family,
    // and a leading zero.
    const Cells common{{QStringLiteral("Name"), QStringLiteral("Früh, stück 'eins'")},
                       {QStringLiteral("Quantity"), QStringLiteral("10")},
                       {QStringLiteral("Used"), QStringLiteral(" 1 ")},
                       {QStringLiteral("Family"), QStringLiteral("-2")},
                       {QStringLiteral("Genus"), QStringLiteral("300")},
                       {QStringLiteral("Species"), QStringLiteral("007")}};
    // Chemical 1 is given by its name and Chemical 3 by its number. Amount 4 is 255, the top of
    // the amount range.
    const Cells chemicals{{QStringLiteral("Chemical 1"), QStringLiteral("Hunger")},
                          {QStringLiteral("Amount 1"), QStringLiteral("12")},
                          {QStringLiteral("Chemical 3"), QStringLiteral("200")},
                          {QStringLiteral("Amount 4"), QStringLiteral("255")}};
    QTest::newRow("Vendors, changed")
        << Tab::Vendors
        << common + chemicals +
               Cells{{QStringLiteral("Vendors Image File"), QStringLiteral("drinks")},
                     {QStringLiteral("Created object's family"), QStringLiteral("-128")},
                     {QStringLiteral("Created object's genus"), QStringLiteral("-32768")},
                     {QStringLiteral("Created object's species"), QStringLiteral("127")},
                     {QStringLiteral("What the vendor dispenses"), QStringLiteral("Liquide")}};
    QTest::newRow("Infusions, changed") << Tab::Infusions << common + chemicals;
    // The class cannot be made: the infusion carries it as the window shows it.
    QTest::newRow("Infusions, no class")
        << Tab::Infusions << Cells{{QStringLiteral("Family"), QStringLiteral("12x")}};
    // The script mixes CR LF, a lone CR, LF and U+2028. The window's box and the batch must
    // therefore end each line the same way.
    QTest::newRow("Foods, changed")
        << Tab::Foods
        << common + Cells{{QStringLiteral("Foods Image file"), QStringLiteral("cake")},
                          {QStringLiteral("Start position"), QStringLiteral("0")},
                          {QStringLiteral("Foods Number of images"), QStringLiteral("12")},
                          {QStringLiteral("Type what the object does whin it is eaten"),
                           QStringLiteral(
                               "setv var0 1\r\nsnde \"eat1\"\rsndc eat2\nwait 2\u2028stim 3\n")}};
    QTest::newRow("Dolls, changed")
        << Tab::Dolls
        << common + Cells{{QStringLiteral("Dolls Image file"), QStringLiteral("teddy")},
                          {QStringLiteral("Start image"), QStringLiteral("0")},
                          {QStringLiteral("Dolls Number of images"), QStringLiteral("2")}};
}

void TestBatchWindow::sameBytes()
{
    QFETCH(Tab, tab);
    QFETCH(Cells, cells);
    // A problem message from SavedByTheBatch starts with "objects.csv", so the check below also
    // fails any row the batch refused.
    const QByteArray batch = SavedByTheBatch(tab, cells);
    QCOMPARE(SavedByTheWindow(Window(), tab, cells), batch);
    QVERIFY(batch.startsWith('"'));
}

TOLVANE_GUI_TEST_MAIN(TestBatchWindow)
#include "tst_batch_window.moc"
