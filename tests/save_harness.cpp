/*
 * Implements the shared save harness: Saving builds the work each forked ChildProcess runs, which
 * may become the ordinary user through AsNobody, caps the file size, calls tolvane::ReplaceFile
 * once per save and serialises the outcomes with QDataStream for Decode to read back in the same
 * order. SaveFixture::init makes fresh current and $TMPDIR folders and a Stage, and Run sets the
 * row up, forks one saver per script, then checks outcomes, leftovers, contents and the name's
 * file facts. cleanup destroys the Stage first, so its undo steps run while the folders still
 * exist.
 */
#include "save_harness.h"

#include "commands/replace_file.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hands the bytes to the writer in 64 KiB slices and stops with false at the first slice it
// refuses; 150 KiB goes as 64, 64 and 22 KiB, and empty bytes give true with no call. The lambda
// holds a reference, so the bytes must outlive it, as the copied job's script does in Saving.
tolvane::FileContents InPieces(const QByteArray& bytes)
{
    return [&bytes](const tolvane::WritePiece& write) {
        constexpr qsizetype Piece = 64 * 1024;
        for (qsizetype at = 0; at < bytes.size(); at += Piece) {
            if (!write(QByteArrayView(bytes).sliced(at, std::min(Piece, bytes.size() - at)))) {
                return false;
            }
        }
        return true;
    };
}

// What a file may hold, when it holds those bytes.
QList<Contents> Acceptable(const Stage& stage, Bytes bytes)
{
    // Old and New allow one content; OneSaversWhole falls through to a list in which any one
    // saver's script passes.
    switch (bytes) {
    case Bytes::Old:
        return {stage.old};
    case Bytes::New:
        return {Contents::Of(stage.scripts.front())};
    case Bytes::OneSaversWhole:
        break;
    }
    QList<Contents> each;
    for (const QByteArray& script : stage.scripts) {
        each << Contents::Of(script);
    }
    return each;
}

// The flags a user may set: the ones a new file is given.
int UserFlags(int flags)
{
    // A negative value is compared as it is; otherwise only the bits within FS_FL_USER_MODIFIABLE
    // must match between the old file and its replacement.
    return flags < 0 ? flags : flags & FS_FL_USER_MODIFIABLE;
}

// getfacl's output without the line that names the owner.
QByteArray WithoutOwner(QByteArray acl)
{
    // Cuts from "# owner: " up to and including its newline; text without such a line comes back
    // unchanged.
    const qsizetype start = acl.indexOf("# owner: ");
    return start < 0 ? acl : acl.remove(start, acl.indexOf('\n', start) + 1 - start);
}

} // namespace

// Script(3) gives a quote, "xxx", a quote and CRLF: 3 + 4 = 7 bytes.
QByteArray Script(qsizetype characters, char filler)
{
    return '"' + QByteArray(characters, filler) + "\"\r\n";
}

// Groups are changed before the user id because, once the effective uid is nobody, setgroups and
// setresgid are no longer permitted; the && stops at the first failure, leaving ok_ false.
AsNobody::AsNobody(std::optional<gid_t> alsoIn)
{
    // The real ids too, which access() asks about; root stays the saved one.
    ok_ = setgroups(alsoIn ? 1 : 0, alsoIn ? &*alsoIn : nullptr) == 0 &&
          setresgid(NoGroup, NoGroup, 0) == 0 && setresuid(Nobody, Nobody, 0) == 0;
}

AsNobody::~AsNobody()
{
    const gid_t rootGroup = 0;
    // The uid goes back first, since only with effective uid 0 may the groups be restored; failing
    // is fatal because the child would go on with the wrong ids.
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 || setgroups(1, &rootGroup) != 0) {
        qFatal("could not become root again");
    }
}

std::function<QByteArray()> Saving(const SaveJob& job)
{
    return [job] {
        SaveReport report;
        {
            // Scoped so the destructor restores root before the answer is built.
            std::optional<AsNobody> user;
            if (job.asUser) {
                user.emplace(job.alsoIn);
            }
            // Only the soft limit changes. SIGXFSZ, ignored in initTestCase and still ignored
            // after fork, makes a write past the limit fail instead of killing the child.
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = job.sizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            QElapsedTimer timer;
            timer.start();
            for (int save = 0; save < job.saves; ++save) {
                // Recorded once per save, so the outcome count still equals saves.
                if (user && !user->Ok()) {
                    report.outcomes << QStringLiteral("(could not become the user)");
                    continue;
                }
                tolvane::FolderSyncs later;
                auto failure = tolvane::ReplaceFile(job.name, InPieces(job.script),
                                                    job.syncLater ? &later : nullptr);
                // A save counts as done only once the deferred folder syncs also succeed.
                if (!failure) {
                    failure = later.SyncAll();
                }
                // An empty string means saved, so an empty reason is replaced by text that cannot
                // be read as success.
                report.outcomes << (!failure             ? QString()
                                    : failure->isEmpty() ? QStringLiteral("(refused, no reason)")
                                                         : *failure);
            }
            report.elapsedMs = timer.elapsed();
        }
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << report.outcomes << report.elapsedMs;
        return answer;
    };
}

