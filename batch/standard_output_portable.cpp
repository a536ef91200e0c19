#include "standard_output.h"

namespace tolvane::batch {

// A stream is bytes already where lines end in LF.
void SetStandardOutputToBytes() {}

} // namespace tolvane::batch
