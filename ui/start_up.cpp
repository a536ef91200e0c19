#include "start_up.h"

#include "application.h"

#include <QMutex>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace tolvane {
namespace {

constexpr const char* Usage =
    "Usage: tolvane [-h | --help | --version] [Qt options]\n"
    "Opens the form that writes an object script for the game; File > Save COS\n"
    "saves it as <name>.cos in the current directory.\n"
    "\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Qt's standard options are taken, such as -platform NAME and -display DISPLAY.\n"
    "The window keeps its designed font and layout; for larger text scale the\n"
    "whole window: the desktop's scale, Xft.dpi, or QT_SCALE_FACTOR=1.5.\n";

// Qt 6.4's own options on Linux, as QCoreApplication, QGuiApplication,
// QApplication and the xcb platform plugin take them out of the command line.
// The plugin's are let through on any platform, so that one command line
// serves them all. An option with a value takes the next argument, whatever it
// looks like, as Qt does; at the end of the line it stands alone, which Qt
// takes or leaves unread, harmless either way. Only the options marked so are
// also read joined, -style=fusion: Qt leaves -platform=xcb unread, and it is
// refused here rather than silently ignored.
enum class Takes { Nothing, Value, ValueOrJoined };

struct QtOption {
    std::string_view name;
    Takes takes;
};

constexpr std::array QtOptions{
    QtOption{"-platform", Takes::Value},
    QtOption{"-platformpluginpath", Takes::Value},
    QtOption{"-platformtheme", Takes::Value},
    QtOption{"-plugin", Takes::Value},
    QtOption{"-qwindowgeometry", Takes::Value},
    QtOption{"-qwindowicon", Takes::Value},
    QtOption{"-qwindowtitle", Takes::Value},
    QtOption{"-session", Takes::Value},
    QtOption{"-style", Takes::ValueOrJoined},
    QtOption{"-stylesheet", Takes::ValueOrJoined},
    QtOption{"-qmljsdebugger", Takes::ValueOrJoined},
    QtOption{"-reverse", Takes::Nothing},
    QtOption{"-testability", Takes::Nothing},
    QtOption{"-widgetcount", Takes::Nothing},
    QtOption{"-qdevel", Takes::Nothing},
    QtOption{"-qdebug", Takes::Nothing},
    // The xcb plugin's.
    QtOption{"-display", Takes::Value},
    QtOption{"-geometry", Takes::Value},
    QtOption{"-title", Takes::Value},
    QtOption{"-icon", Takes::Value},
    QtOption{"-name", Takes::Value},
    QtOption{"-visual", Takes::Value},
    QtOption{"-nograb", Takes::Nothing},
    QtOption{"-dograb", Takes::Nothing},
};

// How many arguments, from this one on, make one of Qt's options: none when
// it is not Qt's, two when its value is the next argument.
int QtOptionLength(std::string_view argument)
{
    // Qt reads --style as -style.
    if (argument.starts_with("--")) {
        argument.remove_prefix(1);
    }
    for (const QtOption& option : QtOptions) {
        if (argument == option.name) {
            return option.takes == Takes::Nothing ? 1 : 2;
        }
        if (option.takes == Takes::ValueOrJoined && argument.starts_with(option.name) &&
            argument.substr(option.name.size()).starts_with('=')) {
            return 1;
        }
    }
    return 0;
}

int Refuse(const char* what, const char* argument)
{
    std::fprintf(stderr, "tolvane: %s '%s' (tolvane --help tells what it takes)\n", what, argument);
    return 2;
}

// Qt's messages while the application object is made, held back: should the
// start fail they give its reason in one line; otherwise they go on as usual.
struct HeldMessage {
    QtMsgType type;
    int line;
    QByteArray file;
    QByteArray function;
    QByteArray category;
    QString text;
};

QMutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler passOn = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QMutexLocker lock(&heldMutex);
    if (type != QtFatalMsg) {
        held.push_back(
            {type, context.line, context.file, context.function, context.category, text});
        return;
    }
    // Only the start itself is fatal here: the platform plugin could not be
    // loaded or could not reach its window system. The first message before
    // the fatal one names the cause ("could not connect to display").
    const QString reason = held.empty() ? text : held.front().text;
    const QString line = QStringLiteral("tolvane: cannot open the window: %1\n")
                             .arg(reason.section(QLatin1Char('\n'), 0, 0).trimmed());
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
    // Qt would abort next; nothing of the program has started that an exit
    // would have to end.
    std::_Exit(1);
}

} // namespace

std::optional<int> ReadCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::fputs("Tolvane " TOLVANE_VERSION "\n", stdout);
            return 0;
        }
        if (argument == "--") {
            // It ends the options, and the program takes nothing but options.
            if (i + 1 < argc) {
                return Refuse("unexpected argument", argv[i + 1]);
            }
            return std::nullopt;
        }
        // A lone "-" names standard input by custom: an argument, not an option.
        if (argument.size() < 2 || argument.front() != '-') {
            return Refuse("unexpected argument", argv[i]);
        }
        const int length = QtOptionLength(argument);
        if (length == 0) {
            return Refuse("unknown option", argv[i]);
        }
        i += length - 1;
    }
    return std::nullopt;
}

std::unique_ptr<Application> StartApplication(int& argc, char** argv)
{
    passOn = qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<Application>(argc, argv);
    qInstallMessageHandler(passOn);
    const QMutexLocker lock(&heldMutex);
    const auto orNull = [](const QByteArray& text) {
        return text.isNull() ? nullptr : text.constData();
    };
    for (const HeldMessage& message : held) {
        qt_message_output(message.type,
                          QMessageLogContext(orNull(message.file), message.line,
                                             orNull(message.function), orNull(message.category)),
                          message.text);
    }
    held.clear();
    return application;
}

} // namespace tolvane
