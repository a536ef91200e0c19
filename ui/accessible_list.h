// A list as assistive tools meet it: called by its accessible name, its
// current item as its value and its text. On Linux Qt calls a list
// by its current item, leaving its name to a label beside it; the Infusions
// tab's eight lists have none, and a screen reader read them all by their
// "<None>" or "0".
#pragma once

#include <QString>

class QAccessibleInterface;
class QComboBox;
class QObject;

namespace tolvane {

// At each change of item while the list has the keyboard, moves the reader's
// focus to the item, which it speaks. Qt 6.4 on Linux tells a change of a
// list's item as a change of its name, which readers pass over for a list.
void AnnounceCurrentItem(QComboBox* list);

// An accessibility factory: the interface of a list that has an accessible
// name, or null for Qt's own.
QAccessibleInterface* AccessibleList(const QString& className, QObject* object);

} // namespace tolvane
