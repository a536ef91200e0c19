// Faults a disk or a crash would cause, made on purpose: a forked child runs
// some work under a seccomp filter that kills it at a chosen system call, or
// makes the call fail with a chosen errno, and sends its answer back to the
// parent through a pipe. A fault meant for one file only, or for its first
// calls only, is decided by a thread of the child's that the filter asks
// about each such call; that thread also does what another program would do
// just before a call, while the call waits.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

// The system calls a fault can be put on; each stands for its whole family.
enum class Call {
    Rename,        // rename, renameat, renameat2
    Write,         // pwrite64: a write at a given place (the program's answer goes by write)
    Sync,          // fsync, fdatasync
    ListDirectory, // getdents, getdents64: reading a directory's entries
    OpenUnnamed,   // open and openat asking for O_TMPFILE
    OpenNew,       // open and openat asking for O_CREAT
    OpenPath,      // open and openat asking for O_PATH
    ReadLink,      // readlink, readlinkat
    Link,          // link, linkat
    StatOpen,      // fstat, and newfstatat and statx on a descriptor alone (AT_EMPTY_PATH)
};

// A fault's error that lets the call go on, once what is done meanwhile is done.
constexpr int GoesOn = -1;

// A call's arguments as the kernel has them: numbers, descriptors and
// addresses in the calling process.
using Arguments = std::array<std::uint64_t, 6>;

struct Fault {
    Call call;
    int error; // 0: the process is killed at the call; GoesOn: it goes on
    // Only on this file (or folder), for the calls made on a descriptor
    // (Write, Sync); empty: on any. The file the name leads to when the child
    // starts is the one meant, whatever its names later.
    QString file;
    // How many of the calls it meets it is on, from the first; 0: all.
    int times = 0;
    // Done just before the call, by a thread of the same process that the
    // filter does not reach, as another program would do it.
    std::function<void(const Arguments& arguments)> meanwhile;

    [[nodiscard]] Fault Once() const
    {
        Fault once = *this;
        once.times = 1;
        return once;
    }
};

inline Fault KillAt(Call call, const QString& file = {})
{
    return {call, 0, file, 0};
}

inline Fault Fail(Call call, int error, const QString& file = {})
{
    return {call, error, file, 0};
}

inline Fault Meanwhile(Call call, std::function<void(const Arguments& arguments)> done)
{
    return {call, GoesOn, {}, 0, std::move(done)};
}

inline Fault Meanwhile(Call call, const std::function<void()>& done)
{
    return Meanwhile(call, [done](const Arguments&) { done(); });
}

class ChildProcess {
public:
    enum class Ended {
        Answered, // the work returned and its answer came back whole
        Killed,   // killed by the filter at one of its calls
        NoFilter, // the kernel takes no such filter here; the work never ran
        Failed,   // anything else: see Detail()
    };

    // Forks; the child puts the faults in place, runs `work` and sends back
    // what it returns. It dumps no core, which would land in the directory
    // under test.
    ChildProcess(const std::vector<Fault>& faults, const std::function<QByteArray()>& work);
    // A child never waited for is killed and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the child, killing it after `timeoutMs`.
    Ended Wait(int timeoutMs = 100'000);
    [[nodiscard]] const QByteArray& Answer() const { return answer_; }
    // How the child ended, in words, for a failure message.
    [[nodiscard]] const QString& Detail() const { return detail_; }

private:
    pid_t pid_ = -1;
    int answers_ = -1; // the pipe's reading end
    QByteArray answer_;
    QString detail_;
};
