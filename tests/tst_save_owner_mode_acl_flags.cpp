// ReplaceFile on what a file carries beside its bytes: its owner and group,
// its mode, ACL, extended attributes and flags, given to the new file, saved
// by root or by a user; and what a new file cannot be given, refused.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory of the user's, so that the user's files can be replaced there.
bool UsersDirectory(Stage& stage)
{
    // Without root the directory cannot be handed to another user, so the setup stops here and
    // reports it by returning false.
    if (!stage.NeedRoot("to give a directory to another user")) {
        return false;
    }
    // QVERIFY and QCOMPARE return from the function they sit in, and that function must return
    // void, so they run inside a lambda and any failure is read back afterwards from
    // QTest::currentTestFailed().
    [] {
        QVERIFY(QDir().mkdir(QStringLiteral("own")));
        QCOMPARE(chown("own", Nobody, NoGroup), 0);
    }();
    return !QTest::currentTestFailed();
}

// Makes own/x.cos inside the user's directory and then sets its owner, group and mode. Nothing is
// changed if the directory or the old file could not be made. The chmod comes after the chown
// because a chown may clear set-ID bits.
void UsersFile(Stage& stage, uid_t owner, gid_t group, mode_t mode)
{
    if (!UsersDirectory(stage) || !WriteOld(stage, QStringLiteral("own/x.cos"))) {
        return;
    }
    QCOMPARE(chown("own/x.cos", owner, group), 0);
    QCOMPARE(chmod("own/x.cos", mode), 0);
}

// The user's file in a folder the user may write to and pass through but
// not list, as a drop box is.
void UsersFileInUnlistableFolder(Stage& stage)
{
    if (!stage.NeedRoot("to give a file to another user")) {
        return;
    }
    // The mode that mkdir gives is cut by the umask, so the rights are set explicitly afterwards.
    QVERIFY(QDir().mkdir(QStringLiteral("box")));
    // Mode 0733 lets group and others write and pass through box but not read it, so a name inside
    // box can be opened without box being listed.
    QCOMPARE(chmod("box", 0733), 0);
    if (WriteOld(stage, QStringLiteral("box/x.cos"))) {
        // Only the file is given to the user. box keeps its owner, so the user reaches it through
        // the group and other bits of 0733.
        QCOMPARE(chown("box/x.cos", Nobody, NoGroup), 0);
    }
}

void ReadOnlyFileOfAnother(Stage& stage)
{
    // The && stops at the first step that fails, so chown and chmod run only on a file that was
    // written with root at hand. Mode 0444 leaves no write bit for anyone, the owner included.
    if (stage.NeedRoot("to give a file to another user") && WriteOld(stage, "x.cos")) {
        QCOMPARE(chown("x.cos", Nobody, NoGroup), 0);
        QCOMPARE(chmod("x.cos", 0444), 0);
    }
}

void SetUserIdFileOfAnother(Stage& stage)
{
    // 06755 sets both set-user-ID and set-group-ID above rwxr-xr-x.
    if (stage.NeedRoot("to give a file to another user") && WriteOld(stage, "x.cos")) {
        QCOMPARE(chown("x.cos", Nobody, NoGroup), 0);
        // After chown, which clears it.
        QCOMPARE(chmod("x.cos", 06755), 0);
    }
}

void FileOfUsersGroup(Stage& stage)
{
    // stage.alsoIn is set to Users before the file is made. The file is then given to Nobody with
    // the group Users and mode 0640.
    stage.alsoIn = Users;
    UsersFile(stage, Nobody, Users, 0640);
}

void FileOfGroupUserIsNotIn(Stage& stage)
{
    // Group 0 with mode 0664, on a file the user owns: the tag says the user is not in that group,
    // so a new file of theirs could not be given it.
    UsersFile(stage, Nobody, 0, 0664);
}

