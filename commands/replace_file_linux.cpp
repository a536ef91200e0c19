// ReplaceFile on Linux, in the contract's steps: find the file as the kernel
// resolves the name, write a whole new file beside it, give it what the old
// one carries, rename it into place, sync the folder. Nothing is ever written
// into the old file, and no step waits on another program.
#include "commands/replace_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <linux/xattr.h>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

// A step's failure in words; nothing when it went well.
using Outcome = std::optional<QString>;

// A file descriptor that closes itself.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) { Reset(fd); }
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
    int fd_ = -1;
};

// Opening this opens the file itself, whatever its name is by then.
QByteArray ProcPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// Unguessable, so that no other user can plant anything under it, and
// short, so that it fits wherever the file's own name does.
QByteArray HiddenName()
{
    return ".tolvane-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
}

// The flags chattr shows; 0 where the file system keeps none.
int FileFlags(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

const QString MovedMeanwhile = QStringLiteral("Another program moved or replaced it just now.");

// The folder the file is in, its name there, and the old file if there is one.
struct Place {
    Descriptor folder; // only searchable where it may not be read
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

// The folder of `path`, and the file's name there.
Outcome OpenFolder(const QString& path, Place& place)
{
    const QFileInfo file(path);
    const QByteArray folder = QFile::encodeName(file.path());
    place.base = QFile::encodeName(file.fileName());
    place.folder.Reset(open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder.IsOpen() && errno == EACCES) {
        place.folder.Reset(open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    if (!place.folder.IsOpen() || fstat(place.folder.Get(), &place.folderFacts) != 0) {
        return qt_error_string();
    }
    // Removed, it takes no new entry, whatever the file system says instead.
    return place.folderFacts.st_nlink == 0 ? std::optional(qt_error_string(ENOENT)) : std::nullopt;
}

// Step 1: where the file is. The kernel follows the links, with its rules
// about them; only a regular file is ever opened, and only for reading what
// it carries, without waiting for anyone's lease.
Outcome Find(const QString& path, Place& place)
{
    if (auto failed = OpenFolder(path, place)) {
        return failed;
    }
    struct stat entry {};
    if (fstatat(place.folder.Get(), place.base.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::nullopt : std::optional(qt_error_string());
    }
    const bool link = S_ISLNK(entry.st_mode);
    const Descriptor found(openat(place.folder.Get(), place.base.constData(),
                                  O_PATH | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
    if (!found.IsOpen()) {
        return errno == ENOENT ? QStringLiteral("It is a link to a file that does not exist.")
                               : qt_error_string();
    }
    // Where the file system forgets a replaced file nobody has open (FUSE),
    // the file found a moment ago may be gone by the next question.
    if (fstat(found.Get(), &place.oldFacts) != 0) {
        return errno == ENOENT ? MovedMeanwhile : qt_error_string();
    }
    if (S_ISDIR(place.oldFacts.st_mode)) {
        return qt_error_string(EISDIR);
    }
    if (!S_ISREG(place.oldFacts.st_mode)) {
        return QStringLiteral("It is not a regular file; only regular files are written.");
    }
    if (link) {
        // The link's file is replaced where it is: the kernel says where.
        const QString target = QFile::symLinkTarget(QFile::decodeName(ProcPath(found.Get())));
        if (auto failed = OpenFolder(target, place)) {
            return failed;
        }
        if (fstatat(place.folder.Get(), place.base.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            entry.st_dev != place.oldFacts.st_dev || entry.st_ino != place.oldFacts.st_ino) {
            return MovedMeanwhile;
        }
    }
    place.old.Reset(
        open(ProcPath(found.Get()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!place.old.IsOpen()) {
        if (errno == ENOENT) {
            return MovedMeanwhile;
        }
        return errno == EWOULDBLOCK
                   ? QStringLiteral("Another program holds it and asked to be told before it "
                                    "changes; try again in a moment.")
                   : QStringLiteral("What it carries cannot be read: ") + qt_error_string();
    }
    return std::nullopt;
}

// What the kernel refuses, or this program refuses where the kernel would
// let it through, in words, before a byte is written. At the rename, the
// kernel decides.
Outcome WhyNot(const Place& place)
{
    const int folderFlags = FileFlags(place.folder.Get());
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
        return qt_error_string();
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
    return qt_error_string(error);
}

// Step 2: a new file beside the old one. Unnamed where the file system has
// such files; otherwise under a hidden name, readable by no one else while
// it is written.
Outcome Create(const Place& place, NewFile& file)
{
    const int folder = place.folder.Get();
    // Unnamed, it is no one else's to open whatever its mode.
    file.fd.Reset(
        openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, place.old.IsOpen() ? 0600 : 0666));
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
        return qt_error_string(error != 0 ? error : ECANCELED);
    }
    return fdatasync(fd) == 0 ? std::nullopt : std::optional(qt_error_string());
}

// The names of the file's extended attributes; none where the file system
// keeps none. The kernel hands out no list longer than its limit.
std::optional<std::vector<std::string>> AttributeNames(int fd)
{
    std::string list(XATTR_LIST_MAX, '\0');
    const ssize_t listed = flistxattr(fd, list.data(), list.size());
    if (listed < 0) {
        return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed); at += names.back().size() + 1) {
        names.emplace_back(list.c_str() + at);
    }
    return names;
}

// The new file's attributes made the old one's: those it inherited from its
// folder (a default ACL, say) taken away, the others copied.
Outcome GiveExtendedAttributes(int from, int to)
{
    const auto wanted = AttributeNames(from);
    const auto present = wanted ? AttributeNames(to) : std::nullopt;
    if (!present) {
        return QStringLiteral("Its extended attributes cannot be read: ") + qt_error_string();
    }
    for (const std::string& name : *present) {
        // Gone already where it was another name of one removed before (XFS
        // shows root its ACLs twice).
        if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() &&
            fremovexattr(to, name.c_str()) != 0 && errno != ENODATA) {
            return QStringLiteral("An attribute the folder gives new files (%1) cannot be "
                                  "taken away: %2")
                .arg(QString::fromStdString(name), qt_error_string());
        }
    }
    std::string value(XATTR_SIZE_MAX, '\0');
    for (const std::string& name : *wanted) {
        const ssize_t got = fgetxattr(from, name.c_str(), value.data(), value.size());
        if (got < 0 || fsetxattr(to, name.c_str(), value.data(), std::size_t(got), 0) != 0) {
            return QStringLiteral("Its extended attribute %1 cannot be given to a new file: %2")
                .arg(QString::fromStdString(name), qt_error_string());
        }
    }
    return std::nullopt;
}

// Immutable and append-only are not given: the old file had neither, or it
// would not be replaced.
Outcome GiveFlags(int from, int to)
{
    constexpr int Given = FS_FL_USER_MODIFIABLE & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    const int wanted = FileFlags(from) & Given;
    int flags = FileFlags(to);
    if ((flags & Given) == wanted) {
        return std::nullopt;
    }
    flags = (flags & ~Given) | wanted;
    if (ioctl(to, FS_IOC_SETFLAGS, &flags) != 0) {
        return QStringLiteral("Its flags (chattr) cannot be given to a new file: ") +
               qt_error_string();
    }
    return std::nullopt;
}

// Step 4: what the old file carries, given to the new one: its owner where
// the system allows it, its group, every extended attribute the user can see
// (ACLs among them), its mode and the chattr flags a user may set. A new
// name's file gets the rights any new file gets here.
Outcome Give(const Place& place, const NewFile& file)
{
    const int to = file.fd.Get();
    const struct stat& old = place.oldFacts;
    if (!place.old.IsOpen()) {
        const mode_t mask = umask(0);
        umask(mask);
        // An unnamed file was made with them.
        return file.name.isEmpty() || fchmod(to, 0666 & ~mask) == 0
                   ? std::nullopt
                   : std::optional(qt_error_string());
    }
    // The owner first, as giving it clears set-user-ID bits; the mode after
    // the ACL, whose mask is the mode's group bits.
    struct stat now {};
    if (fstat(to, &now) != 0) {
        return qt_error_string();
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(to, old.st_uid, old.st_gid) != 0) {
        // Only a privileged program gives a file away; its group, a member of
        // that group may give. A file of another group would show the text to
        // others than the old file did.
        if (errno != EPERM || fchown(to, static_cast<uid_t>(-1), old.st_gid) != 0) {
            return QStringLiteral("Its group cannot be given to a new file of yours: ") +
                   qt_error_string();
        }
    }
    if (auto failed = GiveExtendedAttributes(place.old.Get(), to)) {
        return failed;
    }
    if (fchmod(to, old.st_mode & 07777) != 0) {
        return qt_error_string();
    }
    return GiveFlags(place.old.Get(), to);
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
// be lost with the power after the save was reported. The disk's reason when
// it fails.
Outcome SyncFolder(int folder)
{
    // A folder that was not opened for reading cannot be synced.
    if (fsync(folder) == 0 || errno == EINVAL || errno == EBADF) {
        return std::nullopt;
    }
    return qt_error_string();
}

// The folder's sync now, or left to the caller's SyncAll, once for the folder.
Outcome SyncFolder(const Place& place, FolderSyncs* later)
{
    if (!later) {
        if (auto failed = SyncFolder(place.folder.Get())) {
            return QStringLiteral("It was put in place, but the disk reported an error while "
                                  "recording it: ") +
                   *failed;
        }
        return std::nullopt;
    }
    const auto folder = std::make_shared<Descriptor>(fcntl(place.folder.Get(), F_DUPFD_CLOEXEC, 0));
    if (!folder->IsOpen()) {
        return SyncFolder(place, nullptr);
    }
    later->Add(std::to_string(place.folderFacts.st_dev) + ':' +
                   std::to_string(place.folderFacts.st_ino),
               [folder] { return SyncFolder(folder->Get()); });
    return std::nullopt;
}

} // namespace

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents,
                                   FolderSyncs* later)
{
    Place place;
    NewFile file;
    // clang-format off
    const std::function<Outcome()> steps[] = {
        [&] { return Find(fileName, place); },
        [&] { return WhyNot(place); },
        [&] { return Create(place, file); },
        [&] { return Write(file.fd.Get(), contents); },
        [&] { return Give(place, file); },
        [&] { return PutInPlace(place, file); },
    };
    // clang-format on
    Outcome failed;
    for (const auto& step : steps) {
        if ((failed = step())) {
            break;
        }
    }
    if (failed && !file.name.isEmpty()) {
        unlinkat(place.folder.Get(), file.name.constData(), 0);
    }
    return failed ? failed : SyncFolder(place, later);
}

} // namespace tolvane
