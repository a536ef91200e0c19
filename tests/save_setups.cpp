/*
 * Prepares a row's Stage: the old file, hard links, a read-only folder, size limits, two savers, a
 * FIFO with a waiting reader, a file held open by another process, kernel settings and file
 * attributes. A precondition the machine cannot meet sets stage.skip so Run skips the row instead
 * of failing it, and a change outside the test folder is undone through Stage::Later.
 */
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteOld(Stage& stage, const QString& name)
{
    const bool written = WriteFile(name, stage.old);
    if (!written) {
        // qFail marks the test failed, which Run checks before saving; false lets the caller stop
        // its own steps.
        QTest::qFail(qPrintable("cannot write " + name), __FILE__, __LINE__);
    }
    return written;
}

bool Try(Stage& stage, const QString& program, const QStringList& arguments)
{
    bool ok = false;
    const QByteArray said = RunTool(program, arguments, &ok);
    if (!ok) {
        // The tool's output becomes the skip reason, so a missing tool skips the row.
        stage.skip = QString::fromLocal8Bit(said);
    }
    return ok;
}

bool KernelSetting(Stage& stage, const QString& name, const QByteArray& value)
{
    const auto read = [](QFile& setting) {
        return setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed() : QByteArray();
    };
    const auto write = [](QFile& setting, const QByteArray& to) {
        return setting.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
               setting.write(to) == to.size();
    };
    QFile setting(QStringLiteral("/proc/sys/") + name);
    const QByteArray was = read(setting);
    setting.close();
    // An already matching value needs neither root nor an undo step.
    if (was == value) {
        return true;
    }
    const bool set = stage.NeedRoot("to change a kernel setting") && write(setting, value);
    setting.close();
    // Read back, since a write can be accepted yet leave the value unchanged.
    if (!set || read(setting) != value) {
        stage.skip = QStringLiteral("cannot set %1 to %2").arg(name, QLatin1String(value));
        return false;
    }
    // The undo writes back the value first read, through a fresh QFile on the same path.
    stage.Later([name, was, write] {
        QFile back(QStringLiteral("/proc/sys/") + name);
        write(back, was);
    });
    return true;
}

bool Chattr(Stage& stage, const QString& flags, const QString& name)
{
    if (!Try(stage, QStringLiteral("chattr"), {flags, name})) {
        return false;
    }
    const QString path = stage.Path(name);
    QString off = flags;
    // Turns the setting into its removal, e.g. "+i" into "-i"; the first character must be the
    // operator.
    off[0] = u'-';
    stage.Later([off, path] { RunTool(QStringLiteral("chattr"), {off, path}); });
    return true;
}

void OldFile(Stage& stage)
{
    WriteOld(stage, QStringLiteral("x.cos"));
}

void HardLinked(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("x.cos"))) {
        return;
    }
    // Relative names, so both links are made in the stage's directory, the current one.
    QCOMPARE(link("x.cos", "other.cos"), 0);
}

void WritableFileInReadOnlyDirectory(Stage& stage)
{
    if (!stage.NeedRoot("to give a file to another user")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    // The file is written before the folder is made read-only.
    if (WriteOld(stage, QStringLiteral("ro/x.cos"))) {
        QCOMPARE(chown("ro/x.cos", Nobody, NoGroup), 0);
        QCOMPARE(chmod("ro", 0555), 0);
    }
}

void SizeLimit(Stage& stage, rlim_t limit, qsizetype scriptLength, SetUp before)
{
    // Limit and script are set before the further set-up runs, e.g. OldFile.
    stage.sizeLimit = limit;
    stage.scripts = {Script(scriptLength)};
    before(stage);
}

// Each script is its filler plus 4 bytes of quotes and CRLF.
void TwoSavers(Stage& stage)
{
    // Of different lengths, so that a mix of the two shows.
    stage.scripts = {Script(64 * 1024, 'a'), Script(96 * 1024, 'b')};
}

void FifoWithWaitingReader(Stage& stage, const QString& name)
{
    const QByteArray fifo = QFile::encodeName(stage.Path(name));
    QCOMPARE(mkfifo(fifo.constData(), 0666), 0);
    // The mode is set again because mkfifo's mode is reduced by the umask.
    QCOMPARE(chmod(fifo.constData(), 0666), 0);
    // In a child of its own: held here, the reading end would be inherited
    // by the savers.
    stage.reader = std::make_unique<ChildProcess>(std::vector<Fault>{}, [fifo] {
        // Opening for reading blocks until a writer opens the FIFO; at most 4096 bytes are read.
        const int fd = open(fifo.constData(), O_RDONLY | O_CLOEXEC);
        QByteArray got(4096, Qt::Uninitialized);
        const ssize_t n = fd >= 0 ? read(fd, got.data(), 4096) : -1;
        return n > 0 ? got.left(n) : QByteArray();
    });
}

void ReaderGotNothing(const Stage& stage)
{
    // A reader still running after 200 ms is still blocked, so no save reached it.
    QCOMPARE(stage.reader->Wait(200), ChildProcess::Ended::Failed);
    QVERIFY2(stage.reader->Detail().startsWith(QStringLiteral("still running")),
             qPrintable(stage.reader->Detail()));
}

bool HeldByAnother(Stage& stage, const QString& name, const std::function<bool(int fd)>& hold,
                   std::optional<uid_t> user)
{
    int ready[2];
    // The child reports through this pipe once it holds the file.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        return false;
    }
    const QByteArray file = QFile::encodeName(stage.Path(name));
    stage.reader = std::make_unique<ChildProcess>(std::vector<Fault>{}, [=] {
        // Group before user, since after setuid the process may no longer change its group.
        const bool became = !user || (setgid(*user) == 0 && setuid(*user) == 0);
        const int fd = open(file.constData(), O_RDONLY | O_CLOEXEC);
        const bool held = became && fd >= 0 && hold(fd);
        // After reporting, pause keeps the file held until the child is killed.
        if (write(ready[1], held ? "h" : "x", 1) == 1) {
            pause();
        }
        return QByteArray();
    });
    // The parent's write end is closed, so a child that dies without writing gives read 0 instead
    // of blocking.
    close(ready[1]);
    char answer = 0;
    const ssize_t got = read(ready[0], &answer, 1);
    close(ready[0]);
    return got == 1 && answer == 'h';
}
