#include "commands/file_attributes_linux.h"

#include <cerrno>
#include <cstring>
#include <linux/fs.h>
#include <linux/xattr.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tolvane {
namespace {

using Attributes = std::map<std::string, std::string>;

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every extended attribute of the file, by name; none where the file system
// keeps none. The kernel hands out no list and no value longer than its
// limits.
std::optional<Attributes> ExtendedAttributes(int fd)
{
    std::string names(XATTR_LIST_MAX, '\0');
    const ssize_t listed = flistxattr(fd, names.data(), names.size());
    if (listed < 0) {
        return errno == ENOTSUP ? std::optional(Attributes{}) : std::nullopt;
    }
    names.resize(static_cast<std::size_t>(listed));
    Attributes attributes;
    std::string value(XATTR_SIZE_MAX, '\0');
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
        if (got < 0) {
            return std::nullopt;
        }
        attributes.emplace(name, value.substr(0, static_cast<std::size_t>(got)));
    }
    return attributes;
}

// The new file's attributes made the old one's: those it inherited from its
// folder (a default ACL, say) taken away, the others copied.
std::optional<QString> GiveExtendedAttributes(int from, int to)
{
    const auto wanted = ExtendedAttributes(from);
    const auto present = wanted ? ExtendedAttributes(to) : std::nullopt;
    if (!present) {
        return QStringLiteral("Its extended attributes cannot be read: ") + Reason(errno);
    }
    for (const auto& [name, value] : *present) {
        if (!wanted->contains(name) && fremovexattr(to, name.c_str()) != 0) {
            return QStringLiteral("An attribute the folder gives new files (%1) cannot be "
                                  "taken away: %2")
                .arg(QString::fromStdString(name), Reason(errno));
        }
    }
    for (const auto& [name, value] : *wanted) {
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return QStringLiteral("Its extended attribute %1 cannot be given to a new file: %2")
                .arg(QString::fromStdString(name), Reason(errno));
        }
    }
    return std::nullopt;
}

// Immutable and append-only are not given: the old file had neither, or it
// would not be replaced.
std::optional<QString> GiveFlags(int from, int to)
{
    constexpr int Given = FS_FL_USER_MODIFIABLE & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    const int wanted = FileFlags(from) & Given;
    int flags = FileFlags(to);
    if ((flags & Given) == wanted) {
        return std::nullopt;
    }
    flags = (flags & ~Given) | wanted;
    if (ioctl(to, FS_IOC_SETFLAGS, &flags) != 0) {
        return QStringLiteral("Its flags (chattr) cannot be given to a new file: ") + Reason(errno);
    }
    return std::nullopt;
}

} // namespace

int FileFlags(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

std::optional<QString> GiveAttributes(int from, const struct stat& old, int to)
{
    // The owner first, as giving it clears set-user-ID bits; the mode after
    // the ACL, whose mask is the mode's group bits.
    struct stat now {};
    if (fstat(to, &now) != 0) {
        return Reason(errno);
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        fchown(to, old.st_uid, old.st_gid) != 0) {
        // Only a privileged program gives a file away; its group, a member of
        // that group may give. A file of another group would show the text to
        // others than the old file did.
        if (errno != EPERM || fchown(to, static_cast<uid_t>(-1), old.st_gid) != 0) {
            return QStringLiteral("Its group cannot be given to a new file of yours: ") +
                   Reason(errno);
        }
    }
    if (auto failed = GiveExtendedAttributes(from, to)) {
        return failed;
    }
    if (fchmod(to, old.st_mode & 07777) != 0) {
        return Reason(errno);
    }
    return GiveFlags(from, to);
}

} // namespace tolvane
