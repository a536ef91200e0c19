// The new file a save writes beside the old one before putting it in place.
// Its name cannot be guessed, so that no entry another user makes can stand
// in its way; it is locked while its save lives, so that the next save of the
// same name can tell one left by a killed save and take it away.
#pragma once

#include "commands/linux_files.h"

#include <QByteArray>

#include <sys/types.h>

namespace tolvane {

// `count` letters and digits from the system's random source.
[[nodiscard]] QByteArray RandomLetters(int count);

struct TemporaryFile {
    linux_files::Descriptor file;
    QByteArray name;
};

// A new, empty, locked file in the directory for a save of `base`, or an
// errno.
[[nodiscard]] int CreateTemporary(int directory, const QByteArray& base, mode_t mode,
                                  TemporaryFile& made);

// Takes away the files that saves of `base` by this user left in the
// directory when they were killed: those no living save holds locked.
void RemoveLeftovers(int directory, const QByteArray& base);

} // namespace tolvane
