// Every run meets running out of memory alike: a huge field can make a script
// too big to build, and the window must survive that.
#pragma once

#include "object_fields.h"

#include <new>

namespace tolvane {

// Runs the steps of a run after its checks, which fill in the outcome. Out of
// memory fails the run like a bad created class does: a beep and no script;
// a class already recomputed is still shown.
template <typename Steps>
[[nodiscard]] GenerationOutcome BeepOnOutOfMemory(Steps steps)
{
    GenerationOutcome outcome;
    try {
        steps(outcome);
    } catch (const std::bad_alloc&) {
        outcome.ScriptText.reset();
        outcome.Beep = true;
    }
    return outcome;
}

} // namespace tolvane
