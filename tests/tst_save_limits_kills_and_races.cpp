// ReplaceFile when the save itself is cut short or crowded: a size limit at
// its edge, a write or a sync that fails, unnamed files refused, a kill at
// each step and at random moments, another program's lease, and two processes
// saving one file at once, under one name or two.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The one name a killed save may leave: the new file under its hidden name.
const QString Hidden = QStringLiteral(".tolvane-*.tmp");

// A killed save leaves at most one file, and no one may read it who may
// not read the file it was to replace.
void LeftoverIsNoWider(const QString& directory, mode_t oldMode)
{
    const QStringList left =
        Entries(directory).filter(QRegularExpression(QStringLiteral("^\\.tolvane-|\\.cos\\.")));
    QVERIFY2(left.size() <= 1, qPrintable(left.join(u", ")));
    for (const QString& entry : left) {
        const FileFacts facts = Facts(directory + u'/' + entry);
        QVERIFY2((facts.mode & ~oldMode) == 0, qPrintable(QString::number(facts.mode, 8)));
        QCOMPARE(facts.owner, geteuid());
    }
}

void LeftoverIsPrivate(const Stage& stage)
{
    LeftoverIsNoWider(stage.directory, Facts(stage.Path(x)).mode);
}

// A save killed at its rename, then a second save: the first one's file is
// neither taken back nor in the second's way.
void OldFileKilledAtRename(Stage& stage)
{
    OldFile(stage);
    ChildProcess child({KillAt(Call::Rename)}, Saving({.name = x, .script = NewScript}));
    const ChildProcess::Ended ended = child.Wait(SaveTimeoutMs);
    if (ended == ChildProcess::Ended::NoFilter) {
        stage.skip = QStringLiteral("the kernel takes no seccomp filter here");
        return;
    }
    QVERIFY2(ended == ChildProcess::Ended::Killed, qPrintable(child.Detail()));
    QCOMPARE(Differences(x, stage.old), QString());
    LeftoverIsPrivate(stage);
}

// A link to sub/real.cos, a file of its own.
void LinkIntoFolder(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
    if (WriteOld(stage, QStringLiteral("sub/real.cos"))) {
        QCOMPARE(symlink("sub/real.cos", "x.cos"), 0);
    }
}

// Two savers of one file at once, under two names in two directories.
void TwoSaversOfOneFileInTwoDirectories(Stage& stage)
{
    TwoSavers(stage);
    QVERIFY(QDir().mkdir(QStringLiteral("a")) && QDir().mkdir(QStringLiteral("b")));
    if (WriteOld(stage, QStringLiteral("a/x.cos"))) {
        QCOMPARE(link("a/x.cos", "b/x.cos"), 0);
    }
    stage.saverNames = {QStringLiteral("a/x.cos"), QStringLiteral("b/x.cos")};
}

void TwoSaversOfALinkedFile(Stage& stage)
{
    TwoSavers(stage);
    HardLinked(stage);
}

// Another program's file, longer than the new script, made under the name a
// file is about to be made under, in the folder it is made in.
void PlantUnderTheName(const Arguments& call)
{
    const int folder = static_cast<int>(call[0]);
    const auto* name = reinterpret_cast<const char*>(call[1]);
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const ssize_t written = write(fd, OldScript.constData(), std::size_t(OldScript.size()));
        static_cast<void>(written);
        close(fd);
    }
}

// x.cos, only its owner may read it.
void PrivateFile(Stage& stage)
{
    OldFile(stage);
    QCOMPARE(chmod("x.cos", 0600), 0);
}

// Another program holds x.cos under a write lease, in a child of its own for
// as long as the row runs: any open of the file, for reading too, waits for
// the lease's break, 45 seconds by default.
void FileUnderWriteLease(Stage& stage)
{
    OldFile(stage);
    const bool held = HeldByAnother(stage, QStringLiteral("x.cos"), [](int fd) {
        // Told of every open that would break the lease, it keeps the lease.
        std::signal(SIGIO, SIG_IGN);
        return fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    });
    if (!held) {
        stage.skip = QStringLiteral("no write lease could be taken here");
    }
}

} // namespace

class TestSaveLimitsKillsAndRaces : public SaveFixture {
    Q_OBJECT

private slots:
    void limitsKillsAndRaces_data();
    void limitsKillsAndRaces() { Run(); }
    void killedAtRandomMoments();
};

