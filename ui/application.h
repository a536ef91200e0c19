// Tolvane's application object: everything the program sets up before its
// window exists. main() and every test of the window start from it, so that
// what is tested is what runs.
#pragma once

#include <QApplication>

namespace tolvane {

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
};

} // namespace tolvane
