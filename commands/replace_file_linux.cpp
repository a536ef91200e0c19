// ReplaceFile on Linux, in the contract's steps: find the file as the kernel
// resolves the name, write a whole new file beside it, give it what the old
// one carries, rename it into place, sync the folder. Nothing is ever written
// into the old file, and no step waits on another program.
#include "commands/file_attributes_linux.h"
#include "commands/replace_file.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace tolvane {
namespace {

// A step's failure in words; nothing when it went well.
using Outcome = std::optional<QString>;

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
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int Get() const { return fd_; }
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd = -1)
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// Opening this opens the file itself, whatever its name is by then.
QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// "a/b/c" → {"a/b", "c"}; "c" → {".", "c"}; "/c" → {"/", "c"}.
std::pair<QByteArray, QByteArray> FolderAndBase(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return {QByteArray("."), path};
    }
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// Unguessable, so that no other user can plant anything under it, and short,
// so that it fits wherever the file's own name does.
QByteArray HiddenName()
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = ".tolvane-";
    for (int letter = 0; letter < 16; ++letter) {
        name += Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
    }
    return name + ".tmp";
}

// The folder the file is in, its name there, and the old file if there is one.
struct Place {
    Descriptor folder;
    bool folderReadable = false; // only a readable folder can be synced
    struct stat folderFacts {};
    QByteArray base;
    Descriptor old; // open for reading; closed for a new name
    struct stat oldFacts {};
};

// The new file, unnamed while it has no name.
struct NewFile {
    Descriptor fd;
    QByteArray name;
};

