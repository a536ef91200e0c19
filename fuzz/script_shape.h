// What every built script looks like from outside, whatever its field values:
// the fixed opening with the header values in place, the lines that carry
// field values in their order, and the last line right before the closing
// "endm", after which nothing follows.
#pragma once

#include "core/object_fields.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::fuzz {

// `lines` are whole lines expected in this order after the opening; the last
// of them must stand directly before the final "endm".
void RequireScriptShape(std::string_view script, std::string_view kindLine,
                        const ObjectFields& fields, const std::vector<std::string>& lines);

} // namespace tolvane::fuzz
