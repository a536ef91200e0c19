// What the Linux steps of Save share: a descriptor that closes itself, the
// system's reason for an errno, and the paths the kernel gives descriptors.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>
#include <utility>

namespace tolvane::linux_files {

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

[[nodiscard]] QString Reason(int error);

// /proc/self/fd/N: opening it opens the file itself, whatever its name now.
[[nodiscard]] QByteArray ProcPath(int fd);

// The path of the file a descriptor was opened on, links resolved; nullopt
// with errno set when the system cannot tell it.
[[nodiscard]] std::optional<QByteArray> RealPath(int fd);

// "a/b/c" → {"a/b", "c"}; "c" → {".", "c"}; "/c" → {"/", "c"}.
[[nodiscard]] std::pair<QByteArray, QByteArray> DirectoryAndBase(const QByteArray& path);

// A directory to create and rename entries in: readable when it may be read,
// so that it can be listed and synced, and only searchable otherwise.
[[nodiscard]] Descriptor OpenDirectory(const QByteArray& path);

// Whether the entry `base` of the directory is the file `facts` describe.
[[nodiscard]] bool NameLeadsTo(int directory, const QByteArray& base, dev_t device, ino_t inode);

// The file's facts as its file system tells them now, not as the kernel
// cached them: FUSE and network file systems keep them for a while, so that
// a hard link just made elsewhere may not show yet. 0 or an errno.
[[nodiscard]] int FreshFacts(int fd, struct stat& facts);

// The flags chattr shows; 0 where the file system has none.
[[nodiscard]] int FileFlags(int fd);

} // namespace tolvane::linux_files