// Reads in the order Saving wrote; a short or empty answer leaves the defaults.
SaveReport Decode(const QByteArray& answer)
{
    SaveReport report;
    QDataStream in(answer);
    in >> report.outcomes >> report.elapsedMs;
    return report;
}

Stage::Stage(QString here, QString temporary)
    : directory(std::move(here))
    , temporaryFolder(std::move(temporary))
{
}

Stage::~Stage()
{
    // The reader child is killed and reaped before the undo steps, which then run newest first, so
    // each is undone before whatever it was built on.
    reader.reset();
    for (auto step = undo.rbegin(); step != undo.rend(); ++step) {
        (*step)();
    }
}

// An earlier skip also makes this false, since only an empty skip counts as ready.
bool Stage::NeedRoot(const char* why)
{
    if (geteuid() != 0) {
        skip = QStringLiteral("needs root ") + QLatin1String(why);
    }
    return skip.isEmpty();
}

void Nothing(Stage&)
{
}

void Add(const Row& row)
{
    // The portable build drops LinuxOnly rows and the Linux build drops PortableOnly ones; Both
    // rows appear in either.
    const bool here =
        PortableBuild ? row.builds != Builds::LinuxOnly : row.builds != Builds::PortableOnly;
    if (here) {
        QTest::newRow(row.tag) << row;
    }
}

void SaveFixture::initTestCase()
{
    // As the application: a full size limit or a reader gone must fail the
    // write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void SaveFixture::init()
{
    // Fresh folders for every test function, so no row sees another's files.
    here_.emplace();
    temporaryFolder_.emplace();
    QVERIFY(here_->isValid() && temporaryFolder_->isValid());
    // The user passes through, and could write to the temporary folder: a save
    // must leave nothing in either.
    QCOMPARE(chmod(QFile::encodeName(here_->path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(temporaryFolder_->path()).constData(), 01777), 0);
    previousDirectory_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here_->path()));
    // Remembered only when set, so cleanup can tell an unset $TMPDIR from an empty one.
    if (qEnvironmentVariableIsSet("TMPDIR")) {
        previousTemporaryFolder_ = qgetenv("TMPDIR");
    }
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder_->path()));
    stage_.emplace(here_->path(), temporaryFolder_->path());
}

void SaveFixture::cleanup()
{
    // The stage goes first, so its reader and undo steps finish while the folders and the current
    // directory are still in place.
    stage_.reset();
    QDir::setCurrent(previousDirectory_);
    if (previousTemporaryFolder_) {
        qputenv("TMPDIR", *previousTemporaryFolder_);
    } else {
        qunsetenv("TMPDIR");
    }
    previousTemporaryFolder_.reset();
    here_.reset();
    temporaryFolder_.reset();
}

QString SaveFixture::Resolve(const QString& shown) const
{
    // A wildcard name resolves to the one entry it matches, and again through Resolve so that
    // entry gets its folder; no match or several leave the pattern as it is, which then fails to
    // read.
    if (shown.contains(u'[') || shown.contains(u'?') || shown.contains(u'*')) {
        const auto pattern = QRegularExpression::fromWildcard(shown, Qt::CaseSensitive);
        const QStringList found = AllEntries().filter(pattern);
        if (found.size() == 1) {
            return Resolve(found.front());
        }
        return shown;
    }
    if (shown.startsWith(TemporaryFolder)) {
        return stage_->temporaryFolder + u'/' + shown.mid(TemporaryFolder.size());
    }
    return stage_->directory + u'/' + shown;
}

QStringList SaveFixture::AllEntries() const
{
    return Entries(stage_->directory) + Entries(stage_->temporaryFolder, TemporaryFolder);
}

