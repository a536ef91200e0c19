#include "commands/save_script.h"
#include "core/food_script.h"
#include "find.h"
#include "gui_test_main.h"
#include "kill_at_rename.h"
#include "window_fixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <grp.h>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// An ordinary user for the cases where who saves matters.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
// A group the ordinary user may be given as a supplementary one.
constexpr gid_t Users = 100;

// Saves, while it lives, as the ordinary user, with no group of root's (only
// `alsoIn`, when given, beside nogroup); the process stays root underneath to
// set things up and clean them away.
class AsNobody {
public:
    explicit AsNobody(std::optional<gid_t> alsoIn = std::nullopt)
    {
        ok_ = setgroups(alsoIn ? 1 : 0, alsoIn ? &*alsoIn : nullptr) == 0 &&
              setegid(NoGroup) == 0 && seteuid(Nobody) == 0;
    }
    ~AsNobody()
    {
        const gid_t rootGroup = 0;
        if (seteuid(0) != 0 || setegid(0) != 0 || setgroups(1, &rootGroup) != 0) {
            qFatal("could not become root again");
        }
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    [[nodiscard]] bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

struct FileFacts {
    bool exists = false;
    mode_t type = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    ino_t inode = 0;
};

FileFacts Facts(const QString& name)
{
    struct stat facts {};
    if (lstat(QFile::encodeName(name).constData(), &facts) != 0) {
        return {};
    }
    return {true,         facts.st_mode & S_IFMT, facts.st_mode & 07777, facts.st_uid,
            facts.st_gid, facts.st_nlink,         facts.st_ino};
}

QByteArray Write(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(fileName));
    }
    return bytes;
}

bool ProtectedSymlinks()
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "1";
}

} // namespace

class TestSave : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedBytes_data();
    void savedBytes();
    void savesWhatTheBoxHolds_data();
    void savesWhatTheBoxHolds();
    void faults_data();
    void faults();

private:
    static QByteArray Read(const QString& fileName);
    void Save() { Trigger(ui_->Window(), "SaveMNU"); }
    QLineEdit* NameField() const
    {
        return Find<QLineEdit>(ui_->Window(), QStringLiteral("NameField"));
    }
    QPlainTextEdit* ScriptField() const
    {
        return Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("ScriptField"));
    }

    std::optional<WindowFixture> ui_;
};

void TestSave::init()
{
    ui_.emplace();
    QVERIFY2(ui_->Error().isEmpty(), qPrintable(ui_->Error()));
}

void TestSave::cleanup()
{
    ui_.reset();
}

QByteArray TestSave::Read(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestSave::savedBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray("\"\"\r\n");
    QTest::newRow("line breaks become CR LF") << "a\nb\n" << QByteArray("\"a\r\nb\r\n\"\r\n");
    QTest::newRow("a quote stays as it is") << "say \"hi\"" << QByteArray("\"say \"hi\"\"\r\n");
    QTest::newRow("non-ASCII in UTF-8")
        << QStringLiteral("crème 菓子")
        << QByteArray("\"cr\xc3\xa8me \xe8\x8f\x93\xe5\xad\x90\"\r\n");
    QTest::newRow("half a surrogate pair") << QString(QChar(0xd83d)) + QLatin1Char('a')
                                           << QByteArray("\"\xef\xbf\xbd"
                                                         "a\"\r\n");
    // Long enough to be written in many pieces, with pairs and line breaks
    // falling on every possible place against the pieces' edges.
    const QString pattern = QStringLiteral("ab\U0001F600\n");
    const QString longText = pattern.repeated(200'003);
    QTest::newRow("a long text, pairs and line breaks everywhere")
        << longText << '"' + longText.toUtf8().replace("\n", "\r\n") + "\"\r\n";
}

void TestSave::savedBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    QByteArray written;
    QVERIFY(tolvane::WriteSavedBytes(text, [&written](QByteArrayView piece) {
        written += piece;
        return true;
    }));
    QCOMPARE(written, bytes);
}

// What the user does before Save.
namespace {
enum class Before { GeneratePressed, EditsTyped, NewAfterText };
} // namespace
Q_DECLARE_METATYPE(Before)