// A folder of a group the user is in, whose members may all write there.
void FileOfAnotherInGroupFolder(Stage& stage)
{
    if (!stage.NeedRoot("to give files to another user")) {
        return;
    }
    stage.alsoIn = Users;
    QVERIFY(QDir().mkdir(QStringLiteral("group")));
    QCOMPARE(chown("group", 0, Users), 0);
    // 02775 makes the folder set-group-ID, so files made in it take the group Users rather than
    // their maker's. It also lets that group write there.
    QCOMPARE(chmod("group", 02775), 0);
    if (WriteOld(stage, QStringLiteral("group/x.cos"))) {
        // The file stays root's, so the user can write it only through the group bits of 0664.
        QCOMPARE(chown("group/x.cos", 0, Users), 0);
        QCOMPARE(chmod("group/x.cos", 0664), 0);
        // Adds a named-user entry by numeric ID. The result of Try is not used here.
        Try(stage, QStringLiteral("setfacl"), {"-m", "u:4242:r", "group/x.cos"});
    }
}

void FileWithUserAcl(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("x.cos"))) {
        return;
    }
    // 0644 gives the group r--. When setfacl then grants rw to nobody, the mask rises to rw- while
    // the group entry stays r--, as the check below confirms.
    QCOMPARE(chmod("x.cos", 0644), 0);
    if (!Try(stage, QStringLiteral("setfacl"), {"-m", "u:nobody:rw", "x.cos"})) {
        return;
    }
    // The entry widens the mask, not the group's own right.
    const QByteArray acl = RunTool(QStringLiteral("getfacl"), {"x.cos"});
    // Each entry is matched with a newline on both sides, so a line such as default:group::r--
    // cannot satisfy the group check.
    QVERIFY2(acl.contains("\nmask::rw-\n") && acl.contains("\ngroup::r--\n"), acl.constData());
}

void FileInDirectoryWithDefaultAcl(Stage& stage)
{
    if (WriteOld(stage, QStringLiteral("x.cos"))) {
        // The default ACL is put on the stage directory only after x.cos is written. So x.cos
        // itself carries none, while any file made in . afterwards inherits u:nobody:rwx.
        Try(stage, QStringLiteral("setfacl"), {"-d", "-m", "u:nobody:rwx", "."});
    }
}

void FileWithUserAttributes(Stage& stage)
{
    if (WriteOld(stage, QStringLiteral("x.cos"))) {
        // The second setfattr runs only if the first succeeded. With no -v it gives user.empty a
        // zero-length value, so the row carries both a text value containing a space and an empty
        // one.
        Try(stage, QStringLiteral("setfattr"), {"-n", "user.origin", "-v", "an editor", "x.cos"}) &&
            Try(stage, QStringLiteral("setfattr"), {"-n", "user.empty", "x.cos"});
    }
}

void FileWithFlags(Stage& stage)
{
    if (WriteOld(stage, QStringLiteral("x.cos"))) {
        // +d is nodump and +A is no-atime, the two flags the row's tag names.
        Chattr(stage, QStringLiteral("+dA"), QStringLiteral("x.cos"));
    }
}

void UsersFileWithAclAndAttributes(Stage& stage)
{
    UsersFile(stage, Nobody, NoGroup, 0640);
    const QString file = QStringLiteral("own/x.cos");
    // UsersFile returns nothing, so whether it worked is read from the test's failure state and
    // from stage.skip before the ACL entry and the attribute are added.
    if (!QTest::currentTestFailed() && stage.skip.isEmpty()) {
        // u:root:r adds an entry for root. The attribute is added only if setfacl succeeded.
        Try(stage, QStringLiteral("setfacl"), {"-m", "u:root:r", file}) &&
            Try(stage, QStringLiteral("setfattr"), {"-n", "user.origin", "-v", "an editor", file});
    }
}

