// ReplaceFile on Linux. The kernel resolves the name by opening it, so that
// its rules about links (fs.protected_symlinks in a shared sticky directory
// among them) apply to a save as to any program; the rest works from the file
// that was opened, never from the name again.
#include "commands/backup_copy_linux.h"
#include "commands/file_attributes_linux.h"
#include "commands/linux_files.h"
#include "commands/replace_file.h"
#include "commands/temporary_files_linux.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace tolvane {
namespace {

using linux_files::Descriptor;
using linux_files::Reason;

// The longest a FIFO or a device may keep the window waiting for its reader,
// over the whole save.
constexpr int StreamWaitMs = 5000;
// The longest a save waits for another save into the same directory.
constexpr int LockWaitMs = 2000;

// What one attempt came to: done, a reason, or a race with another save (a
// name that appeared, vanished or changed in between), which sends the save
// back to the start; `error` is what to tell should the races go on.
struct Raced {
    int error;
};
using Outcome = std::variant<std::monostate, QString, Raced>;
const Outcome Saved{};

Outcome Failed(int error)
{
    return Reason(error);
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

qint64 SizeOf(const FileContents& contents)
{
    qint64 size = 0;
    contents([&size](QByteArrayView piece) {
        size += piece.size();
        return true;
    });
    return size;
}

// A device or a FIFO, opened without blocking: written as its reader takes
// the bytes, for a few seconds at most in all.
Outcome WriteStream(int fd, const FileContents& contents)
{
    const QDeadlineTimer deadline(StreamWaitMs);
    Outcome outcome = Saved;
    contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const ssize_t written = write(fd, piece.data(), static_cast<std::size_t>(piece.size()));
            if (written > 0) {
                piece = piece.sliced(written);
                continue;
            }
            if (written < 0 && errno != EINTR && errno != EAGAIN) {
                outcome = Failed(errno);
                return false;
            }
            pollfd ready{fd, POLLOUT, 0};
            if (deadline.hasExpired() ||
                (poll(&ready, 1, static_cast<int>(deadline.remainingTime())) == 0)) {
                outcome = QStringLiteral("The program reading from it took more than %1 seconds.")
                              .arg(StreamWaitMs / 1000);
                return false;
            }
        }
        return true;
    });
    return outcome;
}

// Reasons for which a directory or a name may refuse a new file or a rename
// and still let the old file be written.
bool RefusedHere(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY ||
           error == EXDEV || error == ENOSPC || error == EDQUOT;
}

// Writes the new file beside `base` in the directory and renames it to
// `base`. With an old file, the new one carries all it carried first; nullopt
// when the old file cannot be replaced here and is to be rewritten in place.
std::optional<Outcome> ReplaceBeside(int directory, const QByteArray& base, int oldFd,
                                     const struct stat* old, const FileContents& contents)
{
    const bool canRewrite = old != nullptr;
    // A directory where entries may be added but never renamed or removed.
    if (canRewrite && (linux_files::FileFlags(directory) & FS_APPEND_FL) != 0) {
        return std::nullopt;
    }
    RemoveLeftovers(directory, base);
    TemporaryFile temporary;
    if (const int error = CreateTemporary(directory, base, old ? 0600 : 0666, temporary)) {
        if (canRewrite && RefusedHere(error)) {
            return std::nullopt;
        }
        return Failed(error);
    }
    const auto discard = [&](std::optional<Outcome> outcome) {
        unlinkat(directory, temporary.name.constData(), 0);
        return outcome;
    };
    if (canRewrite && !KeepAttributes(oldFd, *old, temporary.file.Get())) {
        return discard(std::nullopt);
    }
    if (const int error = WriteAt(temporary.file.Get(), contents)) {
        return discard(Failed(error));
    }
    if (fdatasync(temporary.file.Get()) != 0) {
        return discard(Failed(errno));
    }
    if (renameat(directory, temporary.name.constData(), directory, base.constData()) != 0) {
        const int error = errno;
        if (error == ENOENT) {
            // Taken away meanwhile, by another save that thought it a leftover.
            return Raced{ENOENT};
        }
        // A name mounted over, a directory that takes new entries but
        // renames none: the old file can still be written in place.
        if (canRewrite && RefusedHere(error)) {
            return discard(std::nullopt);
        }
        return discard(Failed(error));
    }
    // Without this, the rename may be lost with the power even after the
    // save was reported.
    fsync(directory);
    return Saved;
}

