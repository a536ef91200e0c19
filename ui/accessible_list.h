// A list as assistive tools meet it: called by its accessible name, its
// current item as its value and as its description. On Linux Qt calls a list
// by its current item, leaving its name to a label beside it; the Infusions
// tab's eight lists have none, and a screen reader read them all by their
// "<None>" or "0".
#pragma once

#include <QString>

class QAccessibleInterface;
class QComboBox;
class QObject;

namespace tolvane {

// Keeps the list's description its current item. Qt tells a change of item
// as a change of name, which a list named here never has, so a screen reader
// said nothing at a change; a new description it speaks.
void DescribeByCurrentItem(QComboBox* list);

// An accessibility factory: the interface of a list that has an accessible
// name, or null for Qt's own.
QAccessibleInterface* AccessibleList(const QString& className, QObject* object);

} // namespace tolvane
