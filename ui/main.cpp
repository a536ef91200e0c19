/*
 * A status from the command line ends the program before any window exists; otherwise the main
 * window is placed, shown and run until the application quits.
 */
#include "application.h"
#include "main_window.h"
#include "start_up.h"

int main(int argc, char* argv[])
{
    if (const auto status = tolvane::ReadCommandLine(argc, argv)) {
        return *status;
    }
    const auto application = tolvane::StartApplication(argc, argv);
    tolvane::Main window;
    window.PlaceOnScreen();
    window.ShowWithKeyboard();
    return tolvane::Application::exec();
}