Outcome OpenFolder(const QByteArray& path, Place& place)
{
    place.folder.Reset(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    place.folderReadable = place.folder.IsOpen();
    // A folder one may search and write but not read is only not synced.
    if (!place.folder.IsOpen() && errno == EACCES) {
        place.folder.Reset(open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!place.folder.IsOpen() || fstat(place.folder.Get(), &place.folderFacts) != 0) {
        return Reason(errno);
    }
    // Removed, it takes no new entry, whatever the file system says instead.
    return place.folderFacts.st_nlink == 0 ? std::optional(Reason(ENOENT)) : std::nullopt;
}

// Step 1: where the file is. The kernel follows the links, with its rules
// about them; only a regular file is ever opened, and only for reading what
// it carries, without waiting for anyone's lease.
Outcome Find(const QByteArray& path, Place& place)
{
    auto [folderPath, base] = FolderAndBase(path);
    if (auto failed = OpenFolder(folderPath, place)) {
        return failed;
    }
    struct stat entry {};
    if (fstatat(place.folder.Get(), base.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        place.base = base;
        return errno == ENOENT ? std::nullopt : std::optional(Reason(errno));
    }
    const bool link = S_ISLNK(entry.st_mode);
    const Descriptor found(
        openat(place.folder.Get(), base.constData(), O_PATH | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
    if (!found.IsOpen()) {
        return errno == ENOENT ? QStringLiteral("It is a link to a file that does not exist.")
                               : Reason(errno);
    }
    if (fstat(found.Get(), &place.oldFacts) != 0) {
        return Reason(errno);
    }
    if (S_ISDIR(place.oldFacts.st_mode)) {
        return Reason(EISDIR);
    }
    if (!S_ISREG(place.oldFacts.st_mode)) {
        return QStringLiteral("It is not a regular file; only regular files are written.");
    }
    if (link) {
        // The link's file is replaced where it is: the kernel says where.
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = readlink(ProcPath(found.Get()).constData(), target.data(), PATH_MAX);
        if (length <= 0 || length >= PATH_MAX) {
            return Reason(length < 0 ? errno : ENAMETOOLONG);
        }
        target.truncate(length);
        std::tie(folderPath, base) = FolderAndBase(target);
        if (auto failed = OpenFolder(folderPath, place)) {
            return failed;
        }
        if (fstatat(place.folder.Get(), base.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            entry.st_dev != place.oldFacts.st_dev || entry.st_ino != place.oldFacts.st_ino) {
            return QStringLiteral("Another program moved or replaced it just now.");
        }
    }
    place.base = base;
    place.old.Reset(open(ProcPath(found.Get()).constData(),
                         O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!place.old.IsOpen()) {
        // Where the file system forgets a replaced file nobody has open (FUSE).
        if (errno == ENOENT) {
            return QStringLiteral("Another program moved or replaced it just now.");
        }
        return errno == EWOULDBLOCK
                   ? QStringLiteral("Another program holds it and asked to be told before it "
                                    "changes; try again in a moment.")
                   : QStringLiteral("What it carries cannot be read: ") + Reason(errno);
    }
    return std::nullopt;
}

// What the kernel refuses, or this program refuses where the kernel would
// let it through, in words, before a byte is written. At the rename, the
// kernel decides.
Outcome WhyNot(const Place& place)
{
    const int folderFlags = place.folderReadable ? FileFlags(place.folder.Get()) : 0;
    if ((folderFlags & FS_IMMUTABLE_FL) != 0) {
        return QStringLiteral("The folder is immutable: nothing in it may change.");
    }
    if (!place.old.IsOpen()) {
        return std::nullopt;
    }
    if ((folderFlags & FS_APPEND_FL) != 0) {
        return QStringLiteral("The folder is append-only: files may be added to it, but none "
                              "replaced.");
    }
    const int flags = FileFlags(place.old.Get());
    if ((flags & FS_IMMUTABLE_FL) != 0) {
        return QStringLiteral("The file is immutable: it may not change.");
    }
    if ((flags & FS_APPEND_FL) != 0) {
        return QStringLiteral("The file is append-only: it may be added to, but not replaced.");
    }
    // Where only an entry's owner may replace it, a file of another user's is
    // not taken, not even by root, who would hand the text to that user.
    if ((place.folderFacts.st_mode & S_ISVTX) != 0 && place.oldFacts.st_uid != geteuid()) {
        return QStringLiteral("It belongs to another user, in a folder where only a file's "
                              "owner may replace it.");
    }
    // The file's own rights say whether it may change, as they do for any
    // program that would write it.
    if (faccessat(AT_FDCWD, ProcPath(place.old.Get()).constData(), W_OK, AT_EACCESS) != 0) {
        return Reason(errno);
    }
    return std::nullopt;
}

// The kernel's refusal of a new entry or a rename, in words.
QString Refused(int error, const Place& place)
{
    if (error == EBUSY) {
        return QStringLiteral("Something is mounted over it, so it cannot be replaced.");
    }
    if (error == EPERM || error == EACCES) {
        if (auto words = WhyNot(place)) {
            return *words;
        }
    }
    return Reason(error);
}

// Step 2: a new file beside the old one. Unnamed where the file system has
// such files; otherwise under a hidden name, readable by no one else while
// it is written.
Outcome Create(const Place& place, NewFile& file)
{
    const int folder = place.folder.Get();
    // Unnamed, it is no one else's to open whatever its mode.
    file.fd.Reset(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                         place.old.IsOpen() ? 0600 : 0666));
    if (file.fd.IsOpen()) {
        return std::nullopt;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return Refused(errno, place);
    }
    // An append-only folder would keep the hidden name for good.
    if ((FileFlags(folder) & FS_APPEND_FL) != 0) {
        return QStringLiteral("The folder is append-only, and its file system cannot add a "
                              "file whole.");
    }
    const QByteArray name = HiddenName();
    file.fd.Reset(openat(folder, name.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.fd.IsOpen()) {
        return Refused(errno, place);
    }
    file.name = name;
    return std::nullopt;
}

// Step 3: the contents, whole, on the disk.
Outcome Write(int fd, const FileContents& contents)
{
    off_t offset = 0;
    int error = 0;
    const bool whole = contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const ssize_t written =
                pwrite(fd, piece.data(), static_cast<std::size_t>(piece.size()), offset);
            if (written <= 0) {
                error = written < 0 ? errno : EIO;
                return false;
            }
            offset += written;
            piece = piece.sliced(written);
        }
        return true;
    });
    if (error != 0 || !whole) {
        return Reason(error != 0 ? error : ECANCELED);
    }
    return fdatasync(fd) == 0 ? std::nullopt : std::optional(Reason(errno));
}

// Step 4: what the old file carries; a new name's file, the rights any new
// file gets here.
Outcome Give(const Place& place, const NewFile& file)
{
    if (place.old.IsOpen()) {
        return GiveAttributes(place.old.Get(), place.oldFacts, file.fd.Get());
    }
    if (file.name.isEmpty()) {
        return std::nullopt; // made with them
    }
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(file.fd.Get(), 0666 & ~mask) == 0 ? std::nullopt : std::optional(Reason(errno));
}

// Step 5: in one step, at the name. Only a rename replaces: an unnamed file
// is given a hidden name first, unless the name is free.
Outcome PutInPlace(const Place& place, NewFile& file)
{
    const int folder = place.folder.Get();
    const QByteArray self = ProcPath(file.fd.Get());
    if (file.name.isEmpty()) {
        if (!place.old.IsOpen()) {
            if (linkat(AT_FDCWD, self.constData(), folder, place.base.constData(),
                       AT_SYMLINK_FOLLOW) == 0) {
                return std::nullopt;
            }
            // Made by another program meanwhile: replaced like any other.
            if (errno != EEXIST) {
                return Refused(errno, place);
            }
        }
        const QByteArray name = HiddenName();
        if (linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) != 0) {
            return Refused(errno, place);
        }
        file.name = name;
    }
    if (renameat(folder, file.name.constData(), folder, place.base.constData()) != 0) {
        return Refused(errno, place);
    }
    file.name.clear();
    return std::nullopt;
}

// Step 6: the folder's new entry on the disk, without which the rename may
// be lost with the power after the save was reported.
Outcome SyncFolder(const Place& place)
{
    if (!place.folderReadable || fsync(place.folder.Get()) == 0 || errno == EINVAL) {
        return std::nullopt;
    }
    return QStringLiteral("It was put in place, but the disk reported an error while "
                          "recording it: ") +
           Reason(errno);
}

} // namespace

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    Place place;
    NewFile file;
    Outcome failed = Find(QFile::encodeName(fileName), place);
    if (!failed) {
        failed = WhyNot(place);
    }
    if (!failed) {
        failed = Create(place, file);
    }
    if (!failed) {
        failed = Write(file.fd.Get(), contents);
    }
    if (!failed) {
        failed = Give(place, file);
    }
    if (!failed) {
        failed = PutInPlace(place, file);
    }
    if (failed && !file.name.isEmpty()) {
        unlinkat(place.folder.Get(), file.name.constData(), 0);
    }
    return failed ? failed : SyncFolder(place);
}

} // namespace tolvane
