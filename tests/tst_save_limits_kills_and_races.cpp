// ReplaceFile when the save itself is cut short or crowded: a size limit at
// its edge, a kill at a rename, while the old bytes are copied or in the
// middle of a rewrite, a write that fails, a large sparse file put back, and
// two processes saving one file at once, under one name or two.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Saves killed at their renames, `times` over: each leaves its new file under
// one of the names the program gives it first, which the next save takes
// back.
void KilledAtRename(Stage& stage, int times)
{
    const QStringList before = Entries(stage.directory);
    for (int time = 1; time <= times; ++time) {
        ChildProcess child({KillAt(Call::Rename)}, Saving({.name = x, .script = NewScript}));
        const ChildProcess::Ended ended = child.Wait(SaveTimeoutMs);
        if (ended == ChildProcess::Ended::NoFilter) {
            stage.skip = QStringLiteral("the kernel takes no seccomp filter here");
            return;
        }
        QVERIFY2(ended == ChildProcess::Ended::Killed,
                 qPrintable("the save was not killed at its rename: " + child.Detail()));
        QStringList left = Entries(stage.directory);
        for (const QString& entry : before) {
            left.removeOne(entry);
        }
        QCOMPARE(left.size(), 1);
        QVERIFY2(KnownTemporaryNames(x).contains(left.front()), qPrintable(left.front()));
    }
    if (QFileInfo::exists(x)) {
        QCOMPARE(Differences(x, stage.old), QString());
    }
}

void OldFileKilledTwiceAtRename(Stage& stage)
{
    OldFile(stage);
    KilledAtRename(stage, 2);
}

void NewNameKilledAtRename(Stage& stage)
{
    KilledAtRename(stage, 1);
    QVERIFY(!QFileInfo::exists(x));
}

// x.cos, also named other.cos, readable by its owner and one other user
// alone, in a directory whose default ACL would let that user read any new
// file.
void LinkedFileWithAcls(Stage& stage)
{
    HardLinked(stage);
    if (!QTest::currentTestFailed()) {
        QCOMPARE(chmod("x.cos", 0600), 0);
        Try(stage, QStringLiteral("setfacl"), {"-m", "u:nobody:r", x}) &&
            Try(stage, QStringLiteral("setfacl"), {"-d", "-m", "u:4242:rx", "."});
    }
}

// The same in a directory the user may not write to, with such a default
// ACL on the temporary folder.
void UsersFileInReadOnlyDirectoryWithAcls(Stage& stage)
{
    WritableFileInReadOnlyDirectory(stage);
    if (!QTest::currentTestFailed() && stage.skip.isEmpty()) {
        Try(stage, QStringLiteral("setfacl"), {"-d", "-m", "u:4242:rx", stage.temporaryFolder});
    }
}

