#include "save_script.h"

#include <QStringEncoder>

#include <algorithm>

namespace tolvane {

QString SaveFileName(const QString& NameField)
{
    return NameField + QStringLiteral(".cos");
}

bool WriteSavedBytes(QStringView ScriptField, const WritePiece& write)
{
    // A piece of the text at a time, into one buffer that every piece reuses:
    // the bytes are never whole in memory, and no new memory is touched per
    // megabyte.
    constexpr qsizetype PieceLength = 256 * 1024;
    // The text widgets keep a line break as a single '\n', whatever was
    // typed, pasted or generated; the file has always had CR LF.
    constexpr char16_t LineBreak = u'\n';
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray buffer(toUtf8.requiredSpace(PieceLength) + 4, Qt::Uninitialized);
    char* out = buffer.data();
    *out++ = '"';
    QStringView rest = ScriptField;
    while (true) {
        QStringView piece = rest.first(std::min(rest.size(), PieceLength));
        // Never half a surrogate pair, which would be written as U+FFFD.
        if (piece.size() < rest.size() && piece.back().isHighSurrogate()) {
            piece.chop(1);
        }
        rest = rest.sliced(piece.size());
        for (qsizetype lineEnd = piece.indexOf(LineBreak); lineEnd >= 0;
             lineEnd = piece.indexOf(LineBreak)) {
            out = toUtf8.appendToBuffer(out, piece.first(lineEnd));
            *out++ = '\r';
            *out++ = '\n';
            piece = piece.sliced(lineEnd + 1);
        }
        out = toUtf8.appendToBuffer(out, piece);
        if (rest.isEmpty()) {
            break;
        }
        if (!write(QByteArrayView(buffer.data(), out - buffer.data()))) {
            return false;
        }
        out = buffer.data();
    }
    *out++ = '"';
    *out++ = '\r';
    *out++ = '\n';
    return write(QByteArrayView(buffer.data(), out - buffer.data()));
}

std::optional<QString> SaveScript(const QString& fileName, QStringView ScriptField,
                                  FolderSyncs* later)
{
    // The system would read the name only up to the NUL, and save elsewhere.
    if (fileName.contains(QChar(0))) {
        return QStringLiteral("A file name cannot contain a NUL character.");
    }
    return ReplaceFile(
        fileName,
        [ScriptField](const WritePiece& write) { return WriteSavedBytes(ScriptField, write); },
        later);
}

QString NameForMessage(const QString& fileName)
{
    // About two lines of a warning box.
    constexpr qsizetype Longest = 160;
    constexpr qsizetype Kept = Longest / 2 - 1;
    QString shown = fileName;
    if (shown.size() > Longest) {
        qsizetype head = Kept;
        qsizetype tail = shown.size() - Kept;
        // Never half a character.
        if (shown[head - 1].isHighSurrogate()) {
            --head;
        }
        if (shown[tail].isLowSurrogate()) {
            ++tail;
        }
        shown = shown.left(head) + QChar(0x2026) + shown.mid(tail);
    }
    return shown.replace(QChar(0), QChar(0x2400));
}

} // namespace tolvane
