/*
 * Rewrites a file's bytes through its own descriptor while a kept copy guards the old ones.
 * RewriteInPlace measures the contents, checks them against the size limit and reserves the space.
 * When the old file has bytes and can be read, MakeKeptCopy first writes a whole, synced copy
 * under a private part name and renames it to its kept name. Only then are the new bytes written,
 * cut to size and synced. A failure puts the old bytes back from the copy.
 */
#include "commands/rewrite_in_place_linux.h"

#include "commands/file_attributes_linux.h"
#include "commands/temporary_files_linux.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tolvane {
namespace {

using namespace linux_files;

// The copy's own duplicate of its directory, so the copy can still be renamed and removed there by
// name.
struct KeptCopy {
    Descriptor file;
    Descriptor directory;
    QByteArray name;
};

// Fills the private file `part` of the copy's directory and gives it the
// copy's name once it is whole and on the disk.
Step Fill(const KeptCopy& copy, const QByteArray& part, int reader, off_t size)
{
    const int fd = copy.file.Get();
    if (Step step = MakePrivate(fd); step.next != Next::Saved) {
        return step;
    }
    if (Step step = CopyBytes(reader, fd, size); step.next != Next::Saved) {
        return step;
    }
    if (fdatasync(fd) != 0 || renameat(copy.directory.Get(), part.constData(), copy.directory.Get(),
                                       copy.name.constData()) != 0) {
        return Failed(errno);
    }
    return Done();
}

// The copy beside the file, or in the temporary folder where the directory
// takes no new entry.
Step MakeKeptCopy(int reader, off_t size, int directory, const QByteArray& base, KeptCopy& copy)
{
    // Seven bytes for '~' and six letters: the 9-byte base "notes.txt" gives a 16-byte name, while
    // a 250-byte base would pass 255 and takes "tolvane~" instead.
    copy.name =
        (base.size() + 7 <= NAME_MAX ? base + '~' : QByteArray("tolvane~")) + RandomLetters(6);
    Step step;
    for (const bool beside : {true, false}) {
        copy.directory = beside ? Descriptor(fcntl(directory, F_DUPFD_CLOEXEC, 0))
                                : OpenDirectory(QFile::encodeName(QDir::tempPath()));
        // A directory that keeps every entry is refused with EPERM, so the temporary folder is
        // tried next.
        if (!copy.directory.IsOpen() || (beside && KeepsEveryEntry(directory))) {
            step = Failed(copy.directory.IsOpen() ? EPERM : errno);
            continue;
        }
        QByteArray part;
        step = CreateTemporary(copy.directory.Get(), base, 0600, copy.file, part);
        if (step.next != Next::Saved) {
            continue;
        }
        step = Fill(copy, part, reader, size);
        if (step.next == Next::Saved) {
            return step;
        }
        // Only the part name is removed here; a copy that reached its kept name has already
        // returned.
        unlinkat(copy.directory.Get(), part.constData(), 0);
    }
    return step;
}

Step PutBack(const KeptCopy& copy, int fd, off_t size)
{
    if (ftruncate(fd, 0) != 0) {
        return Failed(errno);
    }
    if (Step step = CopyBytes(copy.file.Get(), fd, size); step.next != Next::Saved) {
        return step;
    }
    return fdatasync(fd) == 0 ? Done() : Failed(errno);
}

void Remove(const KeptCopy& copy)
{
    struct stat facts {};
    if (fstat(copy.file.Get(), &facts) == 0 &&
        NameLeadsTo(copy.directory.Get(), copy.name, facts)) {
        unlinkat(copy.directory.Get(), copy.name.constData(), 0);
    }
}

// Runs the contents once just to add up their sizes, so they are run twice; the size found here is
// what the file is cut to after WriteAll.
off_t SizeOf(const FileContents& contents)
{
    off_t size = 0;
    contents([&size](QByteArrayView piece) {
        size += piece.size();
        return true;
    });
    return size;
}

} // namespace

Step RewriteInPlace(int fd, const struct stat& old, int directory, const QByteArray& base,
                    const FileContents& contents)
{
    const off_t size = SizeOf(contents);
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        return Failed(EFBIG);
    }
    // A full disk then fails here, before any old byte is overwritten; file systems without
    // fallocate go on unreserved.
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        return Failed(errno);
    }
    // An empty file has nothing to keep, and one the user may write but not
    // read is rewritten without a copy, as any program would.
    KeptCopy copy;
    if (old.st_size > 0) {
        const Descriptor reader(open(ProcPath(fd).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!reader.IsOpen() && errno != EACCES) {
            return Failed(errno);
        }
        if (reader.IsOpen()) {
            const Step made = MakeKeptCopy(reader.Get(), old.st_size, directory, base, copy);
            if (made.next != Next::Saved) {
                return Failed(made.error, Why::NoKeptCopy);
            }
        }
    }
    Step step = WriteAll(fd, contents);
    // The cut drops the old bytes past the new end when the new contents are shorter.
    if (step.next == Next::Saved && (ftruncate(fd, size) != 0 || fdatasync(fd) != 0)) {
        step = Failed(errno);
    }
    if (!copy.file.IsOpen()) {
        return step;
    }
    // If the put-back also fails, the copy is the only whole old text, so its path is reported
    // instead of removing it.
    if (step.next != Next::Saved && PutBack(copy, fd, old.st_size).next != Next::Saved) {
        step.why = Why::KeptCopyStays;
        if (PathOf(copy.file.Get(), step.keptCopy).next != Next::Saved) {
            step.keptCopy = copy.name;
        }
        return step;
    }
    Remove(copy);
    return step;
}

} // namespace tolvane
