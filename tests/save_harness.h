// What the suites of ReplaceFile's file-system faults share: a row of a
// table, the stage its set-up makes ready, and SaveFixture, which runs the
// row. Every save runs in a forked child (as an ordinary user where a row
// says so, under injected faults where it says so) and sends its outcome
// back; the fixture then checks which file holds which bytes, what the name
// leads to, and that nothing was left behind, here or in the temporary
// folder. Each suite is built twice: against the Linux implementation, and
// against Qt's portable one on the rows it is meant to meet.
#pragma once

#include "disk_facts.h"
#include "fault_injection.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

#ifdef TOLVANE_PORTABLE_SAVE
constexpr bool PortableBuild = true;
#else
constexpr bool PortableBuild = false;
#endif

// An ordinary user for the cases where who saves matters.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
// A group the ordinary user may be given as a supplementary one.
constexpr gid_t Users = 100;

// Longer than the new script, so that a mix of the two would show.
inline const QByteArray OldScript = "\"the old script, which is longer than the new one\"\r\n";
inline const QByteArray NewScript = "\"the new script\"\r\n";

QByteArray Script(qsizetype characters, char filler = 'x');

// The name most rows save, and how a row names the temporary folder.
inline const QString x = QStringLiteral("x.cos");
inline const QString TemporaryFolder = QStringLiteral("$TMPDIR/");

// Longer than any save should take, well within a test function's time.
constexpr int SaveTimeoutMs = 60'000;

// An outcome that is no reason: the save was killed by an injected fault.
inline const QString KilledThere = QStringLiteral("(killed at the injected call)");

// ---------------------------------------------------------------------------
// Saving in a child process.

// Saves, while it lives, as the ordinary user, with no group of root's (only
// `alsoIn`, when given, beside nogroup); the process stays root underneath to
// set things up and clean them away.
class AsNobody {
public:
    explicit AsNobody(std::optional<gid_t> alsoIn = std::nullopt);
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    [[nodiscard]] bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

struct SaveJob {
    QString name;
    QByteArray script;
    int saves = 1;
    bool asUser = false;
    std::optional<gid_t> alsoIn;
    rlim_t sizeLimit = RLIM_INFINITY;
    bool syncLater = false; // the folder's change left to a sync after the save, as a batch's
};

struct SaveReport {
    QStringList outcomes; // per save: empty when saved, else the reason
    qint64 elapsedMs = 0;
};

// The work of a child that saves as the job says, answering with its report.
std::function<QByteArray()> Saving(const SaveJob& job);
SaveReport Decode(const QByteArray& answer);

// ---------------------------------------------------------------------------
// What a row's set-up makes ready, and takes away again after the row.

struct Stage {
    Stage(QString here, QString temporary);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    [[nodiscard]] QString Path(const QString& name) const { return directory + u'/' + name; }
    // False, with the row to be skipped, when the process is not root.
    bool NeedRoot(const char* why);
    void Later(std::function<void()> step) { undo.push_back(std::move(step)); }

    const QString directory;       // the test's own, and the current one
    const QString temporaryFolder; // $TMPDIR while the row runs
    // Each a saver's text, all saved at once.
    QList<QByteArray> scripts{NewScript};
    // Each saver's name where they differ; the row's name otherwise.
    QStringList saverNames;
    // What WriteOld() puts in a file, and what Bytes::Old means.
    Contents old = Contents::Of(OldScript);
    rlim_t sizeLimit = RLIM_INFINITY;
    std::optional<gid_t> alsoIn;
    QString skip;
    std::unique_ptr<ChildProcess> reader; // a FIFO's other end
    QList<SaveReport> reports;            // filled by the saves, one per saver
    std::vector<std::function<void()>> undo;
};

using SetUp = void (*)(Stage&);
// Checks beyond the common ones.
using Check = void (*)(const Stage&);

// The set-up of a row that needs none.
void Nothing(Stage& stage);

// ---------------------------------------------------------------------------
// A row.

enum class Saver { Root, User };
// What the name leads to afterwards.
enum class File {
    None,   // no file, before or after
    Made,   // a new file, the saver's, with the usual mode
    Same,   // the same file as before, untouched: its names, owner, mode, ACL, attributes, flags
    New,    // a new file of one name in its place, with the old one's owner, mode, ACL,
            // attributes and the flags a user may set
    Taken,  // as New, but the saver's: the old file was another user's
    Theirs, // what another program put there during the save: the holds say what it holds
};
enum class Bytes {
    Old,            // what the set-up wrote
    New,            // the (first) saver's script, whole
    OneSaversWhole, // one saver's script, whole
};
// The builds a row runs in.
enum class Builds {
    LinuxOnly,
    Both,         // the portable build meets it too
    PortableOnly, // a fault the Linux save cannot meet
};

struct Holding {
    QString file; // may be a wildcard pattern for exactly one entry
    Bytes bytes;
};

struct Row {
    const char* tag = "";
    SetUp setUp = Nothing;
    QString name = x;
    Saver as = Saver::Root;
    std::vector<Fault> faults; // on every save of the row
    int saves = 1;
    bool syncLater = false; // the folder's change left to a sync after each save
    Builds builds = Builds::LinuxOnly;
    // The reason every save gives, a wildcard pattern where it names a path
    // ($HERE: the row's directory); empty: saved.
    QString told;
    // Other outcomes a save may have, the others' doing, which it must word.
    QStringList orTold;
    File file = File::None;
    QList<Holding> holds;
    QStringList entries; // everything afterwards, as wildcard patterns
    Check check = nullptr;
};
Q_DECLARE_METATYPE(Row)

// A row of the current table, where this build runs it. The table's one
// column is QTest::addColumn<Row>("row").
void Add(const Row& row);

// ---------------------------------------------------------------------------
// The base of every suite: each test function runs in fresh temporary
// folders, as the current directory and as $TMPDIR, and its body is Run().

class SaveFixture : public QObject {
    Q_OBJECT

protected:
    // Sets the row up, saves, and checks everything the row says.
    void Run();

private slots:
    // QtTest runs these private slots of the base around the suite's own.
    void initTestCase();
    void init();
    void cleanup();

private:
    [[nodiscard]] QString Resolve(const QString& shown) const;
    [[nodiscard]] QStringList AllEntries() const;

    QString previousDirectory_;
    std::optional<QByteArray> previousTemporaryFolder_;
    std::optional<QTemporaryDir> here_;
    std::optional<QTemporaryDir> temporaryFolder_;
    std::optional<Stage> stage_;
};
