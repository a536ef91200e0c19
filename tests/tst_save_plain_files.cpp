// ReplaceFile on plain files and directories: a new name, an existing file,
// names that lead nowhere or to a directory.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Subdirectory(Stage&)
{
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
}

void DirectoryUnderName(Stage&)
{
    QVERIFY(QDir().mkdir(QStringLiteral("x.cos")));
}

// Moves the working directory into gone and then removes gone, so the save runs from a directory
// that no longer exists. The Later action that returns to stage.directory is registered before
// rmdir, so it is in place even if the removal check fails.
void DeletedCurrentDirectory(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("gone")));
    QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
    stage.Later([here = stage.directory] { QDir::setCurrent(here); });
    // gone is removed by its full path, because the relative name would now resolve inside gone
    // itself.
    QCOMPARE(rmdir(QFile::encodeName(stage.Path(QStringLiteral("gone"))).constData()), 0);
}

} // namespace

class TestSavePlainFiles : public SaveFixture {
    Q_OBJECT

private slots:
    void plainFiles_data();
    void plainFiles() { Run(); }
    void newNamesOneAfterAnother();
};

void TestSavePlainFiles::plainFiles_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "a new name",
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name in a subdirectory",
         .setUp = Subdirectory,
         .name = "sub/x.cos",
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"sub/x.cos", Bytes::New}},
         .entries = {"sub", "sub/x.cos"}});
    Add({.tag = "an existing file, saved twice",
         .setUp = OldFile,
         .saves = 2,
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a missing directory",
         .name = "missing/x.cos",
         .builds = Builds::Both,
         .told = "No such file or directory"});
    Add({.tag = "the name of a directory",
         .setUp = DirectoryUnderName,
         .builds = Builds::Both,
         // Qt's own words for it.
         .told = PortableBuild ? "Filename refers to a directory" : "Is a directory",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a deleted current directory",
         .setUp = DeletedCurrentDirectory,
         .told = "No such file or directory"});
}

// A save leaves the process as it found it: in one session, each new name
// gets the rights any new file gets here, the second as the first.
void TestSavePlainFiles::newNamesOneAfterAnother()
{
    // Both saves run in one child process, so anything the first leaves changed in the process
    // would show in the second.
    ChildProcess saver({}, [] {
        return Saving({.name = QStringLiteral("a.cos"), .script = NewScript})() +
               Saving({.name = QStringLiteral("b.cos"), .script = NewScript})();
    });
    QCOMPARE(saver.Wait(SaveTimeoutMs), ChildProcess::Ended::Answered);
    // The umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = umask(0);
    umask(mask);
    for (const char* name : {"a.cos", "b.cos"}) {
        const FileFacts made = Facts(QString::fromLatin1(name));
        QVERIFY2(made.exists, name);
        // A new file gets 0666 less the umask, so with umask 022 the mode is 0666 & ~022 = 0644.
        // b.cos must match a.cos.
        QCOMPARE(made.mode, mode_t(0666 & ~mask));
        QCOMPARE(Differences(QString::fromLatin1(name), Contents::Of(NewScript)), QString());
    }
}

QTEST_GUILESS_MAIN(TestSavePlainFiles)
#include "tst_save_plain_files.moc"
