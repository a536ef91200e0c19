// Set-ups that more than one suite of save faults uses, and the steps they
// are made of. A set-up prepares the current directory; where it cannot (a
// tool this system refuses, a process that is not root) it leaves the reason
// in stage.skip.
#pragma once

#include "save_harness.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/types.h>

// Writes stage.old to `name`, failing the test when it cannot.
bool WriteOld(Stage& stage, const QString& name);

// A tool's change to the files that this kernel or file system may refuse.
bool Try(Stage& stage, const QString& program, const QStringList& arguments);

// A setting under /proc/sys/ for the row, put back afterwards.
bool KernelSetting(Stage& stage, const QString& name, const QByteArray& value);

// chattr on a file or directory of the row's, taken off again afterwards.
bool Chattr(Stage& stage, const QString& flags, const QString& name);

// x.cos with the old bytes.
void OldFile(Stage& stage);

// x.cos, also named other.cos.
void HardLinked(Stage& stage);

// A file the user may write in a directory the user may not.
void WritableFileInReadOnlyDirectory(Stage& stage);

// `before`, then saves of a script of that length under that size limit.
void SizeLimit(Stage& stage, rlim_t limit, qsizetype scriptLength, SetUp before);

// Two processes saving x.cos at once.
void TwoSavers(Stage& stage);

// A FIFO under `name`, with a reader in a child process of its own waiting
// for a writer.
void FifoWithWaitingReader(Stage& stage, const QString& name);

// The FIFO's reader is still waiting: nothing was ever written into it.
void ReaderGotNothing(const Stage& stage);

// Another program, in a child of its own for as long as the row runs, opens
// the file `name` for reading (as `user`, where one is given) and does `hold`
// to it; the row waits until it has. False when it could not.
[[nodiscard]] bool HeldByAnother(Stage& stage, const QString& name,
                                 const std::function<bool(int fd)>& hold,
                                 std::optional<uid_t> user = std::nullopt);
