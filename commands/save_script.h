// "Save COS": the script box's text as one quoted field, written to the file
// named after the object.
#pragma once

#include "commands/replace_file.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tolvane {

// NameField + ".cos", unchanged: a name with a directory part is resolved
// relative to the current directory.
[[nodiscard]] QString SaveFileName(const QString& NameField);

// Hands the saved file's bytes, a piece at a time, to `write`: a double quote,
// the text in UTF-8 with every line break written as CR LF, a double quote,
// CR LF. An empty text gives the four bytes "" CR LF; a double quote inside
// the text is written as it is; half a surrogate pair becomes U+FFFD.
// Returns false as soon as `write` does.
[[nodiscard]] bool WriteSavedBytes(QStringView ScriptField, const WritePiece& write);

// Writes the script to the file, replacing an existing one only by a complete
// new one (see ReplaceFile). Returns the reason when it could not, and then
// leaves everything as it was. A name no file can have is refused. With
// `later`, the folder's change is left to later->SyncAll().
[[nodiscard]] std::optional<QString> SaveScript(const QString& fileName, QStringView ScriptField,
                                                FolderSyncs* later = nullptr);

// The file's name as a message shows it: whole when short, otherwise its
// beginning and end around an ellipsis, so that the message still fits on
// the screen; a NUL shows as a visible sign.
[[nodiscard]] QString NameForMessage(const QString& fileName);

} // namespace tolvane
