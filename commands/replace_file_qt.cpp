// ReplaceFile where the platform has no seam of its own: Qt's safe write,
// which writes a whole new file and renames it into place, and never writes
// into the old file. Short of the contract in two places, both Qt's: a sync
// that fails goes unnoticed, and in an append-only folder its new file stays.
#include "commands/replace_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace tolvane {

// QSaveFile syncs no folder: there is nothing to leave for later.
std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents,
                                   FolderSyncs* /*later*/)
{
    // Qt's safe write would put a file in place of a FIFO or a device.
    const QFileInfo existing(fileName);
    if (existing.exists() && !existing.isDir() && !existing.isFile()) {
        return QStringLiteral("It is not a regular file; only regular files are written.");
    }
    QSaveFile file(fileName);
    // Unbuffered: a failed write then tells its own reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    // A failed write or flush (a full disk, a size limit) must not reach
    // commit(), which would put the incomplete file in place. A short write
    // is carried on, so that the write that fails tells why.
    bool writeFailed = false;
    const bool written = contents([&](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const qint64 count = file.write(piece.data(), piece.size());
            if (count <= 0) {
                writeFailed = true;
                return false;
            }
            piece = piece.sliced(count);
        }
        return true;
    });
    if (!written || !file.flush()) {
        const QString reason =
            written || writeFailed ? file.errorString() : QStringLiteral("Operation canceled");
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace tolvane
