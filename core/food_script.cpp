/*
 * Builds the Foods tab's script. RunFood runs the common and food checks, refreshes the class, and
 * only then generates the text, whose header, class line and eating-event script all come from the
 * record's fields.
 */
#include "food_script.h"

#include "checks.h"
#include "class_number.h"
#include "out_of_memory.h"
#include "script_text.h"

#include <utility>

namespace tolvane {

std::string GenerateFood(const ObjectFields& fields)
{
    ScriptText script;
    ScriptHeader(script, "* Auto Food", fields);
    script.Line("inst");
    // The number of images comes before the start position.
    script.Line("new: simp ", fields.FoodField1, " ", fields.FoodField3, " ", fields.FoodField2,
                " 3500 0");
    script.Line("setv clas ", fields.ClassField);
    script.Line("setv attr 67");
    script.Line("bhvr 0 1");
    script.Line("edit");
    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "1");
    // The user's text is passed whole in one Line call and is not checked here.
    script.Line(fields.FoodField4);
    script.Line("endm");
    return std::move(script).Take();
}

GenerationOutcome RunFood(ObjectFields& fields, bool& IsComplete)
{
    if (!RunChecks(fields, IsComplete, TestFood)) {
        return {};
    }
    return BeepOnOutOfMemory([&](GenerationOutcome& outcome) {
        UpdateClass(fields);
        outcome.ClassUpdated = true;
        // Compares against the text UpdateClass has just written, so a class that fails to compose
        // leaves ClassUpdated set but produces no script.
        if (fields.ClassField != InvalidClass) {
            outcome.ScriptText = GenerateFood(fields);
        }
    });
}

} // namespace tolvane
