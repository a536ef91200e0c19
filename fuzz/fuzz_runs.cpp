// The four runs on one record filled from arbitrary bytes: every text member
// (NUL bytes and invalid UTF-8 included), the option and the eight list
// positions. Each run must keep to its outcome rules, touch no field but
// ClassField, and build scripts of the right shape.
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"
#include "reference_class.h"
#include "require.h"
#include "script_shape.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

using namespace tolvane;
using namespace tolvane::fuzz;

namespace {

using F = ObjectFields;

// The members that are not texts take bytes from the end of the input, in
// ObjectOtherMembers order: the option one, each list position one. A member
// of a new type needs a Fill of its own.
void Fill(FuzzedDataProvider& input, bool& option)
{
    option = input.ConsumeBool();
}

// Each position takes one byte, so it always lies in 0..255.
void Fill(FuzzedDataProvider& input, std::array<int, ListCount>& positions)
{
    for (int& position : positions) {
        position = input.ConsumeIntegral<std::uint8_t>();
    }
}

// The texts follow from the input's start in ObjectTextMembers order, each
// ended by a backslash and one more byte ("\\" stands for a backslash).
ObjectFields Decode(FuzzedDataProvider& input)
{
    ObjectFields fields;
    // The non-text members are filled first. FuzzedDataProvider takes integral and bool values
    // from the end of the input and strings from its start. Once the input is used up, each call
    // yields false, 0 or an empty string.
    std::apply([&](auto... member) { (Fill(input, fields.*member), ...); }, ObjectOtherMembers);
    for (const auto member : ObjectTextMembers) {
        fields.*member = input.ConsumeRandomLengthString();
    }
    return fields;
}

// True when none of the listed texts is empty. An empty list also gives true.
bool Filled(const F& fields, std::initializer_list<std::string F::*> members)
{
    return std::none_of(members.begin(), members.end(),
                        [&fields](auto member) { return (fields.*member).empty(); });
}

// NameField is not among these six, so an empty name alone never makes a run incomplete here.
bool HeaderFilled(const F& fields)
{
    return Filled(fields, {&F::QuantityField, &F::UsedField, &F::FamilyField, &F::GenusField,
                           &F::SpeciesField, &F::ClassField});
}

bool ClassComposes(const F& fields)
{
    return ReferenceClass(fields.FamilyField, fields.GenusField, fields.SpeciesField).has_value();
}

// The outcome one run must produce. beep defaults to false, so only the vendor model sets it.
struct Expected {
    bool complete;
    bool classUpdated;
    bool script;
    bool beep = false;
};

std::string Scrp(const F& fields, std::string_view event)
{
    return "scrp " + fields.FamilyField + " " + fields.GenusField + " " + fields.SpeciesField +
           " " + std::string(event);
}

std::string CreatedScrp(const F& fields, std::string_view event)
{
    return "scrp " + fields.VendorField2 + " " + fields.VendorField3 + " " + fields.VendorField4 +
           " " + std::string(event);
}

// Mirrors the core's chemical line using std::to_string. For example, Infusion {1,2,3,4} with
// Amount {10,20,30,40} gives "stim writ norn 10 255 0 0 1 10 2 20 3 30 4 40".
std::string ChemicalLine(const F& fields)
{
    std::string line = "stim writ norn 10 255 0 0";
    for (std::size_t pair = 0; pair < fields.Infusion.size(); ++pair) {
        line +=
            " " + std::to_string(fields.Infusion[pair]) + " " + std::to_string(fields.Amount[pair]);
    }
    return line;
}

// One run: how its outcome follows from the record it starts from, and the
// value-carrying lines of its script, built from the record it leaves.
struct RunUnderTest {
    // The run itself, taking the record and IsComplete by reference.
    GenerationOutcome (*run)(ObjectFields&, bool&);
    std::string_view kindLine;
    // Predicts the outcome from the record as it was before the run.
    Expected (*expect)(const F& before);
    // Lists the value-carrying lines, built from the record the run left, and consulted only when
    // a script was produced.
    std::vector<std::string> (*lines)(const F& after);
};

const std::array Runs{
    RunUnderTest{&RunFood, "* Auto Food",
                 [](const F& before) {
                     const bool complete =
                         HeaderFilled(before) &&
                         Filled(before, {&F::FoodField1, &F::FoodField2, &F::FoodField3});
                     // A complete food run updates the class even when it does not compose, in
                     // which case RequireClass expects "Invalid". It produces a script only when
                     // the class composes.
                     return Expected{complete, complete, complete && ClassComposes(before)};
                 },
                 [](const F& after) -> std::vector<std::string> {
                     // FoodField3 comes before FoodField2 in the creating line.
                     return {"new: simp " + after.FoodField1 + " " + after.FoodField3 + " " +
                                 after.FoodField2 + " 3500 0",
                             "setv clas " + after.ClassField, Scrp(after, "1"), after.FoodField4};
                 }},
    RunUnderTest{&RunInfusion, "* Auto Infusion",
                 [](const F& before) {
                     const bool complete = HeaderFilled(before);
                     // Infusion reports ClassUpdated even when incomplete; only the script depends
                     // on completeness.
                     return Expected{complete, true, complete};
                 },
                 [](const F& after) -> std::vector<std::string> {
                     // "kill ownr" comes last, so it must stand directly before the closing endm.
                     return {"setv clas " + after.ClassField, Scrp(after, "7"), Scrp(after, "9"),
                             ChemicalLine(after), "kill ownr"};
                 }},
    RunUnderTest{&RunDoll, "* Auto Infusion",
                 [](const F& before) {
                     const bool complete =
                         HeaderFilled(before) &&
                         Filled(before, {&F::DollsField1, &F::DollsField2, &F::DollsField3});
                     // Doll shares Infusion's kind line. It produces a script whenever it is
                     // complete, whether or not the class composes.
                     return Expected{complete, complete, complete};
                 },
                 [](const F& after) -> std::vector<std::string> {
                     return {"new: simp " + after.DollsField1 + " " + after.DollsField2 + " " +
                                 after.DollsField3 + " 3500 0",
                             "setv clas " + after.ClassField, Scrp(after, "1"), Scrp(after, "4"),
                             "stim writ from 0 255 0 0 40 50 42 50 23 50 34 50"};
                 }},
    RunUnderTest{&RunVendor, "* Auto Vendor",
                 [](const F& before) {
                     const bool complete = HeaderFilled(before) &&
                                           Filled(before, {&F::VendorField1, &F::VendorField2,
                                                           &F::VendorField3, &F::VendorField4});
                     const bool created = ReferenceClass(before.VendorField2, before.VendorField3,
                                                         before.VendorField4)
                                              .has_value();
                     // A vendor beeps exactly when it is complete but its created class does not
                     // compose; then it neither updates the class nor produces a script.
                     return Expected{complete, complete && created, complete && created,
                                     complete && !created};
                 },
                 [](const F& after) -> std::vector<std::string> {
                     const std::string sound = after.Option1 ? "snde chwp" : "snde drnk";
                     // created.value() is reached only when a script exists. The vendor model
                     // allows that only when this class composes.
                     const auto created =
                         ReferenceClass(after.VendorField2, after.VendorField3, after.VendorField4);
                     // The sound line appears twice and "done" is the last line before endm,
                     // matching GenerateVendor's order.
                     return {"new: simp " + after.VendorField1 + " 10 0 3500 0",
                             "setv clas " + after.ClassField,
                             Scrp(after, "1"),
                             "new: simp " + after.VendorField1 + " 3 10 3500 0",
                             "setv clas " + ReferenceText(created.value()),
                             Scrp(after, "17"),
                             CreatedScrp(after, "1"),
                             ChemicalLine(after),
                             sound,
                             CreatedScrp(after, "5"),
                             CreatedScrp(after, "17"),
                             sound,
                             "done"};
                 }},
};

void RequireClass(const F& before, const F& after, bool classUpdated)
{
    if (!classUpdated) {
        Require(after.ClassField == before.ClassField, "a run that updates no class keeps it");
        return;
    }
    const auto expected =
        ReferenceClass(before.FamilyField, before.GenusField, before.SpeciesField);
    if (!expected) {
        Require(after.ClassField == "Invalid", "a class that does not compose is Invalid");
        return;
    }
    // Each term is a multiple of 256, and the bounds come from the extremes. For example,
    // -128·16777216 - 32768·65536 - 128·256 = -4295000064, and 127·16777216 + 32767·65536 +
    // 127·256 = 4278157056.
    Require(*expected % 256 == 0 && *expected >= SmallestClass && *expected <= LargestClass,
            "the reference class is a multiple of 256 within range");
    // ClassField must equal ReferenceText of the class composed from the fields as they were
    // before the run.
    Require(after.ClassField == ReferenceText(*expected), "ClassField is the composed class");
}

void Check(const RunUnderTest& test, const ObjectFields& before)
{
    ObjectFields after = before;
    // Starting from the negation of Option1 means the incoming value differs across inputs, so a
    // run that never writes IsComplete fails on some of them.
    bool IsComplete = !before.Option1; // any start value: the run must set it
    const GenerationOutcome outcome = test.run(after, IsComplete);
    const Expected expected = test.expect(before);

    Require(IsComplete == expected.complete, "IsComplete is false exactly for an empty field");
    Require(outcome.ClassUpdated == expected.classUpdated, "ClassUpdated follows the run's rules");
    Require(outcome.ScriptText.has_value() == expected.script, "a script follows the run's rules");
    Require(outcome.Beep == expected.beep, "only a vendor with a bad created class beeps");

    // Resetting only ClassField and comparing whole records catches a change to any other member.
    ObjectFields untouched = after;
    untouched.ClassField = before.ClassField;
    Require(untouched == before, "a run changes no field but ClassField");
    RequireClass(before, after, outcome.ClassUpdated);

    if (outcome.ScriptText) {
        // The shape is checked against the record after the run, since ClassField may have
        // changed.
        RequireScriptShape(*outcome.ScriptText, test.kindLine, after, test.lines(after));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const ObjectFields fields = Decode(input);
    // Each Check copies the decoded record, so no run sees another run's changes.
    for (const RunUnderTest& test : Runs) {
        Check(test, fields);
    }
    return 0;
}
