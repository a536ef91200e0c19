// ReplaceFile against the file system's faults, one table per theme. Every
// save runs in a forked child (as an ordinary user where a row says so, under
// injected faults where it says so) and sends its outcome back; the test then
// checks which file holds which bytes, what the name leads to, and that
// nothing was left behind, here or in the temporary folder.
#include "commands/replace_file.h"
#include "disk_facts.h"
#include "fault_injection.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

#ifdef TOLVANE_PORTABLE_SAVE
constexpr bool PortableBuild = true;
#else
constexpr bool PortableBuild = false;
#endif

// An ordinary user for the cases where who saves matters.
constexpr uid_t Nobody = 65534;
// The effective group AsNobody takes, and the group that File::Made expects on a file the user
// makes.
constexpr gid_t NoGroup = 65534;
// A group the ordinary user may be given as a supplementary one.
constexpr gid_t Users = 100;

// Longer than the new script, so that a file rewritten in place must shrink.
const QByteArray OldScript = "\"the old script, which is longer than the new one\"\r\n";
// Every row saves this unless its set-up replaces Stage::scripts. Because OldScript is longer,
// Bytes::NewOverOld still has a tail of old bytes after it.
const QByteArray NewScript = "\"the new script\"\r\n";

// A quoted run of `characters` filler bytes followed by CRLF, so its size is characters + 4. For
// example, Script(100) is 104 bytes and Script(64 * 1024) is 65540 bytes.
QByteArray Script(qsizetype characters, char filler = 'x')
{
    return '"' + QByteArray(characters, filler) + "\"\r\n";
}

// Longer than any save should take, well within a test function's time.
constexpr int SaveTimeoutMs = 60'000;

// An outcome that is no reason: the save was killed by an injected fault.
const QString KilledThere = QStringLiteral("(killed at the injected call)");

// Saves, while it lives, as the ordinary user, with no group of root's (only
// `alsoIn`, when given, beside nogroup); the process stays root underneath to
// set things up and clean them away.
class AsNobody {
public:
    // The order matters. setgroups and setegid need root's privilege, so they run while the
    // effective user is still root, and seteuid comes last. With no alsoIn, setgroups(0, nullptr)
    // clears every supplementary group. The && chain stops at the first failure and leaves the
    // later calls undone.
    explicit AsNobody(std::optional<gid_t> alsoIn = std::nullopt)
    {
        ok_ = setgroups(alsoIn ? 1 : 0, alsoIn ? &*alsoIn : nullptr) == 0 &&
              setegid(NoGroup) == 0 && seteuid(Nobody) == 0;
    }
    // Runs in the reverse order: seteuid(0) comes first because it gives back the privilege the
    // other two calls need. Any failure ends the process, since the rows after this one would
    // otherwise run without root.
    ~AsNobody()
    {
        const gid_t rootGroup = 0;
        if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(1, &rootGroup) != 0) {
            qFatal("could not become root again");
        }
    }
    // Not copyable, so each switch to the user is undone exactly once, by one destructor.
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    // Saving() checks this before each save. A failed switch is reported as an outcome and the
    // save is not attempted.
    [[nodiscard]] bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Six letters or digits, as a backup's name ends.
const QString SixRandom = QStringLiteral("[0-9A-Za-z]").repeated(6);

// ---------------------------------------------------------------------------
// Saving in a child process.

struct SaveJob {
    // Passed to ReplaceFile as it stands, so a relative name resolves against the current
    // directory the child inherits.
    QString name;
    QByteArray script;
    // How many times one child calls ReplaceFile with the same script. Each call adds one entry to
    // SaveReport::outcomes.
    int saves = 1;
    // When set, the child saves as AsNobody and becomes root again before it answers.
    bool asUser = false;
    std::optional<gid_t> alsoIn;
    // Becomes the child's soft RLIMIT_FSIZE; RLIM_INFINITY sets no limit. SIGXFSZ is ignored in
    // initTestCase, so a write past the limit fails with EFBIG instead of killing the child.
    rlim_t sizeLimit = RLIM_INFINITY;
};

// The child's answer. Saving() writes it through a QDataStream and Decode() reads it back in the
// same field order.
struct SaveReport {
    QStringList outcomes;    // per save: empty when saved, else the reason
    qint64 peakGrowthKb = 0; // -1: not measured
    // Covers only the save loop. The switch to the user and the size limit are set before the
    // timer starts.
    qint64 elapsedMs = 0;
};

// Wraps the bytes as a FileContents callback that hands them to the writer in 64 KiB pieces and
// returns false at the first refused piece. The callback holds a reference, so it must be called
// while `bytes` lives, as it is inside the ReplaceFile call in Saving().
tolvane::FileContents InPieces(const QByteArray& bytes)
{
    return [&bytes](const tolvane::WritePiece& write) {
        constexpr qsizetype Piece = 64 * 1024;
        for (qsizetype at = 0; at < bytes.size(); at += Piece) {
            // The last piece is the remainder. Script(256 * 1024), which is 262148 bytes, goes as
            // four 65536-byte pieces and then one of 4 bytes. An empty array writes nothing and
            // reports success.
            if (!write(QByteArrayView(bytes).sliced(at, std::min(Piece, bytes.size() - at)))) {
                return false;
            }
        }
        return true;
    };
}

// Finds the first line of /proc/self/status that starts with `field` and returns the first number
// after it. For example, "VmHWM:\t  12345 kB" gives 12345. Returns -1 when the file cannot be
// opened or no line matches.
qint64 StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field)))
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
        }
    }
    return -1;
}

// Builds the function a ChildProcess runs. It captures a copy of the job, so the job need not
// outlive this call, and its return value is the serialized SaveReport.
std::function<QByteArray()> Saving(const SaveJob& job)
{
    return [job] {
        SaveReport report;
        // The peak from here on: the parent's history is not the save's.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // Writing "5" to clear_refs resets the peak resident size (VmHWM) to the current one. If
        // the open or the one-byte write fails, the growth is reported as -1.
        const bool measured = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        // Read right after the reset, so peakGrowthKb is the rise during the saves alone.
        const qint64 base = StatusKb("VmHWM:");
        {
            // Scoped to this block, so the process is root again before the peak is read and the
            // answer is built.
            std::optional<AsNobody> user;
            if (job.asUser) {
                user.emplace(job.alsoIn);
            }
            // getrlimit comes first so the hard limit stays as it was; only the soft limit takes
            // sizeLimit.
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = job.sizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            QElapsedTimer timer;
            timer.start();
            // Each pass is a separate ReplaceFile call on the same name with the same bytes.
            for (int save = 0; save < job.saves; ++save) {
                if (user && !user->Ok()) {
                    report.outcomes << QStringLiteral("(could not become the user)");
                    continue;
                }
                // An empty optional means saved. An empty reason is turned into a visible marker,
                // because an empty outcome would otherwise match a row whose empty `told` means
                // saved.
                const auto failure = tolvane::ReplaceFile(job.name, InPieces(job.script));
                report.outcomes << (!failure             ? QString()
                                    : failure->isEmpty() ? QStringLiteral("(refused, no reason)")
                                                         : *failure);
            }
            report.elapsedMs = timer.elapsed();
        }
        report.peakGrowthKb = measured ? StatusKb("VmHWM:") - base : -1;
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        // Must stay in the order Decode() reads.
        out << report.outcomes << report.peakGrowthKb << report.elapsedMs;
        return answer;
    };
}

// Reads the fields in the order Saving() wrote them.
SaveReport Decode(const QByteArray& answer)
{
    SaveReport report;
    QDataStream in(answer);
    in >> report.outcomes >> report.peakGrowthKb >> report.elapsedMs;
    return report;
}

// ---------------------------------------------------------------------------
// What a row's set-up makes ready, and takes away again after the row.

