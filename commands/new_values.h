// What "New COS" puts back: the window's start values, but for the name,
// which New writes with a small o. The window sets them control by control in
// New's order; setting FamilyField, GenusField or SpeciesField fires its
// change handler, so the class is recomputed between the steps and reads "0"
// at the end.
#pragma once

#include "core/object_fields.h"

namespace tolvane {

[[nodiscard]] ObjectFields NewValues();

} // namespace tolvane
