// Save from the window: the bytes of what the boxes hold, and what the user
// is told when the system refuses a name. The file system's own faults are
// the tst_save_<theme> suites'.
#include "commands/save_script.h"
#include "core/food_script.h"
#include "file_bytes.h"
#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// What the user does before Save.
using Before = void (*)(tolvane::Main& window);

struct Typed {
    Before before;
    QString fileName; // what the file is then called
    QByteArray bytes; // what it then holds
};

// A name as typed into the name box, saved a number of times.
struct Named {
    QString name;
    int saves = 1;
    QString told;          // the reason, every time, as Linux words it; empty: saved
    bool ownWords = false; // the program's own reason, on every system
};

QLineEdit* NameField(const tolvane::Main& window)
{
    return Find<QLineEdit>(window, QStringLiteral("NameField"));
}

QPlainTextEdit* ScriptField(const tolvane::Main& window)
{
    return Find<QPlainTextEdit>(window, QStringLiteral("ScriptField"));
}

// The system's reason for refusing a new file of that name, in its own words:
// Windows' differ from version to version, and Wine's from both.
QString SystemReason([[maybe_unused]] const QString& fileName,
                     [[maybe_unused]] const QString& linuxWords)
{
#ifdef Q_OS_WIN
    const std::wstring path =
        QDir::toNativeSeparators(QDir::current().absoluteFilePath(fileName)).toStdWString();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return qt_error_string(static_cast<int>(GetLastError()));
    }
    CloseHandle(file);
    DeleteFileW(path.c_str());
    return QStringLiteral("<no reason: the system makes that file>");
#else
    return linuxWords;
#endif
}

} // namespace
Q_DECLARE_METATYPE(Typed)
Q_DECLARE_METATYPE(Named)

class TestSave : public WindowFixture {
    Q_OBJECT

private slots:
    void savedBytes_data();
    void savedBytes();
    void savesWhatTheBoxHolds_data();
    void savesWhatTheBoxHolds();
    void names_data();
    void names();
    void nameInAWarning_data();
    void nameInAWarning();
};

void TestSave::savedBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray("\"\"\r\n");
    QTest::newRow("line breaks become CR LF") << "a\nb\n" << QByteArray("\"a\r\nb\r\n\"\r\n");
    QTest::newRow("a quote stays as it is") << "say \"hi\"" << QByteArray("\"say \"hi\"\"\r\n");
    QTest::newRow("non-ASCII in UTF-8")
        << QStringLiteral("crème 菓子")
        << QByteArray("\"cr\xc3\xa8me \xe8\x8f\x93\xe5\xad\x90\"\r\n");
    QTest::newRow("half a surrogate pair") << QString(QChar(0xd83d)) + QLatin1Char('a')
                                           << QByteArray("\"\xef\xbf\xbd"
                                                         "a\"\r\n");
    // Long enough to be written in many pieces, with pairs and line breaks
    // falling on every possible place against the pieces' edges.
    const QString pattern = QStringLiteral("ab\U0001F600\n");
    const QString longText = pattern.repeated(200'003);
    QTest::newRow("a long text, pairs and line breaks everywhere")
        << longText << '"' + longText.toUtf8().replace("\n", "\r\n") + "\"\r\n";
}

void TestSave::savedBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QByteArray written;
    QVERIFY(tolvane::WriteSavedBytes(text, [&written](QByteArrayView piece) {
        written += piece;
        return true;
    }));
    QCOMPARE(written, bytes);
}

void TestSave::savesWhatTheBoxHolds_data()
{
    QTest::addColumn<Typed>("typed");

    QTest::newRow("the generated script") << Typed{
        .before =
            [](tolvane::Main& window) {
                QTest::mouseClick(Find<QPushButton>(window, QStringLiteral("Command1")),
                                  Qt::LeftButton);
            },
        .fileName = "New Object.cos",
        .bytes = '"' + QByteArray::fromStdString(tolvane::GenerateFood(tolvane::ObjectFields{})) +
                 "\"\r\n"};
    QTest::newRow("the user's edits")
        << Typed{.before =
                     [](tolvane::Main& window) {
                         NameField(window)->setText(QStringLiteral("edited"));
                         QTest::keyClicks(ScriptField(window), QStringLiteral("inst"));
                         QTest::keyClick(ScriptField(window), Qt::Key_Return);
                         QTest::keyClicks(ScriptField(window), QStringLiteral("endm"));
                     },
                 .fileName = "edited.cos",
                 .bytes = "\"inst\r\nendm\"\r\n"};
    QTest::newRow("an empty box after New gives four bytes")
        << Typed{.before =
                     [](tolvane::Main& window) {
                         ScriptField(window)->setPlainText(QStringLiteral("unsaved"));
                         Trigger(window, "NewMNU");
                     },
                 .fileName = "New object.cos",
                 .bytes = "\"\"\r\n"};
}