void TestSaveLimitsKillsAndRaces::limitsKillsAndRaces_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "a size limit below the script",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, OldFile); },
         .builds = Builds::Both,
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "a size limit, the script within a write buffer",
         .setUp = [](Stage& s) { SizeLimit(s, 16, 100, OldFile); },
         .builds = Builds::Both,
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    // Script(96) is 100 bytes long.
    Add({.tag = "a size limit of exactly the script's length",
         .setUp = [](Stage& s) { SizeLimit(s, 100, 96, OldFile); },
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a size limit one byte short of the script",
         .setUp = [](Stage& s) { SizeLimit(s, 100, 97, HardLinked); },
         .builds = Builds::Both,
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});
    Add({.tag = "a size limit below the script, a new name",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, Nothing); },
         .builds = Builds::Both,
         .told = "File too large"});

    // Where the disk fails: at the first byte, or once the bytes are all
    // written, the old file whole and nothing left.
    Add({.tag = "the first write failing",
         .setUp = HardLinked,
         .faults = {Fail(Call::Write, EIO).Once()},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});
    // Qt's safe write does not notice a failed sync.
    Add({.tag = "the new file's sync failing",
         .setUp = OldFile,
         .faults = {Fail(Call::Sync, EIO)},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "the new file's sync failing, a new name",
         .faults = {Fail(Call::Sync, EIO)},
         .told = "Input/output error"});
    Add({.tag = "the rename failing",
         .setUp = OldFile,
         .faults = {Fail(Call::Rename, EIO)},
         .builds = Builds::Both,
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    // The folder's sync comes after the rename: the new file is in place,
    // and the user is told the disk failed.
    Add({.tag = "the folder's sync failing",
         .setUp = OldFile,
         .faults = {Fail(Call::Sync, EIO, ".")},
         .told = "It was put in place, but the disk reported an error while recording it: "
                 "Input/output error",
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Left for after the save, as a batch of saves does: the folder the
    // file is in is the one synced then, and its failure told.
    Add({.tag = "the folder's sync failing, left for after the save",
         .setUp = OldFile,
         .faults = {Fail(Call::Sync, EIO, ".")},
         .syncLater = true,
         .told = "Input/output error",
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "the sync of the folder a link leads into failing, left for after the save",
         .setUp = LinkIntoFolder,
         .faults = {Fail(Call::Sync, EIO, "sub")},
         .syncLater = true,
         .told = "Input/output error",
         .file = File::New,
         .holds = {{"sub/real.cos", Bytes::New}},
         .entries = {"sub", "sub/real.cos", x}});
    // A folder's sync that its file system does not offer is no failure.
    Add({.tag = "the folder's sync not offered by its file system",
         .setUp = OldFile,
         .faults = {Fail(Call::Sync, EINVAL, ".")},
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Killed there, the save had put the new file in place first: the
    // folder is synced after the rename, and only then.
    Add({.tag = "killed at the folder's sync",
         .setUp = OldFile,
         .faults = {KillAt(Call::Sync, ".")},
         .told = KilledThere,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // The new file reaches the disk before it takes the name.
    Add({.tag = "killed at the new file's sync",
         .setUp = OldFile,
         .faults = {KillAt(Call::Sync)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "killed at the rename",
         .setUp = OldFile,
         .faults = {KillAt(Call::Rename)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x, Hidden},
         .check = LeftoverIsPrivate});
    // Nothing reads the folder or guesses names: a killed save's file stays.
    Add({.tag = "a save after one killed at its rename, the folder never read",
         .setUp = OldFileKilledAtRename,
         .faults = {Fail(Call::ListDirectory, EIO)},
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x, Hidden}});
    Add({.tag = "an existing file, without unnamed files",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name, without unnamed files",
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Another program makes the name just before the new file takes it: the
    // save replaces that file as it replaces any.
    Add({.tag = "a new name made by another program just as the save takes it",
         .faults = {Meanwhile(Call::Link,
                              [] {
                                  const int fd =
                                      open("x.cos", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                                  close(fd);
                              })
                        .Once()},
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // What older kernels and some file systems answer instead.
    Add({.tag = "an existing file, on a kernel that knows no unnamed files",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, EISDIR)},
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name, unnamed files refused as an invalid request",
         .faults = {Fail(Call::OpenUnnamed, EINVAL)},
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Any other refusal is the save's answer: no file is tried under another name.
    Add({.tag = "the unnamed file refused for want of space",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, ENOSPC)},
         .told = "No space left on device",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    // Killed while it is written, a save leaves its file under a hidden name,
    // readable by no one the old file kept out.
    Add({.tag = "killed at the new file's sync without unnamed files, a file only its owner reads",
         .setUp = PrivateFile,
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP), KillAt(Call::Sync)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x, Hidden},
         .check = LeftoverIsPrivate});
    // The hidden name is made anew or not at all: a file already there is
    // never written into, never mixed with the script and put in place.
    Add({.tag = "a file put under the hidden name just before the new file is made there",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP),
                    Meanwhile(Call::OpenNew, PlantUnderTheName).Once()},
         .told = "File exists",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {Hidden, Bytes::Old}},
         .entries = {x, Hidden}});
    Add({.tag = "a write failing without unnamed files: the hidden file taken away",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP), Fail(Call::Write, ENOSPC)},
         .told = "No space left on device",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});

    // Not waited for: the file is left as it is, and the user told why. Its
    // bytes cannot be read while the lease holds without waiting for it.
    Add({.tag = "a file under another program's write lease",
         .setUp = FileUnderWriteLease,
         .told = "Another program holds it and asked to be told before it changes; try again in "
                 "a moment.",
         .file = File::Same,
         .entries = {x}});

    // Whoever is told "saved" had their whole text at the name; the last one
    // stays. The other names of a file keep its old text.
    Add({.tag = "two processes saving the same name at once",
         .setUp = TwoSavers,
         .saves = 150,
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{x, Bytes::OneSaversWhole}},
         .entries = {x}});
    Add({.tag = "two processes saving a file with another hard link at once",
         .setUp = TwoSaversOfALinkedFile,
         .saves = 200,
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{x, Bytes::OneSaversWhole}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});
    Add({.tag = "two processes saving one file at once by its names in two directories",
         .setUp = TwoSaversOfOneFileInTwoDirectories,
         .name = "a/x.cos",
         .saves = 200,
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"a/x.cos", Bytes::OneSaversWhole}, {"b/x.cos", Bytes::OneSaversWhole}},
         .entries = {"a", "a/x.cos", "b", "b/x.cos"}});
}

// A large file with another hard link saved over and over, each save killed
// at a random moment: the name always holds the old text or the new one
// whole, the other name the first text, and each kill leaves at most one file
// behind, readable by no one who could not read the file.
void TestSaveLimitsKillsAndRaces::killedAtRandomMoments()
{
    constexpr int Saves = 100;
    const QByteArray oldText = Script(4 << 20, 'o');
    const QByteArray newText = Script(5 << 20, 'n');
    QVERIFY(WriteFile(x, Contents::Of(oldText)));
    QCOMPARE(link("x.cos", "other.cos"), 0);
    const mode_t oldMode = Facts(x).mode;
    // The quickest of a few whole saves, as the scale of the random moments.
    qint64 saveUs = std::numeric_limits<qint64>::max();
    for (int whole = 0; whole < 3; ++whole) {
        QElapsedTimer timer;
        timer.start();
        ChildProcess save({}, Saving({.name = x, .script = oldText}));
        QCOMPARE(save.Wait(SaveTimeoutMs), ChildProcess::Ended::Answered);
        saveUs = std::min<qint64>(saveUs, std::max<qint64>(timer.nsecsElapsed() / 1000, 1000));
    }

    int killedMidway = 0;
    for (int save = 0; save < Saves; ++save) {
        const QByteArray& text = save % 2 == 0 ? newText : oldText;
        const QStringList before = Entries(QDir::currentPath());
        const pid_t pid = fork();
        if (pid == 0) {
            Saving({.name = x, .script = text})();
            _exit(0);
        }
        QVERIFY(pid > 0);
        usleep(static_cast<useconds_t>(QRandomGenerator::global()->bounded(saveUs)));
        kill(pid, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        killedMidway += WIFSIGNALED(status) ? 1 : 0;

        const bool isOld = Differences(x, Contents::Of(oldText)).isEmpty();
        const bool isNew = Differences(x, Contents::Of(newText)).isEmpty();
        QVERIFY2(isOld || isNew, qPrintable(QStringLiteral("save %1 left a mixed file").arg(save)));
        QCOMPARE(Differences(QStringLiteral("other.cos"), Contents::Of(oldText)), QString());
        LeftoverIsNoWider(QDir::currentPath(), oldMode);
        if (QTest::currentTestFailed()) {
            return;
        }
        QStringList left = Entries(QDir::currentPath());
        for (const QString& entry : before) {
            left.removeOne(entry);
        }
        for (const QString& entry : std::as_const(left)) {
            QFile::remove(entry);
        }
    }
    // Most kills must land inside a save, or the moments were not random.
    QVERIFY2(killedMidway > Saves / 2, qPrintable(QString::number(killedMidway)));
}

QTEST_GUILESS_MAIN(TestSaveLimitsKillsAndRaces)
#include "tst_save_limits_kills_and_races.moc"
