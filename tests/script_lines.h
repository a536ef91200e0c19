// Expected scripts are written in the tests as lists of lines and joined the
// way every script is: CR LF between lines, none after the last.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string JoinedByCrLf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    bool first = true;
    for (const std::string_view line : lines) {
        if (!first) {
            text += "\r\n";
        }
        first = false;
        text += line;
    }
    return text;
}
