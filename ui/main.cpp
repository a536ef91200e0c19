#include "application.h"
#include "main_window.h"

int main(int argc, char* argv[])
{
    tolvane::Application application(argc, argv);
    tolvane::Main window;
    window.PlaceOnScreen();
    window.show();
    return tolvane::Application::exec();
}
