// The Vendors tab: a machine whose event-1 script creates a second object, the
// created object, which carries the Infusions tab's four chemicals.
#pragma once

#include "object_fields.h"

#include <string>
#include <string_view>

namespace tolvane {

// CreatedClass is the created object's class text, composed by the run from
// VendorField2 to VendorField4.
[[nodiscard]] std::string GenerateVendor(const ObjectFields& fields, std::string_view CreatedClass);

// The created object's class is composed before UpdateClass; when it cannot
// be, the run ends with Beep and nothing else.
[[nodiscard]] GenerationOutcome RunVendor(ObjectFields& fields, bool& IsComplete);

} // namespace tolvane
