// The system calls Save makes on Windows that a test puts its own in place of,
// to meet the failures a disk does not show on demand. Each is the system's
// own unless a test says otherwise.
#pragma once

#include <windows.h>
// windows.h names its own ReplaceFileW ReplaceFile, as a macro.
#undef ReplaceFile

namespace tolvane {

struct WindowsSaveCalls {
    decltype(&::ReplaceFileW) replaceFile = &::ReplaceFileW;
    decltype(&::MoveFileExW) moveFile = &::MoveFileExW;
    decltype(&::WriteFile) writeFile = &::WriteFile;
};

inline WindowsSaveCalls windowsSaveCalls;

} // namespace tolvane
