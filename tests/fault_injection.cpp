/*
 * Runs a piece of work in a forked child with faults placed on chosen system calls, and collects
 * what the work wrote back over a pipe. The child turns off core dumps, installs the faults, runs
 * the work and exits with a status that Wait maps to an Ended value. FillFilter turns each fault
 * into tests in a Filter program. A fault that names a file, a count or a meanwhile callback sends
 * every matched call to a supervisor thread in the child instead. Supervise then answers each call
 * with an errno, a kill or letting it go on.
 */
#include "fault_injection.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t NativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NativeArch = AUDIT_ARCH_AARCH64;
#else
// Zero makes ChildProcess refuse any faults.
constexpr std::uint32_t NativeArch = 0; // no filter written for this one
#endif

// A seccomp program: a straight line of tests, each jumping ahead to the next
// instruction, over a given number of them, or to one of the answers at the
// end. Falling off the last test allows the call.
class Filter {
public:
    // The answers are placed after the tests in this order, so a call that passes every test falls
    // into this ALLOW. It is answer -1.
    Filter() { answers_.push_back(SECCOMP_RET_ALLOW); }

    // An answer for JumpIfEqual(): the program returns `action`.
    int Answer(std::uint32_t action)
    {
        answers_.push_back(action);
        // Answers are numbered -1, -2 and so on by their place, negative to tell them apart from
        // skip counts. The first Answer() after construction gives -2.
        return -static_cast<int>(answers_.size());
    }
    void Load(std::uint32_t offset) { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void And(std::uint32_t mask) { code_.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask)); }
    // `yes` and `no`: a number of instructions to skip, or an Answer().
    void JumpIfEqual(std::uint32_t value, int yes, int no)
    {
        // The 0, 0 offsets are placeholders. Program() fills them in once the answers' positions
        // are known.
        jumps_.push_back({code_.size(), yes, no});
        code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 0));
    }
    // The finished program, which this object must outlive.
    sock_fprog Program()
    {
        // Each call appends the answers again, so Program() runs once, after the last test.
        const std::size_t first = code_.size();
        for (const std::uint32_t action : answers_) {
            code_.push_back(BPF_STMT(BPF_RET | BPF_K, action));
        }
        // BPF offsets count from the instruction after the jump. A jump at 5 with target 3 goes to
        // 9, offset 3. With 10 tests, answer -2 sits at 11, offset 5. jt and jf hold 8 bits, so a
        // target lies at most 255 instructions past its jump.
        const auto offset = [&](std::size_t from, int target) {
            const std::size_t to = target >= 0 ? from + 1 + static_cast<std::size_t>(target)
                                               : first + static_cast<std::size_t>(-target - 1);
            return static_cast<std::uint8_t>(to - from - 1);
        };
        for (const Jump& jump : jumps_) {
            code_[jump.at].jt = offset(jump.at, jump.yes);
            code_[jump.at].jf = offset(jump.at, jump.no);
        }
        return {static_cast<unsigned short>(code_.size()), code_.data()};
    }

private:
    struct Jump {
        std::size_t at;
        int yes;
        int no;
    };
    std::vector<sock_filter> code_;
    std::vector<Jump> jumps_;
    std::vector<std::uint32_t> answers_;
};

// Each argument is 8 bytes. With args at byte 16, argument 2 is at 32 on little-endian machines
// and at 36 on big-endian ones.
constexpr std::uint32_t ArgumentOffset(std::size_t index)
{
    // The low 32 bits of the 64-bit argument, which hold the open flags.
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * index +
                                      (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4U : 0U));
}

// A call is covered only if every bit in flags is set in that argument, or if flagsArgument is
// unset.
struct Number {
    long call;
    int flagsArgument = -1; // the open flags' argument, for the opens
    unsigned flags = 0;     // the flags it asks for, all of them
};