// Data journalling, a flag only a holder of CAP_SYS_RESOURCE may set, which
// a container's root often lacks: it is written into a small ext4 file
// system's image, where no right is asked, and the image mounted as the
// user's directory. The image goes with the setup; the mount holds it.
void DataJournalledFileOfUser(Stage& stage)
{
    if (!stage.NeedRoot("to mount a file system")) {
        return;
    }
    const QTemporaryDir made;
    // The image and its source tree live in a separate temporary directory, so own is the only
    // name the setup adds beside the stage's own.
    const QString image = made.filePath(QStringLiteral("own.ext4"));
    // root_owner gives the new file system's root directory the IDs Nobody:NoGroup, so the mounted
    // own belongs to the user.
    const QString owner = QStringLiteral("root_owner=%1:%2").arg(Nobody).arg(NoGroup);
    [&] {
        QVERIFY(made.isValid());
        QVERIFY(QDir(made.path()).mkdir(QStringLiteral("own")));
        QVERIFY(WriteFile(made.filePath(QStringLiteral("own/x.cos")), stage.old));
        QCOMPARE(chown(QFile::encodeName(made.filePath(QStringLiteral("own/x.cos"))).constData(),
                       Nobody, NoGroup),
                 0);
        // This empty own is the mount point for the image.
        QVERIFY(QDir().mkdir(QStringLiteral("own")));
    }();
    // Each step runs only if those before it succeeded. mkfs.ext4 builds a 4M image from own's
    // tree, debugfs removes lost+found so own holds only x.cos as the row's entries list, debugfs
    // then writes the file's flags field, where no capability is asked, and the image is
    // loop-mounted on own.
    if (QTest::currentTestFailed() ||
        !Try(stage, QStringLiteral("mkfs.ext4"),
             {"-q", "-F", "-E", owner, "-d", made.filePath(QStringLiteral("own")), image, "4M"}) ||
        !Try(stage, QStringLiteral("debugfs"), {"-w", "-R", "rmdir /lost+found", image}) ||
        !Try(stage, QStringLiteral("debugfs"),
             {"-w", "-R", "set_inode_field /x.cos flags 0x84000", image}) ||
        !Try(stage, QStringLiteral("mount"), {"-o", "loop", image, QStringLiteral("own")})) {
        return;
    }
    // umount gets the full path from stage.Path, so the Later action does not depend on the
    // working directory when it runs.
    const QString mounted = stage.Path(QStringLiteral("own"));
    stage.Later([mounted] { RunTool(QStringLiteral("umount"), {mounted}); });
    // Confirms the flag survived mkfs, debugfs and the mount, so the row really saves over a file
    // that carries it.
    QVERIFY((Facts(QStringLiteral("own/x.cos")).flags & FS_JOURNAL_DATA_FL) != 0);
}

void ImmutableFile(Stage& stage)
{
    if (stage.NeedRoot("to make a file immutable") && WriteOld(stage, "x.cos")) {
        Chattr(stage, QStringLiteral("+i"), QStringLiteral("x.cos"));
    }
}

// x.cos, which another program makes immutable while a save runs: its flag
// taken off again after the row.
void FileMadeImmutableLater(Stage& stage)
{
    if (stage.NeedRoot("to make a file immutable") && WriteOld(stage, "x.cos")) {
        // The fault that sets the flag fires during the save, so its undoing is registered now.
        // chattr -i gets the full path, independent of the working directory at that time.
        stage.Later([path = stage.Path(x)] { RunTool(QStringLiteral("chattr"), {"-i", path}); });
    }
}

// Adds FS_IMMUTABLE_FL by reading the current flags and OR-ing it in, so any flags the file
// already had are kept. If the open or the read of the flags fails, the file is left as it was.
// The result of the set is not checked.
void MakeImmutable(const char* name)
{
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
}

void AppendOnlyFile(Stage& stage)
{
    if (stage.NeedRoot("to make a file append-only") && WriteOld(stage, "x.cos")) {
        Chattr(stage, QStringLiteral("+a"), QStringLiteral("x.cos"));
    }
}

} // namespace

class TestSaveOwnerModeAclFlags : public SaveFixture {
    Q_OBJECT

private slots:
    void ownerModeAclAttributesAndFlags_data();
    // The test slot only calls Run(); what varies between cases is the Row that the data function
    // adds.
    void ownerModeAclAttributesAndFlags() { Run(); }
};

