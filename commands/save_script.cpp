#include "save_script.h"

#include "commands/replace_file.h"

namespace tolvane {
namespace {

constexpr char16_t LineBreak = u'\n';

// Bytes of UTF-8 per UTF-16 unit, with a line break as two (CR LF). A lone
// surrogate becomes U+FFFD, three bytes, as QString::toUtf8 writes it.
qsizetype EncodedSize(QStringView text)
{
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            size += unit == LineBreak ? 2 : 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

} // namespace

QString SaveFileName(const QString& NameField)
{
    return NameField + QStringLiteral(".cos");
}

QByteArray SavedBytes(QStringView ScriptField)
{
    // The text widgets keep a line break as a single '\n', whatever was
    // typed, pasted or generated; the file has always had CR LF. One pass
    // into a buffer of the exact size: no intermediate copy of the text.
    QByteArray bytes(EncodedSize(ScriptField) + 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    *out++ = '"';
    const qsizetype length = ScriptField.size();
    for (qsizetype i = 0; i < length; ++i) {
        char32_t code = ScriptField[i].unicode();
        if (code < 0x80) {
            if (code == LineBreak) {
                *out++ = '\r';
            }
            *out++ = static_cast<unsigned char>(code);
            continue;
        }
        if (QChar::isSurrogate(code)) {
            if (QChar::isHighSurrogate(code) && i + 1 < length &&
                QChar::isLowSurrogate(ScriptField[i + 1].unicode())) {
                code =
                    QChar::surrogateToUcs4(static_cast<char16_t>(code), ScriptField[++i].unicode());
            } else {
                code = QChar::ReplacementCharacter;
            }
        }
        if (code < 0x800) {
            *out++ = static_cast<unsigned char>(0xc0 | (code >> 6));
        } else {
            if (code < 0x10000) {
                *out++ = static_cast<unsigned char>(0xe0 | (code >> 12));
            } else {
                *out++ = static_cast<unsigned char>(0xf0 | (code >> 18));
                *out++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3f));
            }
            *out++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3f));
        }
        *out++ = static_cast<unsigned char>(0x80 | (code & 0x3f));
    }
    *out++ = '"';
    *out++ = '\r';
    *out++ = '\n';
    return bytes;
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

std::optional<QString> WriteFileSafely(const QString& fileName, const QByteArray& bytes)
{
    // The system would read the name only up to the NUL, and save elsewhere.
    if (fileName.contains(QChar(0))) {
        return QStringLiteral("A file name cannot contain a NUL character.");
    }
    return ReplaceFile(fileName, bytes);
}

} // namespace tolvane
