// Writing a file's new contents in place of its old ones: the one place where
// Save meets the operating system (replace_file_linux.cpp on Linux,
// replace_file_qt.cpp elsewhere).
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace tolvane {

// Writes the next piece of a file's contents; false stops the writing.
using WritePiece = std::function<bool(QByteArrayView piece)>;

// Hands a file's contents, in order, a piece at a time to a WritePiece, and
// can do so again: a large file never has to be whole in memory. Returns
// false as soon as the WritePiece does.
using FileContents = std::function<bool(const WritePiece& write)>;

// Puts the contents in the file that fileName leads to, as the system resolves
// it for any program that opens it (its rules about links included):
// - a new name gets a complete new file;
// - a regular file is replaced by a complete new one that carries all the old
//   one carried (owner, group, mode, ACLs and other extended attributes, file
//   flags); where that cannot be (other hard links, a directory that takes no
//   new entry or renames none, a name mounted over, something that cannot be
//   given to a new file), it is rewritten in place, with a copy of its old
//   bytes kept beside it until the end and put back if a write fails;
// - a character device or a FIFO is written into, as a shell's redirection
//   would, for a few seconds at most; a FIFO nobody reads from is refused;
// - nothing else is touched.
// Two saves of the same name at once end with the text of the one that
// finished last. Returns the system's reason when it could not; a regular
// file then keeps every old byte, and no new entry is left behind.
[[nodiscard]] std::optional<QString> ReplaceFile(const QString& fileName,
                                                 const FileContents& contents);

} // namespace tolvane
