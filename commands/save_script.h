// "Save COS": the script box's text as one quoted field, written to the file
// named after the object.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tolvane {

// NameField + ".cos", unchanged: a name with a directory part is resolved
// relative to the current directory.
[[nodiscard]] QString SaveFileName(const QString& NameField);

// A double quote, the text in UTF-8 with every line break written as CR LF, a
// double quote, CR LF. An empty text gives the four bytes "" CR LF. A double
// quote inside the text is written as it is.
[[nodiscard]] QByteArray SavedBytes(const QString& ScriptField);

// Replaces the file only by a complete new one. Returns the system's reason
// when it could not, and leaves any existing file as it was.
[[nodiscard]] std::optional<QString> WriteFileSafely(const QString& fileName,
                                                     const QByteArray& bytes);

} // namespace tolvane
