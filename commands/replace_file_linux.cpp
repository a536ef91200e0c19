// ReplaceFile on Linux and other POSIX systems. The kernel resolves the name
// by opening it, so that its rules about links (fs.protected_symlinks in a
// shared sticky directory among them) apply to a save as to any program; the
// rest works from the file that was opened, never from the name again.
#include "commands/replace_file.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {
namespace {

// The longest a FIFO or a device may keep the window waiting for its reader.
constexpr int StreamWaitMs = 5000;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const { return fd_; }
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd)
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

QString NotAFileToWrite()
{
    return QStringLiteral("It is not a regular file, a device or a FIFO.");
}

QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// 0, or the errno of the write that failed. Writes at offset 0 onwards.
int WriteAt(int fd, const FileContents& contents)
{
    off_t offset = 0;
    int error = 0;
    contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const ssize_t written =
                pwrite(fd, piece.data(), static_cast<std::size_t>(piece.size()), offset);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                error = written < 0 ? errno : EIO;
                return false;
            }
            offset += written;
            piece = piece.sliced(written);
        }
        return true;
    });
    return error;
}

FileContents Whole(const QByteArray& bytes)
{
    return [&bytes](const WritePiece& write) { return write(bytes); };
}

qint64 SizeOf(const FileContents& contents)
{
    qint64 size = 0;
    contents([&size](QByteArrayView piece) {
        size += piece.size();
        return true;
    });
    return size;
}

// A device or a FIFO, opened without blocking: written as it takes the bytes,
// for as long as whoever reads it keeps reading.
std::optional<QString> WriteStream(int fd, const FileContents& contents)
{
    std::optional<QString> failure;
    contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const ssize_t written = write(fd, piece.data(), static_cast<std::size_t>(piece.size()));
            if (written > 0) {
                piece = piece.sliced(written);
                continue;
            }
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0 && errno != EAGAIN) {
                failure = Reason(errno);
                return false;
            }
            pollfd ready{fd, POLLOUT, 0};
            const int polled = poll(&ready, 1, StreamWaitMs);
            if (polled == 0) {
                failure = QStringLiteral("Nothing read what was written for %1 seconds.")
                              .arg(StreamWaitMs / 1000);
                return false;
            }
            if (polled < 0 && errno != EINTR) {
                failure = Reason(errno);
                return false;
            }
        }
        return true;
    });
    return failure;
}

// Rewrites a regular file in place, for when it cannot be replaced beside
// itself. The size limit is checked and the space reserved first, so that no
// write should fail half-way; if one does anyway the old bytes are put back.
// Only a kill in the middle can leave the file part new, part old.
std::optional<QString> RewriteInPlace(int fd, const struct stat& old, const FileContents& contents)
{
    const auto size = static_cast<std::size_t>(SizeOf(contents));
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        return Reason(EFBIG);
    }
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return Reason(errno);
    }

    // The old bytes, to put back; a file the user may write but not read is
    // rewritten without that safety net.
    QByteArray oldBytes;
    const Descriptor reader(open(ProcPath(fd).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    bool canRestore = false;
    if (reader.IsOpen()) {
        oldBytes.resize(static_cast<qsizetype>(old.st_size));
        const ssize_t got =
            pread(reader.Get(), oldBytes.data(), static_cast<std::size_t>(oldBytes.size()), 0);
        canRestore = got == old.st_size;
    }

    int error = WriteAt(fd, contents);
    if (error == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error = errno;
    }
    if (error == 0 && fdatasync(fd) != 0) {
        error = errno;
    }
    if (error != 0) {
        if (canRestore) {
            WriteAt(fd, Whole(oldBytes));
            if (ftruncate(fd, old.st_size) != 0) {
                // Nothing more can be done; the first reason is the one to tell.
            }
        }
        return Reason(error);
    }
    return std::nullopt;
}

// The name a save of `base` writes its new file under before putting it in
// place: always the same for the same name, so that one left behind by a
// killed save is taken away by the next save of that name; short, so that
// any name the file system accepts leaves room for it.
QByteArray TemporaryName(const QByteArray& base)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : base) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return ".tolvane-" + QByteArray::number(static_cast<qulonglong>(hash), 16) + ".part";
}

enum class Beside { Done, Failed, Impossible };
struct BesideResult {
    Beside outcome;
    QString reason;
};

