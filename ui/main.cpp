#include "application.h"
#include "main_window.h"
#include "start_up.h"

int main(int argc, char* argv[])
{
    if (const auto status = tolvane::AnswerOwnOption(argc, argv)) {
        return *status;
    }
    const auto application = tolvane::StartApplication(argc, argv);
    if (const auto status = tolvane::RejectOtherArguments()) {
        return *status;
    }
    tolvane::Main window;
    window.PlaceOnScreen();
    window.ShowWithKeyboard();
    return tolvane::Application::exec();
}