// Rewrites a regular file in place, for when it cannot be replaced beside
// itself. The size limit is checked and the space reserved first, so that no
// write should fail half-way, and a copy of the old bytes is kept until the
// end: if a write fails anyway they are put back, and a kill in the middle
// leaves the copy beside the file.
Outcome RewriteInPlace(int fd, const struct stat& old, int directory, const QByteArray& base,
                       const FileContents& contents)
{
    const auto size = static_cast<off_t>(SizeOf(contents));
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        return Failed(EFBIG);
    }
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        return Failed(errno);
    }

    // An empty file has nothing to keep, and one the user may write but not
    // read is rewritten without a copy, as any program would.
    std::optional<BackupCopy> backup;
    if (old.st_size > 0 &&
        faccessat(AT_FDCWD, linux_files::ProcPath(fd).constData(), R_OK, AT_EACCESS) == 0) {
        auto made = BackupCopy::Make(fd, old, directory, base);
        if (auto* reason = std::get_if<QString>(&made)) {
            return QStringLiteral("No copy of the old file could be kept while it is rewritten: ") +
                   *reason;
        }
        backup.emplace(std::move(std::get<BackupCopy>(made)));
    }

    int error = WriteAt(fd, contents);
    if (error == 0 && ftruncate(fd, size) != 0) {
        error = errno;
    }
    if (error == 0 && fdatasync(fd) != 0) {
        error = errno;
    }
    if (error == 0 || !backup) {
        if (backup) {
            backup->Remove();
        }
        return error == 0 ? Saved : Failed(error);
    }
    if (backup->Restore(fd, old.st_size) != 0) {
        return Reason(error) + QStringLiteral(". A copy of the old file is in \"%1\".")
                                   .arg(QFile::decodeName(backup->Path()));
    }
    backup->Remove();
    return Failed(error);
}

