#include "commands/linux_files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::linux_files {

void Descriptor::Reset(int fd)
{
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

std::optional<QByteArray> RealPath(int fd)
{
    QByteArray path(PATH_MAX, '\0');
    const ssize_t length =
        readlink(ProcPath(fd).constData(), path.data(), static_cast<std::size_t>(path.size()));
    if (length >= path.size()) {
        errno = ENAMETOOLONG;
    }
    if (length <= 0 || length >= path.size()) {
        return std::nullopt;
    }
    path.truncate(length);
    return path;
}

std::pair<QByteArray, QByteArray> DirectoryAndBase(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {QByteArray("."), path};
    }
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

Descriptor OpenDirectory(const QByteArray& path)
{
    Descriptor directory(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.IsOpen() && errno == EACCES) {
        directory.Reset(open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return directory;
}

bool NameLeadsTo(int directory, const QByteArray& base, dev_t device, ino_t inode)
{
    struct stat there {};
    return fstatat(directory, base.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           there.st_dev == device && there.st_ino == inode;
}

int FreshFacts(int fd, struct stat& facts)
{
    // Asking for them with a forced sync refreshes what fstat then reads.
    struct statx fresh {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0 &&
        errno != ENOSYS) {
        return errno;
    }
    return fstat(fd, &facts) == 0 ? 0 : errno;
}

int FileFlags(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

} // namespace tolvane::linux_files
