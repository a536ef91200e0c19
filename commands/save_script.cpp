#include "save_script.h"

#include <QSaveFile>

namespace tolvane {

QString SaveFileName(const QString& NameField)
{
    return NameField + QStringLiteral(".cos");
}

QByteArray SavedBytes(const QString& ScriptField)
{
    // The text widgets keep a line break as a single '\n', whatever was
    // typed, pasted or generated; the file has always had CR LF.
    QString text = ScriptField;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return '"' + text.toUtf8() + "\"\r\n";
}

std::optional<QString> WriteFileSafely(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // A short write or a failed flush (a full disk, a size limit) must not
    // reach commit(), which would put the incomplete file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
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