struct Stage {
    // `here` is the test's directory, which init() also makes current, and `temporary` is what
    // TMPDIR points to for the row.
    Stage(QString here, QString temporary)
        : directory(std::move(here))
        , temporaryFolder(std::move(temporary))
    {
    }
    // The FIFO's reader is dropped before any undo step runs. The steps then run newest first, so
    // a later step, such as a read-only remount or a flag on a file, is undone before whatever it
    // was set up on.
    ~Stage()
    {
        reader.reset();
        for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
            (*step)();
        }
    }
    // Not copyable, since a copy would run every undo step a second time.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // An absolute path, so undo steps, mounts and child processes do not depend on the current
    // directory, which DeletedCurrentDirectory takes away.
    [[nodiscard]] QString Path(const QString& name) const { return directory + u'/' + name; }
    // False, with the row to be skipped, when the process is not root.
    bool NeedRoot(const char* why)
    {
        // The result is skip.isEmpty(), so it is false even as root when an earlier step already
        // set a skip. Set-ups can call it after others and simply stop.
        if (geteuid() != 0) {
            skip = QStringLiteral("needs root ") + QLatin1String(why);
        }
        return skip.isEmpty();
    }
    // The step runs when the Stage is destroyed, which cleanup() does after each row.
    void Later(std::function<void()> step) { undo.push_back(std::move(step)); }

    const QString directory;       // the test's own, and the current one
    const QString temporaryFolder; // $TMPDIR while the row runs
    // Each a saver's text, all saved at once.
    QList<QByteArray> scripts{NewScript};
    // What WriteOld() puts in a file, and what Bytes::Old means.
    Contents old = Contents::Of(OldScript);
    // Handed to every saver's SaveJob; SizeLimit() sets it.
    rlim_t sizeLimit = RLIM_INFINITY;
    // A supplementary group for the user's saves. FileOfUsersGroup sets it so the user belongs to
    // the file's group.
    std::optional<gid_t> alsoIn;
    // When non-empty, Run() skips the row with this text. Set-ups set it, instead of failing, when
    // the system cannot give them what they need.
    QString skip;
    // Kept until the row ends so that ReaderGotEverything can wait for the reader's answer.
    std::unique_ptr<ChildProcess> reader; // a FIFO's other end
    // Stays empty for rows whose saves are expected to be killed, since only savers that answered
    // are decoded.
    QList<SaveReport> reports;            // filled by the saves, one per saver
    std::vector<std::function<void()>> undo;
};

// Writes stage.old under a name relative to the current directory. On failure it records a failure
// through qFail, which, unlike QVERIFY, does not return from the caller, so callers check the
// result and stop themselves.
bool WriteOld(Stage& stage, const QString& name)
{
    const bool written = WriteFile(name, stage.old);
    if (!written) {
        QTest::qFail(qPrintable("cannot write " + name), __FILE__, __LINE__);
    }
    return written;
}

// A tool's change to the files that this kernel or file system may refuse.
bool Try(Stage& stage, const QString& program, const QStringList& arguments)
{
    // On failure the tool's output becomes the skip text. Rows that need chattr, setfacl, setfattr
    // or bindfs are then skipped rather than failed where the system refuses them.
    bool ok = false;
    const QByteArray said = RunTool(program, arguments, &ok);
    if (!ok) {
        stage.skip = QString::fromLocal8Bit(said);
    }
    return ok;
}

// chattr on a file or directory of the row's, taken off again afterwards.
bool Chattr(Stage& stage, const QString& flags, const QString& name)
{
    // The tool runs on the relative name in the current directory, while the undo step keeps the
    // absolute path.
    if (!Try(stage, QStringLiteral("chattr"), {flags, name})) {
        return false;
    }
    const QString path = stage.Path(name);
    QString off = flags;
    // The same letters with the sign turned to minus, so "+dA" becomes "-dA" and every flag set is
    // cleared again. This must happen before QTemporaryDir deletes the files, because immutable
    // and append-only entries cannot be removed.
    off[0] = u'-';
    stage.Later([off, path] { RunTool(QStringLiteral("chattr"), {off, path}); });
    return true;
}

// Wraps mount(2). It needs root, records errno's text as the skip on failure, and registers a lazy
// detach so that even a busy mount comes off before the directory is removed.
bool Mount(Stage& stage, const char* source, const QString& target, const char* type,
           unsigned long flags, const char* data = nullptr)
{
    if (!stage.NeedRoot("to mount")) {
        return false;
    }
    const QByteArray path = QFile::encodeName(stage.Path(target));
    if (mount(source, path.constData(), type, flags, data) != 0) {
        // A null type means a bind mount or a remount, so the message names it "a bind".
        stage.skip = QStringLiteral("cannot mount %1 here: %2")
                         .arg(QLatin1String(type ? type : "a bind"),
                              QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    stage.Later([path] { umount2(path.constData(), MNT_DETACH); });
    return true;
}

// A directory of the user's, so that the user's files can be replaced there.
bool UsersDirectory(Stage& stage)
{
    // Makes "own" in the current directory, owned by the user, so the user may create and rename
    // entries there. QVERIFY and QCOMPARE return from the function they appear in, so they run in
    // a void lambda called at once, and currentTestFailed() carries the result out.
    if (!stage.NeedRoot("to give a directory to another user")) {
        return false;
    }
    [] {
        QVERIFY(QDir().mkdir(QStringLiteral("own")));
        QCOMPARE(chown("own", Nobody, NoGroup), 0);
    }();
    return !QTest::currentTestFailed();
}

// Gives own/x.cos the owner, group and mode a row needs. It returns quietly when the directory
// step skipped or failed, and callers check currentTestFailed() and the skip text before going on.
void UsersFile(Stage& stage, uid_t owner, gid_t group, mode_t mode)
{
    if (!UsersDirectory(stage) || !WriteOld(stage, QStringLiteral("own/x.cos"))) {
        return;
    }
    QCOMPARE(chown("own/x.cos", owner, group), 0);
    QCOMPARE(chmod("own/x.cos", mode), 0);
}

// 64-bit FNV-1a over the bytes, with the algorithm's own offset basis and prime. The result is
// printed in lowercase hex without leading zeros.
QString Fnv1aHex(const QByteArray& bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        // XOR first, then multiply, wrapping modulo 2^64 through unsigned overflow. The cast to
        // unsigned char keeps bytes above 127 from being sign-extended.
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return QString::number(static_cast<qulonglong>(hash), 16);
}

// The name under which earlier versions wrote a new x.cos, always the same.
const QString PredictableName = QStringLiteral(".tolvane-") + Fnv1aHex("x.cos") + ".part";
// What one's own killed save leaves: its new file, under an unpredictable name.
const QRegularExpression
    Leftover(QStringLiteral("^\\.tolvane-[0-9a-f]{16}-[0-9A-Za-z]{12}\\.part$"));
// Builds a name of the form Leftover matches, from twelve given characters. The planted names pass
// exactly twelve, such as "plantedfile1", so they look like a save's own new files.
QString LeftoverLike(const char* twelve)
{
    return QStringLiteral(".tolvane-%1-%2.part").arg(Fnv1aHex("x.cos"), QLatin1String(twelve));
}

// ---------------------------------------------------------------------------
// Set-ups.

using SetUp = void (*)(Stage&);

// The default set-up: nothing exists under the name, so the save has to make the file.
void Nothing(Stage&)
{
}

void OldFile(Stage& stage)
{
    WriteOld(stage, QStringLiteral("x.cos"));
}

void Subdirectory(Stage&)
{
    QVERIFY(QDir().mkdir(QStringLiteral("sub")));
}

// A directory under the save's name. Rows expect the save to be refused and the directory left as
// it was.
void DirectoryUnderName(Stage&)
{
    QVERIFY(QDir().mkdir(QStringLiteral("x.cos")));
}

// Leaves the process inside a directory that no longer exists, so relative names cannot be
// resolved. The undo step goes back by absolute path before cleanup() restores the earlier current
// directory.
void DeletedCurrentDirectory(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("gone")));
    QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
    stage.Later([here = stage.directory] { QDir::setCurrent(here); });
    // The directory is removed by its absolute path, since the relative name would now be looked
    // up inside the deleted directory itself.
    QCOMPARE(rmdir(QFile::encodeName(stage.Path(QStringLiteral("gone"))).constData()), 0);
}

// The setting's text without its trailing newline, or empty when it cannot be read.
QByteArray ReadSetting(const QString& name)
{
    QFile setting(name);
    return setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed() : QByteArray();
}

// Unbuffered, so the write reaches /proc within this call, and its count tells whether the kernel
// took the value.
bool WriteSetting(const QString& name, const QByteArray& value)
{
    QFile setting(name);
    return setting.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
           setting.write(value) == value.size();
}

