// What the Linux steps of Save share: the one result every step gives, a
// descriptor that closes itself, the one write loop and the one copy loop.
#pragma once

#include "commands/replace_file.h"

#include <QByteArray>

#include <sys/stat.h>
#include <utility>

namespace tolvane::linux_files {

// How a step of a save ended. The reason of a failure is an errno, or one of
// the program's own; ReplaceFile puts it into words once.
enum class Next {
    Saved,          // or, for a step on the way, done
    RewriteInPlace, // the file cannot be replaced here, but can be written
    LookAgain,      // another program changed the name meanwhile
    Failed,
};
enum class Why {
    System,        // the errno says it
    NotRegular,    // a device, a FIFO or a socket: only regular files are written
    OthersFile,    // another user's file in a folder every user may write to
    AnotherWriter, // another program kept the file locked
    NoKeptCopy,    // the old bytes could not be copied before a rewrite
    KeptCopyStays, // a rewrite failed and the old bytes could not be put back
};
struct Step {
    Next next = Next::Saved;
    int error = 0;
    Why why = Why::System;
    QByteArray keptCopy; // the path of the old bytes, when they stay
};

inline Step Done()
{
    return {};
}
inline Step Failed(int error, Why why = Why::System)
{
    return {Next::Failed, error, why, {}};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        Reset(std::exchange(other.fd_, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int Get() const { return fd_; }
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    void Reset(int fd = -1);

private:
    int fd_;
};

// /proc/self/fd/N: opening it opens the file itself, whatever its name now.
[[nodiscard]] QByteArray ProcPath(int fd);

// "a/b/c" → {"a/b", "c"}; "c" → {".", "c"}; "/c" → {"/", "c"}.
[[nodiscard]] std::pair<QByteArray, QByteArray> DirectoryAndBase(const QByteArray& path);

// The path of the file open as `fd`, links resolved.
[[nodiscard]] Step PathOf(int fd, QByteArray& path);

// A directory to make entries in: readable when it may be read, so that it
// can be synced, and only searchable otherwise.
[[nodiscard]] Descriptor OpenDirectory(const QByteArray& path);
// The directory the file open as `fd` is in, and the file's name there.
[[nodiscard]] Step OpenDirectoryOf(int fd, Descriptor& directory, QByteArray& base);

// An append-only directory: entries are made there but never renamed or
// removed.
[[nodiscard]] bool KeepsEveryEntry(int directory);

// Whether the entry `base` of the directory is the file `facts` describe.
[[nodiscard]] bool NameLeadsTo(int directory, const QByteArray& base, const struct stat& facts);

// The file's facts as its file system tells them now, not as the kernel
// cached them: FUSE and network file systems keep them for a while, so that
// a hard link just made elsewhere may not show yet.
[[nodiscard]] Step FreshFacts(int fd, struct stat& facts);

// The flags chattr shows; 0 where the file system has none.
[[nodiscard]] int FileFlags(int fd);

// Writes the contents from the file's start.
[[nodiscard]] Step WriteAll(int fd, const FileContents& contents);

// Copies the first `size` bytes of `from` into `to`, which is empty.
[[nodiscard]] Step CopyBytes(int from, int to, off_t size);

} // namespace tolvane::linux_files
