// ReplaceFile against another local user: entries planted under a save's own
// names, another user's file or FIFO in a folder every user may write to,
// and a reader holding every lock a reader can take.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user who is neither the saver, nor root, nor nobody: just a number.
constexpr uid_t Stranger = 4242;

// A folder every user may write to, whose entries only their owners may
// remove or rename (as /tmp), owned by `owner`.
bool SharedFolder(Stage& stage, uid_t owner = 0)
{
    if (!stage.NeedRoot("to give entries to other users")) {
        return false;
    }
    [owner] {
        QVERIFY(QDir().mkdir(QStringLiteral("shared")));
        QCOMPARE(chmod("shared", 01777), 0);
        QCOMPARE(chown("shared", owner, owner), 0);
    }();
    return !QTest::currentTestFailed();
}

const QString Shared = QStringLiteral("shared/x.cos");

// Entries under every name a save of x.cos gives its new files first, made
// by another user in a shared folder: a file, a FIFO, a link and a directory.
void PlantedUnderTheSavesNames(Stage& stage, bool withFile)
{
    if (!SharedFolder(stage) || !WriteOld(stage, QStringLiteral("victim")) ||
        (withFile && !WriteOld(stage, Shared))) {
        return;
    }
    const QStringList names = KnownTemporaryNames(x);
    QCOMPARE(names.size(), 4);
    {
        AsNobody user;
        QVERIFY(user.Ok());
        const auto planted = [](const QString& name) {
            return QFile::encodeName("shared/" + name);
        };
        QVERIFY(WriteFile("shared/" + names[0], Contents::Of("planted")));
        QCOMPARE(mkfifo(planted(names[1]).constData(), 0600), 0);
        QCOMPARE(symlink("../../victim", planted(names[2]).constData()), 0);
        QCOMPARE(mkdir(planted(names[3]).constData(), 0700), 0);
    }
}

QStringList PlantedEntries()
{
    QStringList entries{"shared", "shared/x.cos", "victim"};
    for (const QString& name : KnownTemporaryNames(x)) {
        entries << "shared/" + name;
    }
    return entries;
}

// Root's files under those names, where the user saves.
void RootsFilesUnderTheSavesNames(Stage& stage)
{
    if (SharedFolder(stage)) {
        for (const QString& name : KnownTemporaryNames(x)) {
            QVERIFY(WriteFile("shared/" + name, Contents::Of("planted")));
        }
    }
}

// x.cos in the shared folder, of `owner`, which the saver may write.
void FileInSharedFolder(Stage& stage, uid_t folderOwner, uid_t owner)
{
    if (SharedFolder(stage, folderOwner) && WriteOld(stage, Shared)) {
        QCOMPARE(chown("shared/x.cos", owner, owner), 0);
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

// A reader of x.cos (only a reader) holding every lock a reader can take on
// the file and its folder, for as long as the row runs.
void ReaderHoldingLocks(Stage& stage, SetUp file)
{
    if (!stage.NeedRoot("to read as another user")) {
        return;
    }
    file(stage);
    QCOMPARE(chmod("x.cos", 0644), 0);
    int ready[2];
    QCOMPARE(pipe2(ready, O_CLOEXEC), 0);
    const QByteArray path = QFile::encodeName(stage.Path(x));
    const QByteArray folder = QFile::encodeName(stage.directory);
    stage.reader = std::make_unique<ChildProcess>(std::vector<Fault>{}, [=] {
        const bool user = setgid(NoGroup) == 0 && setuid(Nobody) == 0;
        const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
        const int directory = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct flock whole {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        const bool locked = user && fcntl(fd, F_OFD_SETLK, &whole) == 0 &&
                            flock(fd, LOCK_EX) == 0 && flock(directory, LOCK_EX) == 0;
        if (write(ready[1], locked ? "r" : "x", 1) != 1) {
            return QByteArray();
        }
        pause();
        return QByteArray();
    });
    close(ready[1]);
    char answer = 0;
    const ssize_t got = read(ready[0], &answer, 1);
    close(ready[0]);
    QVERIFY2(got == 1 && answer == 'r', "the reader could not take its locks");
}

// Twenty saves in the time of a few: no lock a reader holds is waited for.
void NotSlowed(const Stage& stage)
{
    QVERIFY2(stage.reports.front().elapsedMs < 1000,
             qPrintable(QStringLiteral("%1 ms").arg(stage.reports.front().elapsedMs)));
}

} // namespace

class TestSaveOtherUsers : public SaveFixture {
    Q_OBJECT

private slots:
    void otherUsers_data();
    void otherUsers() { Run(); }
};

void TestSaveOtherUsers::otherUsers_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "a new name among another user's entries under the save's names",
         .setUp = [](Stage& s) { PlantedUnderTheSavesNames(s, false); },
         .name = Shared,
         .file = File::Made,
         .holds = {{Shared, Bytes::New}, {"victim", Bytes::Old}},
         .entries = PlantedEntries()});
    Add({.tag = "an existing file among another user's entries under the save's names",
         .setUp = [](Stage& s) { PlantedUnderTheSavesNames(s, true); },
         .name = Shared,
         .file = File::New,
         .holds = {{Shared, Bytes::New}, {"victim", Bytes::Old}},
         .entries = PlantedEntries()});
    Add({.tag = "a user's new name among root's files under the save's names",
         .setUp = RootsFilesUnderTheSavesNames,
         .name = Shared,
         .as = Saver::User,
         .file = File::Made,
         .holds = {{Shared, Bytes::New}},
         .entries = PlantedEntries().filter(QStringLiteral("shared"))});

    // Written into, the file would stay the stranger's, with the saver's
    // text: the kernel refuses it to any program that opens it to create it.
    const QString refused = QStringLiteral("It belongs to another user, in a folder every user "
                                           "may write to; no program may write into it there.");
    Add({.tag = "another user's file in a shared folder, saved by a user",
         .setUp = [](Stage& s) { FileInSharedFolder(s, 0, Stranger); },
         .name = Shared,
         .as = Saver::User,
         .told = refused,
         .file = File::Same,
         .holds = {{Shared, Bytes::Old}},
         .entries = {"shared", Shared}});
    Add({.tag = "another user's file in a shared folder, saved by root",
         .setUp = [](Stage& s) { FileInSharedFolder(s, 0, Stranger); },
         .name = Shared,
         .told = refused,
         .file = File::Same,
         .holds = {{Shared, Bytes::Old}},
         .entries = {"shared", Shared}});
    Add({.tag = "a file of the shared folder's owner, saved by a user",
         .setUp = [](Stage& s) { FileInSharedFolder(s, Stranger, Stranger); },
         .name = Shared,
         .as = Saver::User,
         .file = File::Same,
         .holds = {{Shared, Bytes::New}},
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

    Add({.tag = "a reader holding every lock it can take, twenty saves",
         .setUp = [](Stage& s) { ReaderHoldingLocks(s, OldFile); },
         .saves = 20,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x},
         .check = NotSlowed});
    Add({.tag = "a reader holding every lock it can take, twenty saves in place",
         .setUp = [](Stage& s) { ReaderHoldingLocks(s, HardLinked); },
         .saves = 20,
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x},
         .check = NotSlowed});
}

QTEST_GUILESS_MAIN(TestSaveOtherUsers)
#include "tst_save_other_users.moc"
