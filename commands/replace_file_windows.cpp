// ReplaceFile on Windows, as careful Windows programs save: the new contents
// go whole into a new file beside the old one and reach the disk, and then
// ReplaceFileW puts that file in the old one's place, giving it the old
// one's security descriptor (its ACLs), attributes, alternate data streams
// and creation time. The old file waits under a backup name until the new
// one is at the name, so that whatever step fails, each text is whole under a
// name known here, and the old one can go back. A new name gets its file by
// a write-through move. A file that another program holds open without
// sharing it, or a read-only one, is a failed save with Windows' own reason,
// the old file whole, and nothing is left behind.
#include "commands/replace_file_windows.h"

#include "commands/replace_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <string>

namespace tolvane {
namespace {

QString Reason(DWORD error)
{
    return qt_error_string(static_cast<int>(error));
}

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name in the file's folder, so that it is on the file's volume, that no
// other program can guess and take first: a dot name of random letters.
std::wstring NameBeside(const QFileInfo& target)
{
    QString name = QStringLiteral(".tolvane-");
    for (int letter = 0; letter < 16; ++letter) {
        name += QChar(u'a' + QRandomGenerator::system()->bounded(26));
    }
    return Native(target.absolutePath() + u'/' + name);
}

// Writes the contents into a new file `path` and flushes them to the disk; 0,
// or the reason it could not, the file then gone.
DWORD WriteNew(const std::wstring& path, const FileContents& contents)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD error = 0;
    const auto stop = [&error](DWORD reason) {
        error = reason != 0 ? reason : ERROR_WRITE_FAULT;
        return false;
    };
    const bool whole = contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            DWORD written = 0;
            const auto size = static_cast<DWORD>(std::min<qsizetype>(piece.size(), 1 << 30));
            if (!windowsSaveCalls.writeFile(file, piece.data(), size, &written, nullptr)) {
                return stop(GetLastError());
            }
            // Asked again, it would take nothing again, and the file would stay short.
            if (written == 0) {
                return stop(ERROR_WRITE_FAULT);
            }
            piece = piece.sliced(written);
        }
        return true;
    });
    // Contents that stop of their own leave a short file too.
    if (!whole && error == 0) {
        error = ERROR_WRITE_FAULT;
    }
    if (error == 0 && !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    if (error != 0) {
        DeleteFileW(path.c_str());
    }
    return error;
}

// Moves a file to a name that holds none, the folder's change on the disk
// when it returns; 0 or the system's reason.
DWORD Move(const std::wstring& from, const std::wstring& to)
{
    return windowsSaveCalls.moveFile(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)
               ? 0
               : GetLastError();
}

// Puts the new file `temporary` in the place of the file at `name`, the old
// one under `backup` meanwhile; 0, or the reason it could not. Where
// ReplaceFileW fails, its documentation says where each file is:
//   ERROR_UNABLE_TO_REMOVE_REPLACED, and ERROR_UNABLE_TO_MOVE_REPLACEMENT
//   with a backup name given: both keep their names;
//   ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file is at the backup name,
//   the new one still at its own, and nothing at the name;
//   any other: both keep their names, and there is no backup.
DWORD PutInPlace(const std::wstring& name, const std::wstring& temporary,
                 const std::wstring& backup)
{
    DWORD error = 0;
    if (!windowsSaveCalls.replaceFile(name.c_str(), temporary.c_str(), backup.c_str(),
                                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        error = GetLastError();
        // Half done: the new file can still take the empty name.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && Move(temporary, name) == 0) {
            error = 0;
        }
    }
    // Should the old file have left the name all the same, it goes back; a
    // move never takes a file's place, so nothing happens where one is.
    if (error != 0) {
        Move(backup, name);
    }
    // The backup may be the only whole text there is until the name holds one.
    if (Exists(name)) {
        DeleteFileW(backup.c_str());
    }
    return error;
}

} // namespace

// Windows has no folder to sync: nothing is left for later.
std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents,
                                   FolderSyncs* /*later*/)
{
    const QFileInfo target(fileName);
    const std::wstring name = Native(target.absoluteFilePath());
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Reason(ERROR_ACCESS_DENIED) + QStringLiteral(" (it is a folder)");
    }
    // ReplaceFileW would take a read-only file's place all the same.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Reason(ERROR_ACCESS_DENIED) + QStringLiteral(" (the file is read-only)");
    }

    const std::wstring temporary = NameBeside(target);
    if (const DWORD error = WriteNew(temporary, contents)) {
        return Reason(error);
    }
    DWORD error = exists ? PutInPlace(name, temporary, NameBeside(target)) : Move(temporary, name);
    // Made by another program meanwhile: replaced like any other, the last
    // save's file staying.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        error = PutInPlace(name, temporary, NameBeside(target));
    }
    if (error != 0) {
        DeleteFileW(temporary.c_str());
        return Reason(error);
    }
    // Not every ReplaceFileW carries the attributes over (Wine's does not).
    if (exists) {
        SetFileAttributesW(name.c_str(), attributes);
    }
    return std::nullopt;
}

} // namespace tolvane