// Plants a link owned by the user, pointing at root's victim, in a sticky world-writable directory
// owned by root. Because the follower, the link's owner and the directory's owner do not match,
// the kernel refuses to follow the link for root too.
void PlantedLink(Stage& stage)
{
    if (!stage.NeedRoot("to plant a link of another user's")) {
        return;
    }
    // The kernel's rule is what is under test: on for the row, as most
    // systems have it.
    const QString setting = QStringLiteral("/proc/sys/fs/protected_symlinks");
    // The setting is changed only when it is not already on, and the value found is put back after
    // the row. Reading it again checks that the write took.
    const QByteArray was = ReadSetting(setting);
    if (was != "1") {
        if (!WriteSetting(setting, "1") || ReadSetting(setting) != "1") {
            stage.skip = QStringLiteral("cannot turn fs.protected_symlinks on");
            return;
        }
        stage.Later([setting, was] { WriteSetting(setting, was); });
    }
    QVERIFY(QDir().mkdir(QStringLiteral("sticky")));
    // World-writable with the sticky bit, which is the condition under which the kernel's link
    // rule applies.
    QCOMPARE(chmod("sticky", 01777), 0);
    if (!WriteOld(stage, QStringLiteral("victim"))) {
        return;
    }
    QCOMPARE(symlink("../victim", "sticky/x.cos"), 0);
    // lchown changes the link itself; chown would follow the link and give victim to the user.
    QCOMPARE(lchown("sticky/x.cos", Nobody, NoGroup), 0);
}

// A link of root's own in the test's directory, which may be followed. The row expects the save to
// write through it to real.cos and leave x.cos a link.
void OwnLink(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("real.cos"))) {
        return;
    }
    QCOMPARE(symlink("real.cos", "x.cos"), 0);
}

// A dangling link. The row expects real.cos to be created through it.
void OwnLinkToMissingFile(Stage&)
{
    QCOMPARE(symlink("real.cos", "x.cos"), 0);
}

// Two names for one inode. Replacing x.cos with a new file would split them, so rows with this
// set-up expect the file to be rewritten in place.
void HardLinked(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("x.cos"))) {
        return;
    }
    QCOMPARE(link("x.cos", "other.cos"), 0);
}

void ReadOnlyFileOfAnother(Stage& stage)
{
    if (stage.NeedRoot("to give a file to another user") && WriteOld(stage, "x.cos")) {
        QCOMPARE(chown("x.cos", Nobody, NoGroup), 0);
        QCOMPARE(chmod("x.cos", 0444), 0);
    }
}

// Root gives the file to the user with set-user-ID and set-group-ID bits. The row expects the
// replacement to keep owner and mode, those bits included.
void SetUserIdFileOfAnother(Stage& stage)
{
    if (stage.NeedRoot("to give a file to another user") && WriteOld(stage, "x.cos")) {
        QCOMPARE(chown("x.cos", Nobody, NoGroup), 0);
        // After chown, which clears it.
        QCOMPARE(chmod("x.cos", 06755), 0);
    }
}

// The user is given group 100 as a supplementary group, so a new file can be given the old file's
// group.
void FileOfUsersGroup(Stage& stage)
{
    stage.alsoIn = Users;
    UsersFile(stage, Nobody, Users, 0640);
}

// The group is root's, which the user is not in, so a new file could not be given that group. The
// row expects the file to be rewritten in place.
void FileOfGroupUserIsNotIn(Stage& stage)
{
    UsersFile(stage, Nobody, 0, 0664);
}

// Owned by root, writable by all, in the user's directory. The user may write to it but cannot
// give a new file root's ownership, so the row expects it to be rewritten in place.
void FileOfAnotherInUsersDirectory(Stage& stage)
{
    UsersFile(stage, 0, 0, 0666);
}

// A file the user may write in a directory the user may not.
void WritableFileInReadOnlyDirectory(Stage& stage)
{
    if (!stage.NeedRoot("to give a file to another user")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    if (WriteOld(stage, QStringLiteral("ro/x.cos"))) {
        QCOMPARE(chown("ro/x.cos", Nobody, NoGroup), 0);
        // With mode 0555 the user can neither create nor rename entries in ro, so only an in-place
        // rewrite works, and a backup has to go to $TMPDIR.
        QCOMPARE(chmod("ro", 0555), 0);
    }
}

// Gives the user a read-write ACL entry, which widens the ACL mask to rw while the group entry
// stays r. The group bits of the mode then show the mask, not the group's own right.
void FileWithUserAcl(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("x.cos"))) {
        return;
    }
    // Sets the mode to 0644 whatever the umask was, so the mask and group entries the check
    // expects are known.
    QCOMPARE(chmod("x.cos", 0644), 0);
    if (!Try(stage, QStringLiteral("setfacl"), {"-m", "u:nobody:rw", "x.cos"})) {
        return;
    }
    // The entry widens the mask, not the group's own right.
    const QByteArray acl = RunTool(QStringLiteral("getfacl"), {"x.cos"});
    QVERIFY2(acl.contains("\nmask::rw-\n") && acl.contains("\ngroup::r--\n"), acl.constData());
}

// Two user attributes, one with a value and one empty. The row expects both on the new file.
void FileWithUserAttributes(Stage& stage)
{
    if (WriteOld(stage, QStringLiteral("x.cos"))) {
        // The second attribute is tried only when the first one worked. Either failure makes the
        // row a skip.
        Try(stage, QStringLiteral("setfattr"), {"-n", "user.origin", "-v", "an editor", "x.cos"}) &&
            Try(stage, QStringLiteral("setfattr"), {"-n", "user.empty", "x.cos"});
    }
}

// Sets nodump (d) and no-atime (A) on the file. Chattr's undo step takes them off again.
void FileWithFlags(Stage& stage)
{
    if (WriteOld(stage, QStringLiteral("x.cos"))) {
        Chattr(stage, QStringLiteral("+dA"), QStringLiteral("x.cos"));
    }
}

void UsersFileWithAclAttributesAndFlags(Stage& stage)
{
    UsersFile(stage, Nobody, NoGroup, 0640);
    const QString file = QStringLiteral("own/x.cos");
    // Goes on only when the file was made, so a skip or failure from UsersFile is not hidden by a
    // tool's message.
    if (!QTest::currentTestFailed() && stage.skip.isEmpty()) {
        Try(stage, QStringLiteral("setfacl"), {"-m", "u:root:r", file}) &&
            Try(stage, QStringLiteral("setfattr"),
                {"-n", "user.origin", "-v", "an editor", file}) &&
            Chattr(stage, QStringLiteral("+d"), file);
    }
}

void DataJournalledFileOfUser(Stage& stage)
{
    UsersFile(stage, Nobody, NoGroup, 0644);
    if (!QTest::currentTestFailed() && stage.skip.isEmpty()) {
        // Only root may set it; the user's new file could not have it.
        Chattr(stage, QStringLiteral("+j"), QStringLiteral("own/x.cos"));
    }
}

// Root alone may set +i. Chattr's undo step removes it before the directory is deleted.
void ImmutableFile(Stage& stage)
{
    if (stage.NeedRoot("to make a file immutable") && WriteOld(stage, "x.cos")) {
        Chattr(stage, QStringLiteral("+i"), QStringLiteral("x.cos"));
    }
}

void AppendOnlyFile(Stage& stage)
{
    if (stage.NeedRoot("to make a file append-only") && WriteOld(stage, "x.cos")) {
        Chattr(stage, QStringLiteral("+a"), QStringLiteral("x.cos"));
    }
}