// A rewrite in place killed while it copied the old bytes: the copy it was
// filling is left, and no whole copy.
void LinkedFileKilledWhileCopied(Stage& stage)
{
    HardLinked(stage);
    ChildProcess child({KillAt(Call::Copy)}, Saving({.name = x, .script = NewScript}));
    const ChildProcess::Ended ended = child.Wait(SaveTimeoutMs);
    if (ended == ChildProcess::Ended::NoFilter) {
        stage.skip = QStringLiteral("the kernel takes no seccomp filter here");
        return;
    }
    QVERIFY2(ended == ChildProcess::Ended::Killed, qPrintable(child.Detail()));
    QCOMPARE(Entries(stage.directory),
             (QStringList{KnownTemporaryNames(x).front(), "other.cos", x}));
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

void TwoSaversOfALinkedFileInAStickyDirectory(Stage& stage)
{
    TwoSavers(stage);
    QVERIFY(QDir().mkdir(QStringLiteral("shared")));
    QCOMPARE(chmod("shared", 01777), 0);
    if (WriteOld(stage, QStringLiteral("shared/x.cos"))) {
        QCOMPARE(link("shared/x.cos", "shared/other.cos"), 0);
    }
}

void SparseHardLinked(Stage& stage, qint64 size)
{
    if (size > (qint64(1) << 31)) {
        struct statvfs space {};
        QCOMPARE(statvfs(".", &space), 0);
        // Room for a backup and a restore that fill every hole, at worst.
        const auto free = static_cast<qint64>(space.f_bavail * space.f_frsize);
        if (free < 2 * size + (qint64(4) << 30)) {
            stage.skip = QStringLiteral("needs %1 GB free").arg((2 * size >> 30) + 4);
            return;
        }
    }
    stage.old = {size, {{0, OldScript}, {size / 2, "the middle"}, {size - 8, "the end\n"}}};
    HardLinked(stage);
}

void SparseHardLinkedStartingWithHole(Stage& stage)
{
    stage.old = {1 << 20, {{1 << 19, "the middle"}}};
    HardLinked(stage);
}

// A rewrite of a file's bytes in place, read by no one whole in memory.
void SmallMemory(const Stage& stage)
{
    constexpr qint64 LimitKb = 64 * 1024;
    if (stage.reports.front().peakGrowthKb < 0) {
        QSKIP("the kernel would not reset the peak memory to measure from");
    }
    QVERIFY2(
        stage.reports.front().peakGrowthKb < LimitKb,
        qPrintable(QStringLiteral("the save took %1 kB").arg(stage.reports.front().peakGrowthKb)));
}

// Every copy of the old bytes, whole or being filled, here or in the
// temporary folder: readable by its owner alone, with no ACL entry.
void CopiesAreTheirOwnersAlone(const Stage& stage)
{
    const QStringList known = KnownTemporaryNames(x);
    const QStringList all =
        Entries(stage.directory) + Entries(stage.temporaryFolder, TemporaryFolder);
    int copies = 0;
    for (const QString& entry : all) {
        const QString name = entry.section(u'/', -1);
        if (!name.startsWith(QStringLiteral("x.cos~")) && !known.contains(name)) {
            continue;
        }
        ++copies;
        const QString path = entry.startsWith(TemporaryFolder)
                                 ? stage.temporaryFolder + u'/' + entry.mid(TemporaryFolder.size())
                                 : stage.Path(entry);
        const FileFacts facts = Facts(path);
        QCOMPARE(facts.mode, mode_t(0600));
        QVERIFY2(!QString::fromLocal8Bit(facts.acl).contains(
                     QRegularExpression(QStringLiteral("^(user:[^:]|group:[^:]|mask:)"),
                                        QRegularExpression::MultilineOption)),
                 qPrintable(entry + ":\n" + facts.acl));
    }
    QCOMPARE(copies, 1);
}

} // namespace