// Each Call maps to every system call number that does it. The older calls are listed only where
// the headers define them.
std::vector<Number> NumbersOf(Call call)
{
    switch (call) {
    case Call::Rename:
        return {
#ifdef __NR_rename
            {__NR_rename},
#endif
            {__NR_renameat},
            {__NR_renameat2}};
    case Call::Write:
        return {{__NR_pwrite64}};
    case Call::Sync:
        return {{__NR_fsync}, {__NR_fdatasync}};
    case Call::ListDirectory:
        return {
#ifdef __NR_getdents
            {__NR_getdents},
#endif
            {__NR_getdents64}};
    // O_TMPFILE includes the O_DIRECTORY bit. Requiring all of its bits keeps plain directory
    // opens out.
    case Call::OpenUnnamed:
        return {
#ifdef __NR_open
            {__NR_open, 1, O_TMPFILE},
#endif
            {__NR_openat, 2, O_TMPFILE}};
    case Call::OpenNew:
        return {
#ifdef __NR_open
            {__NR_open, 1, O_CREAT},
#endif
            {__NR_openat, 2, O_CREAT}};
    case Call::OpenPath:
        return {
#ifdef __NR_open
            {__NR_open, 1, O_PATH},
#endif
            {__NR_openat, 2, O_PATH}};
    case Call::ReadLink:
        return {
#ifdef __NR_readlink
            {__NR_readlink},
#endif
            {__NR_readlinkat}};
    case Call::Link:
        return {
#ifdef __NR_link
            {__NR_link},
#endif
            {__NR_linkat}};
    // fstat always counts. newfstatat and statx count only with AT_EMPTY_PATH, the form that stats
    // an open descriptor.
    case Call::StatOpen:
        return {
#ifdef __NR_fstat
            {__NR_fstat},
#endif
            {__NR_newfstatat, 3, AT_EMPTY_PATH},
            {__NR_statx, 2, AT_EMPTY_PATH}};
    }
    // Reached only for a value outside the enum. Such a fault matches no call.
    return {};
}

// The supervisor's copy of the filter's test: the same numbers and flag bits.
bool Meets(const Fault& fault, const seccomp_data& call)
{
    for (const Number& number : NumbersOf(fault.call)) {
        if (call.nr == number.call &&
            (number.flagsArgument < 0 ||
             (call.args[number.flagsArgument] & number.flags) == number.flags)) {
            return true;
        }
    }
    return false;
}

std::uint32_t Action(const Fault& fault)
{
    // An error of 0 kills the whole process. Otherwise the errno is kept to the 16 data bits, and
    // the call returns -1 with that errno.
    return fault.error == 0
               ? SECCOMP_RET_KILL_PROCESS
               : SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA);
}

// With `notify`, every call a fault is on goes to the supervisor; otherwise
// the filter answers it itself.
void FillFilter(Filter& filter, const std::vector<Fault>& faults, bool notify)
{
    // The architecture is tested first, then each of each fault's call numbers in turn.
    filter.Load(offsetof(seccomp_data, arch));
    // Another architecture's calls have other numbers: refused, not misread.
    filter.JumpIfEqual(NativeArch, 0, filter.Answer(SECCOMP_RET_ERRNO | ENOSYS));
    // With notify, one shared answer hands every matched call to the supervisor. Otherwise 0 is
    // never used.
    const int supervisor = notify ? filter.Answer(SECCOMP_RET_USER_NOTIF) : 0;
    for (const Fault& fault : faults) {
        const int answer = notify ? supervisor : filter.Answer(Action(fault));
        for (const Number& number : NumbersOf(fault.call)) {
            filter.Load(offsetof(seccomp_data, nr));
            if (number.flagsArgument < 0) {
                // An equal number takes the answer. Any other number goes on to the next test.
                filter.JumpIfEqual(static_cast<std::uint32_t>(number.call), answer, 0);
                continue;
            }
            // A different number skips the three flag instructions and lands on the next Load of
            // nr. Every test reloads nr, because the AND leaves masked flags in the accumulator.
            filter.JumpIfEqual(static_cast<std::uint32_t>(number.call), 0, 3);
            filter.Load(ArgumentOffset(static_cast<std::size_t>(number.flagsArgument)));
            filter.And(number.flags);
            // All the flag bits set takes the answer. Otherwise the call falls through to the next
            // test.
            filter.JumpIfEqual(number.flags, answer, 0);
        }
    }
}