void TestSave::savesWhatTheBoxHolds_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("the generated script")
        << Before::GeneratePressed << "New Object.cos"
        << '"' + QByteArray::fromStdString(tolvane::GenerateFood(tolvane::ObjectFields{})) +
               "\"\r\n";
    QTest::newRow("the user's edits")
        << Before::EditsTyped << "edited.cos" << QByteArray("\"inst\r\nendm\"\r\n");
    QTest::newRow("an empty box after New gives four bytes")
        << Before::NewAfterText << "New object.cos" << QByteArray("\"\"\r\n");
}

void TestSave::savesWhatTheBoxHolds()
{
    QFETCH(Before, before);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);

    switch (before) {
    case Before::GeneratePressed:
        QTest::mouseClick(Find<QPushButton>(ui_->Window(), QStringLiteral("Command1")),
                          Qt::LeftButton);
        break;
    case Before::EditsTyped:
        NameField()->setText(QStringLiteral("edited"));
        QTest::keyClicks(ScriptField(), QStringLiteral("inst"));
        QTest::keyClick(ScriptField(), Qt::Key_Return);
        QTest::keyClicks(ScriptField(), QStringLiteral("endm"));
        break;
    case Before::NewAfterText:
        ScriptField()->setPlainText(QStringLiteral("unsaved"));
        Trigger(ui_->Window(), "NewMNU");
        break;
    }
    Save();

    QCOMPARE(Read(fileName), bytes);
    QVERIFY2(ui_->Warnings().isEmpty(), qPrintable(ui_->Warnings().value(0)));
}

// Every way a save has gone wrong, each with what is on disk afterwards and
// what the user is told.
namespace {

enum class Case {
    Nothing,
    Existing,
    Folder,
    PlantedLink,
    OwnLink,
    DevNull,
    DevNullInReadOnlyDirectory,
    FileInReadOnlyDirectory,
    FifoWithoutReader,
    DevFull,
    FullDisk,
    ReadOnlyFileOfAnother,
    HardLinked,
    FileOfOnesGroup,
    LinkToMissingFile,
    KilledBeforeRename,
    KilledBeforeRenameWithoutUnnamedFiles,
};

const QByteArray OldScript = "\"the old script\"\r\n";

} // namespace
Q_DECLARE_METATYPE(Case)