// Device nodes of their own, so that a save that replaces them harms nothing.
void DeviceNodes(Stage& stage)
{
    // Character devices 1:3 and 1:7, named null and full. chmod follows mknod because the umask
    // may have narrowed the mode mknod was given.
    if (stage.NeedRoot("to make device nodes")) {
        QCOMPARE(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
        QCOMPARE(chmod("null", 0666), 0);
        QCOMPARE(chmod("full", 0666), 0);
    }
}

void NullDeviceLink(Stage& stage)
{
    DeviceNodes(stage);
    QCOMPARE(symlink("null", "x.cos"), 0);
}

void FullDeviceLink(Stage& stage)
{
    DeviceNodes(stage);
    QCOMPARE(symlink("full", "x.cos"), 0);
}

// The link lies in a directory the user cannot write to, so the save can only write through it to
// the device.
void NullDeviceLinkInReadOnlyDirectory(Stage& stage)
{
    DeviceNodes(stage);
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    QCOMPARE(symlink("../null", "ro/x.cos"), 0);
    QCOMPARE(chmod("ro", 0555), 0);
}

void BlockDevice(Stage& stage)
{
    // A loop device's number: nothing is lost if it is written anyway.
    if (stage.NeedRoot("to make a device node")) {
        // Only root can write a block node with mode 0660, and the row expects the save to refuse
        // it.
        QCOMPARE(mknod("x.cos", S_IFBLK | 0660, makedev(7, 0)), 0);
    }
}

void Socket(Stage&)
{
    // Binding a UNIX socket to the path creates a socket entry there. Closing the descriptor
    // leaves the entry behind.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "x.cos");
    // The result is checked only after close(), so the descriptor is closed even when QCOMPARE
    // returns early.
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    QCOMPARE(bound, 0);
}

void Fifo(Stage&)
{
    QCOMPARE(mkfifo("x.cos", 0644), 0);
}

// How the reader child reads: it stops after the first read, sleeps 3 s between 4 KiB reads, or
// reads 64 KiB at a time until the save closes its end.
enum class Reading { LeavesAfterALittle, Slowly, Steadily };

// A FIFO with a reader in a child process of its own: held here, the reading
// end would be inherited by the save's child, and the reader never leave.
void FifoWithReader(Stage& stage, Reading reading)
{
    Fifo(stage);
    // The reader reports over this pipe whether it opened the FIFO, so no save starts before a
    // reader exists.
    int ready[2];
    QCOMPARE(pipe2(ready, O_CLOEXEC), 0);
    // Captured by value into the child's function, as an absolute path.
    const QByteArray fifo = QFile::encodeName(stage.Path(QStringLiteral("x.cos")));
    stage.reader = std::make_unique<ChildProcess>(std::vector<Fault>{}, [=] {
        // Open before the save, without waiting for it.
        const int fd = open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // O_NONBLOCK lets a read-only open succeed while no writer exists yet. The child sends 'r'
        // or 'x', and after a failed open it answers with nothing.
        if (write(ready[1], fd >= 0 ? "r" : "x", 1) != 1 || fd < 0) {
            return QByteArray();
        }
        QByteArray got;
        // A slow reader takes 4 KiB at a time, while a steady one drains 64 KiB per read.
        QByteArray buffer(reading == Reading::Steadily ? 65536 : 4096, Qt::Uninitialized);
        while (true) {
            // Waits for the save to open its end; then for bytes or its close.
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, -1);
            const ssize_t n = read(fd, buffer.data(), static_cast<std::size_t>(buffer.size()));
            // EAGAIN means there is nothing to read yet and EINTR means the read was interrupted,
            // so both are retried.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            // Zero is end of file, meaning the save closed its end, and any other error also ends
            // the loop. The bytes read so far are the answer.
            if (n <= 0) {
                break;
            }
            got.append(buffer.constData(), n);
            // Stops after one read of at most 4 KiB, so the rest of a 256 KiB script finds no
            // reader. With SIGPIPE ignored, the save is told "Broken pipe" instead of dying.
            if (reading == Reading::LeavesAfterALittle) {
                break;
            }
            if (reading == Reading::Slowly) {
                // At 3 s per 4 KiB, a 262148-byte script would take about 64 reads, over three
                // minutes, far past the 5 seconds the row expects the save to wait.
                sleep(3);
            }
        }
        return got;
    });
    // The parent closes its copy of the write end, so the read below sees end of file if the child
    // dies without writing.
    close(ready[1]);
    char answer = 0;
    const ssize_t got = read(ready[0], &answer, 1);
    close(ready[0]);
    QVERIFY2(got == 1 && answer == 'r', "the reader did not open the FIFO");
}

// Sets the size limit and a single script of scriptLength filler bytes, then runs the other
// set-up. For example, SizeLimit(s, 16, 100, OldFile) pairs a 16-byte limit with a 104-byte script
// over the old file.
void SizeLimit(Stage& stage, rlim_t limit, qsizetype scriptLength, SetUp before)
{
    stage.sizeLimit = limit;
    stage.scripts = {Script(scriptLength)};
    before(stage);
}

// Saves killed at their renames, `times` over: each takes away what the one
// before left and leaves its own new file, under a name of its own.
void KilledAtRename(Stage& stage, const std::vector<Fault>& faults, int times)
{
    // Listed once, before every round, so the entries that remain after each round are those the
    // kills added.
    const QStringList before = Entries(stage.directory);
    QString previous;
    for (int time = 1; time <= times; ++time) {
        ChildProcess child(
            faults, Saving({.name = QStringLiteral("x.cos"), .script = stage.scripts.front()}));
        const ChildProcess::Ended ended = child.Wait(SaveTimeoutMs);
        // The rows expect such a system to skip, so no saves are attempted.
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
        // Exactly one new entry after every round, so each save had to remove the one before's
        // leftover. For example, round 1 leaves A, and after round 2 only B may remain, with B
        // different from A.
        QCOMPARE(left.size(), 1);
        QVERIFY2(Leftover.match(left.front()).hasMatch(), qPrintable(left.front()));
        QVERIFY2(left.front() != previous, qPrintable(left.front()));
        previous = left.front();
    }
    // A save killed before its rename must leave the old file's bytes untouched.
    if (QFileInfo::exists(QStringLiteral("x.cos"))) {
        QCOMPARE(Differences(QStringLiteral("x.cos"), stage.old), QString());
    }
}

// Above 2 GiB, the row needs room for a backup and a restore. At 30 GiB that is 2 × 30 + 4 = 64
// GiB free, which is the figure the skip text shows.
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
    // The old script at the start, "the middle" halfway, and the 8 bytes of "the end\n" ending
    // exactly at `size`.
    stage.old = {size, {{0, OldScript}, {size / 2, "the middle"}, {size - 8, "the end\n"}}};
    HardLinked(stage);
}

// Entries under the names of a save's new files, made by another user in a
// shared sticky directory, and a directory under one such name.
void PlantedLeftovers(Stage& stage, bool withFile)
{
    // Every planted entry except the directory is made as the user, so it belongs to the user.
    // Rows expect all of them to survive and victim to keep its old bytes.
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
    // Root's entries in a sticky directory, which the user cannot remove or rename, so the user's
    // save has to pick names of its own.
    if (!stage.NeedRoot("to plant root's files")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("shared")));
    QCOMPARE(chmod("shared", 01777), 0);
    QVERIFY(WriteFile("shared/" + PredictableName, Contents::Of("planted")));
    QVERIFY(WriteFile("shared/" + LeftoverLike("rootleftover"), Contents::Of("planted")));
    QVERIFY(QDir().mkdir("shared/" + LeftoverLike("planteddir01")));
}

void TwoSavers(Stage& stage)
{
    // Of different lengths, so that a mix of the two shows.
    stage.scripts = {Script(64 * 1024, 'a'), Script(96 * 1024, 'b')};
}

// A 64 KiB tmpfs mounted read-only over "ro". "tolvane-test" is only the source name the mount
// shows.
void ReadOnlyMount(Stage& stage)
{
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    Mount(stage, "tolvane-test", QStringLiteral("ro"), "tmpfs", MS_RDONLY, "size=64k");
}

// A bind mount takes no read-only flag in the call that makes it, so it is remounted read-only
// afterwards. Both mounts register a detach step.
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

// The script is 262148 bytes and the tmpfs holds 64 KiB, so the write runs out of space.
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

// On a directory, +a allows new entries but no removal or rename, while +i allows no change to its
// entries at all. In both cases the files inside can still be written.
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

// The name shows src.cos's file mounted over x.cos's own, so the row expects the mounted file to
// be rewritten in place. x.cos's own bytes lie unseen beneath the mount.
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
    // bindfs shows `real` at `view`. Its failure, such as no FUSE permission, becomes the skip
    // text.
    if (!Try(stage, bindfs, {stage.Path("real"), stage.Path("view")})) {
        return;
    }
    // A plain unmount is tried first, and a lazy detach only if that fails, for example while the
    // mount is still busy.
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

