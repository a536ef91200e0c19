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
// - a regular file is replaced only by a complete new one, keeping its owner,
//   group, mode and other names where the system allows; when it cannot be
//   replaced beside itself (a read-only directory, other hard links, an owner
//   the user cannot give), it is rewritten in place after its space is
//   reserved, and its old bytes are put back if a write fails anyway;
// - a device or a FIFO is written into, as a shell's redirection would; a FIFO
//   nobody reads from, or one that stays full, is refused rather than waited on;
// - no other kind of file is touched.
// Returns the system's reason when it could not; on failure nothing changed.
[[nodiscard]] std::optional<QString> ReplaceFile(const QString& fileName,
                                                 const FileContents& contents);

} // namespace tolvane
