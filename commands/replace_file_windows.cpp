// ReplaceFile on Windows, as careful Windows programs save: the new contents
// go whole into a new file beside the old one and reach the disk, and then
// ReplaceFileW puts that file in the old one's place, giving it the old
// one's security descriptor (its ACLs), attributes, alternate data streams
// and creation time. A new name gets its file by a write-through move. A
// file that another program holds open without sharing it, or a read-only
// one, is a failed save with Windows' own reason, the old file whole, and
// nothing is left behind.
#include "commands/replace_file.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <windows.h>
// windows.h names its own ReplaceFileW ReplaceFile, as a macro.
#undef ReplaceFile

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

// Writes the contents into the empty file `path` and flushes them to
// the disk; 0 or the system's error.
DWORD WriteNew(const std::wstring& path, const FileContents& contents)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD error = 0;
    contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            DWORD written = 0;
            const auto size = static_cast<DWORD>(std::min<qsizetype>(piece.size(), 1 << 30));
            if (!WriteFile(file, piece.data(), size, &written, nullptr) || written == 0) {
                error = GetLastError();
                return false;
            }
            piece = piece.sliced(written);
        }
        return true;
    });
    if (error == 0 && !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    return error;
}

} // namespace

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    const QFileInfo target(fileName);
    const std::wstring targetPath = Native(target.absoluteFilePath());
    const DWORD attributes = GetFileAttributesW(targetPath.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Reason(ERROR_ACCESS_DENIED) + QStringLiteral(" (it is a folder)");
    }
    // ReplaceFileW would take a read-only file's place all the same.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Reason(ERROR_ACCESS_DENIED) + QStringLiteral(" (the file is read-only)");
    }

    // Beside the old file, so that it can take its place, under a name the
    // folder has not had; the system makes it, empty.
    wchar_t temporary[MAX_PATH + 1] = {};
    if (GetTempFileNameW(Native(target.absolutePath()).c_str(), L"tlv", 0, temporary) == 0) {
        // It says of a missing folder that its name is invalid, where any
        // program that opens a file there is told the path is not found.
        const DWORD error = GetLastError();
        return Reason(error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error);
    }
    DWORD error = WriteNew(temporary, contents);
    if (error == 0) {
        const bool placed =
            exists ? ::ReplaceFileW(targetPath.c_str(), temporary, nullptr,
                                    REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                   : MoveFileExW(temporary, targetPath.c_str(), MOVEFILE_WRITE_THROUGH);
        error = placed ? 0 : GetLastError();
    }
    // Not every ReplaceFileW carries the attributes over (Wine's does not).
    if (error == 0 && exists) {
        SetFileAttributesW(targetPath.c_str(), attributes);
    }
    if (error == 0) {
        return std::nullopt;
    }
    DeleteFileW(temporary);
    return Reason(error);
}

} // namespace tolvane
