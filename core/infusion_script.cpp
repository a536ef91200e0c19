/*
 * Builds the Infusions tab's script: an install block, a timer event, and a second event whose
 * chemical line ChemicalLine builds from the record's list positions.
 */
#include "infusion_script.h"

#include "checks.h"
#include "class_number.h"
#include "out_of_memory.h"
#include "script_text.h"

#include <utility>

namespace tolvane {

std::string GenerateInfusion(const ObjectFields& fields)
{
    ScriptText script;
    ScriptHeader(script, "* Auto Infusion", fields);
    script.Line("inst");
    script.Line("new: simp zzzz 1 6 3500 0");
    script.Line("setv clas ", fields.ClassField);
    script.Line("setv attr 255");
    script.Line("bhvr 0 1");
    script.Line("mesg writ targ 8");
    script.Line("endm");

    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "7");
    script.Line("tick 20");
    script.Line("endm");

    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "9");
    ChemicalLine(script, fields);
    script.Line("kill ownr");
    script.Line("endm");
    return std::move(script).Take();
}

GenerationOutcome RunInfusion(ObjectFields& fields, bool& IsComplete)
{
    // Only the common fields are tested. RunChecks is not used because its callers return before
    // the class update, and this run must reach UpdateClass whatever the result.
    IsComplete = true;
    TestComplete(fields, IsComplete);
    return BeepOnOutOfMemory([&](GenerationOutcome& outcome) {
        UpdateClass(fields);
        outcome.ClassUpdated = true;
        // The flag gates only the script, not the class update, and an "Invalid" class does not
        // stop the script.
        if (IsComplete) {
            outcome.ScriptText = GenerateInfusion(fields);
        }
    });
}

} // namespace tolvane
