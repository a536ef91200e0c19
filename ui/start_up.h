// What main() does around the making of the application object: the command
// line read before it, so that the program's own options are answered and
// anything that neither Qt nor the program takes is turned away without a
// window or a display, and a start that cannot reach the window system told
// in one line.
#pragma once

#include <memory>
#include <optional>

namespace tolvane {

class Application;

// Reads the command line from left to right and answers the first thing that
// ends the program: --help (or -h) and --version print their text on standard
// output, exit status 0; anything that is neither these nor one of Qt's own
// options with its value, and anything after "--", is refused in one line on
// standard error, exit status 2. Nothing when the program goes on to start.
[[nodiscard]] std::optional<int> ReadCommandLine(int argc, char** argv);

// Makes the application object, which takes Qt's own options out of the
// command line. When no window system can be reached (no display, no
// platform plugin), says so in one line on standard error and ends the
// program with exit status 1 instead of Qt's abort.
[[nodiscard]] std::unique_ptr<Application> StartApplication(int& argc, char** argv);

} // namespace tolvane
