#include "commands/temporary_files_linux.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {
namespace {

// Short, so that any name the file system accepts leaves room for it; the
// same for every save of `base`, so that leftovers can be found.
QByteArray Prefix(const QByteArray& base)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : base) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return ".tolvane-" +
           QByteArray::number(static_cast<qulonglong>(hash), 16).rightJustified(16, '0') + '-';
}

constexpr char Suffix[] = ".part";

} // namespace

QByteArray RandomLetters(int count)
{
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray letters(count, Qt::Uninitialized);
    for (char& letter : letters) {
        letter = Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))];
    }
    return letters;
}

int CreateTemporary(int directory, const QByteArray& base, mode_t mode, TemporaryFile& made)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        made.name = Prefix(base) + RandomLetters(12) + Suffix;
        made.file.Reset(openat(directory, made.name.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (made.file.IsOpen()) {
            // A lock the kernel drops with the process, however it ends.
            flock(made.file.Get(), LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

void RemoveLeftovers(int directory, const QByteArray& base)
{
    const int listed = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) {
            close(listed);
        }
        return;
    }
    const QByteArray prefix = Prefix(base);
    while (const dirent* entry = readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || !name.endsWith(Suffix)) {
            continue;
        }
        // Another user's entry, or another kind of entry, is never opened.
        struct stat facts {};
        if (fstatat(directory, entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(facts.st_mode) || facts.st_uid != geteuid()) {
            continue;
        }
        const linux_files::Descriptor file(openat(
            directory, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!file.IsOpen() || fstat(file.Get(), &facts) != 0 ||
            flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
            continue; // a save still going
        }
        if (linux_files::NameLeadsTo(directory, name, facts.st_dev, facts.st_ino)) {
            unlinkat(directory, entry->d_name, 0);
        }
    }
    closedir(entries);
}

} // namespace tolvane
