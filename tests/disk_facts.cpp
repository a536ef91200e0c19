/*
 * Test helpers for a Linux file system: running tools, writing and comparing files, and collecting
 * facts about paths. WriteFile lays a Contents down as pieces at offsets plus a final size.
 * Differences checks a file against a Contents, reading only the data regions that SEEK_DATA and
 * SEEK_HOLE report. Facts gathers stat fields, getfacl and getfattr dumps and inode flags. Entries
 * lists a tree and Unmatched pairs the entries with wildcard patterns.
 */
#include "disk_facts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray RunTool(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess tool;
    tool.start(program, arguments);
    // A tool that has not finished within 30 seconds counts as failed.
    const bool finished = tool.waitForFinished(30'000);
    const bool succeeded =
        finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (ok) {
        *ok = succeeded;
    }
    if (!succeeded) {
        // On failure the tool's output is replaced by a message, so a caller comparing outputs
        // sees the failure text. It uses stderr after a normal exit with a nonzero code, and
        // QProcess's error string otherwise.
        return program.toUtf8() + " failed: " +
               (finished && tool.exitStatus() == QProcess::NormalExit
                    ? tool.readAllStandardError().trimmed()
                    : tool.errorString().toUtf8());
    }
    return tool.readAllStandardOutput();
}

bool WriteFile(const QString& fileName, const Contents& contents)
{
    const int fd = open(QFile::encodeName(fileName).constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    // Pieces are written in order, so a later overlapping piece overwrites an earlier one. After
    // the first failure, ok stays false and the remaining writes are skipped.
    for (const auto& [offset, bytes] : contents.pieces) {
        ok = ok && pwrite(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), offset) ==
                       bytes.size();
    }
    // The final size leaves a hole past the last piece or cuts off piece bytes beyond it.
    ok = ok && ftruncate(fd, contents.size) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

// Only the file's data is read: its holes need only be zeros in `expected`,
// so that a sparse file of many gigabytes is checked in a moment.
QString Differences(const QString& fileName, const Contents& expected)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot be read: ") + file.errorString();
    }
    // FUSE may still show the size it cached for another name of the file.
    struct statx fresh {};
    statx(file.handle(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &fresh);
    // The message shows the file's first 200 bytes, percent-encoded except for space and double
    // quote.
    if (file.size() != expected.size) {
        const QByteArray start = file.read(200);
        return QStringLiteral("holds %1 bytes, not %2; it begins %3")
            .arg(file.size())
            .arg(expected.size)
            .arg(QString::fromLatin1(start.toPercentEncoding(" \"")));
    }
    // The expected bytes of [at, at + length).
    const auto wanted = [&expected](qint64 at, qint64 length) {
        // Starts from zeros and overlays the pieces in list order, so a later piece wins, as in
        // WriteFile.
        QByteArray bytes(length, '\0');
        for (const auto& [offset, piece] : expected.pieces) {
            const qint64 from = std::max(at, offset);
            const qint64 to = std::min(at + length, offset + piece.size());
            if (from < to) {
                std::memcpy(bytes.data() + (from - at), piece.constData() + (from - offset),
                            static_cast<std::size_t>(to - from));
            }
        }
        return bytes;
    };
    const auto differs = [](qint64 at, const QByteArray& got, const QByteArray& want) {
        // Reports from the first differing byte, with up to 60 bytes of each side.
        qsizetype first = 0;
        while (first < got.size() && first < want.size() && got[first] == want[first]) {
            ++first;
        }
        return QStringLiteral("differs from byte %1: %2 where %3 was expected")
            .arg(at + first)
            .arg(QString::fromLatin1(got.mid(first, 60).toPercentEncoding(" \"")),
                 QString::fromLatin1(want.mid(first, 60).toPercentEncoding(" \"")));
    };
    constexpr qint64 Chunk = qint64(16) << 20;
    const int fd = file.handle();
    for (qint64 at = 0; at < expected.size;) {
        // SEEK_DATA gives the next data offset at or after at. ENXIO means no data remains, so
        // everything up to the size counts as hole. Any other error leaves data at at, and the
        // region is read as data.
        off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            data = errno == ENXIO ? expected.size : at;
        }
        // A hole: nothing but zeros may be expected in it.
        for (const auto& [offset, piece] : expected.pieces) {
            // Bytes in [at, data) lie in a hole and read as zeros, so any nonzero expected byte
            // there is reported at its own offset.
            for (qint64 byte = std::max(at, offset);
                 byte < std::min<qint64>(data, offset + piece.size()); ++byte) {
                if (piece[byte - offset] != '\0') {
                    return differs(byte, QByteArray(1, '\0'), piece.mid(byte - offset));
                }
            }
        }
        if (data >= expected.size) {
            break;
        }
        off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            // If SEEK_HOLE fails, the data region is read to the expected end.
            hole = expected.size;
        }
        // Reads in 16 MiB chunks, 16 << 20 = 16777216 bytes, to bound memory on large files.
        for (at = data; at < hole;) {
            const qint64 length = std::min(Chunk, hole - at);
            if (!file.seek(at)) {
                return QStringLiteral("cannot be read at %1").arg(at);
            }
            const QByteArray got = file.read(length);
            const QByteArray want = wanted(at, length);
            if (got != want) {
                return differs(at, got, want);
            }
            at += length;
        }
    }
    return {};
}

