/*
 * Puts standard output in binary mode, so CR LF passes through unchanged.
 */
#include "standard_output.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace tolvane::batch {

void SetStandardOutputToBytes()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace tolvane::batch