// ---------------------------------------------------------------------------
// Checks beyond the common ones.

using Check = void (*)(const Stage&);

// view/x.cos and view/other.cos are one file, as the file system tells now.
void OneFileUnderBothNames(const Stage&)
{
    struct statx one {};
    struct statx other {};
    // AT_STATX_FORCE_SYNC asks the file system for current facts instead of cached ones, which
    // matters beneath FUSE. NOFOLLOW checks the entries themselves.
    constexpr int Now = AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC;
    QCOMPARE(statx(AT_FDCWD, "view/x.cos", Now, STATX_INO | STATX_NLINK, &one), 0);
    QCOMPARE(statx(AT_FDCWD, "view/other.cos", Now, STATX_INO | STATX_NLINK, &other), 0);
    QCOMPARE(one.stx_ino, other.stx_ino);
    // Exactly two names: the link made before the save must still share the inode afterwards.
    QCOMPARE(one.stx_nlink, 2U);
}

// The save must write through the link, never replace it with a file.
void LinkStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("x.cos")), mode_t(S_IFLNK));
}

void PlantedLinkStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("sticky/x.cos")), mode_t(S_IFLNK));
}

void DeviceLinkStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("x.cos")), mode_t(S_IFLNK));
    QCOMPARE(TypeOf(QStringLiteral("null")), mode_t(S_IFCHR));
    QCOMPARE(TypeOf(QStringLiteral("full")), mode_t(S_IFCHR));
}

void DeviceLinkInReadOnlyDirectoryStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("ro/x.cos")), mode_t(S_IFLNK));
    QCOMPARE(TypeOf(QStringLiteral("null")), mode_t(S_IFCHR));
}

// Waits up to 10 s for the reader's answer. The reader finishes when the save closes the FIFO, and
// it must have read every byte of the script, in order.
void ReaderGotEverything(const Stage& stage)
{
    QCOMPARE(stage.reader->Wait(10'000), ChildProcess::Ended::Answered);
    const QByteArray& got = stage.reader->Answer();
    QVERIFY2(got == stage.scripts.front(), qPrintable(QStringLiteral("%1 bytes of %2 read")
                                                          .arg(got.size())
                                                          .arg(stage.scripts.front().size())));
}

// The row's reason names 5 seconds. One more second leaves room for the rest of the save.
void RefusedWithinSixSeconds(const Stage& stage)
{
    QVERIFY2(stage.reports.front().elapsedMs < 6000,
             qPrintable(QStringLiteral("%1 ms").arg(stage.reports.front().elapsedMs)));
}

// A rewrite of a file's bytes in place, read by no one whole in memory.
void SmallMemory(const Stage& stage)
{
    // 64 MiB, in kB, for a file of 1 GiB or 30 GiB, so the save cannot hold the file in memory.
    constexpr qint64 LimitKb = 64 * 1024;
    if (stage.reports.front().peakGrowthKb < 0) {
        QSKIP("the kernel would not reset the peak memory to measure from");
    }
    QVERIFY2(
        stage.reports.front().peakGrowthKb < LimitKb,
        qPrintable(QStringLiteral("the save took %1 kB").arg(stage.reports.front().peakGrowthKb)));
}

// ---------------------------------------------------------------------------
// A row.

enum class Saver { Root, User };
// What the name leads to afterwards.
enum class File {
    None,   // no file, before or after
    Made,   // a new file, the saver's, with the usual mode
    Same,   // the same file as before, with the same owner, mode, ACL, attributes, flags
    New,    // a new file in its place, with the old one's owner, mode, ACL, attributes, flags
    Cached, // as a FUSE cache shows it, which may be stale: the row's check looks afresh
};
enum class Bytes {
    Old,            // what the set-up wrote
    New,            // the (first) saver's script, whole
    NewOverOld,     // the script over the start of the old bytes, the rest still old
    OneSaversWhole, // one saver's script, whole
};

struct Holding {
    QString file; // may be a wildcard pattern for exactly one entry
    Bytes bytes;
};

// What a file may hold, when it holds those bytes.
QList<Contents> Acceptable(const Stage& stage, Bytes bytes)
{
    // Each case but OneSaversWhole allows one content. OneSaversWhole falls through to the loop
    // and accepts any one saver's whole script.
    switch (bytes) {
    case Bytes::Old:
        return {stage.old};
    case Bytes::New:
        return {Contents::Of(stage.scripts.front())};
    case Bytes::NewOverOld:
        return {stage.old.OverwrittenBy(stage.scripts.front())};
    case Bytes::OneSaversWhole:
        break;
    }
    QList<Contents> each;
    for (const QByteArray& script : stage.scripts) {
        each << Contents::Of(script);
    }
    return each;
}

// Filled through designated initializers in the tables. Unset fields describe root saving a new
// x.cos once, with no file expected before or after and the save told nothing.
struct Row {
    const char* tag = "";
    SetUp setUp = Nothing;
    QString name = QStringLiteral("x.cos");
    Saver as = Saver::Root;
    // The same faults go to every saver child the row starts.
    std::vector<Fault> faults; // on every save of the row
    int saves = 1;
    bool portable = false; // the portable build meets it too
    QString told;          // the reason every save gives; empty: saved
    File file = File::None;
    QList<Holding> holds;
    QStringList entries; // everything afterwards, as wildcard patterns
    Check check = nullptr;
};

} // namespace
// Lets a Row be a QTest column value, fetched whole by QFETCH in Run().
Q_DECLARE_METATYPE(Row)

class TestReplaceFile : public QObject {
    Q_OBJECT

private slots:
    // Ignored signals stay ignored in forked children, so every saver inherits this.
    void initTestCase();
    // Gives each row a fresh test directory and temporary folder, makes the first current, and
    // points TMPDIR at the second.
    void init();
    void cleanup();

    void plainFiles_data();
    // Every table runs the same Run(), and only its rows differ.
    void plainFiles() { Run(); }
    void links_data();
    void links() { Run(); }
    void ownerModeAclAttributesAndFlags_data();
    void ownerModeAclAttributesAndFlags() { Run(); }
    void devicesAndFifos_data();
    void devicesAndFifos() { Run(); }
    void limitsKillsAndRaces_data();
    void limitsKillsAndRaces() { Run(); }
    void fileSystems_data();
    void fileSystems() { Run(); }

private:
    void Run();
    // Turns a row's shown name or wildcard pattern into a real path.
    [[nodiscard]] QString Resolve(const QString& shown) const;
    [[nodiscard]] QStringList AllEntries() const;

    QString previousDirectory_;
    // Empty when TMPDIR was unset, so cleanup() unsets it instead of setting it empty.
    std::optional<QByteArray> previousTemporaryFolder_;
    // Optional, so each row makes and removes its own directory.
    std::optional<QTemporaryDir> here_;
    std::optional<QTemporaryDir> temporaryFolder_;
    // Built in init() and destroyed first in cleanup(), which runs its undo steps.
    std::optional<Stage> stage_;
};

namespace {

// In the portable build, rows not marked portable are left out.
void Add(const Row& row)
{
    if (!PortableBuild || row.portable) {
        QTest::newRow(row.tag) << row;
    }
}

const QString x = QStringLiteral("x.cos");
// The prefix for entries of the row's temporary folder, in patterns and in AllEntries() alike.
// Resolve() maps it to the real path.
const QString TemporaryFolder = QStringLiteral("$TMPDIR/");

} // namespace

void TestReplaceFile::initTestCase()
{
    // As the application: a full size limit or a reader gone must fail the
    // write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void TestReplaceFile::init()
{
    here_.emplace();
    temporaryFolder_.emplace();
    QVERIFY(here_->isValid() && temporaryFolder_->isValid());
    // The user passes through, and may leave a backup in the temporary folder.
    QCOMPARE(chmod(QFile::encodeName(here_->path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(temporaryFolder_->path()).constData(), 01777), 0);
    previousDirectory_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here_->path()));
    if (qEnvironmentVariableIsSet("TMPDIR")) {
        previousTemporaryFolder_ = qgetenv("TMPDIR");
    }
    // Set before any saver is forked so the children inherit it, and backups in $TMPDIR land where
    // AllEntries() looks.
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder_->path()));
    stage_.emplace(here_->path(), temporaryFolder_->path());
}

