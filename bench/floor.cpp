// The floor Tolvane's start-up is measured against: the least a Qt Widgets
// program does to put a window of Tolvane's outer size on the screen.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    // Tolvane's 305 x 450 client area under its 17-pixel menu bar.
    window.setFixedSize(305, 467);
    window.show();
    return QApplication::exec();
}
