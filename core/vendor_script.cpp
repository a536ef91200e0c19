/*
 * Builds the Vendors tab's script and runs the checks around it. RunVendor first runs RunChecks
 * with TestVendor; a failed check ends with an empty outcome. It then composes the created
 * object's class from VendorField2 to VendorField4, and a failure ends with only Beep, before
 * UpdateClass has touched ClassField. Inside BeepOnOutOfMemory it writes the class text, updates
 * ClassField and passes both to GenerateVendor. GenerateVendor appends every line in order through
 * ScriptText: the header, then the machine's scripts, then the created object's.
 */
#include "vendor_script.h"

#include "checks.h"
#include "class_number.h"
#include "out_of_memory.h"
#include "script_text.h"

#include <utility>

namespace tolvane {

std::string GenerateVendor(const ObjectFields& fields, std::string_view CreatedClass)
{
    // Option1 picks one sound that is used twice: in the created object's event-1 script and
    // inside its event-17 loop.
    const std::string_view CreatedSound = fields.Option1 ? "chwp" : "drnk";
    ScriptText script;
    ScriptHeader(script, "* Auto Vendor", fields);

    // The machine.
    script.Line("inst");
    script.Line("new: simp ", fields.VendorField1, " 10 0 3500 0");
    script.Line("setv clas ", fields.ClassField);
    script.Line("mvto 2800 820");
    script.Line("sys: cmra 2600 724");
    script.Line("setv attr 66");
    script.Line("bhvr 1 1");
    script.Line("mesg writ targ 8");
    script.Line("endm");

    // The machine's own scripts use FamilyField, GenusField and SpeciesField; the created object's
    // scripts below use VendorField2 to VendorField4 instead.
    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "1");
    script.Line("anim [0123456789]");
    script.Line("snde vend");
    script.Line("over");
    script.Line("pose 0");
    script.Line("setv actv 0");
    script.Line("inst");
    script.Line("new: simp ", fields.VendorField1, " 3 10 3500 0");
    // The machine above is given ClassField, which UpdateClass has already rewritten. The object
    // it creates is given the class composed from the vendor fields.
    script.Line("setv clas ", CreatedClass);
    script.Line("mvto 2695 889");
    script.Line("setv attr 67");
    script.Line("bhvr 1 1");
    script.Line("mesg writ targ 8");
    script.Line("endm");

    ScrpLine(script, fields.FamilyField, fields.GenusField, fields.SpeciesField, "17");
    script.Line("impt 3");
    script.Line("aim: 0");
    script.Line("appr");
    script.Line("touc");
    script.Line("mesg writ _it_ 0");
    script.Line("endm");

    // The created object.
    ScrpLine(script, fields.VendorField2, fields.VendorField3, fields.VendorField4, "1");
    // obv0 counts uses, so the chemicals are given only while it is below 5. On the use that takes
    // it from 4 to 5, pose 1 is set, and the event-5 script reads that pose.
    script.Line("doif obv0 lt 5");
    ChemicalLine(script, fields);
    script.Line("snde ", CreatedSound);
    script.Line("addv obv0 1");
    script.Line("doif obv0 ge 5");
    script.Line("pose 1");
    script.Line("endi");
    script.Line("endi");
    script.Line("setv actv 0");
    script.Line("endm");

    ScrpLine(script, fields.VendorField2, fields.VendorField3, fields.VendorField4, "5");
    script.Line("snde drop");
    // Only an object whose uses have run out, which is pose 1, is killed after it is dropped.
    script.Line("doif pose eq 1");
    script.Line("wait 10");
    script.Line("kill targ");
    script.Line("endi");
    script.Line("endm");

    ScrpLine(script, fields.VendorField2, fields.VendorField3, fields.VendorField4, "17");
    script.Line("drop");
    script.Line("impt 3");
    script.Line("aim: 0");
    script.Line("appr");
    script.Line("touc");
    script.Line("wait 7");
    script.Line("mesg writ _it_ 4");
    script.Line("wait 7");
    // Two "reps 3" lines and one "repe" is the text saved scripts carry; keep it.
    script.Line("reps 3");
    script.Line("reps 3");
    script.Line("pose 73");
    script.Line("wait 8");
    script.Line("snde ", CreatedSound);
    script.Line("pose 74");
    script.Line("mesg writ _it_ 0");
    script.Line("wait 8");
    script.Line("repe");
    script.Line("pose 12");
    script.Line("wait 5");
    script.Line("mesg writ _it_ 5");
    script.Line("impt 0");
    script.Line("wait 20");
    script.Line("done");
    script.Line("endm");
    return std::move(script).Take();
}

GenerationOutcome RunVendor(ObjectFields& fields, bool& IsComplete)
{
    // A failed check returns a default outcome: no beep, no script and no class update.
    if (!RunChecks(fields, IsComplete, TestVendor)) {
        return {};
    }
    const auto created =
        ComposeClass(fields.VendorField2, fields.VendorField3, fields.VendorField4);
    if (!created) {
        // This returns before UpdateClass, so ClassField keeps its value and ClassUpdated stays
        // false.
        return {.Beep = true};
    }
    return BeepOnOutOfMemory([&](GenerationOutcome& outcome) {
        // ClassUpdated is set before the script is built. If allocation fails during
        // GenerateVendor, the outcome still shows the class as updated but has no script.
        const std::string CreatedClass = ClassText(*created);
        UpdateClass(fields);
        outcome.ClassUpdated = true;
        outcome.ScriptText = GenerateVendor(fields, CreatedClass);
    });
}

} // namespace tolvane
