// ReplaceFile on file systems of their own, mounted for the row: read-only
// ones, full ones, directories with flags, a file mounted over the name, XFS,
// which shows root an ACL twice, and FUSE, which has no unnamed files and may
// keep no extended attributes.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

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
    // Each way this can fail returns false, so a caller may make a second mount depend on the
    // first, as ReadOnlyBindMountWithFile does.
    if (!stage.NeedRoot("to mount")) {
        return false;
    }
    const QByteArray path = QFile::encodeName(stage.Path(target));
    if (mount(source, path.constData(), type, flags, data) != 0) {
        // The reason is kept in stage.skip; a null type, as for a bind mount, is shown as "a
        // bind", and strerror reads errno straight after the failed mount.
        stage.skip = QStringLiteral("cannot mount %1 here: %2")
                         .arg(QLatin1String(type ? type : "a bind"),
                              QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // MNT_DETACH unmounts lazily, so the cleanup still goes through if something is still open
    // under the mount.
    stage.Later([path] { umount2(path.constData(), MNT_DETACH); });
    return true;
}

void ReadOnlyMount(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    // The read-only tmpfs starts empty, so only a new name can be saved on it.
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
    // On Linux a first MS_BIND call ignores MS_RDONLY, so the bind is made first and then
    // remounted read-only, and the remount is tried only if the bind succeeded; ro/x.cos then
    // shows src/x.cos with its old bytes.
    if (Mount(stage, source.constData(), QStringLiteral("ro"), nullptr, MS_BIND)) {
        Mount(stage, nullptr, QStringLiteral("ro"), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY);
    }
}

void FullTmpfs(Stage& stage)
{
    // One script of 256 * 1024 = 262144 bytes, four times the 65536 bytes that size=64k lets the
    // mount hold, so the write runs out of space.
    stage.scripts = {Script(256 * 1024)};
    QVERIFY(QDir().mkdir(QStringLiteral("small")));
    Mount(stage, "tolvane-test", QStringLiteral("small"), "tmpfs", 0, "size=64k");
}

void FullTmpfsWithFile(Stage& stage)
{
    FullTmpfs(stage);
    // The old file is written only if the mount worked; otherwise it would land in the plain
    // folder under the mount point.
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
    // The file is written before the flag is set, since a folder marked +i would refuse it
    // afterwards.
    Chattr(stage, QLatin1String(flag), QStringLiteral("d"));
}

void FileBindMountedOverName(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("src.cos"))) {
        return;
    }
    // x.cos gets bytes of its own before src.cos is mounted over it; the row expects the old bytes
    // under x.cos afterwards, which are src.cos's, seen through the mount.
    QVERIFY(WriteFile(QStringLiteral("x.cos"), Contents::Of("under the mount")));
    const QByteArray source = QFile::encodeName(stage.Path(QStringLiteral("src.cos")));
    // The bind turns x.cos into a mount point, which rename cannot replace; the portable build's
    // message for this row is the system's busy error.
    Mount(stage, source.constData(), QStringLiteral("x.cos"), nullptr, MS_BIND);
}

// An XFS file system of its own at `xfs`, from an image file beside it.
void Xfs(Stage& stage)
{
    if (!stage.NeedRoot("to mount")) {
        return;
    }
    QFile image(QStringLiteral("xfs.img"));
    // XFS's smallest; the file holds only what is written.
    QVERIFY(image.open(QIODevice::WriteOnly) && image.resize(300 << 20));
    image.close();
    QVERIFY(QDir().mkdir(QStringLiteral("xfs")));
    // The setup stops at the first command that does not succeed, with nothing mounted yet to
    // undo.
    if (!Try(stage, QStringLiteral("mkfs.xfs"), {"-q", "xfs.img"}) ||
        !Try(stage, QStringLiteral("mount"), {"-t", "xfs", "-o", "loop", "xfs.img", "xfs"})) {
        return;
    }
    stage.Later([path = QFile::encodeName(stage.Path("xfs"))] {
        // A plain unmount is tried first; only if it fails is the mount detached lazily.
        if (umount2(path.constData(), 0) != 0) {
            umount2(path.constData(), MNT_DETACH);
        }
    });
}

// XFS shows root an ACL under two names, one for each name space: the new
// file inherits one from the folder that the old file lacks.
void FileInFolderWithDefaultAclOnXfs(Stage& stage)
{
    Xfs(stage);
    if (stage.skip.isEmpty() && WriteOld(stage, QStringLiteral("xfs/x.cos"))) {
        // The default ACL is set only after the old file exists, so the old file has none while
        // any file made in the folder afterwards inherits one.
        Try(stage, QStringLiteral("setfacl"), {"-d", "-m", "u:nobody:rwx", "xfs"});
    }
}

// A FUSE view of `real` at `view`, by bindfs with these options: no unnamed
// files there, and every rename goes through the daemon.
void BindFs(Stage& stage, const QStringList& options)
{
    if (!stage.NeedRoot("to mount")) {
        return;
    }
    // Without the FUSE device, or below without bindfs, the row is skipped with the reason and
    // nothing is made.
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
    // bindfs takes its options first, then the real folder and the folder where it shows it.
    if (!Try(stage, bindfs, options + QStringList{stage.Path("real"), stage.Path("view")})) {
        return;
    }
    stage.Later([view = QFile::encodeName(stage.Path("view"))] {
        if (umount2(view.constData(), 0) != 0) {
            umount2(view.constData(), MNT_DETACH);
        }
    });
}