void TestReplaceFile::cleanup()
{
    // Runs the undo steps first: unmounting, clearing flags and leaving a deleted directory have
    // to happen while the directories still exist and before QTemporaryDir removes them.
    stage_.reset();
    QDir::setCurrent(previousDirectory_);
    if (previousTemporaryFolder_) {
        qputenv("TMPDIR", *previousTemporaryFolder_);
    } else {
        qunsetenv("TMPDIR");
    }
    previousTemporaryFolder_.reset();
    // Removed only after the current directory has left it.
    here_.reset();
    temporaryFolder_.reset();
}

// A name with [, ? or * is a pattern. If exactly one entry matches, that entry is resolved
// instead; for example "x.cos~" + SixRandom finds x.cos~aB3dE9. Otherwise the pattern is returned
// as it stands and names no real file.
QString TestReplaceFile::Resolve(const QString& shown) const
{
    if (shown.contains(u'[') || shown.contains(u'?') || shown.contains(u'*')) {
        const auto pattern = QRegularExpression::fromWildcard(shown, Qt::CaseSensitive);
        const QStringList found = AllEntries().filter(pattern);
        if (found.size() == 1) {
            return Resolve(found.front());
        }
        return shown;
    }
    // "$TMPDIR/x.cos~..." maps into the temporary folder, and every other name into the test's
    // directory.
    if (shown.startsWith(TemporaryFolder)) {
        return stage_->temporaryFolder + u'/' + shown.mid(TemporaryFolder.size());
    }
    return stage_->directory + u'/' + shown;
}

// Entries of the test's directory, followed by those of the temporary folder under the $TMPDIR/
// prefix.
QStringList TestReplaceFile::AllEntries() const
{
    return Entries(stage_->directory) + Entries(stage_->temporaryFolder, TemporaryFolder);
}

void TestReplaceFile::Run()
{
    QFETCH(Row, row);
    Stage& stage = *stage_;

    // Checked before the set-up, so a user row is skipped without building anything.
    if (row.as == Saver::User && !stage.NeedRoot("to save as another user")) {
        QSKIP(qPrintable(stage.skip));
    }
    row.setUp(stage);
    // A set-up failure is already recorded, so the row just ends. A skip is only looked at when
    // nothing failed.
    if (QTest::currentTestFailed()) {
        return;
    }
    if (!stage.skip.isEmpty()) {
        QSKIP(qPrintable(stage.skip));
    }
    // Taken after the set-up, so File::Same and File::New compare against exactly what the save
    // met.
    const FileFacts before = Facts(row.name);
    // Held, the old file keeps its inode number from a file made later (on
    // ext4, not beneath FUSE).
    const int heldOld =
        open(QFile::encodeName(row.name).constData(), O_PATH | O_CLOEXEC | O_NOCTTY);
    // Runs on every way out of Run(), QVERIFY's early returns included. A name with nothing under
    // it gives -1, and nothing is closed.
    const auto release = qScopeGuard([heldOld] {
        if (heldOld >= 0) {
            close(heldOld);
        }
    });
    // umask can only be read by setting it, so it is set and put back at once. A mask of 022 makes
    // File::Made expect 0666 & ~022, which is 0644.
    const mode_t mask = umask(0);
    umask(mask);

    // All savers at once.
    std::vector<std::unique_ptr<ChildProcess>> savers;
    // One child per script, all started before any is waited on, so two savers really run at the
    // same time.
    for (const QByteArray& script : std::as_const(stage.scripts)) {
        savers.push_back(
            std::make_unique<ChildProcess>(row.faults, Saving({.name = row.name,
                                                               .script = script,
                                                               .saves = row.saves,
                                                               .asUser = row.as == Saver::User,
                                                               .alsoIn = stage.alsoIn,
                                                               .sizeLimit = stage.sizeLimit})));
    }
    for (const auto& saver : savers) {
        const ChildProcess::Ended ended = saver->Wait(SaveTimeoutMs);
        if (ended == ChildProcess::Ended::NoFilter) {
            QSKIP("the kernel takes no seccomp filter here");
        }
        // Rows that expect a kill get no answer, so no report is kept for them.
        if (row.told == KilledThere) {
            QVERIFY2(ended == ChildProcess::Ended::Killed, qPrintable(saver->Detail()));
            continue;
        }
        QVERIFY2(ended == ChildProcess::Ended::Answered, qPrintable(saver->Detail()));
        stage.reports << Decode(saver->Answer());
        const QStringList& outcomes = stage.reports.back().outcomes;
        // One outcome per save, all of which must equal `told`. For example, with told "File too
        // large" and one of two saves succeeding, the message reads "1 of 2 saves were told
        // otherwise: saved", listing at most three of them.
        QCOMPARE(outcomes.size(), row.saves);
        QStringList others;
        for (const QString& outcome : outcomes) {
            if (outcome != row.told) {
                others << (outcome.isEmpty() ? QStringLiteral("saved") : '"' + outcome + '"');
            }
        }
        QVERIFY2(
            others.isEmpty(),
            qPrintable(QStringLiteral("%1 of %2 saves were told otherwise: %3")
                           .arg(others.size())
                           .arg(outcomes.size())
                           .arg(others.first(std::min<qsizetype>(others.size(), 3)).join(u", "))));
    }

    // Nothing left behind, here or in the temporary folder. A FUSE file
    // system keeps a replaced file that was still open under a hidden name
    // until it hears, a moment after the close, that it was let go.
    QTRY_VERIFY_WITH_TIMEOUT(!AllEntries().join(u' ').contains(u".fuse_hidden"), 2000);
    // Compares every entry present against the row's patterns; any text that comes back is the
    // failure message.
    const QString unmatched = Unmatched(AllEntries(), row.entries);
    QVERIFY2(unmatched.isEmpty(), qPrintable(unmatched));

    // Which file holds which bytes.
    for (const Holding& holding : std::as_const(row.holds)) {
        // Resolved only after the save, so a pattern finds the backup the save left.
        const QString file = Resolve(holding.file);
        QStringList differences;
        // The first content that matches passes the file. If none matches, every difference is
        // shown, joined by "or else".
        for (const Contents& allowed : Acceptable(stage, holding.bytes)) {
            differences << Differences(file, allowed);
            if (differences.back().isEmpty()) {
                differences.clear();
                break;
            }
        }
        QVERIFY2(differences.isEmpty(),
                 qPrintable(holding.file + ": " + differences.join(u"; or else ")));
    }

    // What the name leads to.
    const FileFacts after = Facts(row.name);
    switch (row.file) {
    case File::None:
        // Rows that expect no file require the name to lead nowhere both before and after.
        QVERIFY2(!before.exists && !after.exists, qPrintable(row.name));
        break;
    case File::Made:
        QVERIFY(!before.exists);
        QVERIFY(after.exists);
        QCOMPARE(after.type, mode_t(S_IFREG));
        // A new file belongs to whoever saved it: the user, or the test's own effective user and
        // group.
        QCOMPARE(after.owner, row.as == Saver::User ? Nobody : geteuid());
        QCOMPARE(after.group, row.as == Saver::User ? NoGroup : getegid());
        QCOMPARE(after.mode, mode_t(0666 & ~mask));
        // Exactly one name, so the new file has no other hard links.
        QCOMPARE(after.links, nlink_t(1));
        break;
    case File::Cached:
        // FUSE may show stale facts, so such rows leave the comparison to their own check.
        break;
    case File::Same:
    case File::New:
        QVERIFY(before.exists);
        QVERIFY(after.exists);
        // Same requires the very inode, on the same device. New requires a different inode, which
        // is meaningful because heldOld keeps the old inode's number from being reused.
        if (row.file == File::Same) {
            QCOMPARE(after.inode, before.inode);
            QCOMPARE(after.device, before.device);
        } else {
            QVERIFY(after.inode != before.inode);
        }
        // Both Same and New keep every other fact of the old file.
        QCOMPARE(after.type, before.type);
        QCOMPARE(after.mode, before.mode);
        QCOMPARE(after.owner, before.owner);
        QCOMPARE(after.group, before.group);
        QCOMPARE(after.links, before.links);
        QCOMPARE(after.acl, before.acl);
        QCOMPARE(after.attributes, before.attributes);
        QCOMPARE(after.flags, before.flags);
        break;
    }

    if (row.check) {
        row.check(stage);
    }
}

