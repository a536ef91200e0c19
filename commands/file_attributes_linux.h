// What a regular file carries besides its bytes, given to the new file that
// replaces it.
#pragma once

#include <sys/stat.h>

namespace tolvane {

// Gives the file `to` everything `from` (described by `old`) carries: owner,
// group, mode, every extended attribute the user can see (ACLs among them)
// and the file flags a user can set. True only when `to` carries exactly
// that afterwards; false leaves `to` in any state.
[[nodiscard]] bool KeepAttributes(int from, const struct stat& old, int to);

} // namespace tolvane
