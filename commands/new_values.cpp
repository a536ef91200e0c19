/*
 * Default-constructed ObjectFields, with NameField set to "New object".
 */
#include "new_values.h"

namespace tolvane {

ObjectFields NewValues()
{
    ObjectFields values;
    values.NameField = "New object";
    return values;
}

} // namespace tolvane