FileFacts Facts(const QString& name)
{
    struct stat facts {};
    if (stat(QFile::encodeName(name).constData(), &facts) != 0) {
        return {};
    }
    FileFacts found{true,
                    facts.st_mode & S_IFMT,
                    facts.st_mode & 07777,
                    facts.st_uid,
                    facts.st_gid,
                    facts.st_nlink,
                    facts.st_dev,
                    facts.st_ino,
                    RunTool("getfacl", {name}),
                    RunTool("getfattr", {"-e", "hex", "-d", "-m", "-", name})};
    if (S_ISREG(facts.st_mode)) {
        const int fd = open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // flags becomes -1 when the ioctl fails, for example on a file system without inode
            // flags.
            if (ioctl(fd, FS_IOC_GETFLAGS, &found.flags) != 0) {
                found.flags = -1;
            }
            close(fd);
        }
    }
    return found;
}

mode_t TypeOf(const QString& name)
{
    struct stat facts {};
    // lstat does not follow a symlink, unlike stat in Facts. 0 means the path could not be
    // examined.
    return lstat(QFile::encodeName(name).constData(), &facts) == 0 ? facts.st_mode & S_IFMT : 0;
}

QStringList Entries(const QString& directory, const QString& prefix)
{
    QStringList found;
    QDirIterator entries(directory,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        // Paths are made relative to directory and prefixed; sorting keeps the list in a stable
        // order.
        found << prefix + QDir(directory).relativeFilePath(entries.next());
    }
    found.sort();
    return found;
}

QString Unmatched(const QStringList& found, QStringList patterns)
{
    QStringList extra;
    for (const QString& entry : found) {
        // Each pattern accounts for at most one entry, and the first matching pattern is removed.
        // So "*" listed twice expects two entries, and a broad pattern listed early can take an
        // entry that a narrower later one needed.
        const auto match = std::find_if(patterns.begin(), patterns.end(), [&](const QString& p) {
            return QRegularExpression::fromWildcard(p, Qt::CaseSensitive).match(entry).hasMatch();
        });
        if (match == patterns.end()) {
            extra << entry;
        } else {
            patterns.erase(match);
        }
    }
    if (extra.isEmpty() && patterns.isEmpty()) {
        return {};
    }
    // The message lists unmatched entries and unused patterns; it is empty only when both lists
    // are empty.
    return QStringLiteral("found %1 besides what was expected; missing: %2")
        .arg(extra.join(u", "), patterns.join(u", "));
}
