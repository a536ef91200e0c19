#include "program_icon.h"

#include "pictures.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

namespace tolvane {
namespace {

// Watches every event until the first paint, then takes itself away.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(QApplication& application)
        : QObject(&application)
    {
        application.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            parent()->removeEventFilter(this);
            QTimer::singleShot(ThemeIconDelay, parent(), [] {
                const QIcon themed = QIcon::fromTheme(QGuiApplication::desktopFileName());
                // Only the index of the theme is read here, no picture yet.
                if (!themed.availableSizes().isEmpty()) {
                    QApplication::setWindowIcon(themed);
                }
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void UseProgramIcon(QApplication& application)
{
    QApplication::setWindowIcon(CompiledInIcon());
    new AfterFirstPaint(application);
}

} // namespace tolvane