// ---------------------------------------------------------------------------
// The tables.

void TestReplaceFile::plainFiles_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "a new name",
         .portable = true,
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name in a subdirectory",
         .setUp = Subdirectory,
         .name = "sub/x.cos",
         .portable = true,
         .file = File::Made,
         .holds = {{"sub/x.cos", Bytes::New}},
         .entries = {"sub", "sub/x.cos"}});
    Add({.tag = "an existing file, saved twice",
         .setUp = OldFile,
         .saves = 2,
         .portable = true,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Nothing is made and nothing appears, so the row's default File::None and empty entries
    // apply.
    Add({.tag = "a missing directory",
         .name = "missing/x.cos",
         .portable = true,
         .told = "No such file or directory"});
    // The two builds report a directory in different words, and the directory itself must stay as
    // it was.
    Add({.tag = "the name of a directory",
         .setUp = DirectoryUnderName,
         .portable = true,
         // Qt's own words for it.
         .told = PortableBuild ? "Filename refers to a directory" : "Is a directory",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a deleted current directory",
         .setUp = DeletedCurrentDirectory,
         .told = "No such file or directory"});
}

void TestReplaceFile::links_data()
{
    QTest::addColumn<Row>("row");

    // The kernel lets no one follow the link, not even root.
    Add({.tag = "a link planted by another user in a sticky directory",
         .setUp = PlantedLink,
         .name = "sticky/x.cos",
         .told = "Permission denied",
         .holds = {{"victim", Bytes::Old}},
         .entries = {"sticky", "sticky/x.cos", "victim"},
         .check = PlantedLinkStays});
    // holds checks real.cos, which gets the new bytes, while LinkStays checks that x.cos is still
    // a link.
    Add({.tag = "a link of one's own to a file, saved twice",
         .setUp = OwnLink,
         .saves = 2,
         .portable = true,
         .file = File::New,
         .holds = {{"real.cos", Bytes::New}},
         .entries = {"real.cos", x},
         .check = LinkStays});
    // The file is made through the dangling link, under real.cos.
    Add({.tag = "a link of one's own to a missing file, saved twice",
         .setUp = OwnLinkToMissingFile,
         .saves = 2,
         .portable = true,
         .file = File::Made,
         .holds = {{"real.cos", Bytes::New}},
         .entries = {"real.cos", x},
         .check = LinkStays});
    // Both names show the new bytes after each of the two saves, so the shared inode was rewritten
    // in place both times.
    Add({.tag = "a file with another hard link, saved twice",
         .setUp = HardLinked,
         .saves = 2,
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x}});
    // Grows a 52-byte file to a 1048580-byte script while both names stay one file.
    Add({.tag = "a file with another hard link, grown to a megabyte",
         .setUp = [](Stage& s) { SizeLimit(s, RLIM_INFINITY, 1 << 20, HardLinked); },
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x}});
}

