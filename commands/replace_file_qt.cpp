// ReplaceFile where there is no POSIX seam: Qt's own safe write, writing
// straight into the file where no new file can be made beside it.
#include "commands/replace_file.h"

#include <QSaveFile>

namespace tolvane {

std::optional<QString> ReplaceFile(const QString& fileName, const FileContents& contents)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // A short write or a failed flush (a full disk, a size limit) must not
    // reach commit(), which would put the incomplete file in place.
    const bool written = contents([&file](QByteArrayView piece) {
        return file.write(piece.data(), piece.size()) == piece.size();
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