void TestSave::faults_data()
{
    QTest::addColumn<Case>("setUp");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scriptSize"); // characters of a script of 'x'
    QTest::addColumn<int>("sizeLimit");  // bytes; 0: none
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QString>("checked");     // the file whose bytes are compared
    QTest::addColumn<bool>("saved");          // it holds the new bytes, or else the old
    QTest::addColumn<QString>("told");        // part of the warning; empty: no warning
    QTest::addColumn<QStringList>("entries"); // the current directory afterwards

    const QString x = QStringLiteral("x.cos");
    const bool refused = ProtectedSymlinks();
    QTest::newRow("an existing file, saved twice")
        << Case::Existing << "x" << 3 << 0 << false << 2 << x << true << "" << QStringList{x};
    QTest::newRow("a missing directory")
        << Case::Folder << "missing/thing" << 6 << 0 << false << 1 << "" << false
        << "No such file or directory" << QStringList{"folder.cos"};
    QTest::newRow("the name of a directory")
        << Case::Folder << "folder" << 6 << 0 << false << 1 << "" << false << "Is a directory"
        << QStringList{"folder.cos"};
    QTest::newRow("a size limit below the script")
        << Case::Existing << "x" << 64 * 1024 << 4096 << false << 1 << x << false
        << "File too large" << QStringList{x};
    QTest::newRow("a size limit, the script within the write buffer")
        << Case::Existing << "x" << 100 << 16 << false << 1 << x << false << "File too large"
        << QStringList{x};
    QTest::newRow("a full disk") << Case::FullDisk << "small/x" << 256 * 1024 << 0 << false << 1
                                 << "small/x.cos" << false << "No space left on device"
                                 << QStringList{"small"};
    QTest::newRow("a link planted by another user in a sticky directory")
        << Case::PlantedLink << "sticky/x" << 3 << 0 << false << 1 << "victim" << !refused
        << (refused ? "Permission denied" : "") << QStringList{"sticky", "victim"};
    QTest::newRow("a link of one's own") << Case::OwnLink << "x" << 3 << 0 << false << 2
                                         << "real.cos" << true << "" << QStringList{"real.cos", x};
    QTest::newRow("a link of one's own to a missing file, saved twice")
        << Case::LinkToMissingFile << "x" << 3 << 0 << false << 2 << "real.cos" << true << ""
        << QStringList{"real.cos", x};
    QTest::newRow("a link to a null device, as root")
        << Case::DevNull << "x" << 3 << 0 << false << 2 << "" << true << ""
        << QStringList{"full", "null", x};
    QTest::newRow("a link to a null device in a read-only directory, as a user")
        << Case::DevNullInReadOnlyDirectory << "ro/x" << 3 << 0 << true << 1 << "" << true << ""
        << QStringList{"null", "ro"};
    QTest::newRow("a link to a full device")
        << Case::DevFull << "x" << 3 << 0 << false << 1 << "" << false << "No space left on device"
        << QStringList{"full", "null", x};
    QTest::newRow("a FIFO nobody reads")
        << Case::FifoWithoutReader << "x" << 3 << 0 << false << 1 << "" << false
        << "no program is reading from it" << QStringList{x};
    QTest::newRow("a writable file in a read-only directory, as a user")
        << Case::FileInReadOnlyDirectory << "ro/x" << 3 << 0 << true << 2 << "ro/x.cos" << true
        << "" << QStringList{"ro"};
    QTest::newRow("a read-only file of another user, as root")
        << Case::ReadOnlyFileOfAnother << "x" << 3 << 0 << false << 2 << x << true << ""
        << QStringList{x};
    QTest::newRow("a user's file of a group of theirs, as that user")
        << Case::FileOfOnesGroup << "own/x" << 3 << 0 << true << 2 << "own/x.cos" << true << ""
        << QStringList{"own"};
    QTest::newRow("a file with another hard link")
        << Case::HardLinked << "x" << 3 << 0 << false << 2 << x << true << ""
        << QStringList{"other.cos", x};
    QTest::newRow("a file with another hard link, over the size limit")
        << Case::HardLinked << "x" << 64 * 1024 << 4096 << false << 1 << x << false
        << "File too large" << QStringList{"other.cos", x};
    QTest::newRow("a save killed before its rename, then saved again")
        << Case::KilledBeforeRename << "x" << 3 << 0 << false << 1 << x << true << ""
        << QStringList{x};
    QTest::newRow("a save killed before its rename, then saved again, no unnamed files")
        << Case::KilledBeforeRenameWithoutUnnamedFiles << "x" << 3 << 0 << false << 1 << x << true
        << "" << QStringList{x};
    for (const int length : {249, 255}) {
        const QString name(length - 4, QLatin1Char('n'));
        QTest::addRow("a name of %d bytes, saved three times", length)
            << Case::Nothing << name << 3 << 0 << false << 3 << name + ".cos" << true << ""
            << QStringList{name + ".cos"};
    }
    QTest::newRow("a name of 256 bytes")
        << Case::Nothing << QString(252, QLatin1Char('n')) << 3 << 0 << false << 1 << "" << false
        << "File name too long" << QStringList{};
    QTest::newRow("a name of 1 MB")
        << Case::Nothing << QString(1 << 20, QLatin1Char('n')) << 3 << 0 << false << 1 << ""
        << false << "File name too long" << QStringList{};
    QTest::newRow("a NUL in the name")
        << Case::Nothing << QStringLiteral("pre").append(QChar(0)).append(u"post") << 3 << 0
        << false << 1 << "" << false << "NUL" << QStringList{};
}

