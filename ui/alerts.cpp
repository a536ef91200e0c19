#include "alerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace tolvane {

namespace {

Alerts::BeepHandler beepHandler;
Alerts::WarningHandler warningHandler;

} // namespace

void Alerts::Beep()
{
    if (beepHandler) {
        beepHandler();
    } else {
        QApplication::beep();
    }
}

void Alerts::Warn(QWidget* parent, const QString& text)
{
    if (warningHandler) {
        warningHandler(parent, text);
        return;
    }
    const QPointer<QWidget> window = parent ? parent->window() : nullptr;
    QMessageBox::warning(parent, QStringLiteral("Tolvane"), text);
    // The window manager need not hand the keyboard back to a window kept off
    // the task bar (openbox does not), and nothing else brings it back without
    // a mouse. Active again, the window gives the focus back where it was.
    if (window && window->isVisible()) {
        window->activateWindow();
    }
}

void Alerts::Replace(BeepHandler beep, WarningHandler warn)
{
    beepHandler = std::move(beep);
    warningHandler = std::move(warn);
}

} // namespace tolvane