void SaveFixture::Run()
{
    QFETCH(Row, row);
    Stage& stage = *stage_;

    // Checked before set-up, so a run without root never prepares a user row.
    if (row.as == Saver::User && !stage.NeedRoot("to save as another user")) {
        QSKIP(qPrintable(stage.skip));
    }
    row.setUp(stage);
    // A set-up that failed a QCOMPARE has returned early; the row stops here too.
    if (QTest::currentTestFailed()) {
        return;
    }
    if (!stage.skip.isEmpty()) {
        QSKIP(qPrintable(stage.skip));
    }
    const FileFacts before = Facts(row.name);
    // Held, the old file keeps its inode number from a file made later (on
    // ext4, not beneath FUSE).
    const int heldOld =
        open(QFile::encodeName(row.name).constData(), O_PATH | O_CLOEXEC | O_NOCTTY);
    // Closes the held descriptor on every way out of Run, including QSKIP and failed checks, which
    // return.
    const auto release = qScopeGuard([heldOld] {
        if (heldOld >= 0) {
            close(heldOld);
        }
    });
    // The mask can only be read by setting it, so it is put straight back; mask 022 makes a new
    // file's expected mode 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);

    // All savers at once.
    std::vector<std::unique_ptr<ChildProcess>> savers;
    // Every saver is forked before any is waited for, so they run at once; a saver without its own
    // name saves the row's.
    for (qsizetype saver = 0; saver < stage.scripts.size(); ++saver) {
        savers.push_back(std::make_unique<ChildProcess>(
            row.faults, Saving({.name = stage.saverNames.value(saver, row.name),
                                .script = stage.scripts[saver],
                                .saves = row.saves,
                                .asUser = row.as == Saver::User,
                                .alsoIn = stage.alsoIn,
                                .sizeLimit = stage.sizeLimit,
                                .syncLater = row.syncLater})));
    }
    for (const auto& saver : savers) {
        const ChildProcess::Ended ended = saver->Wait(SaveTimeoutMs);
        // Returning here leaves the other savers to ChildProcess's destructor, which kills and
        // reaps them.
        if (ended == ChildProcess::Ended::NoFilter) {
            QSKIP("the kernel takes no seccomp filter here");
        }
        // A killed saver sends no answer, so there are no outcomes to compare.
        if (row.told == KilledThere) {
            QVERIFY2(ended == ChildProcess::Ended::Killed, qPrintable(saver->Detail()));
            continue;
        }
        QVERIFY2(ended == ChildProcess::Ended::Answered, qPrintable(saver->Detail()));
        stage.reports << Decode(saver->Answer());
        const QStringList& outcomes = stage.reports.back().outcomes;
        QCOMPARE(outcomes.size(), row.saves);
        // A reason that names a path says where, as a pattern.
        const auto told = QRegularExpression::fromWildcard(
            QString(row.told).replace(QStringLiteral("$HERE"), stage.directory), Qt::CaseSensitive);
        QStringList others;
        for (const QString& outcome : outcomes) {
            // An outcome passes when equal to told, matched by it as a pattern, or listed in
            // orTold.
            if (outcome != row.told && !told.match(outcome).hasMatch() &&
                !row.orTold.contains(outcome)) {
                others << (outcome.isEmpty() ? QStringLiteral("saved") : '"' + outcome + '"');
            }
        }
        // The message shows at most three, as in "5 of 8 saves were told otherwise: saved, ...".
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
    QTRY_VERIFY_WITH_TIMEOUT(!AllEntries().join(u' ').contains(u".fuse_hidden"), 30'000);
    const QString unmatched = Unmatched(AllEntries(), row.entries);
    QVERIFY2(unmatched.isEmpty(), qPrintable(unmatched));

    // Which file holds which bytes.
    for (const Holding& holding : std::as_const(row.holds)) {
        const QString file = Resolve(holding.file);
        QStringList differences;
        // Each allowed content is tried in turn; the first that matches clears the collected
        // differences, otherwise all are reported joined.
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
        QVERIFY2(!before.exists && !after.exists, qPrintable(row.name));
        break;
    case File::Made:
        QVERIFY(!before.exists);
        QVERIFY(after.exists);
        QCOMPARE(after.type, mode_t(S_IFREG));
        QCOMPARE(after.owner, row.as == Saver::User ? Nobody : geteuid());
        QCOMPARE(after.group, row.as == Saver::User ? NoGroup : getegid());
        QCOMPARE(after.mode, mode_t(0666 & ~mask));
        QCOMPARE(after.links, nlink_t(1));
        break;
    case File::Same:
    case File::New:
    case File::Taken: {
        QVERIFY(before.exists);
        QVERIFY(after.exists);
        // Same needs the same inode, device and link count; New and Taken need a different inode
        // with exactly one link.
        if (row.file == File::Same) {
            QCOMPARE(after.inode, before.inode);
            QCOMPARE(after.device, before.device);
            QCOMPARE(after.links, before.links);
        } else {
            QVERIFY(after.inode != before.inode);
            QCOMPARE(after.links, nlink_t(1));
        }
        QCOMPARE(after.type, before.type);
        QCOMPARE(after.mode, before.mode);
        QCOMPARE(after.group, before.group);
        QCOMPARE(after.attributes, before.attributes);
        QCOMPARE(UserFlags(after.flags), UserFlags(before.flags));
        if (row.file != File::Taken) {
            QCOMPARE(after.owner, before.owner);
            QCOMPARE(after.acl, before.acl);
            break;
        }
        // A Taken file is the saver's, so the owner must be nobody and the ACLs are compared
        // without the owner line getfacl prints.
        QCOMPARE(after.owner, Nobody);
        QCOMPARE(WithoutOwner(after.acl), WithoutOwner(before.acl));
        break;
    }
    case File::Theirs:
        QVERIFY(after.exists);
        break;
    }

    if (row.check) {
        row.check(stage);
    }
}
