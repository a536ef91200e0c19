#include "find.h"
#include "gui_test_main.h"
#include "ui/line_bound.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextLayout>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

constexpr int OneMegabyte = 1 << 20;
using tolvane::LongestLine;

// What the user is told of an edit that is refused.
const QString LongLineWarning = QStringLiteral(
    "A line in this box holds at most 32767 characters, so its text was left as it was.");
const QString LineBreakWarning =
    QStringLiteral("This box holds one line, with no line break, so its text was left as it was.");

// The texts every field of one line gets, and the numbers family, genus and
// species get (on the window and for the vendor's created object).
const char* const TextFields[] = {"QuantityField", "UsedField",   "FoodField1",
                                  "FoodField2",    "FoodField3",  "DollsField1",
                                  "DollsField2",   "DollsField3", "VendorField1"};
const char* const NumberFields[] = {"FamilyField",  "GenusField",   "SpeciesField",
                                    "VendorField2", "VendorField3", "VendorField4"};

// The processor time the program has used so far, in microseconds: what its
// own work costs, however busy the machine is with others' work.
qint64 CpuMicroseconds()
{
#ifdef Q_OS_WIN
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto ticks = [](const FILETIME& time) {
        return (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10; // counted in 100 ns
#else
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1'000'000 + used.tv_nsec / 1000;
#endif
}

// What laying out the longest line a box may hold costs here, once, in
// microseconds of processor time: the yardstick of what a repaint may cost.
// Measured in the process, it follows the machine's speed and whatever slows
// the whole process, and over many layouts, as a clock that counts in ticks
// (Windows') still measures it.
qint64 LayingOutTheLongestLine(const QFont& font)
{
    const QString line(LongestLine, QLatin1Char('8'));
    const qint64 start = CpuMicroseconds();
    qint64 layouts = 0;
    while (CpuMicroseconds() - start < 200'000) {
        QTextLayout layout(line, font);
        layout.beginLayout();
        layout.createLine(); // one line, as long as its text, as a box of one line lays it out
        layout.endLayout();
        ++layouts;
    }
    return (CpuMicroseconds() - start) / layouts;
}

// How the file writes every line break, whatever the text held.
QString WithCrLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

class TestLargeInput : public WindowFixture {
    Q_OBJECT

private slots:
    void generateAndSave_data();
    void generateAndSave();
    void editsABoxCannotHoldAreRefusedWhole_data();
    void editsABoxCannotHoldAreRefusedWhole();
    void dropsABoxCannotHoldAreRefusedWhole_data();
    void dropsABoxCannotHoldAreRefusedWhole();

private:
    void Enter(const QString& name, const QString& text, bool paste);
    [[nodiscard]] bool OpenTheMenu() const;
};

// Sets a field's text, or pastes it over the field's whole text.
void TestLargeInput::Enter(const QString& name, const QString& text, bool paste)
{
    auto* box = Find<QLineEdit>(Window(), name);
    if (!paste) {
        box->setText(text);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    box->selectAll();
    box->paste();
    QCOMPARE(box->text(), text);
}

// Clicks the File menu's title and waits for the menu, however long a busy
// machine keeps it from being drawn; false if it never came.
bool TestLargeInput::OpenTheMenu() const
{
    auto* menuBar = Window().findChild<QMenuBar*>();
    auto* file = Find<QMenu>(Window(), QStringLiteral("FileMNU"));
    QTest::mouseClick(menuBar, Qt::LeftButton, {},
                      menuBar->actionGeometry(file->menuAction()).center());
    if (!QTest::qWaitFor([file] { return file->isVisible(); }, 30'000)) {
        return false;
    }
    file->close();
    return true;
}

void TestLargeInput::generateAndSave_data()
{
    QTest::addColumn<QString>("text");   // every box of one line
    QTest::addColumn<QString>("number"); // the numbers
    QTest::addColumn<QString>("eaten");  // the food's many-line box
    QTest::addColumn<bool>("paste");

    const QString mixed = QStringLiteral("Crème brûlée 菓子 🍰 שלום עולם ");
    QString megabyteOfMixedLines;
    while (megabyteOfMixedLines.toUtf8().size() < OneMegabyte) {
        megabyteOfMixedLines += mixed.repeated(1024) + QLatin1Char('\n');
    }
    QString longestMixedLine = mixed.repeated(LongestLine / mixed.size());
    longestMixedLine += QString(LongestLine - longestMixedLine.size(), QLatin1Char('.'));
    const QString longestNumber = QString(LongestLine - 1, QLatin1Char('0')) + QLatin1Char('1');
    const QString longestLines =
        (QString(LongestLine, QLatin1Char('x')) + QLatin1Char('\n')).repeated(32);

    QTest::newRow("the longest line, unbroken; 1 MB eaten")
        << QString(LongestLine, QLatin1Char('x')) << longestNumber << longestLines << false;
    QTest::newRow("the longest line of accents, CJK, emoji, right-to-left; 1 MB eaten")
        << longestMixedLine << QStringLiteral("1") << megabyteOfMixedLines << false;
    const QString lines = QStringLiteral("first\r\nsecond\nthird\rfourth");
    QTest::newRow("pasted; eaten with line breaks")
        << QStringLiteral("pasted") << QStringLiteral("-1") << lines << true;
}

void TestLargeInput::generateAndSave()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(QString, eaten);
    QFETCH(bool, paste);

    for (const char* name : TextFields) {
        Enter(QString::fromLatin1(name), text, paste);
    }
    for (const char* name : NumberFields) {
        Enter(QString::fromLatin1(name), number, paste);
    }
    auto* box = Find<QPlainTextEdit>(Window(), QStringLiteral("FoodField4"));
    QGuiApplication::clipboard()->setText(eaten);
    box->paste();

    const QString classText =
        number == QLatin1String("-1") ? QStringLiteral("-16843008") : QStringLiteral("16843008");
    const QByteArray name = WithCrLf(QStringLiteral("name ") + text + QLatin1Char('\n')).toUtf8();
    const QByteArray scrp = WithCrLf(QStringLiteral("\nscrp %1 %1 %1 ").arg(number)).toUtf8();

    for (const char* button : {"Command1", "Command2", "Command3", "Command4"}) {
        // The name goes into the script; the file gets a name the system takes.
        Enter(QStringLiteral("NameField"), text, paste);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(Find<QPushButton>(Window(), QString::fromLatin1(button)), Qt::LeftButton);
        Find<QLineEdit>(Window(), QStringLiteral("NameField"))->setText(QStringLiteral("saved"));
        Trigger(Window(), "SaveMNU");
        qInfo("%s, %s: Generate + Save took %lld ms", QTest::currentDataTag(), button,
              clock.elapsed());

        QFile saved(QStringLiteral("saved.cos"));
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.errorString()));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("\"* COS done by Tolvane\r\n"));
        QVERIFY(bytes.endsWith("\r\nendm\"\r\n"));
        QVERIFY(bytes.contains(name));
        QVERIFY(bytes.contains(scrp));
        QVERIFY(bytes.contains("\r\nsetv clas " + classText.toLatin1() + "\r\n"));
        // Every line break is a CR LF pair.
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    }
    QCOMPARE(Beeps(), 0);
    QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().join(QLatin1Char('\n'))));
}

