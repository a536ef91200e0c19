/*
 * Implements the Linux helpers that Save's steps share: a descriptor owner, lookups of a file's
 * path and directory through /proc/self/fd, checks on directory entries and chattr flags, and the
 * write and copy loops. OpenDirectoryOf chains PathOf and DirectoryAndBase. Every helper that
 * returns a Step gives Done or Failed with an errno and leaves the wording to the caller.
 */
#include "commands/linux_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <tuple>
#include <unistd.h>

namespace tolvane::linux_files {

void Descriptor::Reset(int fd)
{
    // The held descriptor is closed before the new one is taken, so Reset(-1) only releases it,
    // and a moved-from Descriptor, holding -1, closes nothing.
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

std::pair<QByteArray, QByteArray> DirectoryAndBase(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {QByteArray("."), path};
    }
    // A slash at index 0 keeps the root as the directory, so "/c" gives "/" rather than an empty
    // path.
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

Descriptor OpenDirectory(const QByteArray& path)
{
    Descriptor directory(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Without read permission the directory is opened again with O_PATH, which still serves as a
    // base for the *at calls but cannot be read.
    if (!directory.IsOpen() && errno == EACCES) {
        directory.Reset(open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return directory;
}

Step PathOf(int fd, QByteArray& path)
{
    path = QByteArray(PATH_MAX, '\0');
    const ssize_t length = readlink(ProcPath(fd).constData(), path.data(), PATH_MAX);
    // A length of PATH_MAX may mean readlink cut the path short, so it counts as too long; a
    // length of 0 also fails, as ENAMETOOLONG.
    if (length <= 0 || length >= PATH_MAX) {
        return Failed(length < 0 ? errno : ENAMETOOLONG);
    }
    path.truncate(length);
    return Done();
}

Step OpenDirectoryOf(int fd, Descriptor& directory, QByteArray& base)
{
    QByteArray path;
    if (const Step found = PathOf(fd, path); found.next != Next::Saved) {
        return found;
    }
    QByteArray directoryPath;
    std::tie(directoryPath, base) = DirectoryAndBase(path);
    directory = OpenDirectory(directoryPath);
    return directory.IsOpen() ? Done() : Failed(errno);
}

bool KeepsEveryEntry(int directory)
{
    return (FileFlags(directory) & FS_APPEND_FL) != 0;
}

bool NameLeadsTo(int directory, const QByteArray& base, const struct stat& facts)
{
    struct stat there {};
    return fstatat(directory, base.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           there.st_dev == facts.st_dev && there.st_ino == facts.st_ino;
}

Step FreshFacts(int fd, struct stat& facts)
{
    // Asking for them with a forced sync refreshes what fstat then reads.
    struct statx fresh {};
    // ENOSYS, where statx is missing, is not a failure: fstat then reads the cached facts.
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0 &&
        errno != ENOSYS) {
        return Failed(errno);
    }
    return fstat(fd, &facts) == 0 ? Done() : Failed(errno);
}

int FileFlags(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

Step WriteAll(int fd, const FileContents& contents)
{
    off_t offset = 0;
    int error = 0;
    contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const ssize_t written =
                pwrite(fd, piece.data(), static_cast<std::size_t>(piece.size()), offset);
            // A write of 0 bytes would loop forever, so it fails as EIO, and returning false stops
            // contents from handing out more pieces.
            if (written <= 0) {
                error = written < 0 ? errno : EIO;
                return false;
            }
            offset += written;
            piece = piece.sliced(written);
        }
        return true;
    });
    return error == 0 ? Done() : Failed(error);
}

Step CopyBytes(int from, int to, off_t size)
{
    // In the kernel, between any two file systems, a gigabyte at a time at
    // most: memory stays small whatever the file's size.
    off_t offset = 0;
    // sendfile writes at the current position of `to`, so that position is moved to the start
    // first; `offset` advances only the reading side.
    if (lseek(to, 0, SEEK_SET) != 0) {
        return Failed(errno);
    }
    while (offset < size) {
        const ssize_t copied = sendfile(
            to, from, &offset, static_cast<std::size_t>(std::min<off_t>(size - offset, 1 << 30)));
        if (copied <= 0) {
            return Failed(copied < 0 ? errno : EIO); // 0: the file shrank meanwhile
        }
    }
    return Done();
}

} // namespace tolvane::linux_files
