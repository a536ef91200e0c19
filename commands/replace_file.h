// Putting a file's new contents in place of its old ones: the one place where
// Save meets the operating system. One contract, one implementation per
// platform: replace_file_linux.cpp, replace_file_windows.cpp, and Qt's safe
// write (replace_file_qt.cpp) elsewhere.
//
// 1. The contents go whole into a new file beside the old one, private to the
//    user while it is written, and reach the disk.
// 2. The new file is given what the old one carries that a new file can be
//    given: its mode or attributes, group, ACLs and other metadata, its owner
//    where the system allows it.
// 3. One atomic step puts it at the name, and the folder's change reaches the
//    disk. A file with other hard links is replaced like any other: its other
//    names keep the old text, whole.
// 4. Where that cannot be done (the name is not a regular file, the file may
//    not be written, the folder takes no new file or no rename, a write
//    fails), nothing is written at the name: the old file stays exactly as it
//    was, and nothing is left behind. A file is never rewritten in place.
// 5. No save waits on another program: two saves of one file each put a whole
//    file in place, and the last one wins. A killed save leaves the old or the
//    new file whole at the name, and at most one private temporary file.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace tolvane {

// Writes the next piece of a file's contents; false stops the writing.
using WritePiece = std::function<bool(QByteArrayView piece)>;

// Hands a file's contents, in order, a piece at a time to a WritePiece: a
// large file never has to be whole in memory. Returns false as soon as the
// WritePiece does; a false of its own fails the save too.
using FileContents = std::function<bool(const WritePiece& write)>;

// Puts the contents at the file that fileName leads to, links followed as the
// system follows them for any program. Returns the reason, in words a user
// understands, when it could not.
[[nodiscard]] std::optional<QString> ReplaceFile(const QString& fileName,
                                                 const FileContents& contents);

} // namespace tolvane
