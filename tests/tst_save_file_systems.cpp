// ReplaceFile on file systems of their own, mounted for the row: read-only
// ones, full ones, directories with flags, a file mounted over the name, and
// FUSE.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Mount(Stage& stage, const char* source, const QString& target, const char* type,
           unsigned long flags, const char* data = nullptr)
{
    if (!stage.NeedRoot("to mount")) {
        return false;
    }
    const QByteArray path = QFile::encodeName(stage.Path(target));
    if (mount(source, path.constData(), type, flags, data) != 0) {
        stage.skip = QStringLiteral("cannot mount %1 here: %2")
                         .arg(QLatin1String(type ? type : "a bind"),
                              QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    stage.Later([path] { umount2(path.constData(), MNT_DETACH); });
    return true;
}

void ReadOnlyMount(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    Mount(stage, "tolvane-test", QStringLiteral("ro"), "tmpfs", MS_RDONLY, "size=64k");
}

void ReadOnlyBindMountWithFile(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("src")));
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    if (!WriteOld(stage, QStringLiteral("src/x.cos"))) {
        return;
    }
    const QByteArray source = QFile::encodeName(stage.Path(QStringLiteral("src")));
    if (Mount(stage, source.constData(), QStringLiteral("ro"), nullptr, MS_BIND)) {
        Mount(stage, nullptr, QStringLiteral("ro"), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY);
    }
}

void FullTmpfs(Stage& stage)
{
    stage.scripts = {Script(256 * 1024)};
    QVERIFY(QDir().mkdir(QStringLiteral("small")));
    Mount(stage, "tolvane-test", QStringLiteral("small"), "tmpfs", 0, "size=64k");
}

void FullTmpfsWithFile(Stage& stage)
{
    FullTmpfs(stage);
    if (stage.skip.isEmpty()) {
        WriteOld(stage, QStringLiteral("small/x.cos"));
    }
}

void DirectoryWithFlag(Stage& stage, const char* flag, bool withFile)
{
    if (!stage.NeedRoot("to set a directory's flags")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("d")));
    if (withFile) {
        if (!WriteOld(stage, QStringLiteral("d/x.cos"))) {
            return;
        }
    }
    Chattr(stage, QLatin1String(flag), QStringLiteral("d"));
}

void FileBindMountedOverName(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("src.cos"))) {
        return;
    }
    QVERIFY(WriteFile(QStringLiteral("x.cos"), Contents::Of("under the mount")));
    const QByteArray source = QFile::encodeName(stage.Path(QStringLiteral("src.cos")));
    Mount(stage, source.constData(), QStringLiteral("x.cos"), nullptr, MS_BIND);
}

// A FUSE view of `real` at `view`, by bindfs: no unnamed files there, and
// every rename goes through the daemon.
void Fuse(Stage& stage)
{
    if (!stage.NeedRoot("to mount")) {
        return;
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        stage.skip = QStringLiteral("no /dev/fuse");
        return;
    }
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        stage.skip = QStringLiteral("no bindfs");
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("real")));
    QVERIFY(QDir().mkdir(QStringLiteral("view")));
    if (!Try(stage, bindfs, {stage.Path("real"), stage.Path("view")})) {
        return;
    }
    stage.Later([view = QFile::encodeName(stage.Path("view"))] {
        if (umount2(view.constData(), 0) != 0) {
            umount2(view.constData(), MNT_DETACH);
        }
    });
}

void FuseWithFile(Stage& stage)
{
    Fuse(stage);
    if (stage.skip.isEmpty()) {
        WriteOld(stage, QStringLiteral("real/x.cos"));
    }
}

// The file's facts read through the view, so that FUSE caches them, and then
// the second name.
void FuseFileGivenSecondName(Stage& stage)
{
    FuseWithFile(stage);
    struct stat cached {};
    if (stage.skip.isEmpty() && stat("view/x.cos", &cached) == 0) {
        QCOMPARE(link("view/x.cos", "view/other.cos"), 0);
    }
}

void TwoSaversOnFuse(Stage& stage)
{
    TwoSavers(stage);
    Fuse(stage);
}