void TestSave::savesWhatTheBoxHolds()
{
    QFETCH(Typed, typed);

    typed.before(Window());
    Trigger(Window(), "SaveMNU");

    QCOMPARE(Read(typed.fileName), typed.bytes);
    QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().value(0)));
}

void TestSave::names_data()
{
    QTest::addColumn<Named>("named");

    for (const int length : {249, 255}) {
        QTest::addRow("a name of %d bytes, saved three times", length)
            << Named{.name = QString(length - 4, QLatin1Char('n')), .saves = 3};
    }
    QTest::newRow("a name of 256 bytes")
        << Named{.name = QString(252, QLatin1Char('n')), .told = "File name too long"};
    QTest::newRow("a name of 1 MB")
        << Named{.name = QString(1 << 20, QLatin1Char('n')), .told = "File name too long"};
    QTest::newRow("a NUL in the name")
        << Named{.name = QStringLiteral("pre").append(QChar(0)).append(u"post"),
                 .told = "A file name cannot contain a NUL character.",
                 .ownWords = true};
    QTest::newRow("a missing directory")
        << Named{.name = "missing/thing", .told = "No such file or directory"};
}

void TestSave::names()
{
    QFETCH(Named, named);

    const QString script = QStringLiteral("inst\nendm");
    NameField(Window())->setText(named.name);
    ScriptField(Window())->setPlainText(script);
    // What the box took of it: a name box holds so much and no more.
    const QString name = NameField(Window())->text();
    const tolvane::ObjectFields fields = Window().Snapshot();
    for (int save = 0; save < named.saves; ++save) {
        Trigger(Window(), "SaveMNU");
    }

    // The fields never change, whatever the outcome.
    QCOMPARE(Window().Snapshot(), fields);
    QCOMPARE(ScriptField(Window())->toPlainText(), script);
    QCOMPARE(NameField(Window())->text(), name);

    const QString fileName = tolvane::SaveFileName(name);
    const QStringList entries =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (named.told.isEmpty()) {
        QVERIFY2(Warnings().isEmpty(), qPrintable(Warnings().value(0)));
        QCOMPARE(Read(fileName), QByteArray("\"inst\r\nendm\"\r\n"));
        QCOMPARE(entries, QStringList{fileName});
        return;
    }
    // The file named with its folder, which a start from a menu never shows,
    // as the system writes paths.
    const QString path =
        QDir::current().absoluteFilePath(fileName).replace(u'/', QDir::separator());
    const QString warning =
        QStringLiteral("The script could not be saved to \"%1\".\n\n%2")
            .arg(tolvane::NameForMessage(path),
                 named.ownWords ? named.told : SystemReason(fileName, named.told));
    QCOMPARE(TakeWarnings(), QStringList(named.saves, warning));
    // Short enough for a box whose button is on the screen.
    QVERIFY2(warning.size() < 400, qPrintable(warning.left(1000)));
    QCOMPARE(entries, QStringList{});
}

void TestSave::nameInAWarning_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    const QString a(200, u'a');
    const QString b(200, u'b');
    const QString pair = QStringLiteral("\U0001F600");
    const QChar ellipsis(0x2026);
    QTest::newRow("160 characters, whole") << a.left(160) << a.left(160);
    QTest::newRow("161 characters, 79 from each end around an ellipsis")
        << a.left(80) + u'M' + b.left(80) << a.left(79) + ellipsis + b.left(79);
    QTest::newRow("a pair across the head's cut, left out whole")
        << a.left(78) + pair + b.left(81) << a.left(78) + ellipsis + b.left(79);
    QTest::newRow("a pair across the tail's cut, left out whole")
        << a.left(81) + pair + b.left(78) << a.left(79) + ellipsis + b.left(78);
    QTest::newRow("a NUL, as a visible sign")
        << QStringLiteral("pre").append(QChar(0)).append(u"post")
        << QStringLiteral("pre\u2400post");
}

void TestSave::nameInAWarning()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QCOMPARE(tolvane::NameForMessage(name), shown);
}

TOLVANE_GUI_TEST_MAIN(TestSave)
#include "tst_save.moc"
