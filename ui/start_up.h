// What main() does around the making of the application object: the
// program's two options of its own, answered without a window or a display,
// a start that cannot reach the window system told in one line, and
// arguments that neither Qt nor the program takes turned away.
#pragma once

#include <memory>
#include <optional>

namespace tolvane {

class Application;

// --help and --version: their text on standard output and the exit status
// (0), or nothing when neither was given.
[[nodiscard]] std::optional<int> AnswerOwnOption(int argc, char** argv);

// Makes the application object, which takes Qt's own options out of the
// command line. When no window system can be reached (no display, no
// platform plugin), says so in one line on standard error and ends the
// program with exit status 1 instead of Qt's abort.
[[nodiscard]] std::unique_ptr<Application> StartApplication(int& argc, char** argv);

// Whatever is left of the command line after Qt's options is not taken: one
// line on standard error and exit status 2, or nothing when nothing is left.
[[nodiscard]] std::optional<int> RejectOtherArguments();

} // namespace tolvane
