// ReplaceFile against another local user: another user's file or FIFO in a
// folder where only an entry's owner may replace it, a reader holding every
// lock a reader can take while two users' saves race, a lease, and a link
// flickered under the name.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user who is neither the saver, nor root, nor nobody: just a number.
constexpr uid_t Stranger = 4242;

// A folder whose entries only their owners may replace or remove (as /tmp),
// owned by `owner`, which `mode`'s users may write to.
bool SharedFolder(Stage& stage, uid_t owner = 0, gid_t group = 0, mode_t mode = 01777)
{
    if (!stage.NeedRoot("to give entries to other users")) {
        return false;
    }
    [=] {
        QVERIFY(QDir().mkdir(QStringLiteral("shared")));
        QCOMPARE(chown("shared", owner, group), 0);
        QCOMPARE(chmod("shared", mode), 0);
    }();
    return !QTest::currentTestFailed();
}

const QString Shared = QStringLiteral("shared/x.cos");
const QString SharedOther = QStringLiteral("shared/other.cos");

const QString OthersFile = QStringLiteral("It belongs to another user, in a folder where only a "
                                          "file's owner may replace it.");

// x.cos in the shared folder, of `owner`, which the saver may write.
void FileInSharedFolder(Stage& stage, uid_t folderOwner, uid_t owner)
{
    if (SharedFolder(stage, folderOwner, folderOwner) && WriteOld(stage, Shared)) {
        QCOMPARE(chown("shared/x.cos", owner, owner), 0);
        QCOMPARE(chmod("shared/x.cos", 0666), 0);
    }
}

// A folder of a group the saver is in, writable by the group alone and
// sticky, where the kernel refuses even a shell's `>` into another member's
// file.
void StrangersFileInStickyGroupFolder(Stage& stage)
{
    stage.alsoIn = Users;
    if (SharedFolder(stage, 0, Users, 01770) &&
        KernelSetting(stage, QStringLiteral("fs/protected_regular"), "2") &&
        WriteOld(stage, Shared)) {
        QCOMPARE(chown("shared/x.cos", Stranger, Users), 0);
        QCOMPARE(chmod("shared/x.cos", 0666), 0);
    }
}

// A FIFO of another user's under the name, with a reader waiting.
void StrangersFifoWithReader(Stage& stage)
{
    if (SharedFolder(stage)) {
        FifoWithWaitingReader(stage, Shared);
        QCOMPARE(chown("shared/x.cos", Stranger, Stranger), 0);
    }
}

// The stranger holds the file `path` as `hold` does, for as long as the row runs.
void StrangerHolding(Stage& stage, const QString& path, const std::function<bool(int fd)>& hold)
{
    QVERIFY2(HeldByAnother(stage, path, hold, Stranger), "the stranger could not hold the file");
}

// Two users' saves of one file with another hard link, in a folder of
// their group, while the stranger reads it holding every lock a reader can.
void TwoSaversUnderReadersLocks(Stage& stage)
{
    TwoSavers(stage);
    stage.alsoIn = Users;
    if (!SharedFolder(stage, 0, Users, 02775) || !WriteOld(stage, Shared)) {
        return;
    }
    QCOMPARE(link("shared/x.cos", "shared/other.cos"), 0);
    QCOMPARE(chown("shared/x.cos", Nobody, Users), 0);
    QCOMPARE(chmod("shared/x.cos", 0664), 0);
    StrangerHolding(stage, Shared, [](int fd) {
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        struct flock first = whole;
        first.l_len = 1;
        return fcntl(fd, F_OFD_SETLK, &whole) == 0 && fcntl(fd, F_SETLK, &first) == 0 &&
               flock(fd, LOCK_SH) == 0;
    });
}

// The stranger's file in a folder of their group, which the saver may write
// and which the stranger holds under a read lease: a write open would wait
// for the lease's break, made five minutes long for the row.
constexpr int LeaseBreakSeconds = 300;

void StrangersFileUnderLease(Stage& stage)
{
    stage.alsoIn = Users;
    if (!KernelSetting(stage, QStringLiteral("fs/lease-break-time"),
                       QByteArray::number(LeaseBreakSeconds)) ||
        !SharedFolder(stage, 0, Users, 02775) || !WriteOld(stage, Shared)) {
        return;
    }
    QCOMPARE(chown("shared/x.cos", Stranger, Users), 0);
    QCOMPARE(chmod("shared/x.cos", 0664), 0);
    // Told of a break, the stranger keeps the lease to its end rather than
    // die of the signal.
    StrangerHolding(stage, Shared, [](int fd) {
        return signal(SIGIO, SIG_IGN) != SIG_ERR && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    });
}

// The lease is not waited for: the save ends long before the lease's break
// would, however slow the machine.
void NotWaited(const Stage& stage)
{
    QVERIFY2(stage.reports.front().elapsedMs < LeaseBreakSeconds * 1000 / 5,
             qPrintable(QStringLiteral("%1 ms").arg(stage.reports.front().elapsedMs)));
}

} // namespace

