// Finding the window's controls by the names they carry, as a user's tools
// (and accessibility) would.
#pragma once

#include <QAction>
#include <QTest>
#include <QWidget>

template <typename Control = QWidget>
Control* Find(const QWidget& window, const QString& name)
{
    auto* control = window.findChild<Control*>(name);
    if (!control) {
        qFatal("no control named %s", qPrintable(name));
    }
    return control;
}

inline void Trigger(const QWidget& window, const char* menuItem)
{
    Find<QAction>(window, QString::fromLatin1(menuItem))->trigger();
}