class TestSaveLimitsKillsAndRaces : public SaveFixture {
    Q_OBJECT

private slots:
    void limitsKillsAndRaces_data();
    void limitsKillsAndRaces() { Run(); }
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
         .setUp = [](Stage& s) { SizeLimit(s, 100, 97, OldFile); },
         .builds = Builds::Both,
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "a size limit below the script, a new name",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, Nothing); },
         .builds = Builds::Both,
         .told = "File too large"});
    Add({.tag = "a size limit of exactly the script's length, a file with another hard link",
         .setUp = [](Stage& s) { SizeLimit(s, 100, 96, HardLinked); },
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x}});
    Add({.tag = "a size limit one byte short of the script, a file with another hard link",
         .setUp = [](Stage& s) { SizeLimit(s, 100, 97, HardLinked); },
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});

    Add({.tag = "two saves killed at their renames, then saved again",
         .setUp = OldFileKilledTwiceAtRename,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Another user could fill the folder with names: a save never reads it.
    Add({.tag = "two saves killed at their renames, then saved again, the folder never read",
         .setUp = OldFileKilledTwiceAtRename,
         .faults = {Fail(Call::ListDirectory, EIO)},
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name whose save was killed at its rename, then saved again",
         .setUp = NewNameKilledAtRename,
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Qt's safe write makes its new file unnamed where it can; the Linux
    // save never does.
    Add({.tag = "an existing file, without unnamed files",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .builds = Builds::PortableOnly,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name, without unnamed files",
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .builds = Builds::PortableOnly,
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});

    // The copy of the old bytes is its owner's alone from the moment it
    // exists, wherever it is, and named as a copy only once it is whole.
    Add({.tag = "a rewrite in place killed in the middle, its copy beside it, private",
         .setUp = LinkedFileWithAcls,
         .faults = {KillAt(Call::Ftruncate, x)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::NewOverOld}, {"x.cos~" + SixRandom, Bytes::Old}},
         .entries = {"other.cos", x, "x.cos~" + SixRandom},
         .check = CopiesAreTheirOwnersAlone});
    Add({.tag = "a rewrite in a read-only directory killed in the middle, its copy in $TMPDIR, "
                "private",
         .setUp = UsersFileInReadOnlyDirectoryWithAcls,
         .name = "ro/x.cos",
         .as = Saver::User,
         .faults = {KillAt(Call::Ftruncate, "ro/x.cos")},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{"ro/x.cos", Bytes::NewOverOld},
                   {TemporaryFolder + "x.cos~" + SixRandom, Bytes::Old}},
         .entries = {"ro", "ro/x.cos", TemporaryFolder + "x.cos~" + SixRandom},
         .check = CopiesAreTheirOwnersAlone});
    Add({.tag = "a rewrite in place killed while its copy is filled: no copy named whole",
         .setUp = LinkedFileWithAcls,
         .faults = {KillAt(Call::Copy)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x, KnownTemporaryNames(x).value(0)},
         .check = CopiesAreTheirOwnersAlone});
    Add({.tag = "a rewrite in a read-only directory killed while its copy is filled in $TMPDIR",
         .setUp = UsersFileInReadOnlyDirectoryWithAcls,
         .name = "ro/x.cos",
         .as = Saver::User,
         .faults = {KillAt(Call::Copy)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{"ro/x.cos", Bytes::Old}},
         .entries = {"ro", "ro/x.cos", TemporaryFolder + KnownTemporaryNames(x).value(0)},
         .check = CopiesAreTheirOwnersAlone});
    Add({.tag = "a rewrite in place killed while its copy was filled, then saved again",
         .setUp = LinkedFileKilledWhileCopied,
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x}});

    Add({.tag = "a write failing after bytes were written, in place",
         .setUp = HardLinked,
         .faults = {Fail(Call::Sync, EIO, x).Once()},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});
    Add({.tag = "a write failing after bytes were written, in place, no space reserved",
         .setUp = HardLinked,
         .faults = {Fail(Call::Sync, EIO, x).Once(), Fail(Call::Fallocate, EOPNOTSUPP)},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});
    Add({.tag = "a write failing after bytes were written, replacing",
         .setUp = OldFile,
         .faults = {Fail(Call::Sync, EIO)},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "a write failing after bytes were written, a new name",
         .faults = {Fail(Call::Sync, EIO)},
         .told = "Input/output error"});
    Add({.tag = "the old bytes failing to be put back, their copy kept and named",
         .setUp = HardLinked,
         .faults = {Fail(Call::Sync, EIO, x)},
         .told =
             "Input/output error. A copy of the old file is in \"$HERE/x.cos~" + SixRandom + "\".",
         .file = File::Same,
         .holds = {{"x.cos~" + SixRandom, Bytes::Old}},
         .entries = {"other.cos", x, "x.cos~" + SixRandom}});
    Add({.tag = "a 1 GiB sparse file with another hard link, rewritten in little memory",
         .setUp = [](Stage& s) { SparseHardLinked(s, qint64(1) << 30); },
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x},
         .check = SmallMemory});
    Add({.tag = "a 1 GiB sparse file with another hard link, a write failing, its bytes put back",
         .setUp = [](Stage& s) { SparseHardLinked(s, qint64(1) << 30); },
         .faults = {Fail(Call::Sync, EIO, x).Once()},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {"other.cos", x},
         .check = SmallMemory});
    // The new bytes land where the old file had a hole, which must be
    // zeros again.
    Add({.tag = "a sparse file starting with a hole, another hard link, a write failing",
         .setUp = SparseHardLinkedStartingWithHole,
         .faults = {Fail(Call::Sync, EIO, x).Once()},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {"other.cos", x}});

    // Whoever is told "saved" has their own whole text in the file: saves of
    // one file take turns, whatever names and directories lead to it.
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
         .file = File::Same,
         .holds = {{x, Bytes::OneSaversWhole}, {"other.cos", Bytes::OneSaversWhole}},
         .entries = {"other.cos", x}});
    Add({.tag = "two processes saving a file with another hard link at once, in a sticky "
                "directory",
         .setUp = TwoSaversOfALinkedFileInAStickyDirectory,
         .name = "shared/x.cos",
         .saves = 200,
         .file = File::Same,
         .holds = {{"shared/x.cos", Bytes::OneSaversWhole},
                   {"shared/other.cos", Bytes::OneSaversWhole}},
         .entries = {"shared", "shared/other.cos", "shared/x.cos"}});
    Add({.tag = "two processes saving one file at once by its names in two directories",
         .setUp = TwoSaversOfOneFileInTwoDirectories,
         .name = "a/x.cos",
         .saves = 200,
         .file = File::Same,
         .holds = {{"a/x.cos", Bytes::OneSaversWhole}, {"b/x.cos", Bytes::OneSaversWhole}},
         .entries = {"a", "a/x.cos", "b", "b/x.cos"}});
}

QTEST_GUILESS_MAIN(TestSaveLimitsKillsAndRaces)
#include "tst_save_limits_kills_and_races.moc"
