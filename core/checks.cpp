/*
 * Completeness tests for a generation run. Each test hands its field texts to TestFilled, which
 * clears the shared IsComplete flag for any empty one. RunChecks resets the flag, then runs the
 * common test and the tab's own, so a single empty field anywhere leaves the flag false.
 */
#include "checks.h"

#include <initializer_list>
#include <string>

namespace tolvane {
namespace {

void TestFilled(std::initializer_list<const std::string*> texts, bool& IsComplete)
{
    for (const std::string* text : texts) {
        if (text->empty()) {
            IsComplete = false;
        }
    }
}

} // namespace

void TestComplete(const ObjectFields& fields, bool& IsComplete)
{
    TestFilled({&fields.QuantityField, &fields.UsedField, &fields.FamilyField, &fields.GenusField,
                &fields.SpeciesField, &fields.ClassField},
               IsComplete);
}

void TestFood(const ObjectFields& fields, bool& IsComplete)
{
    TestFilled({&fields.FoodField1, &fields.FoodField2, &fields.FoodField3}, IsComplete);
}

void TestDoll(const ObjectFields& fields, bool& IsComplete)
{
    TestFilled({&fields.DollsField1, &fields.DollsField2, &fields.DollsField3}, IsComplete);
}

void TestVendor(const ObjectFields& fields, bool& IsComplete)
{
    TestFilled(
        {&fields.VendorField1, &fields.VendorField2, &fields.VendorField3, &fields.VendorField4},
        IsComplete);
}

bool RunChecks(const ObjectFields& fields, bool& IsComplete, TabCheck tabCheck)
{
    // The reset comes first because the tests only ever clear the flag, so a false left over from
    // an earlier run would otherwise stick.
    IsComplete = true;
    TestComplete(fields, IsComplete);
    tabCheck(fields, IsComplete);
    return IsComplete;
}

} // namespace tolvane
