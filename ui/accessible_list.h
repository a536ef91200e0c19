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

// Keeps the list's description its current item, which a screen reader reads
// when the focus arrives, and at each change of item while the list has the
// keyboard moves the reader's focus to the item, which it speaks. Qt 6.4 on
// Linux tells a change neither way a reader speaks: as a change of name,
// which readers pass over for a list, and a description's change without
// the text.
void AnnounceCurrentItem(QComboBox* list);

// An accessibility factory: the interface of a list that has an accessible
// name, or null for Qt's own.
QAccessibleInterface* AccessibleList(const QString& className, QObject* object);

} // namespace tolvane
