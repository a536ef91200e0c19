// What every script is made of: lines joined by CR LF, with no line break
// after the last one, field values inserted verbatim. A builder describes its
// lines once, as a function of a line sink; BuildScript runs that description
// twice, first to measure the text, then to write it into one buffer reserved
// to the exact size.
#pragma once

#include "object_fields.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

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

template <typename Sink>
class ScriptLines {
public:
    explicit ScriptLines(Sink sink)
        : sink_(sink)
    {
    }

    template <typename... Pieces>
    void Line(const Pieces&... pieces)
    {
        if (!first_) {
            sink_(std::string_view("\r\n"));
        }
        first_ = false;
        (sink_(std::string_view(pieces)), ...);
    }

private:
    Sink sink_;
    bool first_ = true;
};

template <typename Describe>
[[nodiscard]] std::string BuildScript(const Describe& describe)
{
    std::size_t size = 0;
    ScriptLines measure([&size](std::string_view piece) { size += piece.size(); });
    describe(measure);

    std::string text;
    text.reserve(size);
    ScriptLines write([&text](std::string_view piece) { text.append(piece); });
    describe(write);
    return text;
}

// The six lines that open every script; the body follows with "inst".
void ScriptHeader(auto& script, std::string_view kindLine, const ObjectFields& fields)
{
    script.Line("* COS done by Tolvane");
    script.Line(kindLine);
    script.Line("name ", fields.NameField);
    script.Line("quantity ", fields.QuantityField);
    script.Line("used ", fields.UsedField);
    script.Line();
}

// Opens the script an object runs on an event; the three texts go in as typed.
void ScrpLine(auto& script, std::string_view family, std::string_view genus,
              std::string_view species, std::string_view event)
{
    script.Line("scrp ", family, " ", genus, " ", species, " ", event);
}

// The four chemical/amount pairs, pair 0 first, chemical before amount.
void ChemicalLine(auto& script, const ObjectFields& fields)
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
