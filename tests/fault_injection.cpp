#include "kill_at_rename.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t NativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NativeArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t NativeArch = 0; // no filter written for this one
#endif

// A seccomp program: a straight line of tests, each jumping ahead to the next
// instruction, over a given number of them, or to one of the answers at the
// end.
class Filter {
public:
    enum Answer : int { Allow = -1, Kill = -2, NotSupported = -3, Foreign = -4 };

    void Load(std::uint32_t offset) { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
    void And(std::uint32_t mask) { code_.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask)); }
    // `yes` and `no`: a number of instructions to skip, or an Answer.
    void JumpIfEqual(std::uint32_t value, int yes, int no)
    {
        jumps_.push_back({code_.size(), yes, no});
        code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 0));
    }
    // The finished program, which this object must outlive.
    sock_fprog Program()
    {
        const std::size_t answers = code_.size();
        code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
        code_.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS));
        const auto offset = [&](std::size_t from, int target) {
            const std::size_t to = target >= 0 ? from + 1 + static_cast<std::size_t>(target)
                                               : answers + static_cast<std::size_t>(-target - 1);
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
};

constexpr std::uint32_t ArgumentOffset(std::size_t index)
{
    // The low 32 bits of the 64-bit argument, which hold the open flags.
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * index +
                                      (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4U : 0U));
}

} // namespace

std::pair<Killed, QString> KillAtRename(UnnamedFiles unnamed, const std::function<void()>& save)
{
    if (NativeArch == 0) {
        return {Killed::NoFilter, {}};
    }
    Filter filter;
    filter.Load(offsetof(seccomp_data, arch));
    // Another architecture's calls have other numbers: refused, not misread.
    filter.JumpIfEqual(NativeArch, 0, Filter::Foreign);
    filter.Load(offsetof(seccomp_data, nr));
#ifdef __NR_rename
    filter.JumpIfEqual(__NR_rename, Filter::Kill, 0);
#endif
    filter.JumpIfEqual(__NR_renameat, Filter::Kill, 0);
    filter.JumpIfEqual(__NR_renameat2, Filter::Kill, 0);
    if (unnamed == UnnamedFiles::Refused) {
        std::vector<std::pair<long, std::size_t>> opens{{__NR_openat, 2}};
#ifdef __NR_open
        opens.emplace_back(__NR_open, 1);
#endif
        for (const auto& [number, flags] : opens) {
            filter.Load(offsetof(seccomp_data, nr));
            filter.JumpIfEqual(static_cast<std::uint32_t>(number), 0, 3);
            filter.Load(ArgumentOffset(flags));
            filter.And(O_TMPFILE);
            filter.JumpIfEqual(O_TMPFILE, Filter::NotSupported, 0);
        }
    }
    const sock_fprog program = filter.Program();

    constexpr int NoFilterStatus = 3;
    const pid_t child = fork();
    if (child < 0) {
        return {Killed::NotKilled, QStringLiteral("fork failed")};
    }
    if (child == 0) {
        // SIGSYS dumps core, and the core may be written into the directory
        // under test.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
            _exit(NoFilterStatus);
        }
        save();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return {Killed::NotKilled, QStringLiteral("waitpid failed")};
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) {
        return {Killed::AtRename, {}};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == NoFilterStatus) {
        return {Killed::NoFilter, {}};
    }
    return {Killed::NotKilled, WIFSIGNALED(status)
                                   ? QStringLiteral("killed by signal %1").arg(WTERMSIG(status))
                                   : QStringLiteral("exited with %1").arg(WEXITSTATUS(status))};
}
