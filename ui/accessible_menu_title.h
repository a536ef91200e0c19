// A menu of the menu bar called by assistive tools otherwise than by its
// caption: the "?" menu is read as "Help", while "?" stays on screen and
// Alt+? stays its access key.
#pragma once

#include <QString>

class QAccessibleInterface;
class QMenu;
class QObject;

namespace tolvane {

// Gives the menu's title in the menu bar this name for assistive tools.
void NameMenuTitle(QMenu* menu, const QString& name);

// An accessibility factory: the interface of a title named so, or null for Qt's own.
QAccessibleInterface* AccessibleMenuTitle(const QString& className, QObject* object);

} // namespace tolvane