void TestSave::faults()
{
    QFETCH(Case, setUp);
    QFETCH(QString, name);
    QFETCH(int, scriptSize);
    QFETCH(int, sizeLimit);
    QFETCH(bool, asNobody);
    QFETCH(int, saves);
    QFETCH(QString, checked);
    QFETCH(bool, saved);
    QFETCH(QString, told);
    QFETCH(QStringList, entries);

    const bool root = geteuid() == 0;
    const bool killed =
        setUp == Case::KilledBeforeRename || setUp == Case::KilledBeforeRenameWithoutUnnamedFiles;
    if (!root && setUp != Case::Nothing && setUp != Case::Existing && setUp != Case::Folder &&
        setUp != Case::OwnLink && setUp != Case::LinkToMissingFile &&
        setUp != Case::FifoWithoutReader && setUp != Case::HardLinked && !killed) {
        QSKIP("needs root to set up another user's files");
    }
    const QString x = QStringLiteral("x.cos");
    const QString& oldFile = checked;
    QByteArray other; // a second file that must keep its bytes, when there is one
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted) {
            umount2("small", MNT_DETACH);
        }
    });
    switch (setUp) {
    case Case::Nothing:
        break;
    case Case::Existing:
    case Case::OwnLink:
    case Case::HardLinked:
    case Case::KilledBeforeRename:
    case Case::KilledBeforeRenameWithoutUnnamedFiles:
        Write(setUp == Case::OwnLink ? QStringLiteral("real.cos") : x, OldScript);
        if (setUp == Case::OwnLink) {
            QVERIFY(QFile::link(QStringLiteral("real.cos"), x));
        }
        if (setUp == Case::HardLinked) {
            QCOMPARE(link("x.cos", "other.cos"), 0);
        }
        break;
    case Case::LinkToMissingFile:
        QCOMPARE(symlink("real.cos", "x.cos"), 0);
        break;
    case Case::Folder:
        QVERIFY(QDir().mkdir(QStringLiteral("folder.cos")));
        break;
    case Case::FullDisk:
        QVERIFY(QDir().mkdir(QStringLiteral("small")));
        if (mount("tolvane-test", "small", "tmpfs", 0, "size=64k") != 0) {
            QSKIP("cannot mount a small file system here");
        }
        mounted = true;
        Write(oldFile, OldScript);
        break;
    case Case::PlantedLink:
        QVERIFY(QDir().mkdir(QStringLiteral("sticky")));
        QCOMPARE(chmod("sticky", 01777), 0);
        Write(QStringLiteral("victim"), OldScript);
        QCOMPARE(symlink("../victim", "sticky/x.cos"), 0);
        QCOMPARE(lchown("sticky/x.cos", Nobody, NoGroup), 0);
        break;
    case Case::DevNull:
    case Case::DevFull:
        // Nodes of their own, so that a save that replaces them harms nothing.
        QCOMPARE(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
        QCOMPARE(symlink(setUp == Case::DevNull ? "null" : "full", "x.cos"), 0);
        break;
    case Case::DevNullInReadOnlyDirectory:
    case Case::FileInReadOnlyDirectory:
        QCOMPARE(chmod(".", 0755), 0);
        QVERIFY(QDir().mkdir(QStringLiteral("ro")));
        if (setUp == Case::DevNullInReadOnlyDirectory) {
            QCOMPARE(mknod("null", S_IFCHR, makedev(1, 3)), 0);
            QCOMPARE(chmod("null", 0666), 0);
            QCOMPARE(symlink("../null", "ro/x.cos"), 0);
        } else {
            Write(oldFile, OldScript);
            QCOMPARE(chown("ro/x.cos", Nobody, NoGroup), 0);
        }
        QCOMPARE(chmod("ro", 0555), 0);
        break;
    case Case::FifoWithoutReader:
        QCOMPARE(mkfifo("x.cos", 0644), 0);
        break;
    case Case::ReadOnlyFileOfAnother:
        Write(x, OldScript);
        QCOMPARE(chown("x.cos", Nobody, NoGroup), 0);
        QCOMPARE(chmod("x.cos", 0444), 0);
        break;
    case Case::FileOfOnesGroup:
        // A directory of the user's, so that the file can be replaced there.
        QCOMPARE(chmod(".", 0755), 0);
        QVERIFY(QDir().mkdir(QStringLiteral("own")));
        QCOMPARE(chown("own", Nobody, NoGroup), 0);
        Write(oldFile, OldScript);
        QCOMPARE(chown("own/x.cos", Nobody, Users), 0);
        QCOMPARE(chmod("own/x.cos", 0640), 0);
        break;
    }
    const FileFacts before = Facts(oldFile.isEmpty() ? x : oldFile);

    NameField()->setText(name);
    ScriptField()->setPlainText(QString(scriptSize, QLatin1Char('x')));
    const QByteArray newScript = '"' + QByteArray(scriptSize, 'x') + "\"\r\n";
    const tolvane::ObjectFields fields = ui_->Window().Snapshot();

    if (killed) {
        const auto [outcome, how] = KillAtRename(
            setUp == Case::KilledBeforeRename ? UnnamedFiles::Offered : UnnamedFiles::Refused,
            [this] { Save(); });
        if (outcome == Killed::NoFilter) {
            QSKIP("the kernel takes no seccomp filter here");
        }
        QVERIFY2(outcome == Killed::AtRename,
                 qPrintable("the save was not killed at its rename: " + how));
        QCOMPARE(Read(x), OldScript);
        // A rename needs a name: the killed save left its new file under one,
        // for the next save to take away.
        QVERIFY(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot) != QStringList{x});
    }

    rlimit unlimited{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    for (int save = 0; save < saves; ++save) {
        std::optional<AsNobody> user;
        if (asNobody) {
            user.emplace(setUp == Case::FileOfOnesGroup ? std::optional<gid_t>(Users)
                                                        : std::nullopt);
            QVERIFY(user->Ok());
        }
        rlimit limit = unlimited;
        if (sizeLimit > 0) {
            limit.rlim_cur = static_cast<rlim_t>(sizeLimit);
        }
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        Save();
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    }

    // What the user is told.
    if (told.isEmpty()) {
        QVERIFY2(ui_->Warnings().isEmpty(), qPrintable(ui_->Warnings().value(0)));
    } else {
        QCOMPARE(ui_->Warnings().size(), saves);
        const QString& warning = ui_->Warnings().first();
        QVERIFY2(warning.contains(told), qPrintable(warning.left(1000)));
        // The file named with its folder, which a start from a menu never shows.
        const QString path = QDir::current().absoluteFilePath(tolvane::SaveFileName(name));
        QVERIFY2(warning.startsWith(QStringLiteral("The script could not be saved to \"%1\".\n\n")
                                        .arg(tolvane::NameForMessage(path))),
                 qPrintable(warning.left(1000)));
        // Short enough for a box whose button is on the screen.
        QVERIFY2(warning.size() < 400, qPrintable(warning.left(1000)));
        QCOMPARE(ui_->Window().Snapshot(), fields);
        QCOMPARE(ScriptField()->toPlainText(), QString(scriptSize, QLatin1Char('x')));
    }

    // What is on disk afterwards.
    if (!checked.isEmpty()) {
        QCOMPARE(Read(checked), saved ? newScript : OldScript);
    }
    QStringList found =
        QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(found, entries);
    if (mounted) {
        QCOMPARE(
            QDir(QStringLiteral("small"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{x});
    }
    const FileFacts after = Facts(oldFile.isEmpty() ? x : oldFile);
    switch (setUp) {
    case Case::Folder:
        QVERIFY(QFileInfo(QStringLiteral("folder.cos")).isDir());
        break;
    case Case::PlantedLink:
        QCOMPARE(Facts(QStringLiteral("sticky/x.cos")).type, mode_t(S_IFLNK));
        QCOMPARE(
            QDir(QStringLiteral("sticky"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{x});
        break;
    case Case::OwnLink:
    case Case::LinkToMissingFile:
    case Case::DevNull:
    case Case::DevFull:
        QCOMPARE(Facts(x).type, mode_t(S_IFLNK));
        if (setUp != Case::OwnLink && setUp != Case::LinkToMissingFile) {
            QCOMPARE(Facts(QStringLiteral("null")).type, mode_t(S_IFCHR));
            QCOMPARE(Facts(QStringLiteral("full")).type, mode_t(S_IFCHR));
        }
        break;
    case Case::DevNullInReadOnlyDirectory:
        QCOMPARE(Facts(QStringLiteral("ro/x.cos")).type, mode_t(S_IFLNK));
        QCOMPARE(Facts(QStringLiteral("null")).type, mode_t(S_IFCHR));
        break;
    case Case::FifoWithoutReader:
        QCOMPARE(after.type, mode_t(S_IFIFO));
        break;
    case Case::FileInReadOnlyDirectory:
    case Case::ReadOnlyFileOfAnother:
    case Case::HardLinked:
    case Case::FileOfOnesGroup:
        QCOMPARE(after.mode, before.mode);
        QCOMPARE(after.owner, before.owner);
        QCOMPARE(after.group, before.group);
        if (setUp == Case::HardLinked) {
            QCOMPARE(after.inode, before.inode);
            QCOMPARE(after.links, nlink_t(2));
            QCOMPARE(Read(QStringLiteral("other.cos")), Read(x));
        }
        break;
    default:
        break;
    }
    for (const QString& directory : {QStringLiteral("ro"), QStringLiteral("own")}) {
        if (QFileInfo::exists(directory)) {
            QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot),
                     QStringList{x});
        }
    }
    if (QFileInfo::exists(QStringLiteral("ro"))) {
        QCOMPARE(chmod("ro", 0755), 0);
    }
}

TOLVANE_GUI_TEST_MAIN(TestSave)
#include "tst_save.moc"
