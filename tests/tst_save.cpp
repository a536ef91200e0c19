#include "commands/save_script.h"
#include "core/food_script.h"
#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>
#include <sys/resource.h>

class TestSave : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedBytes_data();
    void savedBytes();
    void savesTheGeneratedScript();
    void savesTheUsersEdits();
    void emptyBoxAfterNewGivesFourBytes();
    void replacesAnExistingFile();
    void failedSaveKeepsTheOldFileAndFields_data();
    void failedSaveKeepsTheOldFileAndFields();
    void sizeLimitKeepsTheOldFile();

private:
    static QByteArray Read(const QString& fileName);
    void Save() { Trigger(ui_->Window(), "SaveMNU"); }
    QLineEdit* NameField() const
    {
        return Find<QLineEdit>(ui_->Window(), QStringLiteral("NameField"));
    }
    QPlainTextEdit* ScriptField() const
    {
        return Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("ScriptField"));
    }

    std::optional<WindowFixture> ui_;
};

void TestSave::init()
{
    ui_.emplace();
    QVERIFY2(ui_->Error().isEmpty(), qPrintable(ui_->Error()));
}

void TestSave::cleanup()
{
    ui_.reset();
}

QByteArray TestSave::Read(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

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
}

void TestSave::savedBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(tolvane::SavedBytes(text), bytes);
}

void TestSave::savesTheGeneratedScript()
{
    QTest::mouseClick(Find<QPushButton>(ui_->Window(), QStringLiteral("Command1")), Qt::LeftButton);
    Save();

    const std::string script = tolvane::GenerateFood(tolvane::ObjectFields{});
    QCOMPARE(Read(QStringLiteral("New Object.cos")),
             '"' + QByteArray::fromStdString(script) + "\"\r\n");
    QVERIFY(ui_->Warnings().isEmpty());
}

void TestSave::savesTheUsersEdits()
{
    NameField()->setText(QStringLiteral("edited"));
    QTest::keyClicks(ScriptField(), QStringLiteral("inst"));
    QTest::keyClick(ScriptField(), Qt::Key_Return);
    QTest::keyClicks(ScriptField(), QStringLiteral("endm"));
    Save();

    QCOMPARE(Read(QStringLiteral("edited.cos")), QByteArray("\"inst\r\nendm\"\r\n"));
}

void TestSave::emptyBoxAfterNewGivesFourBytes()
{
    ScriptField()->setPlainText(QStringLiteral("unsaved"));
    Trigger(ui_->Window(), "NewMNU");
    Save();

    QCOMPARE(Read(QStringLiteral("New object.cos")), QByteArray("\"\"\r\n"));
}

void TestSave::replacesAnExistingFile()
{
    QFile old(QStringLiteral("New Object.cos"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x'));
    old.close();

    ScriptField()->setPlainText(QStringLiteral("new"));
    Save();
    Save();
    QCOMPARE(Read(QStringLiteral("New Object.cos")), QByteArray("\"new\"\r\n"));
}

void TestSave::failedSaveKeepsTheOldFileAndFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("a missing directory") << "missing/thing"
                                         << "missing/thing.cos";
    QTest::newRow("the name of a directory") << "folder"
                                             << "folder.cos";
}

void TestSave::failedSaveKeepsTheOldFileAndFields()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);

    QVERIFY(QDir().mkdir(QStringLiteral("folder.cos")));
    NameField()->setText(name);
    ScriptField()->setPlainText(QStringLiteral("script"));
    const tolvane::ObjectFields before = ui_->Window().Snapshot();

    Save();
    QCOMPARE(ui_->Warnings().size(), 1);
    QVERIFY2(ui_->Warnings().first().contains(fileName), qPrintable(ui_->Warnings().first()));
    QCOMPARE(ui_->Window().Snapshot(), before);
    QCOMPARE(ScriptField()->toPlainText(), QStringLiteral("script"));
    QVERIFY(QFileInfo(QStringLiteral("folder.cos")).isDir());
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestSave::sizeLimitKeepsTheOldFile()
{
    const QByteArray old = "\"the old script\"\r\n";
    QFile file(QStringLiteral("New Object.cos"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    ScriptField()->setPlainText(QString(64 * 1024, QLatin1Char('x')));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    Save();
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

    QCOMPARE(ui_->Warnings().size(), 1);
    QCOMPARE(Read(QStringLiteral("New Object.cos")), old);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("New Object.cos")});
}

TOLVANE_GUI_TEST_MAIN(TestSave)
#include "tst_save.moc"
