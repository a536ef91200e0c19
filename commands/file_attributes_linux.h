// What a regular file carries besides its bytes: given whole to the new file
// that replaces it, and kept from a copy of its old bytes.
#pragma once

#include "commands/linux_files.h"

#include <sys/stat.h>

namespace tolvane {

// Gives the file `to` everything `from` (described by `old`) carries: owner,
// group, mode, every extended attribute the user can see (ACLs among them).
// True only when `to` then carries exactly that, and the same chattr flags
// as well; false leaves `to` in any state.
[[nodiscard]] bool KeepAttributes(int from, const struct stat& old, int to);

// Makes a file just created readable by its owner alone: no group or other
// right, and no ACL, not even one inherited from its directory.
[[nodiscard]] linux_files::Step MakePrivate(int fd);

} // namespace tolvane
