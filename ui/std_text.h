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

} // namespace tolvane
