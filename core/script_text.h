// What every script is made of: lines joined by CR LF, with no line break
// after the last one, field values inserted verbatim.
#pragma once

#include "object_fields.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane {

// A list position (or any int) as plain decimal text, without allocating.
class Decimal {
public:
    explicit Decimal(int value)
        : size_(static_cast<std::size_t>(
              std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr -
              digits_.data()))
    {
    }
    operator std::string_view() const { return {digits_.data(), size_}; }

private:
    std::array<char, 12> digits_{};
    std::size_t size_;
};

// A script written line by line, appended as it comes. A first pass to
// reserve the exact size saved a Generate press nothing but at scripts of
// several megabytes (docs/performance.md, "Building the script").
class ScriptText {
public:
    template <typename... Pieces>
    void Line(const Pieces&... pieces)
    {
        if (!first_) {
            text_.append("\r\n");
        }
        first_ = false;
        (text_.append(std::string_view(pieces)), ...);
    }

    [[nodiscard]] std::string Take() && { return std::move(text_); }

private:
    std::string text_;
    bool first_ = true;
};

// The six lines that open every script; the body follows with "inst".
inline void ScriptHeader(ScriptText& script, std::string_view kindLine, const ObjectFields& fields)
{
    script.Line("* COS done by Tolvane");
    script.Line(kindLine);
    script.Line("name ", fields.NameField);
    script.Line("quantity ", fields.QuantityField);
    script.Line("used ", fields.UsedField);
    script.Line();
}

// Opens the script an object runs on an event; the three texts go in as typed.
inline void ScrpLine(ScriptText& script, std::string_view family, std::string_view genus,
                     std::string_view species, std::string_view event)
{
    script.Line("scrp ", family, " ", genus, " ", species, " ", event);
}

// The four chemical/amount pairs, pair 0 first, chemical before amount.
inline void ChemicalLine(ScriptText& script, const ObjectFields& fields)
{
    const auto& chemical = fields.Infusion;
    const auto& amount = fields.Amount;
    script.Line("stim writ norn 10 255 0 0 ",                       //
                Decimal(chemical[0]), " ", Decimal(amount[0]), " ", //
                Decimal(chemical[1]), " ", Decimal(amount[1]), " ", //
                Decimal(chemical[2]), " ", Decimal(amount[2]), " ", //
                Decimal(chemical[3]), " ", Decimal(amount[3]));
}

} // namespace tolvane
