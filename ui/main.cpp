#include "deferred_icon_style.h"
#include "design_font.h"
#include "main_window.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[])
{
    // A save beyond a file-size limit must fail like any other write and be
    // reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.tolvane.Tolvane"));
    QApplication::setStyle(new DeferredIconStyle);
    QApplication::setFont(DesignFont());
    // The main window ends the program itself; the About panel never does.
    QApplication::setQuitOnLastWindowClosed(false);

    Main window;
    window.PlaceOnScreen();
    window.show();
    return QApplication::exec();
}
