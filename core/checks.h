// The completeness checks of a generation run. Each one only ever sets
// IsComplete to false, for every listed text that is empty (a text of blanks
// is filled); it tests all its texts and never stops early.
#pragma once

#include "object_fields.h"

namespace tolvane {

// QuantityField, UsedField, FamilyField, GenusField, SpeciesField, ClassField.
void TestComplete(const ObjectFields& fields, bool& IsComplete);
// FoodField1 to FoodField3; FoodField4 may be empty.
void TestFood(const ObjectFields& fields, bool& IsComplete);
// DollsField1 to DollsField3.
void TestDoll(const ObjectFields& fields, bool& IsComplete);
// VendorField1 to VendorField4.
void TestVendor(const ObjectFields& fields, bool& IsComplete);

using TabCheck = void (*)(const ObjectFields&, bool&);

// How a run begins: IsComplete set to true, then TestComplete and the tab's
// own check. Returns IsComplete.
bool RunChecks(const ObjectFields& fields, bool& IsComplete, TabCheck tabCheck);

} // namespace tolvane
