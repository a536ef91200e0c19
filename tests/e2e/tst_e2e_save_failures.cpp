// Saving the real program's script where it cannot be written: the user is
// warned in a dialog, nothing on disk changes and the program carries on.
#include "designed_places.h"
#include "expected_files.h"
#include "tolvane_app.h"
#include "x_session_test.h"

#include <QTest>

#include <map>

namespace {

// Every file in a directory with its bytes, to see that nothing at all changed.
std::map<QString, QByteArray> Contents(const QDir& directory)
{
    std::map<QString, QByteArray> contents;
    for (const QFileInfo& entry :
         directory.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile file(entry.filePath());
        contents[entry.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return contents;
}

} // namespace

class TestE2eSaveFailures : public XSessionTest {
    Q_OBJECT

private slots:
    void warnsKeepsTheOldFileAndRunsOn_data();
    void warnsKeepsTheOldFileAndRunsOn();
};

void TestE2eSaveFailures::warnsKeepsTheOldFileAndRunsOn_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existingFile");
    // A file of the name's last part lies in the current directory: the
    // save must not land there either.
    QTest::newRow("missing directory")
        << QStringList{} << QStringLiteral("nodir/x") << QStringLiteral("x.cos");
    QTest::newRow("file-size limit")
        << QStringList{QStringLiteral("prlimit"), QStringLiteral("--fsize=2048"),
                       QStringLiteral("--")}
        << QStringLiteral("big") << QStringLiteral("big.cos");
}

void TestE2eSaveFailures::warnsKeepsTheOldFileAndRunsOn()
{
    QFETCH(const QStringList, launcher);
    QFETCH(const QString, name);
    QFETCH(const QString, existingFile);
    const TolvaneApp app(X(), launcher);
    QVERIFY(app.Started());
    QFile existing(app.Directory().filePath(existingFile));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write(SavedFile({QStringLiteral("old script")}));
    existing.close();
    const auto before = Contents(app.Directory());

    // A script of 4096 characters, well past the size limit: one typed line
    // of 64, doubled six times by copying and pasting it after itself.
    app.Retype(place::NameField, name);
    app.Click(place::ScriptField);
    app.Type(QStringLiteral("0123456789abcdef").repeated(4));
    for (int doubling = 0; doubling < 6; ++doubling) {
        app.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"), QStringLiteral("ctrl+v"),
                  QStringLiteral("ctrl+v")});
    }
    QVERIFY(app.ChooseFromMenu(place::SaveItem));

    const auto warning = app.WaitForWindow(QStringLiteral("Tolvane"));
    QVERIFY2(warning, "no warning dialog");
    QVERIFY(Contents(app.Directory()) == before);

    QVERIFY(WaitUntil("the warning to have the keyboard",
                      [&] { return app.ActiveWindow() == *warning; }));
    app.Keys({QStringLiteral("Return")});
    QVERIFY(
        WaitUntil("the warning to go", [&] { return !app.VisibleWindows().contains(*warning); }));
    QVERIFY(app.IsRunning());

    app.Retype(place::NameField, QStringLiteral("elsewhere"));
    app.Retype(place::ScriptField, QStringLiteral("ok"));
    QCOMPARE(app.SaveAndRead(QStringLiteral("elsewhere.cos")), SavedFile({QStringLiteral("ok")}));
}

QTEST_GUILESS_MAIN(TestE2eSaveFailures)
#include "tst_e2e_save_failures.moc"