namespace {

// ComposeAtTheEnd types through an input method, as a character no key gives
// is typed: by a compose sequence, or by its number.
enum class Edit { PasteOverAll, PasteAtEnd, TypeAtTheEnd, ComposeAtTheEnd };
// What of the script box's two lines is dragged.
enum class Dragged { FirstLine, LastLine, Whole };

QString Text(const QWidget* box)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(box)) {
        return line->text();
    }
    return qobject_cast<const QPlainTextEdit*>(box)->toPlainText();
}

void SetText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setText(text);
    } else {
        qobject_cast<QPlainTextEdit*>(box)->setPlainText(text);
    }
}

void GoToTheEnd(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->end(false);
    } else {
        qobject_cast<QPlainTextEdit*>(box)->moveCursor(QTextCursor::End);
    }
}

} // namespace
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Dragged)

void TestLargeInput::editsABoxCannotHoldAreRefusedWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before"); // the box's text
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("added");   // what is pasted or typed
    QTest::addColumn<QString>("warning"); // none when the edit is taken

    const auto digits = [](qsizetype length) { return QString(length, QLatin1Char('7')); };
    const QString tenMegabytes(10 * OneMegabyte, QLatin1Char('8'));
    const QString oneTooMany(LongestLine + 1, QLatin1Char('8'));
    const QString justFits(LongestLine, QLatin1Char('8'));
    // Each refusal beside the edit of the same kind, into the same box, that
    // just fits.
    QTest::newRow("10 MB pasted over the name")
        << "NameField" << digits(10) << Edit::PasteOverAll << tenMegabytes << LongLineWarning;
    QTest::newRow("exactly as much as fits, pasted over the name")
        << "NameField" << digits(10) << Edit::PasteOverAll << justFits << QString();
    QTest::newRow("10 MB pasted after the family")
        << "FamilyField" << digits(1) << Edit::PasteAtEnd << tenMegabytes << LongLineWarning;
    QTest::newRow("exactly as much as fits, pasted after the family")
        << "FamilyField" << digits(1) << Edit::PasteAtEnd << justFits.left(LongestLine - 1)
        << QString();
    QTest::newRow("one more than fits, pasted over a created object's species")
        << "VendorField4" << digits(1) << Edit::PasteOverAll << oneTooMany << LongLineWarning;
    QTest::newRow("exactly as much as fits, pasted over a created object's species")
        << "VendorField4" << digits(1) << Edit::PasteOverAll << justFits << QString();
    QTest::newRow("one more than fits, pasted after the image file")
        << "FoodField1" << digits(4) << Edit::PasteAtEnd << justFits.left(LongestLine - 3)
        << LongLineWarning;
    QTest::newRow("exactly as much as fits, pasted after the image file")
        << "FoodField1" << digits(4) << Edit::PasteAtEnd << justFits.left(LongestLine - 4)
        << QString();
    QTest::newRow("a key typed into a full class box")
        << "ClassField" << digits(LongestLine) << Edit::TypeAtTheEnd << "8" << LongLineWarning;
    QTest::newRow("a key typed into a class box one short of full")
        << "ClassField" << digits(LongestLine - 1) << Edit::TypeAtTheEnd << "8" << QString();
    QTest::newRow("exactly as much as fits, pasted after the quantity")
        << "QuantityField" << digits(3) << Edit::PasteAtEnd << justFits.left(LongestLine - 3)
        << QString();
    QTest::newRow("a key typed into a box one short of full")
        << "DollsField3" << digits(LongestLine - 1) << Edit::TypeAtTheEnd << "8" << QString();

    // A box of one line holds one line: each kind of line break, alone or
    // before a text too long.
    QTest::newRow("two lines pasted over the name")
        << "NameField" << digits(10) << Edit::PasteOverAll << "nl1\nnl2" << LineBreakWarning;
    QTest::newRow("the same words in one line pasted over the name")
        << "NameField" << digits(10) << Edit::PasteOverAll << "nl1 nl2" << QString();
    QTest::newRow("a carriage return pasted after the quantity")
        << "QuantityField" << digits(3) << Edit::PasteAtEnd << "\r" << LineBreakWarning;
    QTest::newRow("a paragraph separator pasted after the class")
        << "ClassField" << digits(3) << Edit::PasteAtEnd << "\u2029" << LineBreakWarning;
    QTest::newRow("a line separator pasted after a created object's family")
        << "VendorField2" << digits(1) << Edit::PasteAtEnd << "\u2028" << LineBreakWarning;
    QTest::newRow("10 MB after a line break, pasted over the image file")
        << "DollsField1" << digits(4) << Edit::PasteOverAll << "\n" + tenMegabytes
        << LineBreakWarning;
    QTest::newRow("a vertical tab pasted after the genus")
        << "GenusField" << digits(2) << Edit::PasteAtEnd << "\v" << LineBreakWarning;
    QTest::newRow("two lines split by a form feed pasted over the name")
        << "NameField" << digits(10) << Edit::PasteOverAll << "nl1\fnl2" << LineBreakWarning;
    QTest::newRow("a next line pasted after the quantity")
        << "QuantityField" << digits(3) << Edit::PasteAtEnd << "\u0085" << LineBreakWarning;
    QTest::newRow("a NUL and more pasted after the name")
        << "NameField" << digits(10) << Edit::PasteAtEnd << QString(QChar(u'\0')) + "cos"
        << LineBreakWarning;
    // The control characters beside the line breaks are no line breaks.
    QTest::newRow("a tab and a shift out pasted after the name")
        << "NameField" << digits(10) << Edit::PasteAtEnd << "\t\x0e" << QString();
    QTest::newRow("the characters beside a next line pasted after the class")
        << "ClassField" << digits(3) << Edit::PasteAtEnd << "\u0084\u0086" << QString();

    // Typed through an input method: each line break, and a NUL.
    QTest::newRow("a line feed typed after the name")
        << "NameField" << digits(10) << Edit::ComposeAtTheEnd << "\n"
        << LineBreakWarning;
    QTest::newRow("a carriage return typed after the species")
        << "SpeciesField" << digits(2) << Edit::ComposeAtTheEnd << "\r" << LineBreakWarning;
    QTest::newRow("a vertical tab typed after the name")
        << "NameField" << digits(10) << Edit::ComposeAtTheEnd << "\v" << LineBreakWarning;
    QTest::newRow("a form feed typed after a created object's genus")
        << "VendorField3" << digits(2) << Edit::ComposeAtTheEnd << "\f" << LineBreakWarning;
    QTest::newRow("a next line typed after the family")
        << "FamilyField" << digits(1) << Edit::ComposeAtTheEnd << "\u0085" << LineBreakWarning;
    QTest::newRow("a line separator typed after the name")
        << "NameField" << digits(10) << Edit::ComposeAtTheEnd << "\u2028" << LineBreakWarning;
    QTest::newRow("a paragraph separator typed after the class")
        << "ClassField" << digits(3) << Edit::ComposeAtTheEnd << "\u2029" << LineBreakWarning;
    QTest::newRow("a NUL typed after the name")
        << "NameField" << digits(10) << Edit::ComposeAtTheEnd << QString(QChar(u'\0'))
        << LineBreakWarning;
    QTest::newRow("an accented letter typed after the name")
        << "NameField" << digits(10) << Edit::ComposeAtTheEnd << "\u00e9" << QString();

    QTest::newRow("10 MB in one line pasted over the script")
        << "ScriptField" << digits(10) << Edit::PasteOverAll << tenMegabytes << LongLineWarning;
    QTest::newRow("the longest line pasted over the script")
        << "ScriptField" << digits(10) << Edit::PasteOverAll << justFits << QString();
    // A lone carriage return breaks the line, as the box shows it.
    QTest::newRow("two lines as long as fit, split by a carriage return, pasted over the script")
        << "ScriptField" << digits(10) << Edit::PasteOverAll << justFits + "\r" + justFits
        << QString();
    QTest::newRow("a line that joins the last one and makes it one too long")
        << "ScriptField"
        << "inst\n" + digits(10) << Edit::PasteAtEnd << justFits.left(LongestLine - 10) + "8\nendm"
        << LongLineWarning;
    QTest::newRow("a line that joins the last one and makes it just as long as fits")
        << "ScriptField"
        << "inst\n" + digits(10) << Edit::PasteAtEnd << justFits.left(LongestLine - 10) + "\nendm"
        << QString();
    QTest::newRow("the longest line, many times, pasted after the script")
        << "ScriptField"
        << "inst\n"
        << Edit::PasteAtEnd << (justFits + QLatin1Char('\n')).repeated(8) << QString();
    // The script holds many lines: it takes a line feed as a line break, and
    // a vertical tab, form feed, next line or NUL as they are.
    QTest::newRow("a line feed, vertical tab, form feed, next line and NUL pasted after the script")
        << "ScriptField"
        << "inst\n"
        << Edit::PasteAtEnd << QStringLiteral("a\nb\vc\fd\u0085e") + QChar(u'\0') << QString();
    QTest::newRow("a vertical tab typed after the script")
        << "ScriptField"
        << "inst" << Edit::ComposeAtTheEnd << "\v" << QString();
    QTest::newRow("one more than fits, pasted into what the food does")
        << "FoodField4" << digits(1) << Edit::PasteOverAll << oneTooMany << LongLineWarning;
    QTest::newRow("exactly as much as fits, pasted into what the food does")
        << "FoodField4" << digits(1) << Edit::PasteOverAll << justFits << QString();
}

