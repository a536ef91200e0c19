/*
 * Converts texts to integers and class numbers without the core's code, and writes numbers back as
 * decimal. ReferenceInteger checks the grammar first, strips leading zeros, and compares the digit
 * string with the limit before summing. The digit loop therefore never sees more digits than the
 * limit. ReferenceClass composes three such values in 128 bits.
 */
#include "reference_class.h"

#include <algorithm>

namespace tolvane::fuzz {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Both are digit strings without leading zeros: the shorter is the smaller,
// and at equal length the digits compare like the numbers.
bool NotAbove(std::string_view digits, std::string_view limit)
{
    // Example: "0128" strips to "128", the same length as "127" but larger, so it is rejected as
    // positive. As "-0128" it is accepted, because the limit is then "128".
    if (digits.size() != limit.size()) {
        return digits.size() < limit.size();
    }
    return digits <= limit;
}

} // namespace

std::optional<Int128> ReferenceInteger(std::string_view text, std::string_view largest,
                                       std::string_view smallestMagnitude)
{
    const bool negative = text.starts_with('-');
    std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) {
        return std::nullopt;
    }
    // For an all-zero string, find_first_not_of gives npos, so min with size empties it. The empty
    // string counts as shorter than the limit and the value is 0; "-0" also gives 0.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (!NotAbove(digits, negative ? smallestMagnitude : largest)) {
        return std::nullopt;
    }
    Int128 magnitude = 0;
    for (const char digit : digits) {
        magnitude = magnitude * 10 + (digit - '0');
    }
    return negative ? -magnitude : magnitude;
}

std::optional<Int128> ReferenceClass(std::string_view family, std::string_view genus,
                                     std::string_view species)
{
    const auto f = ReferenceInteger(family, "127", "128");
    const auto g = ReferenceInteger(genus, "32767", "32768");
    const auto s = ReferenceInteger(species, "127", "128");
    if (!f || !g || !s) {
        return std::nullopt;
    }
    // Example: 1, 2, 3 gives 16777216 + 131072 + 768 = 16909056.
    return *f * 16777216 + *g * 65536 + *s * 256;
}

std::string ReferenceText(Int128 value)
{
    const bool negative = value < 0;
    std::string text;
    do {
        // The remainder keeps the dividend's sign, so each digit is negated rather than the value.
        // Example: -25 gives -5 then -2, written "52-" and reversed to "-25".
        const Int128 digit = value % 10; // negative when value is
        text.push_back(static_cast<char>('0' + (negative ? -digit : digit)));
        value /= 10;
    } while (value != 0);
    if (negative) {
        text.push_back('-');
    }
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace tolvane::fuzz
