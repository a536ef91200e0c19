// The Dolls tab: an object drawn from an image file, with fixed event scripts.
#pragma once

#include "object_fields.h"

#include <string>

namespace tolvane {

// The header's kind line is "* Auto Infusion", as for the infusion script.
[[nodiscard]] std::string GenerateDoll(const ObjectFields& fields);

[[nodiscard]] GenerationOutcome RunDoll(ObjectFields& fields, bool& IsComplete);

} // namespace tolvane
