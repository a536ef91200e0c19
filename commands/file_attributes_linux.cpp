#include "commands/file_attributes_linux.h"

#include <cerrno>
#include <linux/fs.h>
#include <linux/xattr.h>
#include <map>
#include <optional>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>

namespace tolvane {
namespace {

using Attributes = std::map<std::string, std::string>;

// Every extended attribute of the file, by name; none where the file system
// keeps none; nullopt when they could not be read. The kernel hands out no
// list and no value longer than its limits.
std::optional<Attributes> ExtendedAttributes(int fd)
{
    std::string names(XATTR_LIST_MAX, '\0');
    const ssize_t listed = flistxattr(fd, names.data(), names.size());
    if (listed < 0) {
        return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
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

} // namespace

bool KeepAttributes(int from, const struct stat& old, int to)
{
    // The owner first: giving it clears set-user-ID bits. The mode last:
    // with an ACL, its group bits are the ACL's mask, which the ACL just
    // copied already has.
    if (fchown(to, old.st_uid, old.st_gid) != 0 || !CopyExtendedAttributes(from, to) ||
        fchmod(to, old.st_mode & 07777) != 0) {
        return false;
    }
    // Flags are not given: a new file that does not get them from its
    // directory leaves the old file to be rewritten in place, which keeps them.
    struct stat now {};
    return fstat(to, &now) == 0 && now.st_mode == old.st_mode && now.st_uid == old.st_uid &&
           now.st_gid == old.st_gid && ExtendedAttributes(to) == ExtendedAttributes(from) &&
           (linux_files::FileFlags(to) & FS_FL_USER_MODIFIABLE) ==
               (linux_files::FileFlags(from) & FS_FL_USER_MODIFIABLE);
}

linux_files::Step MakePrivate(int fd)
{
    if (fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP) {
        return linux_files::Failed(errno);
    }
    return fchmod(fd, 0600) == 0 ? linux_files::Done() : linux_files::Failed(errno);
}

} // namespace tolvane
