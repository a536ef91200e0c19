// Rewriting a regular file in place, for when it cannot be replaced beside
// itself (other hard links, a directory that takes no new entry, something
// it carries that a new file could not).
#pragma once

#include "commands/linux_files.h"

#include <QByteArray>

#include <sys/stat.h>

namespace tolvane {

// Writes the contents over the file open as `fd` (described by `old`), named
// `base` in `directory`. The size limit is checked and the space reserved
// first, so that no write should fail half-way, and a whole copy of the old
// bytes is kept until the end, put back if a write fails anyway. The copy is
// its owner's alone from the moment it exists, beside the file or in the
// temporary folder, and is named "<base>~XXXXXX" only once it is whole: if
// the program is killed in the middle, that copy is the old file.
[[nodiscard]] linux_files::Step RewriteInPlace(int fd, const struct stat& old, int directory,
                                               const QByteArray& base,
                                               const FileContents& contents);

} // namespace tolvane
