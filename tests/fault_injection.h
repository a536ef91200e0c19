// Faults a disk or a crash would cause, made on purpose: a forked child runs
// some work under a seccomp filter that kills it at a chosen system call, or
// makes the call fail with a chosen errno, and sends its answer back to the
// parent through a pipe. A fault meant for one file only, or for its first
// calls only, is decided by a thread of the child's that the filter asks
// about each such call.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <vector>

// The system calls a fault can be put on; each stands for its whole family.
enum class Call {
    Rename,        // rename, renameat, renameat2
    Write,         // pwrite64: a write at a given place (the program's answer goes by write)
    Sync,          // fsync, fdatasync
    ListDirectory, // getdents, getdents64: reading a directory's entries
    OpenUnnamed,   // open and openat asking for O_TMPFILE
};

struct Fault {
    Call call;
    int error; // 0: the process is killed at the call
    // Only on this file (or folder), for the calls made on a descriptor
    // (Write, Sync); empty: on any. The file the name leads to when the child
    // starts is the one meant, whatever its names later.
    QString file;
    // How many of the calls it meets it is on, from the first; 0: all.
    int times = 0;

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
