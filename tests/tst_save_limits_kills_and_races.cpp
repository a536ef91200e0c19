// ReplaceFile when the save itself is cut short or crowded: a size limit,
// a kill at a rename or in the middle of a rewrite, a write that fails, a
// sparse file of many gigabytes put back, entries planted under a save's own
// names, and two processes saving the same name at once.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Saves killed at their renames, `times` over: each takes away what the one
// before left and leaves its own new file, under a name of its own.
void KilledAtRename(Stage& stage, const std::vector<Fault>& faults, int times)
{
    const QStringList before = Entries(stage.directory);
    QString previous;
    for (int time = 1; time <= times; ++time) {
        ChildProcess child(
            faults, Saving({.name = QStringLiteral("x.cos"), .script = stage.scripts.front()}));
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
        QVERIFY2(Leftover.match(left.front()).hasMatch(), qPrintable(left.front()));
        QVERIFY2(left.front() != previous, qPrintable(left.front()));
        previous = left.front();
    }
    if (QFileInfo::exists(QStringLiteral("x.cos"))) {
        QCOMPARE(Differences(QStringLiteral("x.cos"), stage.old), QString());
    }
}

void OldFileKilledTwiceAtRename(Stage& stage)
{
    OldFile(stage);
    KilledAtRename(stage, {KillAt(Call::Rename)}, 2);
}

void NewNameKilledAtRename(Stage& stage)
{
    KilledAtRename(stage, {KillAt(Call::Rename)}, 1);
    QVERIFY(!QFileInfo::exists(QStringLiteral("x.cos")));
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

// Entries under the names of a save's new files, made by another user in a
// shared sticky directory, and a directory under one such name.
void PlantedLeftovers(Stage& stage, bool withFile)
{
    if (!stage.NeedRoot("to plant another user's files")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("shared")));
    QCOMPARE(chmod("shared", 01777), 0);
    if (!WriteOld(stage, QStringLiteral("victim"))) {
        return;
    }
    if (withFile) {
        if (!WriteOld(stage, QStringLiteral("shared/x.cos"))) {
            return;
        }
    }
    {
        AsNobody user;
        QVERIFY(user.Ok());
        QVERIFY(WriteFile("shared/" + PredictableName, Contents::Of("planted")));
        QVERIFY(WriteFile("shared/" + LeftoverLike("plantedfile1"), Contents::Of("planted")));
        QCOMPARE(
            mkfifo(QFile::encodeName("shared/" + LeftoverLike("plantedfifo1")).constData(), 0600),
            0);
        QCOMPARE(symlink("../../victim",
                         QFile::encodeName("shared/" + LeftoverLike("plantedlink1")).constData()),
                 0);
    }
    QVERIFY(QDir().mkdir("shared/" + LeftoverLike("planteddir01")));
}

// Root's entries under those names where the user saves.
void RootsLeftovers(Stage& stage)
{
    if (!stage.NeedRoot("to plant root's files")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("shared")));
    QCOMPARE(chmod("shared", 01777), 0);
    QVERIFY(WriteFile("shared/" + PredictableName, Contents::Of("planted")));
    QVERIFY(WriteFile("shared/" + LeftoverLike("rootleftover"), Contents::Of("planted")));
    QVERIFY(QDir().mkdir("shared/" + LeftoverLike("planteddir01")));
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
    Add({.tag = "a size limit below the script, a new name",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, Nothing); },
         .builds = Builds::Both,
         .told = "File too large"});
    Add({.tag = "a size limit below the script, a file with another hard link",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, HardLinked); },
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});

    Add({.tag = "two saves killed at their renames, then saved again",
         .setUp = OldFileKilledTwiceAtRename,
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
    Add({.tag = "a rewrite in place killed in the middle, its backup beside it",
         .setUp = HardLinked,
         .faults = {KillAt(Call::Ftruncate, x)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::NewOverOld}, {"x.cos~" + SixRandom, Bytes::Old}},
         .entries = {"other.cos", x, "x.cos~" + SixRandom}});
    Add({.tag = "a rewrite in a read-only directory killed in the middle, its backup in $TMPDIR",
         .setUp = WritableFileInReadOnlyDirectory,
         .name = "ro/x.cos",
         .as = Saver::User,
         .faults = {KillAt(Call::Ftruncate, "ro/x.cos")},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{"ro/x.cos", Bytes::NewOverOld},
                   {TemporaryFolder + "x.cos~" + SixRandom, Bytes::Old}},
         .entries = {"ro", "ro/x.cos", TemporaryFolder + "x.cos~" + SixRandom}});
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
    // The new bytes land where the old file had a hole, which must be a hole
    // (zeros) again.
    Add({.tag = "a sparse file starting with a hole, another hard link, a write failing",
         .setUp = SparseHardLinkedStartingWithHole,
         .faults = {Fail(Call::Sync, EIO, x).Once()},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {"other.cos", x}});
    Add({.tag = "a 30 GB sparse file with another hard link, a write failing, its bytes put back",
         .setUp = [](Stage& s) { SparseHardLinked(s, qint64(30) << 30); },
         .faults = {Fail(Call::Sync, EIO, x).Once()},
         .told = "Input/output error",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {"other.cos", x},
         .check = SmallMemory});

    const QStringList planted{"shared",
                              "shared/" + PredictableName,
                              "shared/" + LeftoverLike("plantedfile1"),
                              "shared/" + LeftoverLike("plantedfifo1"),
                              "shared/" + LeftoverLike("plantedlink1"),
                              "shared/" + LeftoverLike("planteddir01"),
                              "shared/x.cos",
                              "victim"};
    Add({.tag = "a new name among another user's entries under a save's names",
         .setUp = [](Stage& s) { PlantedLeftovers(s, false); },
         .name = "shared/x.cos",
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"shared/x.cos", Bytes::New}, {"victim", Bytes::Old}},
         .entries = planted});
    Add({.tag = "an existing file among another user's entries under a save's names",
         .setUp = [](Stage& s) { PlantedLeftovers(s, true); },
         .name = "shared/x.cos",
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"shared/x.cos", Bytes::New}, {"victim", Bytes::Old}},
         .entries = planted});
    Add({.tag = "a user's new name among root's entries under a save's names",
         .setUp = RootsLeftovers,
         .name = "shared/x.cos",
         .as = Saver::User,
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"shared/x.cos", Bytes::New}},
         .entries = {"shared", "shared/" + PredictableName,
                     "shared/" + LeftoverLike("rootleftover"),
                     "shared/" + LeftoverLike("planteddir01"), "shared/x.cos"}});

    Add({.tag = "two processes saving the same name at once",
         .setUp = TwoSavers,
         .saves = 150,
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{x, Bytes::OneSaversWhole}},
         .entries = {x}});
}

QTEST_GUILESS_MAIN(TestSaveLimitsKillsAndRaces)
#include "tst_save_limits_kills_and_races.moc"