// A refused edit leaves the box as it was and says so once; an edit that
// fits goes in whole. Either way the window answers a click on the menu after
// it at little cost: a box that held a 10 MB line would lay it out again.
void TestLargeInput::editsABoxCannotHoldAreRefusedWhole()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(Edit, edit);
    QFETCH(QString, added);
    QFETCH(QString, warning);
    const bool refused = !warning.isEmpty();

    QWidget* box = Find(Window(), field);
    // The box is on show, as when the user pastes into it.
    Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers"))
        ->setCurrentIndex(field == QLatin1String("FoodField4") ? 2 : 0);
    SetText(box, before);
    box->setFocus();
    if (edit != Edit::TypeAtTheEnd && edit != Edit::ComposeAtTheEnd) {
        QGuiApplication::clipboard()->setText(added);
    }
    const qint64 cpuBefore = CpuMicroseconds();
    if (edit == Edit::TypeAtTheEnd) {
        GoToTheEnd(box);
        QTest::keyClicks(box, added);
    } else if (edit == Edit::ComposeAtTheEnd) {
        GoToTheEnd(box);
        QInputMethodEvent composed;
        composed.setCommitString(added);
        QApplication::sendEvent(box, &composed);
    } else {
        if (edit == Edit::PasteOverAll) {
            QVERIFY(QMetaObject::invokeMethod(box, "selectAll"));
        } else {
            GoToTheEnd(box);
        }
        QVERIFY(QMetaObject::invokeMethod(box, "paste"));
    }
    const qint64 cpuEdited = CpuMicroseconds();
    QVERIFY(OpenTheMenu());
    const qint64 toEdit = cpuEdited - cpuBefore;
    const qint64 toOpenTheMenu = CpuMicroseconds() - cpuEdited;
    static const qint64 layout = LayingOutTheLongestLine(box->font());
    qInfo("processor time: the edit %lld us, opening the menu after it %lld us, laying out the "
          "longest line %lld us",
          toEdit, toOpenTheMenu, layout);
    // Where every line a box holds is within the bound, a repaint costs less
    // than laying out the longest line: a box that held a 10 MB line would
    // spend dozens of times as much.
    QVERIFY2(
        toOpenTheMenu < 10 * layout,
        qPrintable(QStringLiteral("opening the menu: %1 us, laying out the longest line: %2 us")
                       .arg(toOpenTheMenu)
                       .arg(layout)));

    if (refused) {
        QCOMPARE(Text(box), before);
        QTRY_COMPARE(Warnings().size(), 1);
    } else {
        QString taken = edit == Edit::PasteOverAll ? added : before + added;
        // The script box shows a lone carriage return as a line break, and so
        // gives it back.
        if (qobject_cast<QPlainTextEdit*>(box)) {
            taken.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        }
        QCOMPARE(Text(box), taken);
    }
    // Still one warning: nothing else was refused.
    QCOMPARE(TakeWarnings(), refused ? QStringList{warning} : QStringList{});
    QCOMPARE(Beeps(), 0);
}