// view/x.cos and view/other.cos are one file, as the file system tells now.
void OneFileUnderBothNames(const Stage&)
{
    struct statx one {};
    struct statx other {};
    constexpr int Now = AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC;
    QCOMPARE(statx(AT_FDCWD, "view/x.cos", Now, STATX_INO | STATX_NLINK, &one), 0);
    QCOMPARE(statx(AT_FDCWD, "view/other.cos", Now, STATX_INO | STATX_NLINK, &other), 0);
    QCOMPARE(one.stx_ino, other.stx_ino);
    QCOMPARE(one.stx_nlink, 2U);
}

} // namespace

class TestSaveFileSystems : public SaveFixture {
    Q_OBJECT

private slots:
    void fileSystems_data();
    void fileSystems() { Run(); }
};

void TestSaveFileSystems::fileSystems_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "a new name on a read-only mount",
         .setUp = ReadOnlyMount,
         .name = "ro/x.cos",
         .builds = Builds::Both,
         .told = "Read-only file system",
         .entries = {"ro"}});
    Add({.tag = "an existing file on a read-only mount",
         .setUp = ReadOnlyBindMountWithFile,
         .name = "ro/x.cos",
         .told = "Read-only file system",
         .file = File::Same,
         .holds = {{"ro/x.cos", Bytes::Old}},
         .entries = {"ro", "ro/x.cos", "src", "src/x.cos"}});
    Add({.tag = "a new name on a full file system",
         .setUp = FullTmpfs,
         .name = "small/x.cos",
         .builds = Builds::Both,
         .told = "No space left on device",
         .entries = {"small"}});
    Add({.tag = "an existing file on a full file system",
         .setUp = FullTmpfsWithFile,
         .name = "small/x.cos",
         .builds = Builds::Both,
         .told = "No space left on device",
         .file = File::Same,
         .holds = {{"small/x.cos", Bytes::Old}},
         .entries = {"small", "small/x.cos"}});
    Add({.tag = "a new name in an append-only directory, made directly",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+a", false); },
         .name = "d/x.cos",
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"d/x.cos", Bytes::New}},
         .entries = {"d", "d/x.cos"}});
    Add({.tag = "an existing file in an append-only directory, rewritten in place",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+a", true); },
         .name = "d/x.cos",
         .file = File::Same,
         .holds = {{"d/x.cos", Bytes::New}},
         .entries = {"d", "d/x.cos"}});
    Add({.tag = "a new name in an immutable directory",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+i", false); },
         .name = "d/x.cos",
         .builds = Builds::Both,
         .told = "Operation not permitted",
         .entries = {"d"}});
    Add({.tag = "an existing file in an immutable directory, rewritten in place",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+i", true); },
         .name = "d/x.cos",
         .file = File::Same,
         .holds = {{"d/x.cos", Bytes::New}},
         .entries = {"d", "d/x.cos"}});
    Add({.tag = "a file bind-mounted over the name, rewritten in place",
         .setUp = FileBindMountedOverName,
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"src.cos", Bytes::New}},
         .entries = {"src.cos", x}});
    Add({.tag = "a new name on FUSE",
         .setUp = Fuse,
         .name = "view/x.cos",
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"view/x.cos", Bytes::New}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
    Add({.tag = "an existing file on FUSE",
         .setUp = FuseWithFile,
         .name = "view/x.cos",
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"view/x.cos", Bytes::New}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
    // FUSE caches a file's facts for a while: a link made just now may not
    // show in its count yet, and replacing the file would leave it behind.
    Add({.tag = "a file on FUSE given a second name just before the save",
         .setUp = FuseFileGivenSecondName,
         .name = "view/x.cos",
         .file = File::Cached,
         .holds = {{"view/x.cos", Bytes::New}, {"view/other.cos", Bytes::New}},
         .entries = {"real", "real/other.cos", "real/x.cos", "view", "view/other.cos",
                     "view/x.cos"},
         .check = OneFileUnderBothNames});
    Add({.tag = "two processes saving the same name at once on FUSE",
         .setUp = TwoSaversOnFuse,
         .name = "view/x.cos",
         .saves = 150,
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"view/x.cos", Bytes::OneSaversWhole}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
}

QTEST_GUILESS_MAIN(TestSaveFileSystems)
#include "tst_save_file_systems.moc"
