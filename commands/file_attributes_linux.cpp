#include "commands/file_attributes_linux.h"

#include "commands/linux_files.h"

#include <cerrno>
#include <linux/fs.h>
#include <map>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tolvane {
namespace {

using Attributes = std::map<std::string, std::string>;

// Every extended attribute of the file, by name; none where the file system
// keeps none. nullopt: they could not be read.
std::optional<Attributes> ExtendedAttributes(int fd)
{
    std::string names;
    while (true) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t listed = flistxattr(fd, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<std::size_t>(listed));
            break;
        }
        if (errno != ERANGE) { // they grew in between
            return std::nullopt;
        }
    }
    Attributes attributes;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name(names.c_str() + at);
        std::string value;
        while (true) {
            const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0) {
                return std::nullopt;
            }
            value.resize(static_cast<std::size_t>(size));
            const ssize_t got = fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE) {
                return std::nullopt;
            }
        }
        attributes.emplace(name, std::move(value));
    }
    return attributes;
}

// Makes the attributes of `to` those of `from`: the ones it inherited from
// its directory (a default ACL, say) taken away, the others copied.
bool CopyExtendedAttributes(int from, int to)
{
    const auto wanted = ExtendedAttributes(from);
    const auto present = ExtendedAttributes(to);
    if (!wanted || !present) {
        return false;
    }
    for (const auto& [name, value] : *present) {
        if (!wanted->contains(name) && fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (const auto& [name, value] : *wanted) {
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// The flags `chattr` lets a file's owner (or root) set on a regular file.
// Immutable and append-only never reach here: such a file cannot be opened
// for writing.
constexpr int KeptFlags = FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL | FS_NOCOMP_FL |
                          FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_SECRM_FL |
                          FS_UNRM_FL | FS_PROJINHERIT_FL | FS_DAX_FL;

bool CopyFlags(int from, int to)
{
    const int wanted = linux_files::FileFlags(from) & KeptFlags;
    int flags = linux_files::FileFlags(to);
    if ((flags & KeptFlags) == wanted) {
        return true;
    }
    flags = (flags & ~KeptFlags) | wanted;
    return ioctl(to, FS_IOC_SETFLAGS, &flags) == 0 &&
           (linux_files::FileFlags(to) & KeptFlags) == wanted;
}

} // namespace

bool KeepAttributes(int from, const struct stat& old, int to)
{
    // The owner first: giving it clears set-user-ID bits.
    if (fchown(to, old.st_uid, old.st_gid) != 0 || !CopyExtendedAttributes(from, to) ||
        !CopyFlags(from, to)) {
        return false;
    }
    // The mode last: with an ACL, its group bits are the ACL's mask, which
    // the ACL just copied already has.
    if (fchmod(to, old.st_mode & 07777) != 0) {
        return false;
    }
    struct stat now {};
    return fstat(to, &now) == 0 && now.st_mode == old.st_mode && now.st_uid == old.st_uid &&
           now.st_gid == old.st_gid && ExtendedAttributes(to) == ExtendedAttributes(from);
}

} // namespace tolvane