// A fault's file, identified before the filter goes on, by device and inode.
struct Target {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Decides each call the filter sends: the first fault that meets it, on its
// file if it names one, is applied; any other call goes on.
void Supervise(int listener, const std::vector<Fault>& faults, const std::vector<Target>& targets)
{
    // Counts how often each fault has been applied. Once a fault with times > 0 reaches its count,
    // the next fault is tried.
    std::vector<int> used(faults.size(), 0);
    while (true) {
        seccomp_notif request{};
        // Blocks until a filtered call arrives. Any error other than EINTR ends the supervisor.
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        seccomp_notif_resp response{};
        response.id = request.id;
        // CONTINUE runs the call as made. This is the answer for any call no fault takes.
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        for (std::size_t index = 0; index < faults.size(); ++index) {
            const Fault& fault = faults[index];
            if (!Meets(fault, request.data) || (fault.times > 0 && used[index] == fault.times)) {
                continue;
            }
            if (!fault.file.isEmpty()) {
                // The same process: the descriptor is ours to look at.
                struct stat facts {};
                // The descriptor is the first argument for pwrite64, fsync, fdatasync and the
                // getdents calls. A fault whose file did not exist never applies.
                const int fd = static_cast<int>(request.data.args[0]);
                if (!targets[index].exists || fstat(fd, &facts) != 0 ||
                    facts.st_dev != targets[index].device || facts.st_ino != targets[index].inode) {
                    continue;
                }
            }
            // Counted before the callback runs, whether the call then fails or goes on.
            ++used[index];
            // The callback runs on the supervisor thread while the faulted call waits.
            if (fault.meanwhile) {
                Arguments arguments{};
                std::copy(std::begin(request.data.args), std::end(request.data.args),
                          arguments.begin());
                fault.meanwhile(arguments);
            }
            if (fault.error == GoesOn) {
                break;
            }
            if (fault.error == 0) {
                // Killed as the filter would kill it, whatever handler the
                // parent had.
                std::signal(SIGSYS, SIG_DFL);
                kill(getpid(), SIGSYS);
                pause();
            }
            response.flags = 0;
            // The response carries a negative errno. Clearing flags makes the call fail with it.
            response.error = -fault.error;
            break;
        }
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

// In the child: puts the faults in place, or says why it could not.
bool InstallFaults(const std::vector<Fault>& faults)
{
    // A filter has no memory, sees no file and does nothing: the supervisor
    // decides those.
    const bool notify = std::any_of(faults.begin(), faults.end(), [](const Fault& fault) {
        return !fault.file.isEmpty() || fault.times > 0 || fault.meanwhile;
    });
    Filter filter;
    FillFilter(filter, faults, notify);
    const sock_fprog program = filter.Program();
    // A filter cannot be installed without this unless the process holds CAP_SYS_ADMIN.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    if (!notify) {
        // Without a supervisor, the filter decides every call itself.
        return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
    }
    std::vector<Target> targets;
    for (const Fault& fault : faults) {
        struct stat facts {};
        // Files are looked up before the filter goes on, so the lookups are not themselves
        // filtered.
        const bool exists =
            !fault.file.isEmpty() && stat(QFile::encodeName(fault.file).constData(), &facts) == 0;
        targets.push_back({exists, facts.st_dev, facts.st_ino});
    }
    // The supervisor is started first, so that the filter, put on this
    // thread alone, never holds it.
    int handOver[2];
    if (pipe2(handOver, O_CLOEXEC) != 0) {
        return false;
    }
    // faults and targets are copied into the thread, which outlives this call. It blocks on the
    // pipe until the listener number arrives.
    std::thread([faults, targets, from = handOver[0]] {
        int listener = -1;
        if (read(from, &listener, sizeof listener) == sizeof listener) {
            Supervise(listener, faults, targets);
        }
    }).detach();
    // Without the TSYNC flag the filter goes on this thread only, so the supervisor's own calls
    // are never filtered.
    const long listener =
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
    if (listener < 0) {
        return false;
    }
    const int handed = static_cast<int>(listener);
    return write(handOver[1], &handed, sizeof handed) == sizeof handed;
}

void WriteAll(int fd, const QByteArray& bytes)
{
    // Loops because write may take fewer bytes than asked. After an error other than EINTR, or a
    // zero write, it stops and the parent gets fewer bytes.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += written;
    }
}

// Statuses the child exits with, which Wait maps back. 0 means the work finished.
constexpr int NoFilterStatus = 3;
constexpr int ExceptionStatus = 4;

} // namespace

