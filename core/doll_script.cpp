/*
 * Builds the Dolls tab's script as text. GenerateDoll writes the header, an install block and two
 * event scripts through ScriptText. RunDoll gates generation on the checks, then recomputes the
 * class and builds the script inside BeepOnOutOfMemory.
 */
#include "doll_script.h"

#include "checks.h"
#include "class_number.h"
#include "out_of_memory.h"
#include "script_text.h"

#include <utility>

namespace tolvane {

std::string GenerateDoll(const ObjectFields& fields)
{
    ScriptText script;
    ScriptHeader(script, "* Auto Infusion", fields);
    script.Line("inst");
    script.Line("sys: wtop");
    script.Line("vrsn 2");
    // The three Dolls fields go in as typed, separated by single spaces; the checks only make sure
    // none of them is empty.
    script.Line("new: simp ", fields.DollsField1, " ", fields.DollsField2, " ", fields.DollsField3,
                " 3500 0");
    script.Line("setv clas ", fields.ClassField);
    script.Line("setv attr 67");
    script.Line("bhvr 0 1");
    script.Line("mvto 2712 892");
    script.Line("sys: camt");
    script.Line("mesg writ targ 8");
    script.Line("endm");

    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "1");
    script.Line("stim writ from 0 255 0 0 40 50 42 50 23 50 34 50");
    script.Line("setv actv 0");
    script.Line("endm");

    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "4");
    script.Line("stim writ from 0 255 0 0 40 50 42 50 23 50 34 50");
    script.Line("endm");
    return std::move(script).Take();
}

GenerationOutcome RunDoll(ObjectFields& fields, bool& IsComplete)
{
    if (!RunChecks(fields, IsComplete, TestDoll)) {
        return {};
    }
    // The class is recomputed before the script because the script's class line reads ClassField.
    // Unlike the Foods run, a class of "Invalid" does not stop the script here.
    return BeepOnOutOfMemory([&](GenerationOutcome& outcome) {
        UpdateClass(fields);
        outcome.ClassUpdated = true;
        outcome.ScriptText = GenerateDoll(fields);
    });
}

} // namespace tolvane
