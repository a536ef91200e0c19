#include "commands/backup_copy_linux.h"

#include "commands/temporary_files_linux.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tolvane {
namespace {

using linux_files::Descriptor;

// Copies [offset, end) of `from` to `to` through the kernel where it can, and
// through a small buffer where the file systems differ.
int CopyRange(int from, int to, off_t offset, off_t end)
{
    bool inKernel = true;
    std::vector<char> buffer;
    while (offset < end) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(end - offset, 1 << 20));
        if (inKernel) {
            loff_t in = offset;
            loff_t out = offset;
            const ssize_t copied = copy_file_range(from, &in, to, &out, length, 0);
            if (copied > 0) {
                offset += copied;
                continue;
            }
            if (copied == 0) {
                return EIO; // the file shrank underneath
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF) {
                return errno;
            }
            inKernel = false;
            buffer.resize(1 << 20);
        }
        const ssize_t got = pread(from, buffer.data(), length, offset);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got < 0 ? errno : EIO;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = pwrite(to, buffer.data() + done,
                                           static_cast<std::size_t>(got - done), offset + done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return written < 0 ? errno : EIO;
            }
            done += written;
        }
        offset += got;
    }
    return 0;
}

// A name no other entry has: "<base>~" and six letters or digits, or a short
// one of the program's own where that would be too long for the directory.
int CreateBeside(int directory, const QByteArray& base, Descriptor& file, QByteArray& name)
{
    for (const QByteArray& stem : {base + '~', QByteArray("tolvane~")}) {
        for (int attempt = 0; attempt < 16; ++attempt) {
            name = stem + RandomLetters(6);
            file.Reset(openat(directory, name.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (file.IsOpen()) {
                return 0;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        if (errno != ENAMETOOLONG) {
            return errno;
        }
    }
    return errno;
}

} // namespace

int CopyBytes(int from, int to, off_t size)
{
    for (off_t offset = 0; offset < size;) {
        off_t data = lseek(from, offset, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break; // only a hole from here to the end
        }
        off_t hole = data < 0 ? size : lseek(from, data, SEEK_HOLE);
        if (data < 0 || hole < 0) {
            data = offset; // no holes told: all of it is data
            hole = size;
        }
        if (const int error = CopyRange(from, to, data, std::min(hole, size))) {
            return error;
        }
        offset = hole;
    }
    return ftruncate(to, size) == 0 ? 0 : errno;
}

std::variant<BackupCopy, QString> BackupCopy::Make(int fd, const struct stat& old, int directory,
                                                   const QByteArray& base)
{
    const Descriptor reader(
        open(linux_files::ProcPath(fd).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!reader.IsOpen()) {
        return linux_files::Reason(errno);
    }
    BackupCopy copy;
    int error = 0;
    const QByteArray temporaryFolder = QFile::encodeName(QDir::tempPath());
    for (const QByteArray& folder : {QByteArray(), temporaryFolder}) {
        // A directory that keeps every entry made in it would keep the copy.
        if (folder.isEmpty() && (linux_files::FileFlags(directory) & FS_APPEND_FL) != 0) {
            continue;
        }
        copy.directory_ = folder.isEmpty() ? Descriptor(fcntl(directory, F_DUPFD_CLOEXEC, 0))
                                           : linux_files::OpenDirectory(folder);
        if (!copy.directory_.IsOpen()) {
            error = errno;
            continue;
        }
        error = CreateBeside(copy.directory_.Get(), base, copy.file_, copy.name_);
        if (error != 0) {
            continue;
        }
        // Readable by whoever could read the file, should a kill leave it.
        if (fchown(copy.file_.Get(), old.st_uid, old.st_gid) != 0 ||
            fchmod(copy.file_.Get(), old.st_mode & 0777) != 0) {
            // It stays the saver's own, which is safe.
        }
        error = CopyBytes(reader.Get(), copy.file_.Get(), old.st_size);
        if (error == 0 && fdatasync(copy.file_.Get()) != 0) {
            error = errno;
        }
        if (error == 0) {
            const auto path = linux_files::RealPath(copy.file_.Get());
            copy.path_ = path.value_or(copy.name_);
            return copy;
        }
        copy.Remove();
    }
    return linux_files::Reason(error);
}

int BackupCopy::Restore(int fd, off_t size) const
{
    // Emptied first, so that the new bytes do not stay where the old file
    // had a hole.
    if (ftruncate(fd, 0) != 0) {
        return errno;
    }
    if (const int error = CopyBytes(file_.Get(), fd, size)) {
        return error;
    }
    return fdatasync(fd) == 0 ? 0 : errno;
}

void BackupCopy::Remove() const
{
    struct stat facts {};
    if (fstat(file_.Get(), &facts) == 0 &&
        linux_files::NameLeadsTo(directory_.Get(), name_, facts.st_dev, facts.st_ino)) {
        unlinkat(directory_.Get(), name_.constData(), 0);
    }
}

} // namespace tolvane
