// Writing a file's new contents in place of its old ones: the one place where
// Save meets the operating system (replace_file_linux.cpp on Linux, which
// says what it keeps beyond this; replace_file_qt.cpp elsewhere).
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
// it for any program that opens it (links followed): wherever the folder lets
// it, as a complete new file put in place of the old one, so that a failure
// leaves the old file as it was and nothing new behind. Returns the system's
// reason when it could not.
[[nodiscard]] std::optional<QString> ReplaceFile(const QString& fileName,
                                                 const FileContents& contents);

} // namespace tolvane
