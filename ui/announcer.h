// What a screen reader says of a result the window shows without words: a
// script built or not, a save done. A sighted user sees the script box fill
// or stay as it was; a screen-reader user hears it. Nothing of it is drawn.
#pragma once

#include <QWidget>

class QAccessibleInterface;

namespace tolvane {

// A notification of assistive tools, of no size, on the window it speaks for.
class Announcer final : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* window);

    // Shown anew with the text as its name: a screen reader speaks a
    // notification as it is shown, interrupting what it was saying.
    void Announce(const QString& text);
};

// An accessibility factory: the announcer's interface, a notification, or
// null for every other object.
QAccessibleInterface* AccessibleAnnouncer(const QString& className, QObject* object);

} // namespace tolvane
