// ReplaceFile where there is no POSIX seam: Qt's own safe write, writing
// straight into the file where no new file can be made beside it.
#include "commands/replace_file.h"

#include <QSaveFile>

namespace tolvane {

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    // Unbuffered: a failed write then tells its own reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return file.errorString();
    }
    // A failed write or flush (a full disk, a size limit) must not reach
    // commit(), which would put the incomplete file in place. A short write
    // is carried on, so that the write that fails tells why.
    const bool written = contents([&file](QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const qint64 count = file.write(piece.data(), piece.size());
            if (count <= 0) {
                return false;
            }
            piece = piece.sliced(count);
        }
        return true;
    });
    if (!written || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace tolvane
