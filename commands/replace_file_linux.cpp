// ReplaceFile on Linux. The kernel resolves the name by opening it, so that
// its rules about links apply to a save as to any program; the rest works
// from the file that was opened, never from the name again.
//
// Beyond what every platform keeps:
// - a replaced file keeps its owner, group, mode, ACLs, other extended
//   attributes and chattr flags; where a new file cannot carry them all (or
//   the file has other hard links, or the directory takes no new entry or
//   renames none), the file is rewritten in place, with a private, whole
//   copy of its old bytes kept until the end and put back if a write fails;
// - saves of one file take turns through a lock that only a program that
//   may write the file can hold, so that two saves never mix;
// - in a folder every user may write to and that keeps their entries apart
//   (sticky), another user's file is not written, as the kernel refuses it
//   to any program that opens it to create it;
// - only regular files are written: never a device, a FIFO or a socket.
#include "commands/file_attributes_linux.h"
#include "commands/linux_files.h"
#include "commands/replace_file.h"
#include "commands/rewrite_in_place_linux.h"
#include "commands/temporary_files_linux.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {
namespace {

using namespace linux_files;

// The longest a save waits for other programs writing the same file.
constexpr int LockWaitMs = 5000;

QString Message(const Step& step)
{
    const QString system = QString::fromLocal8Bit(std::strerror(step.error));
    switch (step.why) {
    case Why::System:
        break;
    case Why::NotRegular:
        return QStringLiteral("It is not a regular file; only regular files are written.");
    case Why::OthersFile:
        return QStringLiteral("It belongs to another user, in a folder every user may write to; "
                              "no program may write into it there.");
    case Why::AnotherWriter:
        return QStringLiteral("Another program kept writing to it for more than %1 seconds.")
            .arg(LockWaitMs / 1000);
    case Why::NoKeptCopy:
        return QStringLiteral("No copy of the old file could be kept while it is rewritten: ") +
               system;
    case Why::KeptCopyStays:
        return system + QStringLiteral(". A copy of the old file is in \"%1\".")
                            .arg(QFile::decodeName(step.keptCopy));
    }
    return system;
}

// Reasons for which a directory or a name may refuse a new file or a rename
// and still let the old file be written.
bool RefusedHere(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY ||
           error == EXDEV || error == ENOSPC || error == EDQUOT;
}

// Writes the new file beside the old one, or where there is none, and
// renames it to `base`. With an old file, the new one first carries all the
// old one carried.
Step ReplaceBeside(int directory, const QByteArray& base, int oldFd, const struct stat* old,
                   const FileContents& contents)
{
    const bool canRewrite = old != nullptr;
    Descriptor file;
    QByteArray name;
    const Step created = CreateTemporary(directory, base, old ? 0600 : 0666, file, name);
    if (created.next != Next::Saved) {
        return canRewrite && RefusedHere(created.error) ? Step{Next::RewriteInPlace} : created;
    }
    const auto discard = [&](const Step& step) {
        unlinkat(directory, name.constData(), 0);
        return step;
    };
    if (canRewrite && !KeepAttributes(oldFd, *old, file.Get())) {
        return discard(Step{Next::RewriteInPlace});
    }
    if (const Step written = WriteAll(file.Get(), contents); written.next != Next::Saved) {
        return discard(written);
    }
    if (fdatasync(file.Get()) != 0) {
        return discard(Failed(errno));
    }
    if (renameat(directory, name.constData(), directory, base.constData()) != 0) {
        const int error = errno;
        // Taken away meanwhile, by a save that took it for a killed save's.
        if (error == ENOENT) {
            return Step{Next::LookAgain};
        }
        // A name mounted over, a directory that takes new entries but
        // renames none: the old file can still be written in place.
        return discard(canRewrite && RefusedHere(error) ? Step{Next::RewriteInPlace}
                                                        : Failed(error));
    }
    // Without this, the rename may be lost with the power even after the
    // save was reported.
    fsync(directory);
    return Done();
}

// Saves of one file take turns: a write lock on the file itself, which only
// a program that may write the file can take. A reader's lock, which blocks
// it too, is not waited for: readers never write.
Step WaitForOtherWriters(int fd, const QDeadlineTimer& deadline)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        // A file system without locks: the save goes on as it would anywhere.
        if (errno != EAGAIN && errno != EACCES) {
            return Done();
        }
        struct flock holder = whole;
        if (fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK) {
            return Done();
        }
        if (deadline.hasExpired()) {
            return Failed(0, Why::AnotherWriter);
        }
        // Often enough to take a turn between two saves of another program
        // that saves again at once.
        usleep(100);
    }
    return Done();
}

