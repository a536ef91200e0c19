// The files a save makes beside the one it saves: the new file before it is
// put in place, and the copy of the old bytes before it is whole. A save of a
// name tries a few names known for it, so that the next save finds what a
// killed one left without reading the whole folder, which anyone may fill;
// where other users' entries stand under all of them, it takes a name nobody
// can guess.
#pragma once

#include "commands/linux_files.h"

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace tolvane {

// `count` letters and digits from the system's random source.
[[nodiscard]] QByteArray RandomLetters(int count);

// The names a save of `base` tries first, in order.
[[nodiscard]] QList<QByteArray> TemporaryNames(const QByteArray& base);

// A new, empty file for a save of `base` in the directory, made with `mode`
// (before the umask), open for reading and writing. It stays locked while
// this save lives, so that a later save can tell it from a killed save's
// leftover, which it takes away.
[[nodiscard]] linux_files::Step CreateTemporary(int directory, const QByteArray& base, mode_t mode,
                                                linux_files::Descriptor& file, QByteArray& name);

} // namespace tolvane
