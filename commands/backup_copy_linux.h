// A whole copy of a file's old bytes, kept while the file is rewritten in
// place: written first, streamed and sparse-aware, so that memory stays small
// whatever the file's size; put back if the rewrite fails; removed after.
#pragma once

#include "commands/linux_files.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>
#include <variant>

namespace tolvane {

class BackupCopy {
public:
    // A copy of the file open as `fd` (described by `old`), beside it in
    // `directory` as "<base>~XXXXXX", or in the temporary folder when the
    // directory takes none. Returns the reason when no copy could be made.
    static std::variant<BackupCopy, QString> Make(int fd, const struct stat& old, int directory,
                                                  const QByteArray& base);
    BackupCopy(BackupCopy&&) = default;
    BackupCopy& operator=(BackupCopy&&) = default;
    ~BackupCopy() = default;

    // Puts every old byte and the old size back into the file; 0 or an errno.
    [[nodiscard]] int Restore(int fd, off_t size) const;
    // Takes the copy away, if its name still leads to it.
    void Remove() const;
    // Where the copy is, for when it has to stay.
    [[nodiscard]] const QByteArray& Path() const { return path_; }

private:
    BackupCopy() = default;

    linux_files::Descriptor file_;
    linux_files::Descriptor directory_;
    QByteArray name_;
    QByteArray path_;
};

// Copies `size` bytes of `from` to the same places in `to`, which is as long
// or empty, leaving holes as holes where the file system tells them. 0 or an
// errno.
[[nodiscard]] int CopyBytes(int from, int to, off_t size);

} // namespace tolvane