void TestReplaceFile::ownerModeAclAttributesAndFlags_data()
{
    QTest::addColumn<Row>("row");

    // Root may replace a file it cannot write, and the new file keeps the user as owner and mode
    // 0444.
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
    Add({.tag = "a user's file of a group they are not in, rewritten in place",
         .setUp = FileOfGroupUserIsNotIn,
         .name = "own/x.cos",
         .as = Saver::User,
         .saves = 2,
         .file = File::Same,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    Add({.tag = "another user's file the user may write, rewritten in place",
         .setUp = FileOfAnotherInUsersDirectory,
         .name = "own/x.cos",
         .as = Saver::User,
         .saves = 2,
         .file = File::Same,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    Add({.tag = "a writable file in a read-only directory, rewritten in place",
         .setUp = WritableFileInReadOnlyDirectory,
         .name = "ro/x.cos",
         .as = Saver::User,
         .saves = 2,
         .portable = true,
         .file = File::Same,
         .holds = {{"ro/x.cos", Bytes::New}},
         .entries = {"ro", "ro/x.cos"}});
    // getfacl shows the same mask and group entry afterwards.
    Add({.tag = "an ACL entry for a user, the group gaining no right",
         .setUp = FileWithUserAcl,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // The new file would inherit the directory's default ACL.
    Add({.tag = "a file without an ACL in a directory with a default one",
         .setUp =
             [](Stage& s) {
                 // A default ACL on the directory, which a file made there would inherit. The row
                 // expects the replacement to carry the old file's ACL, which is none.
                 if (WriteOld(s, QStringLiteral("x.cos"))) {
                     Try(s, QStringLiteral("setfacl"), {"-d", "-m", "u:nobody:rwx", "."});
                 }
             },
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
    Add({.tag = "a user's file with an ACL, an attribute and a flag, saved by that user",
         .setUp = UsersFileWithAclAttributesAndFlags,
         .name = "own/x.cos",
         .as = Saver::User,
         .file = File::New,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    Add({.tag = "a flag only root may set, on a user's file saved by that user, rewritten in place",
         .setUp = DataJournalledFileOfUser,
         .name = "own/x.cos",
         .as = Saver::User,
         .file = File::Same,
         .holds = {{"own/x.cos", Bytes::New}},
         .entries = {"own", "own/x.cos"}});
    // +i refuses every write, so the save is told so and the old bytes stay.
    Add({.tag = "an immutable file",
         .setUp = ImmutableFile,
         .told = "Operation not permitted",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "an append-only file",
         .setUp = AppendOnlyFile,
         .portable = true,
         .told = "Operation not permitted",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
}

void TestReplaceFile::devicesAndFifos_data()
{
    QTest::addColumn<Row>("row");

    // The script goes to the device through the link, which stays a link, and both device nodes
    // stay devices.
    Add({.tag = "a link of one's own to a null device, saved twice",
         .setUp = NullDeviceLink,
         .saves = 2,
         .file = File::Same,
         .entries = {"full", "null", x},
         .check = DeviceLinkStays});
    Add({.tag = "a link to a null device in a read-only directory, as a user",
         .setUp = NullDeviceLinkInReadOnlyDirectory,
         .name = "ro/x.cos",
         .as = Saver::User,
         .portable = true,
         .file = File::Same,
         .entries = {"full", "null", "ro", "ro/x.cos"},
         .check = DeviceLinkInReadOnlyDirectoryStays});
    // Writes through the link reach the full device, which answers "No space left on device".
    Add({.tag = "a link of one's own to a full device",
         .setUp = FullDeviceLink,
         .told = "No space left on device",
         .file = File::Same,
         .entries = {"full", "null", x},
         .check = DeviceLinkStays});
    Add({.tag = "a block device",
         .setUp = BlockDevice,
         .told = "It is a block device; block devices are not written.",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a socket",
         .setUp = Socket,
         .told = "It is a socket, not a file.",
         .file = File::Same,
         .entries = {x}});
    // A write-only, non-blocking open of a FIFO with no reader fails with ENXIO, which the reason
    // names.
    Add({.tag = "a FIFO nobody reads",
         .setUp = Fifo,
         .told = "No such device or address (no program is reading from it)",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO whose reader leaves after a little",
         .setUp =
             [](Stage& s) {
                 s.scripts = {Script(256 * 1024)};
                 FifoWithReader(s, Reading::LeavesAfterALittle);
             },
         .told = "Broken pipe",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO read slowly",
         .setUp =
             [](Stage& s) {
                 s.scripts = {Script(256 * 1024)};
                 FifoWithReader(s, Reading::Slowly);
             },
         .told = "The program reading from it took more than 5 seconds.",
         .file = File::Same,
         .entries = {x},
         .check = RefusedWithinSixSeconds});
    Add({.tag = "a FIFO read steadily",
         .setUp =
             [](Stage& s) {
                 // 1 MiB through the FIFO. The reader must receive every byte of it.
                 s.scripts = {Script(1 << 20)};
                 FifoWithReader(s, Reading::Steadily);
             },
         .file = File::Same,
         .entries = {x},
         .check = ReaderGotEverything});
}

void TestReplaceFile::limitsKillsAndRaces_data()
{
    QTest::addColumn<Row>("row");

    // The script is 65540 bytes against a 4096-byte limit, so the save fails and the old file
    // keeps its bytes.
    Add({.tag = "a size limit below the script",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, OldFile); },
         .portable = true,
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    // The whole 104-byte script fits one buffered write, but the 16-byte limit must still surface
    // as the reason.
    Add({.tag = "a size limit, the script within a write buffer",
         .setUp = [](Stage& s) { SizeLimit(s, 16, 100, OldFile); },
         .portable = true,
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}},
         .entries = {x}});
    Add({.tag = "a size limit below the script, a new name",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, Nothing); },
         .portable = true,
         .told = "File too large"});
    // A failed write must leave both names of the shared inode with their old bytes.
    Add({.tag = "a size limit below the script, a file with another hard link",
         .setUp = [](Stage& s) { SizeLimit(s, 4096, 64 * 1024, HardLinked); },
         .told = "File too large",
         .file = File::Same,
         .holds = {{x, Bytes::Old}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});

    Add({.tag = "two saves killed at their renames, then saved again",
         .setUp =
             [](Stage& s) {
                 // Two killed saves come before the row's own save, which then has to clear the
                 // last leftover, since only x.cos may remain.
                 OldFile(s);
                 KilledAtRename(s, {KillAt(Call::Rename)}, 2);
             },
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a save killed at its rename without unnamed files, then saved again",
         .setUp =
             [](Stage& s) {
                 OldFile(s);
                 // Unnamed files are refused, so the killed save leaves a named new file that the
                 // next save must remove.
                 KilledAtRename(s, {KillAt(Call::Rename), Fail(Call::OpenUnnamed, EOPNOTSUPP)}, 1);
             },
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name whose save was killed at its rename, then saved again",
         .setUp =
             [](Stage& s) {
                 KilledAtRename(s, {KillAt(Call::Rename)}, 1);
                 QVERIFY(!QFileInfo::exists(QStringLiteral("x.cos")));
             },
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "an existing file, without unnamed files",
         .setUp = OldFile,
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .portable = true,
         .file = File::New,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    Add({.tag = "a new name, without unnamed files",
         .faults = {Fail(Call::OpenUnnamed, EOPNOTSUPP)},
         .portable = true,
         .file = File::Made,
         .holds = {{x, Bytes::New}},
         .entries = {x}});
    // Killed at its truncate: the new bytes cover the start of the file and the old tail remains,
    // and the backup beside it holds the old bytes whole.
    Add({.tag = "a rewrite in place killed in the middle, its backup beside it",
         .setUp = HardLinked,
         .faults = {KillAt(Call::Ftruncate, x)},
         .told = KilledThere,
         .file = File::Same,
         .holds = {{x, Bytes::NewOverOld}, {"x.cos~" + SixRandom, Bytes::Old}},
         .entries = {"other.cos", x, "x.cos~" + SixRandom}});
    // The user cannot create entries in ro, so the backup of the old bytes lands in $TMPDIR.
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
    // A failure after bytes were written in place must restore the old bytes under both names.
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
    // A failed save of a new name must leave nothing behind at all.
    Add({.tag = "a write failing after bytes were written, a new name",
         .faults = {Fail(Call::Sync, EIO)},
         .told = "Input/output error"});
    // SmallMemory checks that rewriting a 1 GiB file raised the peak resident size by less than 64
    // MiB.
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
         .setUp =
             [](Stage& s) {
                 // A 1 MiB file with only "the middle" at 512 KiB, so the new script lands in the
                 // hole at the start, and restoring must bring back zeros.
                 s.old = {1 << 20, {{1 << 19, "the middle"}}};
                 HardLinked(s);
             },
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

    // Everything PlantedLeftovers makes. The rows expect every entry here afterwards, shared/x.cos
    // included, and none other.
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
         .portable = true,
         .file = File::Made,
         .holds = {{"shared/x.cos", Bytes::New}, {"victim", Bytes::Old}},
         .entries = planted});
    Add({.tag = "an existing file among another user's entries under a save's names",
         .setUp = [](Stage& s) { PlantedLeftovers(s, true); },
         .name = "shared/x.cos",
         .portable = true,
         .file = File::New,
         .holds = {{"shared/x.cos", Bytes::New}, {"victim", Bytes::Old}},
         .entries = planted});
    // The user's save must succeed beside root's entries, which it can neither remove nor rename.
    Add({.tag = "a user's new name among root's entries under a save's names",
         .setUp = RootsLeftovers,
         .name = "shared/x.cos",
         .as = Saver::User,
         .portable = true,
         .file = File::Made,
         .holds = {{"shared/x.cos", Bytes::New}},
         .entries = {"shared", "shared/" + PredictableName,
                     "shared/" + LeftoverLike("rootleftover"),
                     "shared/" + LeftoverLike("planteddir01"), "shared/x.cos"}});

    // 150 saves from each of two children. Afterwards the file must hold one saver's whole script
    // and never a mix.
    Add({.tag = "two processes saving the same name at once",
         .setUp = TwoSavers,
         .saves = 150,
         .portable = true,
         .file = File::Made,
         .holds = {{x, Bytes::OneSaversWhole}},
         .entries = {x}});
}

void TestReplaceFile::fileSystems_data()
{
    QTest::addColumn<Row>("row");

    Add({.tag = "a new name on a read-only mount",
         .setUp = ReadOnlyMount,
         .name = "ro/x.cos",
         .portable = true,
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
         .portable = true,
         .told = "No space left on device",
         .entries = {"small"}});
    Add({.tag = "an existing file on a full file system",
         .setUp = FullTmpfsWithFile,
         .name = "small/x.cos",
         .portable = true,
         .told = "No space left on device",
         .file = File::Same,
         .holds = {{"small/x.cos", Bytes::Old}},
         .entries = {"small", "small/x.cos"}});
    // Nothing can be renamed over an entry in an append-only directory, so the new file has to be
    // made under its own name.
    Add({.tag = "a new name in an append-only directory, made directly",
         .setUp = [](Stage& s) { DirectoryWithFlag(s, "+a", false); },
         .name = "d/x.cos",
         .portable = true,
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
         .portable = true,
         .told = "Operation not permitted",
         .entries = {"d"}});
    // The directory's entries cannot change, but the file's bytes can, so the row expects the file
    // rewritten in place.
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
         .portable = true,
         .file = File::Made,
         .holds = {{"view/x.cos", Bytes::New}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
    Add({.tag = "an existing file on FUSE",
         .setUp = FuseWithFile,
         .name = "view/x.cos",
         .portable = true,
         .file = File::New,
         .holds = {{"view/x.cos", Bytes::New}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
    // FUSE caches a file's facts for a while: a link made just now may not
    // show in its count yet, and replacing the file would leave it behind.
    Add({.tag = "a file on FUSE given a second name just before the save",
         .setUp =
             [](Stage& s) {
                 // The stat makes FUSE cache the file's facts, with one link, before the second
                 // name is made.
                 FuseWithFile(s);
                 struct stat cached {};
                 if (s.skip.isEmpty() && stat("view/x.cos", &cached) == 0) {
                     QCOMPARE(link("view/x.cos", "view/other.cos"), 0);
                 }
             },
         .name = "view/x.cos",
         .file = File::Cached,
         .holds = {{"view/x.cos", Bytes::New}, {"view/other.cos", Bytes::New}},
         .entries = {"real", "real/other.cos", "real/x.cos", "view", "view/other.cos",
                     "view/x.cos"},
         .check = OneFileUnderBothNames});
    Add({.tag = "two processes saving the same name at once on FUSE",
         .setUp =
             [](Stage& s) {
                 TwoSavers(s);
                 // The savers run on the FUSE view, where every rename goes through the daemon.
                 Fuse(s);
             },
         .name = "view/x.cos",
         .saves = 150,
         .portable = true,
         .file = File::Made,
         .holds = {{"view/x.cos", Bytes::OneSaversWhole}},
         .entries = {"real", "real/x.cos", "view", "view/x.cos"}});
}

// A QCoreApplication without a GUI is enough for these tests.
QTEST_GUILESS_MAIN(TestReplaceFile)
#include "tst_replace_file.moc"
