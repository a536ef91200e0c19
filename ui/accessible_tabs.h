// The tab container as assistive tools meet it: a row of four page tabs and
// the page shown, named after its tab. Qt's own interfaces would add the tab
// row's two scroll buttons, which nothing ever shows, and announce the stack
// of pages as an unnamed "layered pane".
#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

namespace tolvane {

// An accessibility factory: the interface of the tab container's header row,
// its stack of pages or one of its pages, or null for Qt's own.
QAccessibleInterface* AccessibleTabs(const QString& className, QObject* object);

} // namespace tolvane
