/*
 * A hidden, zero-size widget whose accessible name carries the text to speak; the factory,
 * matching by class name, gives it a notification role.
 */
#include "announcer.h"

#include <QAccessibleWidget>

namespace tolvane {

Announcer::Announcer(QWidget* window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("Announcer"));
    setFixedSize(0, 0);
    hide();
}

void Announcer::Announce(const QString& text)
{
    setAccessibleName(text);
    // Hidden first, so show() acts even when the widget is already shown.
    hide();
    show();
}

QAccessibleInterface* AccessibleAnnouncer(const QString& className, QObject* object)
{
    if (className == QLatin1String(Announcer::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    return nullptr;
}

} // namespace tolvane