class TestSaveOtherUsers : public SaveFixture {
    Q_OBJECT

private slots:
    void otherUsers_data();
    void otherUsers() { Run(); }
    void linkFlickeredUnderTheName();
};

void TestSaveOtherUsers::otherUsers_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "another user's file in a shared folder, saved by a user",
         .setUp = [](Stage& s) { FileInSharedFolder(s, 0, Stranger); },
         .name = Shared,
         .as = Saver::User,
         .told = OthersFile,
         .file = File::Same,
         .holds = {{Shared, Bytes::Old}},
         .entries = {"shared", Shared}});
    // Replaced, the file would be given back to its owner with root's text.
    Add({.tag = "another user's file in a shared folder, saved by root",
         .setUp = [](Stage& s) { FileInSharedFolder(s, 0, Stranger); },
         .name = Shared,
         .told = OthersFile,
         .file = File::Same,
         .holds = {{Shared, Bytes::Old}},
         .entries = {"shared", Shared}});
    Add({.tag = "a file of the shared folder's owner, saved by a user",
         .setUp = [](Stage& s) { FileInSharedFolder(s, Stranger, Stranger); },
         .name = Shared,
         .as = Saver::User,
         .told = OthersFile,
         .file = File::Same,
         .holds = {{Shared, Bytes::Old}},
         .entries = {"shared", Shared}});
    Add({.tag = "another member's file in a sticky folder of the group",
         .setUp = StrangersFileInStickyGroupFolder,
         .name = Shared,
         .as = Saver::User,
         .told = OthersFile,
         .file = File::Same,
         .holds = {{Shared, Bytes::Old}},
         .entries = {"shared", Shared}});
    Add({.tag = "the user's own file in a shared folder",
         .setUp = [](Stage& s) { FileInSharedFolder(s, 0, Nobody); },
         .name = Shared,
         .as = Saver::User,
         .file = File::New,
         .holds = {{Shared, Bytes::New}},
         .entries = {"shared", Shared}});
    Add({.tag = "another user's FIFO in a shared folder, a reader waiting",
         .setUp = StrangersFifoWithReader,
         .name = Shared,
         .as = Saver::User,
         .told = "It is not a regular file; only regular files are written.",
         .file = File::Same,
         .entries = {"shared", Shared},
         .check = ReaderGotNothing});

    Add({.tag = "two users' saves of a linked file under a reader's locks, never mixed",
         .setUp = TwoSaversUnderReadersLocks,
         .name = Shared,
         .as = Saver::User,
         .saves = 200,
         .file = File::New,
         .holds = {{Shared, Bytes::OneSaversWhole}, {SharedOther, Bytes::Old}},
         .entries = {"shared", Shared, SharedOther}});
    Add({.tag = "another user's file under a read lease, saved by a member of its group",
         .setUp = StrangersFileUnderLease,
         .name = Shared,
         .as = Saver::User,
         .file = File::Taken,
         .holds = {{Shared, Bytes::New}},
         .entries = {"shared", Shared},
         .check = NotWaited});
}

// Another user flickers the name between nothing and a link to a file of
// theirs that the saver may write, while the saver saves there again and
// again, and the kernel lets anyone follow a link anywhere: the stranger's
// file is never written, whatever each save is told.
void TestSaveOtherUsers::linkFlickeredUnderTheName()
{
    Stage stage(QDir::currentPath(), qEnvironmentVariable("TMPDIR"));
    if (!SharedFolder(stage) ||
        !KernelSetting(stage, QStringLiteral("fs/protected_symlinks"), "0") ||
        !KernelSetting(stage, QStringLiteral("fs/protected_regular"), "0")) {
        QSKIP(qPrintable(stage.skip));
    }
    const QString target = QStringLiteral("shared/strangers.cos");
    QVERIFY(WriteOld(stage, target));
    QCOMPARE(chown(QFile::encodeName(target).constData(), Stranger, Stranger), 0);
    QCOMPARE(chmod(QFile::encodeName(target).constData(), 0666), 0);
    ChildProcess flicker({}, [] {
        if (setgid(Stranger) != 0 || setuid(Stranger) != 0) {
            return QByteArray("could not become the stranger");
        }
        for (;;) {
            symlink("strangers.cos", "shared/x.cos");
            unlink("shared/x.cos");
        }
    });
    ChildProcess saver({},
                       Saving({.name = Shared, .script = NewScript, .saves = 200, .asUser = true}));
    QCOMPARE(saver.Wait(SaveTimeoutMs), ChildProcess::Ended::Answered);
    QCOMPARE(Differences(target, stage.old), QString());
    QCOMPARE(Facts(target).owner, Stranger);
}

QTEST_GUILESS_MAIN(TestSaveOtherUsers)
#include "tst_save_other_users.moc"