void TestLargeInput::dropsABoxCannotHoldAreRefusedWhole_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("firstLine"); // the script's first line
    QTest::addColumn<int>("longLine");      // the script's second line
    QTest::addColumn<Dragged>("dragged");
    QTest::addColumn<QString>("warning"); // none when the drop is taken

    // The first line joins the long line; the long line joins the name's "New
    // Object": ten characters each.
    const int fits = LongestLine - 10;
    const QString shortLine = QStringLiteral("short line");
    // A first line with a character in its middle, ten characters still.
    const auto split = [](char16_t c) { return QStringLiteral("short") + QChar(c) + "line"; };
    // Characters the script box keeps inside a line, ten of them.
    const QString keptInTheScript = QStringLiteral("ab\vc\fd\u0085e") + QChar(u'\0') + "f";
    // clang-format off
    QTest::newRow("the long line onto the name, one character too many")                     << "NameField"     << shortLine        << fits + 1 << Dragged::LastLine  << LongLineWarning;
    QTest::newRow("the long line onto the name, just fitting")                               << "NameField"     << shortLine        << fits     << Dragged::LastLine  << QString();
    QTest::newRow("the whole script onto the name, a line break in it")                      << "NameField"     << shortLine        << 5        << Dragged::Whole     << LineBreakWarning;
    QTest::newRow("the first line onto the name, a vertical tab in it")                      << "NameField"     << split(u'\v')     << 5        << Dragged::FirstLine << LineBreakWarning;
    QTest::newRow("the first line onto the family, a form feed in it")                       << "FamilyField"   << split(u'\f')     << 5        << Dragged::FirstLine << LineBreakWarning;
    QTest::newRow("the first line onto the quantity, a next line in it")                     << "QuantityField" << split(u'\u0085') << 5        << Dragged::FirstLine << LineBreakWarning;
    QTest::newRow("the first line onto the name, a NUL in it")                               << "NameField"     << split(u'\0')     << 5        << Dragged::FirstLine << LineBreakWarning;
    QTest::newRow("the first line onto the name, a tab in it")                               << "NameField"     << split(u'\t')     << 5        << Dragged::FirstLine << QString();
    QTest::newRow("the first line into the long line, one too many")                         << "ScriptField"   << shortLine        << fits + 1 << Dragged::FirstLine << LongLineWarning;
    QTest::newRow("the first line into a line it just fits")                                 << "ScriptField"   << shortLine        << fits     << Dragged::FirstLine << QString();
    QTest::newRow("a vertical tab, form feed, next line and NUL into a line they just fit")   << "ScriptField"   << keptInTheScript  << fits     << Dragged::FirstLine << QString();
    // clang-format on
}

