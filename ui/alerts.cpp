#include "alerts.h"

#include <QApplication>
#include <QMessageBox>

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
    } else {
        QMessageBox::warning(parent, QStringLiteral("Tolvane"), text);
    }
}

void Alerts::Replace(BeepHandler beep, WarningHandler warn)
{
    beepHandler = std::move(beep);
    warningHandler = std::move(warn);
}

} // namespace tolvane
