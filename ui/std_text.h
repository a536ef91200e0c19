// The core keeps its texts as UTF-8 std::strings; the widgets hold QStrings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tolvane {

[[nodiscard]] inline QString ToQt(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] inline std::string ToStd(const QString& text)
{
    return text.toStdString();
}

// A multi-line box's text, each line break as CR LF, in one pass:
// QString::replace with a longer text is quadratic in Qt 6.4.
[[nodiscard]] inline std::string ToStdWithCrLf(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string lines;
    lines.reserve(static_cast<std::size_t>(utf8.size() + utf8.count('\n')));
    for (const char c : utf8) {
        if (c == '\n') {
            lines += '\r';
        }
        lines += c;
    }
    return lines;
}

} // namespace tolvane