// Saves into one directory, by this program or another copy of it, take turns
// (the lock goes with the descriptor), so that two saves of the same name do
// not meet half-way. A lock that stays held, by some other program, is not
// waited on for ever, and none is taken in a directory shared with other
// users (sticky), where anyone could hold it.
linux_files::Descriptor WaitForOtherSaves(const QByteArray& path)
{
    Descriptor directory(open(linux_files::DirectoryAndBase(path).first.constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat facts {};
    if (!directory.IsOpen() || fstat(directory.Get(), &facts) != 0 ||
        (facts.st_mode & S_ISVTX) != 0) {
        return Descriptor();
    }
    const QDeadlineTimer deadline(LockWaitMs);
    while (flock(directory.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
           !deadline.hasExpired()) {
        usleep(5'000);
    }
    return directory;
}

Outcome SaveRegular(int fd, const struct stat& old, const FileContents& contents)
{
    const auto realPath = linux_files::RealPath(fd);
    if (!realPath) {
        return Failed(errno);
    }
    const auto [directoryPath, base] = linux_files::DirectoryAndBase(*realPath);
    const Descriptor directory = linux_files::OpenDirectory(directoryPath);
    if (!directory.IsOpen()) {
        return Failed(errno);
    }
    // Replaced by another program since it was opened.
    if (!linux_files::NameLeadsTo(directory.Get(), base, old.st_dev, old.st_ino)) {
        return Raced{EAGAIN};
    }
    // Other names of the file would keep the old text if it were replaced.
    if (old.st_nlink == 1) {
        if (auto replaced = ReplaceBeside(directory.Get(), base, fd, &old, contents)) {
            return *replaced;
        }
    }
    return RewriteInPlace(fd, old, directory.Get(), base, contents);
}

// A name with nothing behind it: made as a complete file, or, in a directory
// that renames nothing, written directly.
Outcome CreateNew(const QByteArray& path, const FileContents& contents)
{
    const auto [directoryPath, base] = linux_files::DirectoryAndBase(path);
    const Descriptor directory = linux_files::OpenDirectory(directoryPath);
    if (!directory.IsOpen()) {
        return Failed(errno);
    }
    if ((linux_files::FileFlags(directory.Get()) & FS_APPEND_FL) == 0) {
        return *ReplaceBeside(directory.Get(), base, -1, nullptr, contents);
    }
    const Descriptor file(openat(directory.Get(), base.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.IsOpen()) {
        return errno == EEXIST ? Outcome(Raced{EEXIST}) : Failed(errno);
    }
    if (const int error = WriteAt(file.Get(), contents); error != 0 || fdatasync(file.Get()) != 0) {
        const int reason = error != 0 ? error : errno;
        // The entry stays in such a directory; at least it holds nothing.
        if (ftruncate(file.Get(), 0) != 0) {
            // Nothing more can be done; the first reason is the one to tell.
        }
        return Failed(reason);
    }
    return Saved;
}

// A link to a file that does not exist yet: the file is made where the link
// points, as any program would (O_EXCL would refuse to follow the link).
Outcome CreateThroughLink(const QByteArray& path, const FileContents& contents)
{
    const Descriptor created(
        open(path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
    if (!created.IsOpen()) {
        return Failed(errno);
    }
    struct stat made {};
    if (fstat(created.Get(), &made) != 0) {
        return Failed(errno);
    }
    if (!S_ISREG(made.st_mode) || made.st_size != 0) {
        return Raced{EEXIST}; // something else was made there meanwhile
    }
    const int error = WriteAt(created.Get(), contents);
    if (error == 0 && fdatasync(created.Get()) == 0) {
        return Saved;
    }
    const int reason = error != 0 ? error : errno;
    // The empty file made for the save goes again.
    if (const auto realPath = linux_files::RealPath(created.Get())) {
        unlink(realPath->constData());
    }
    return Failed(reason);
}

// One attempt: what the name leads to decides how it is saved.
Outcome SaveOnce(const QByteArray& path, const FileContents& contents)
{
    const Descriptor turn = WaitForOtherSaves(path);
    struct stat there {};
    // Never opened for writing: closing it would make the system read the
    // disk's partitions again.
    if (stat(path.constData(), &there) == 0 && S_ISBLK(there.st_mode)) {
        return QStringLiteral("It is a block device; block devices are not written.");
    }
    const Descriptor fd(open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
        const int error = errno;
        if (error == ENXIO && stat(path.constData(), &there) == 0) {
            if (S_ISFIFO(there.st_mode)) {
                return Reason(error) + QStringLiteral(" (no program is reading from it)");
            }
            if (S_ISSOCK(there.st_mode)) {
                return QStringLiteral("It is a socket, not a file.");
            }
        }
        if (error != ENOENT) {
            return Failed(error);
        }
        if (lstat(path.constData(), &there) == 0 && S_ISLNK(there.st_mode)) {
            return CreateThroughLink(path, contents);
        }
        return CreateNew(path, contents);
    }
    if (const int error = linux_files::FreshFacts(fd.Get(), there)) {
        return Failed(error);
    }
    switch (there.st_mode & S_IFMT) {
    case S_IFREG:
        return SaveRegular(fd.Get(), there, contents);
    case S_IFIFO:
    case S_IFCHR:
        return WriteStream(fd.Get(), contents);
    default:
        return QStringLiteral("It is not a regular file, a device or a FIFO.");
    }
}

} // namespace

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    const QByteArray path = QFile::encodeName(fileName);
    // A race with another save is met by looking again, a few times.
    constexpr int Attempts = 8;
    for (int attempt = 1;; ++attempt) {
        const Outcome outcome = SaveOnce(path, contents);
        if (const auto* reason = std::get_if<QString>(&outcome)) {
            return *reason;
        }
        if (const auto* raced = std::get_if<Raced>(&outcome)) {
            if (attempt == Attempts) {
                return Reason(raced->error);
            }
            continue;
        }
        return std::nullopt;
    }
}

} // namespace tolvane