Step SaveRegular(int fd, const FileContents& contents, const QDeadlineTimer& deadline)
{
    Descriptor directory;
    QByteArray base;
    struct stat old {};
    struct stat folder {};
    if (Step step = OpenDirectoryOf(fd, directory, base); step.next != Next::Saved) {
        return step;
    }
    if (Step step = WaitForOtherWriters(fd, deadline); step.next != Next::Saved) {
        return step;
    }
    if (Step step = FreshFacts(fd, old); step.next != Next::Saved) {
        return step;
    }
    if (fstat(directory.Get(), &folder) != 0) {
        return Failed(errno);
    }
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && old.st_uid != geteuid() &&
        old.st_uid != folder.st_uid) {
        return Failed(EACCES, Why::OthersFile);
    }
    // Replaced by another save while this one waited for it.
    if (!NameLeadsTo(directory.Get(), base, old)) {
        return Step{Next::LookAgain};
    }
    // Other names of the file would keep the old text if it were replaced.
    if (old.st_nlink == 1 && !KeepsEveryEntry(directory.Get())) {
        const Step replaced = ReplaceBeside(directory.Get(), base, fd, &old, contents);
        if (replaced.next != Next::RewriteInPlace) {
            return replaced;
        }
    }
    return RewriteInPlace(fd, old, directory.Get(), base, contents);
}

// Makes the file by its name, following a link as any program would: for a
// link to a file not there yet, which a new file renamed over it would
// replace, and in a directory that keeps every entry, the new file's
// temporary one too.
Step CreateDirectly(const QByteArray& path, const FileContents& contents)
{
    const Descriptor file(
        open(path.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
    struct stat made {};
    if (!file.IsOpen() || fstat(file.Get(), &made) != 0) {
        return Failed(errno);
    }
    if (!S_ISREG(made.st_mode) || made.st_size != 0) {
        return Step{Next::LookAgain}; // something else was made there meanwhile
    }
    Step step = WriteAll(file.Get(), contents);
    if (step.next == Next::Saved && fdatasync(file.Get()) != 0) {
        step = Failed(errno);
    }
    QByteArray madePath;
    if (step.next != Next::Saved && ftruncate(file.Get(), 0) == 0 &&
        PathOf(file.Get(), madePath).next == Next::Saved) {
        unlink(madePath.constData());
    }
    return step;
}

Step CreateNew(const QByteArray& path, const FileContents& contents)
{
    const auto [directoryPath, base] = DirectoryAndBase(path);
    const Descriptor directory = OpenDirectory(directoryPath);
    if (!directory.IsOpen()) {
        return Failed(errno);
    }
    struct stat there {};
    if ((fstatat(directory.Get(), base.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(there.st_mode)) ||
        KeepsEveryEntry(directory.Get())) {
        return CreateDirectly(path, contents);
    }
    return ReplaceBeside(directory.Get(), base, -1, nullptr, contents);
}

// One attempt: what the name leads to decides how it is saved.
Step SaveOnce(const QByteArray& path, const FileContents& contents, const QDeadlineTimer& deadline)
{
    // Found without opening it, so that a device or a FIFO is never opened.
    const Descriptor found(open(path.constData(), O_PATH | O_CLOEXEC));
    struct stat facts {};
    if (!found.IsOpen()) {
        return errno == ENOENT ? CreateNew(path, contents) : Failed(errno);
    }
    if (fstat(found.Get(), &facts) != 0) {
        return Failed(errno);
    }
    if (S_ISDIR(facts.st_mode)) {
        return Failed(EISDIR);
    }
    if (!S_ISREG(facts.st_mode)) {
        return Failed(0, Why::NotRegular);
    }
    const Descriptor fd(open(ProcPath(found.Get()).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
        // Replaced meanwhile, where the file system forgets a file nobody
        // has open (FUSE).
        return errno == ENOENT ? Step{Next::LookAgain} : Failed(errno);
    }
    return SaveRegular(fd.Get(), contents, deadline);
}

} // namespace

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Another program that changes the name meanwhile (another save, most
    // often) is met by looking again.
    const QDeadlineTimer deadline(LockWaitMs);
    Step step = SaveOnce(path, contents, deadline);
    while (step.next == Next::LookAgain) {
        step = deadline.hasExpired() ? Failed(0, Why::AnotherWriter)
                                     : SaveOnce(path, contents, deadline);
    }
    return step.next == Next::Saved ? std::nullopt : std::optional(Message(step));
}

} // namespace tolvane