void Fuse(Stage& stage)
{
    // No options, so bindfs runs with its own defaults.
    BindFs(stage, {});
}

void FuseWithFile(Stage& stage)
{
    Fuse(stage);
    if (stage.skip.isEmpty()) {
        // The old file goes into real and is seen through view, where the row saves.
        WriteOld(stage, QStringLiteral("real/x.cos"));
    }
}

// A file system that keeps no extended attributes, and says so.
void FuseWithoutAttributesWithFile(Stage& stage)
{
    BindFs(stage, {"--xattr-none"});
    if (stage.skip.isEmpty()) {
        WriteOld(stage, QStringLiteral("real/x.cos"));
    }
}

void TwoSaversOnFuse(Stage& stage)
{
    TwoSavers(stage);
    Fuse(stage);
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
    // Qt's safe write leaves its new file there.
    Add({.tag = "an existing file in an append-only directory",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+a", true); },
         .name = "d/x.cos",
         .told = "The folder is append-only: files may be added to it, but none replaced.",
         .file = File::Same,
         .holds = {{"d/x.cos", Bytes::Old}},
         .entries = {"d", "d/x.cos"}});
    // Made under a hidden name, the file could never be renamed there.
    Add({.tag = "a new name in an append-only directory, without unnamed files",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+a", false); },
         .name = "d/x.cos",
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .told = "The folder is append-only, and its file system cannot add a file whole.",
         .entries = {"d"}});
    Add({.tag = "a new name in an immutable directory",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+i", false); },
         .name = "d/x.cos",
         .builds = Builds::Both,
         .told = PortableBuild ? "Operation not permitted"
                               : "The folder is immutable: nothing in it may change.",
         .entries = {"d"}});
    Add({.tag = "an existing file in an immutable directory",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+i", true); },
         .name = "d/x.cos",
         .builds = Builds::Both,
         .told = PortableBuild ? "Operation not permitted"
                               : "The folder is immutable: nothing in it may change.",
         .file = File::Same,
         .holds = {{"d/x.cos", Bytes::Old}},
         .entries = {"d", "d/x.cos"}});
    Add({.tag = "a file bind-mounted over the name",
         .setUp = FileBindMountedOverName,
         .builds = Builds::Both,
         .told = PortableBuild ? "Device or resource busy"
                               : "Something is mounted over it, so it cannot be replaced.",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"src.cos", Bytes::Old}},
         .entries = {"src.cos", x}});
    // The inherited ACL is taken away once, under either name.
    Add({.tag = "a file without an ACL in a folder with a default one, on XFS",
         .setUp = FileInFolderWithDefaultAclOnXfs,
         .name = "xfs/x.cos",
         .file = File::New,
         .holds = {{"xfs/x.cos", Bytes::New}},
         .entries = {"xfs", "xfs.img", "xfs/x.cos"}});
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
    Add({.tag = "an existing file on FUSE that keeps no extended attributes",
         .setUp = FuseWithoutAttributesWithFile,
         .name = "view/x.cos",
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"view/x.cos", Bytes::New}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
    Add({.tag = "a file with another hard link on FUSE",
         .setUp =
             [](Stage& s) {
                 FuseWithFile(s);
                 if (s.skip.isEmpty()) {
                     // The link is made through view, so it too goes through the daemon and shows
                     // up under real.
                     QCOMPARE(link("view/x.cos", "view/other.cos"), 0);
                 }
             },
         .name = "view/x.cos",
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"view/x.cos", Bytes::New}, {"view/other.cos", Bytes::Old}},
         .entries = {"real", "real/other.cos", "real/x.cos", "view", "view/other.cos",
                     "view/x.cos"}});
    // FUSE forgets a file as soon as it is replaced, unless it is open: a
    // save that just found it may find it gone, and says so.
    Add({.tag = "a file found, then forgotten before it is looked at, as FUSE does",
         .setUp = OldFile,
         .faults = {Fail(Call::StatOpen, ENOENT, "x.cos").Once()},
         .told = "Another program moved or replaced it just now.",
         .file = File::Same,
         .holds = {{"x.cos", Bytes::Old}},
         .entries = {"x.cos"}});
    // Over 150 saves the row accepts orTold's message as well as success, since the other saver
    // may replace the file in the middle of a save; each time the name must still hold one saver's
    // contents whole.
    Add({.tag = "two processes saving the same name at once on FUSE",
         .setUp = TwoSaversOnFuse,
         .name = "view/x.cos",
         .saves = 150,
         .builds = Builds::Both,
         .orTold = {"Another program moved or replaced it just now."},
         .file = File::Made,
         .holds = {{"view/x.cos", Bytes::OneSaversWhole}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
}

QTEST_GUILESS_MAIN(TestSaveFileSystems)
#include "tst_save_file_systems.moc"
