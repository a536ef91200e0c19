// What a regular file carries besides its bytes, given whole to the new file
// that replaces it.
#pragma once

#include <QString>

#include <optional>
#include <sys/stat.h>

namespace tolvane {

// The flags chattr shows; 0 where the file system keeps none.
[[nodiscard]] int FileFlags(int fd);

// Gives the new file `to` what the old file `from` (described by `old`)
// carries: its owner where the system allows it, its group, every extended
// attribute the user can see (ACLs among them), its mode and the chattr flags
// a user may set. The reason, when one of them cannot be given.
[[nodiscard]] std::optional<QString> GiveAttributes(int from, const struct stat& old, int to);

} // namespace tolvane
