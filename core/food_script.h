// The Foods tab: an object that can be eaten, with the user's own lines for
// what it does then.
#pragma once

#include "object_fields.h"

#include <string>

namespace tolvane {

// FoodField4 stands whole as the body of the eating script: when it ends in a
// line break, an empty line comes before the final "endm".
[[nodiscard]] std::string GenerateFood(const ObjectFields& fields);

// The only run that stops, after updating the class, when the class is "Invalid".
[[nodiscard]] GenerationOutcome RunFood(ObjectFields& fields, bool& IsComplete);

} // namespace tolvane
