// The only two ways the program tells the user anything: the system beep and
// a warning box. Tests swap in their own to see what would have happened.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tolvane {

class Alerts {
public:
    using BeepHandler = std::function<void()>;
    using WarningHandler = std::function<void(QWidget* parent, const QString& text)>;

    static void Beep();
    static void Warn(QWidget* parent, const QString& text);

    // Empty handlers put back the real beep and message box.
    static void Replace(BeepHandler beep, WarningHandler warn);
};

} // namespace tolvane