void TestSaveOwnerModeAclFlags::ownerModeAclAttributesAndFlags_data()
{
    // Each row is one Row value, built by Add from designated initializers; fields left out keep
    // their defaults.
    QTest::addColumn<Row>("row");

    Add({.tag = "a read-only file of another user, saved by root",
         .setUp = ReadOnlyFileOfAnother,
         .saves = 2,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a set-user-ID file of another user, saved by root",
         .setUp = SetUserIdFileOfAnother,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a user's file of a group of theirs, saved by that user",
         .setUp = FileOfUsersGroup,
         .name = "own/x.cos",
         .as = Saver::User,
         .saves = 2,
         .file = File::New,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    // Given to a new file of the user's, the text would reach another group.
    Add({.tag = "a user's file of a group they are not in",
         .setUp = FileOfGroupUserIsNotIn,
         .name = "own/x.cos",
         .as = Saver::User,
         .told = "Its group cannot be given to a new file of yours: Operation not permitted",
         .file = File::Same,
         .holds = {{"own/x.cos", Bytes::Old}},
         .entries = {"own", "own/x.cos"}});
    Add({.tag = "another user's file of the user's group, in a folder of that group",
         .setUp = FileOfAnotherInGroupFolder,
         .name = "group/x.cos",
         .as = Saver::User,
         .saves = 2,
         .file = File::Taken,
         .holds = {{"group/x.cos", Bytes::New}},
         .entries = {"group", "group/x.cos"}});
    // Owner and group 0 with 0622: only write bits reach anyone but root. The user may write the
    // file but cannot read what it carries, so the save stops with the message below.
    Add({.tag = "another user's file the user may write but not read",
         .setUp = [](Stage& s) { UsersFile(s, 0, 0, 0622); },
         .name = "own/x.cos",
         .as = Saver::User,
         .told = "What it carries cannot be read: Permission denied",
         .file = File::Same,
         .holds = {{"own/x.cos", Bytes::Old}},
         .entries = {"own", "own/x.cos"}});
    // Builds::Both runs the row in both builds, and PortableBuild picks which message is expected.
    Add({.tag = "a read-only file of the user's",
         .setUp = [](Stage& s) { UsersFile(s, Nobody, NoGroup, 0444); },
         .name = "own/x.cos",
         .as = Saver::User,
         .builds = Builds::Both,
         .told = PortableBuild ? "Existing file own/x.cos is not writable" : "Permission denied",
         .file = File::Same,
         .holds = {{"own/x.cos", Bytes::Old}},
         .entries = {"own", "own/x.cos"}});
    Add({.tag = "a writable file in a read-only directory",
         .setUp = WritableFileInReadOnlyDirectory,
         .name = "ro/x.cos",
         .as = Saver::User,
         .builds = Builds::Both,
         .told = "Permission denied",
         .file = File::Same,
         .holds = {{"ro/x.cos", Bytes::Old}},
         .entries = {"ro", "ro/x.cos"}});
    // Mode 0733 on box keeps the user from listing it, yet both saves must still leave the new
    // bytes.
    Add({.tag = "a user's file in a folder they may write to but not list, saved twice",
         .setUp = UsersFileInUnlistableFolder,
         .name = "box/x.cos",
         .as = Saver::User,
         .saves = 2,
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"box/x.cos", Bytes::New}},
         .entries = {"box", "box/x.cos"}});
    // getfacl shows the same mask and group entry afterwards.
    Add({.tag = "an ACL entry for a user, the group gaining no right",
         .setUp = FileWithUserAcl,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // The new file would inherit the directory's default ACL.
    Add({.tag = "a file without an ACL in a directory with a default one",
         .setUp = FileInDirectoryWithDefaultAcl,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "user attributes",
         .setUp = FileWithUserAttributes,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "the nodump and no-atime flags",
         .setUp = FileWithFlags,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a user's file with an ACL and an attribute, saved by that user",
         .setUp = UsersFileWithAclAndAttributes,
         .name = "own/x.cos",
         .as = Saver::User,
         .file = File::New,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    // Only the flags a user may set are given.
    Add({.tag = "a flag only root may set, on a user's file saved by that user",
         .setUp = DataJournalledFileOfUser,
         .name = "own/x.cos",
         .as = Saver::User,
         .file = File::New,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    Add({.tag = "an immutable file",
         .setUp = ImmutableFile,
         .told = "The file is immutable: it may not change.",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    // Refused at the rename, the save says why in its own words.
    Add({.tag = "a file made immutable by another program just before it is replaced",
         .setUp = FileMadeImmutableLater,
         .faults = {Meanwhile(Call::Rename, [] { MakeImmutable("x.cos"); }).Once()},
         .told = "The file is immutable: it may not change.",
         .file = File::Theirs,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    // Of the two builds, one reports the system's error text and the other names the append-only
    // flag.
    Add({.tag = "an append-only file",
         .setUp = AppendOnlyFile,
         .builds = Builds::Both,
         .told = PortableBuild ? "Operation not permitted"
                               : "The file is append-only: it may be added to, but not replaced.",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, with no GUI, and runs the slots.
QTEST_GUILESS_MAIN(TestSaveOwnerModeAclFlags)
#include "tst_save_owner_mode_acl_flags.moc"
