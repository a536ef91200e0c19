#include "class_number.h"

#include <charconv>
#include <limits>

namespace tolvane {
namespace {

// The products must fit the width the class number was designed around: the
// family part 32 bits, the species part 16 bits.
template <typename Width>
bool FitsIn(std::int64_t value)
{
    return value >= std::numeric_limits<Width>::min() && value <= std::numeric_limits<Width>::max();
}

} // namespace

std::optional<std::int16_t> ToInteger16(std::string_view text)
{
    // from_chars takes exactly an optional '-' and ASCII digits, and reports
    // out-of-range values of any length without overflowing.
    std::int16_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> ComposeClass(std::string_view family, std::string_view genus,
                                         std::string_view species)
{
    const auto f = ToInteger16(family);
    if (!f) {
        return std::nullopt;
    }
    const std::int64_t familyPart = std::int64_t{*f} * 16777216;
    if (!FitsIn<std::int32_t>(familyPart)) {
        return std::nullopt;
    }
    const auto g = ToInteger16(genus);
    if (!g) {
        return std::nullopt;
    }
    const std::int64_t genusPart = std::int64_t{*g} * 65536;
    const auto s = ToInteger16(species);
    if (!s) {
        return std::nullopt;
    }
    const std::int64_t speciesPart = std::int64_t{*s} * 256;
    if (!FitsIn<std::int16_t>(speciesPart)) {
        return std::nullopt;
    }
    return familyPart + genusPart + speciesPart;
}

std::optional<std::string_view> ClassPartProblem(ClassPart part, std::string_view text)
{
    // Family and species must stay inside their widths once multiplied: a
    // signed byte each. Genus takes every value of its 16 bits.
    const auto value = ToInteger16(text);
    if (part == ClassPart::Genus) {
        return value
                   ? std::nullopt
                   : std::optional<std::string_view>("is not a whole number from -32768 to 32767");
    }
    return value && *value >= -128 && *value <= 127
               ? std::nullopt
               : std::optional<std::string_view>("is not a whole number from -128 to 127");
}

std::string ClassText(std::int64_t classNumber)
{
    char digits[std::numeric_limits<std::int64_t>::digits10 + 2];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), classNumber);
    return {digits, result.ptr};
}

void UpdateClass(ObjectFields& fields)
{
    const auto classNumber =
        ComposeClass(fields.FamilyField, fields.GenusField, fields.SpeciesField);
    fields.ClassField = classNumber ? ClassText(*classNumber) : std::string(InvalidClass);
}

} // namespace tolvane
