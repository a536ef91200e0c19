// Standard output for bytes: the scripts and the template are written with
// their own CR LF, which a text-mode stream would double on Windows.
#pragma once

namespace tolvane::batch {

void SetStandardOutputToBytes();

} // namespace tolvane::batch
