#include "commands/temporary_files_linux.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {
namespace {

using linux_files::Descriptor;

constexpr int KnownNames = 4;
constexpr char Suffix[] = ".part";

// Short, so that any name the file system takes leaves room for it.
QByteArray Prefix(const QByteArray& base)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : base) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
    }
    return ".tolvane-" +
           QByteArray::number(static_cast<qulonglong>(hash), 16).rightJustified(16, '0') + '-';
}

// Takes away the file a killed save of this user left under `name`; false
// when there is none: another user's entry, another kind of entry (neither
// ever opened), or the file of a save still going, which holds its lock.
bool RemoveLeftover(int directory, const QByteArray& name)
{
    struct stat facts {};
    if (fstatat(directory, name.constData(), &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(facts.st_mode) || facts.st_uid != geteuid()) {
        return false;
    }
    const Descriptor file(openat(directory, name.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    return file.IsOpen() && fstat(file.Get(), &facts) == 0 && facts.st_uid == geteuid() &&
           flock(file.Get(), LOCK_EX | LOCK_NB) == 0 &&
           linux_files::NameLeadsTo(directory, name, facts) &&
           unlinkat(directory, name.constData(), 0) == 0;
}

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

QList<QByteArray> TemporaryNames(const QByteArray& base)
{
    QList<QByteArray> names;
    for (int known = 0; known < KnownNames; ++known) {
        names << Prefix(base) + QByteArray::number(known) + Suffix;
    }
    return names;
}

linux_files::Step CreateTemporary(int directory, const QByteArray& base, mode_t mode,
                                  Descriptor& file, QByteArray& name)
{
    const auto create = [&](const QByteArray& tried) {
        name = tried;
        file.Reset(openat(directory, name.constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.IsOpen()) {
            return false;
        }
        // A lock the kernel drops with the process, however it ends.
        flock(file.Get(), LOCK_EX | LOCK_NB);
        return true;
    };
    QList<QByteArray> names = TemporaryNames(base);
    for (int unguessable = 0; unguessable < 16; ++unguessable) {
        names << Prefix(base) + RandomLetters(12) + Suffix;
    }
    for (qsizetype tried = 0; tried < names.size(); ++tried) {
        if (create(names[tried])) {
            return linux_files::Done();
        }
        int error = errno;
        // A killed save's file goes, and its name is taken again.
        if (error == EEXIST && tried < KnownNames && RemoveLeftover(directory, name)) {
            if (create(name)) {
                return linux_files::Done();
            }
            error = errno;
        }
        if (error != EEXIST) {
            return linux_files::Failed(error);
        }
    }
    return linux_files::Failed(EEXIST);
}

} // namespace tolvane