ChildProcess::ChildProcess(const std::vector<Fault>& faults,
                           const std::function<QByteArray()>& work)
{
    // A child without faults needs no filter, so it runs even on an unknown architecture.
    if (!faults.empty() && NativeArch == 0) {
        detail_ = QStringLiteral("no filter for this architecture");
        return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        detail_ = QStringLiteral("pipe failed");
        return;
    }
    pid_ = fork();
    if (pid_ < 0) {
        close(ends[0]);
        close(ends[1]);
        detail_ = QStringLiteral("fork failed");
        return;
    }
    if (pid_ == 0) {
        // The child keeps only the write end, so the parent sees end of file once the child exits.
        close(ends[0]);
        // SIGSYS dumps core, and so would a crash of the code under test.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (!faults.empty() && !InstallFaults(faults)) {
            // _exit skips the atexit handlers and static destructors of the forked copy of the
            // parent.
            _exit(NoFilterStatus);
        }
        // Nothing may unwind out of here into the parent's code.
        try {
            WriteAll(ends[1], work());
        } catch (const std::exception& error) {
            // The message goes down the same pipe, and Wait shows it for ExceptionStatus.
            WriteAll(ends[1], QByteArray("exception: ") + error.what());
            _exit(ExceptionStatus);
        } catch (...) {
            _exit(ExceptionStatus);
        }
        _exit(0);
    }
    // Without closing its copy of the write end, the parent's reads would never see end of file.
    close(ends[1]);
    answers_ = ends[0];
}

ChildProcess::~ChildProcess()
{
    // A child not yet reaped by Wait is killed and reaped here, so no zombie is left.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (answers_ >= 0) {
        close(answers_);
    }
}

ChildProcess::Ended ChildProcess::Wait(int timeoutMs)
{
    if (pid_ <= 0) {
        return Ended::Failed;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const auto elapsedMs = [&start] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // From 2 s 900 ms to 3 s 100 ms gives 1000 + (100 - 900) = 200 ms.
        return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
    };
    bool timedOut = false;
    char buffer[65536];
    while (true) {
        pollfd readable{answers_, POLLIN, 0};
        // The limit shrinks with each read, so the whole wait stays within timeoutMs.
        const long left = timeoutMs - elapsedMs();
        // The child is killed on a time-out, so the waitpid below cannot hang.
        if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) == 0) {
            timedOut = true;
            kill(pid_, SIGKILL);
            break;
        }
        const ssize_t got = read(answers_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means end of file: the child has closed the pipe.
        if (got <= 0) {
            break;
        }
        answer_.append(buffer, got);
    }
    close(answers_);
    answers_ = -1;

    int status = 0;
    const pid_t waited = waitpid(pid_, &status, 0);
    pid_ = -1;
    if (waited < 0) {
        detail_ = QStringLiteral("waitpid failed");
        return Ended::Failed;
    }
    if (timedOut) {
        detail_ = QStringLiteral("still running after %1 ms").arg(timeoutMs);
        return Ended::Failed;
    }
    if (WIFSIGNALED(status)) {
        detail_ = QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
        // SIGSYS, sent by the filter or by the supervisor, is the fault's kill. Any other signal
        // is a crash.
        return WTERMSIG(status) == SIGSYS ? Ended::Killed : Ended::Failed;
    }
    detail_ = WEXITSTATUS(status) == ExceptionStatus
                  ? QStringLiteral("threw an exception: ") + QString::fromUtf8(answer_)
                  : QStringLiteral("exited with %1").arg(WEXITSTATUS(status));
    if (WEXITSTATUS(status) == NoFilterStatus) {
        return Ended::NoFilter;
    }
    // Any status other than 0, NoFilterStatus and ExceptionStatus is a failure of the work itself.
    return WEXITSTATUS(status) == 0 ? Ended::Answered : Ended::Failed;
}
