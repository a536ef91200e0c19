// Putting a file's new contents in place of its old ones: the one place where
// Save meets the operating system. One contract, one implementation per
// platform: replace_file_linux.cpp, replace_file_windows.cpp, and Qt's safe
// write (replace_file_qt.cpp) elsewhere.
//
// 1. The contents go whole into a new file beside the old one, private to the
//    user while it is written, and reach the disk.
// 2. The new file is given what the old one carries that a new file can be
//    given: its mode or attributes, group, ACLs and other metadata, its owner
//    where the system allows it.
// 3. One atomic step puts it at the name, and the folder's change reaches the
//    disk (for many saves, after the last: FolderSyncs). A file with other
//    hard links is replaced like any other: its other names keep the old
//    text, whole.
// 4. Where that cannot be done (the name is not a regular file, the file may
//    not be written, the folder takes no new file or no rename, a write
//    fails), nothing is written at the name: the old file stays exactly as it
//    was, and nothing is left behind. A file is never rewritten in place.
// 5. No save waits on another program: two saves of one file each put a whole
//    file in place, and the last one wins. A killed save leaves the old or the
//    new file whole at the name, and at most one private temporary file.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tolvane {

// Writes the next piece of a file's contents; false stops the writing.
using WritePiece = std::function<bool(QByteArrayView piece)>;

// Hands a file's contents, in order, a piece at a time to a WritePiece: a
// large file never has to be whole in memory. Returns false as soon as the
// WritePiece does; a false of its own fails the save too.
using FileContents = std::function<bool(const WritePiece& write)>;

// The folders whose changes are still to reach the disk, for many files saved
// at once: each folder is synced once after the last save rather than after
// each, which is about a third of a save's time on ext4. Each file's contents
// reach the disk before it takes its name all the same, so a name holds the
// old file or the new one whole, whenever the power fails.
class FolderSyncs {
public:
    using Sync = std::function<std::optional<QString>()>;

    // A folder's sync; the first one given for each folder (`key`) is kept.
    void Add(const std::string& key, Sync sync) { pending_.try_emplace(key, std::move(sync)); }
    // Syncs each folder, every one even when one fails; the reason the disk
    // gave for the first that failed.
    [[nodiscard]] std::optional<QString> SyncAll()
    {
        std::optional<QString> failed;
        for (const auto& [key, sync] : pending_) {
            if (auto reason = sync(); reason && !failed) {
                failed = std::move(reason);
            }
        }
        pending_.clear();
        return failed;
    }

private:
    std::map<std::string, Sync> pending_;
};

// Puts the contents at the file that fileName leads to, links followed as the
// system follows them for any program. Returns the reason, in words a user
// understands, when it could not. With `later`, the folder's change is left
// to later->SyncAll().
[[nodiscard]] std::optional<QString>
ReplaceFile(const QString& fileName, const FileContents& contents, FolderSyncs* later = nullptr);

} // namespace tolvane
