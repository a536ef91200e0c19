// The Infusions tab: an object that injects the four chosen chemicals.
#pragma once

#include "object_fields.h"

#include <string>

namespace tolvane {

[[nodiscard]] std::string GenerateInfusion(const ObjectFields& fields);

// Recomputes the class before it tests the required fields, so even a run that
// stops for an empty field refills ClassField.
[[nodiscard]] GenerationOutcome RunInfusion(ObjectFields& fields, bool& IsComplete);

} // namespace tolvane
