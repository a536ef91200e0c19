// The class number packs family, genus and species into one integer:
// family * 16777216 + genus * 65536 + species * 256, summed exactly.
#pragma once

#include "object_fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

inline constexpr std::string_view InvalidClass = "Invalid";

// A text converts when it is an optional '-' followed by ASCII digits only and
// its value fits 16 bits: "007" is 7 and "-0" is 0; "", " 1", "+1", "1.5" fail.
[[nodiscard]] std::optional<std::int16_t> ToInteger16(std::string_view text);

// Fails when a text does not convert or family or species lies outside
// -128..127. Genus takes every 16-bit value and so reaches into the family's
// range: genus 256 gives the same number as family 1.
[[nodiscard]] std::optional<std::int64_t>
ComposeClass(std::string_view family, std::string_view genus, std::string_view species);

// The three texts a class number is made of.
enum class ClassPart { Family, Genus, Species };

// Why a part keeps a class number from being made, in words ("is not a whole
// number from -128 to 127"); none when it takes its place. ComposeClass fails
// exactly when one of its three parts has a reason.
[[nodiscard]] std::optional<std::string_view> ClassPartProblem(ClassPart part,
                                                               std::string_view text);

// Plain decimal: a minus sign for negative numbers, no leading zeros.
[[nodiscard]] std::string ClassText(std::int64_t classNumber);

// Sets ClassField from FamilyField, GenusField and SpeciesField, or to "Invalid".
void UpdateClass(ObjectFields& fields);

} // namespace tolvane