bool CannotCreateHere(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Writes the new file in the directory and puts it in place of `base` (or
// as `base`, when there is no old file). Impossible: the directory takes no
// new file, or the old file's owner and group cannot be given to the new one.
BesideResult ReplaceBeside(int directory, const QByteArray& base, const struct stat* old,
                           const FileContents& contents)
{
    const QByteArray temporaryName = TemporaryName(base);
    const mode_t createMode = old ? 0600 : 0666;
    // Whatever a killed save left under this name.
    if (unlinkat(directory, temporaryName.constData(), 0) != 0 && errno != ENOENT &&
        CannotCreateHere(errno)) {
        return {Beside::Impossible, {}};
    }
    bool named = false;
    Descriptor file(openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode));
    if (!file.IsOpen()) {
        if (CannotCreateHere(errno)) {
            return {Beside::Impossible, {}};
        }
        // No unnamed files on this file system: a named one, then.
        named = true;
        file.Reset(openat(directory, temporaryName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode));
        if (!file.IsOpen()) {
            const int error = errno;
            return {CannotCreateHere(error) ? Beside::Impossible : Beside::Failed, Reason(error)};
        }
    }
    const auto discard = [&](const QString& reason, Beside outcome = Beside::Failed) {
        if (named) {
            unlinkat(directory, temporaryName.constData(), 0);
        }
        return BesideResult{outcome, reason};
    };

    if (old) {
        // The owner first (it clears set-user-ID bits), then the mode.
        if (fchown(file.Get(), old->st_uid, old->st_gid) != 0) {
            return discard({}, Beside::Impossible);
        }
        if (fchmod(file.Get(), old->st_mode & 07777) != 0) {
            return discard(Reason(errno));
        }
    }
    if (const int error = WriteAt(file.Get(), contents)) {
        return discard(Reason(error));
    }
    if (fdatasync(file.Get()) != 0) {
        return discard(Reason(errno));
    }

    if (!named) {
        const QByteArray& linkName = old ? temporaryName : base;
        if (linkat(AT_FDCWD, ProcPath(file.Get()).constData(), directory, linkName.constData(),
                   AT_SYMLINK_FOLLOW) != 0) {
            return discard(Reason(errno));
        }
        named = true;
        if (!old) {
            return {Beside::Done, {}};
        }
    }
    const int placed =
        old ? renameat(directory, temporaryName.constData(), directory, base.constData())
            : renameat2(directory, temporaryName.constData(), directory, base.constData(),
                        RENAME_NOREPLACE);
    if (placed != 0) {
        return discard(Reason(errno));
    }
    return {Beside::Done, {}};
}

std::pair<QByteArray, QByteArray> DirectoryAndBase(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {QByteArray("."), path};
    }
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// The path of the file a descriptor was opened on, links resolved.
std::optional<QByteArray> RealPath(int fd)
{
    QByteArray path(PATH_MAX, '\0');
    const ssize_t length =
        readlink(ProcPath(fd).constData(), path.data(), static_cast<std::size_t>(path.size()));
    if (length <= 0 || length >= path.size()) {
        return std::nullopt;
    }
    path.truncate(length);
    return path;
}

std::optional<QString> ReplaceRegular(int fd, const struct stat& old, const FileContents& contents)
{
    // Other names of the file would keep the old text if it were replaced.
    if (old.st_nlink == 1) {
        if (const auto realPath = RealPath(fd)) {
            const auto [directoryPath, base] = DirectoryAndBase(*realPath);
            const Descriptor directory(
                open(directoryPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            struct stat there {};
            // The name must still be the file that was opened.
            if (directory.IsOpen() &&
                fstatat(directory.Get(), base.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                there.st_dev == old.st_dev && there.st_ino == old.st_ino) {
                const BesideResult result = ReplaceBeside(directory.Get(), base, &old, contents);
                if (result.outcome == Beside::Done) {
                    return std::nullopt;
                }
                if (result.outcome == Beside::Failed) {
                    return result.reason;
                }
            }
        }
    }
    return RewriteInPlace(fd, old, contents);
}

} // namespace

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    const QByteArray path = QFile::encodeName(fileName);
    const Descriptor fd(open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
        const int error = errno;
        struct stat there {};
        if (error == ENXIO && stat(path.constData(), &there) == 0) {
            if (S_ISFIFO(there.st_mode)) {
                return Reason(error) + QStringLiteral(" (no program is reading from it)");
            }
            if (S_ISSOCK(there.st_mode)) {
                return QStringLiteral("It is a socket, not a file.");
            }
        }
        if (error != ENOENT) {
            return Reason(error);
        }
        if (lstat(path.constData(), &there) == 0 && S_ISLNK(there.st_mode)) {
            // A link to a file that does not exist yet: the file is made where
            // the link points, as any program would. (O_EXCL would refuse to
            // follow the link at all.)
            const Descriptor created(open(
                path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
            if (!created.IsOpen()) {
                return Reason(errno);
            }
            struct stat made {};
            if (fstat(created.Get(), &made) != 0) {
                return Reason(errno);
            }
            if (!S_ISREG(made.st_mode)) {
                return NotAFileToWrite();
            }
            const auto failure = RewriteInPlace(created.Get(), made, contents);
            // An empty file left by a failed save is taken away again; one that
            // another program filled meanwhile has its bytes back and stays.
            if (failure && made.st_size == 0) {
                if (const auto realPath = RealPath(created.Get())) {
                    unlink(realPath->constData());
                }
            }
            return failure;
        }
        const auto [directoryPath, base] = DirectoryAndBase(path);
        const Descriptor directory(
            open(directoryPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!directory.IsOpen()) {
            return Reason(errno);
        }
        const BesideResult result = ReplaceBeside(directory.Get(), base, nullptr, contents);
        if (result.outcome == Beside::Done) {
            return std::nullopt;
        }
        return result.reason.isEmpty() ? Reason(EACCES) : result.reason;
    }

    struct stat old {};
    if (fstat(fd.Get(), &old) != 0) {
        return Reason(errno);
    }
    if (S_ISREG(old.st_mode)) {
        return ReplaceRegular(fd.Get(), old, contents);
    }
    if (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode)) {
        return WriteStream(fd.Get(), contents);
    }
    return NotAFileToWrite();
}

} // namespace tolvane
