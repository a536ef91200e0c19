// On Windows: the tool-window style, which keeps a window off the task bar
// and out of Alt+Tab's list of programs, and never the application-window
// style, which would put it back.
#include "window_hints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace tolvane {
namespace {

class TaskBarHint : public QObject {
public:
    using QObject::QObject;

    // A widget's show event comes after its native window is made and before
    // it is shown. Only Windows' own platform makes that window an HWND: on
    // another (offscreen) the id is a number of the plugin's, and another
    // program's window may bear it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent() &&
            QGuiApplication::platformName() == QLatin1String("windows")) {
            const auto window = reinterpret_cast<HWND>(static_cast<QWidget*>(watched)->winId());
            const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
            SetWindowLongPtrW(window, GWL_EXSTYLE, (style | WS_EX_TOOLWINDOW) & ~WS_EX_APPWINDOW);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void KeepOffTaskBar(QWidget* window)
{
    window->installEventFilter(new TaskBarHint(window));
}

} // namespace tolvane