// A move dragged out of the script box and refused where it is dropped leaves
// both boxes as they were: the drop is refused, so the box it came from keeps
// the text (Qt's boxes take a dragged selection away only when a move is taken).
void TestLargeInput::dropsABoxCannotHoldAreRefusedWhole()
{
    QFETCH(QString, target);
    QFETCH(QString, firstLine);
    QFETCH(int, longLine);
    QFETCH(Dragged, dragged);
    QFETCH(QString, warning);
    const bool refused = !warning.isEmpty();

    auto* script = Find<QPlainTextEdit>(Window(), QStringLiteral("ScriptField"));
    const QString before = firstLine + QLatin1Char('\n') + QString(longLine, QLatin1Char('x'));
    script->setPlainText(before);
    QTextCursor selection(script->document());
    if (dragged == Dragged::LastLine) {
        selection.movePosition(QTextCursor::End);
        selection.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    } else {
        selection.movePosition(dragged == Dragged::Whole ? QTextCursor::End
                                                         : QTextCursor::EndOfBlock,
                               QTextCursor::KeepAnchor);
    }
    script->setTextCursor(selection);
    auto* mime = new QMimeData;
    mime->setText(selection.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));

    QWidget* const targetBox = Find(Window(), target);
    const QString targetBefore = Text(targetBox);
    const QString nameBefore = Text(Find(Window(), QStringLiteral("NameField")));
    // Dropped at the end of the long line, or after the name.
    QWidget* box = targetBox;
    QPoint at = box->rect().center();
    if (target == QLatin1String("ScriptField")) {
        QTextCursor end(script->document());
        end.movePosition(QTextCursor::End);
        script->setTextCursor(selection);
        at = script->cursorRect(end).center();
        box = script->viewport();
    }
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    drop.setDropAction(Qt::MoveAction);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    // The drag's source would see the drop taken or not from this.
    QApplication::sendEvent(box, &drop);

    QCOMPARE(drop.isAccepted(), !refused);
    if (refused) {
        QCOMPARE(Text(script), before);
        QCOMPARE(Text(Find(Window(), QStringLiteral("NameField"))), nameBefore);
        QTRY_COMPARE(Warnings().size(), 1);
    } else {
        // Outside a real drag the event names no source, so the text is copied.
        QCOMPARE(Text(targetBox), targetBefore + mime->text());
        if (targetBox != script) {
            QCOMPARE(Text(script), before);
        }
    }
    QCOMPARE(TakeWarnings(), refused ? QStringList{warning} : QStringList{});
    delete mime;
}

TOLVANE_GUI_TEST_MAIN(TestLargeInput)
#include "tst_large_input.moc"
