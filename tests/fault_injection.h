// A save killed by the kernel at the moment it renames its new file into
// place, as a crash or a kill -9 would leave it.
#pragma once

#include <QString>

#include <functional>
#include <utility>

// Whether the file system seems to offer unnamed files (O_TMPFILE).
enum class UnnamedFiles { Offered, Refused };

// What a child process that saved under KillAtRename() came to.
enum class Killed { AtRename, NotKilled, NoFilter };

// Runs `save` in a child process that the kernel kills as soon as it renames
// anything; with unnamed files refused, asking for one fails with EOPNOTSUPP,
// as on a file system that has none. NoFilter: the kernel takes no such filter
// here.
std::pair<Killed, QString> KillAtRename(UnnamedFiles unnamed, const std::function<void()>& save);
