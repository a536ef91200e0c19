#include "start_up.h"

#include "application.h"

#include <QMutex>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tolvane {
namespace {

constexpr const char* Usage =
    "Usage: tolvane [--help | --version] [Qt options]\n"
    "Opens the form that writes an object script for the game; File > Save COS\n"
    "saves it as <name>.cos in the current directory.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's standard options are taken, such as -platform NAME and -display DISPLAY.\n"
    "The window keeps its designed font and layout; for larger text scale the\n"
    "whole window: the desktop's scale, Xft.dpi, or QT_SCALE_FACTOR=1.5.\n";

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

std::optional<int> AnswerOwnOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("Tolvane " TOLVANE_VERSION "\n", stdout);
            return 0;
        }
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

std::optional<int> RejectOtherArguments()
{
    const QStringList others = QCoreApplication::arguments().mid(1);
    if (others.isEmpty()) {
        return std::nullopt;
    }
    const QString& first = others.first();
    const QString line =
        (first.startsWith(QLatin1Char('-')) ? QStringLiteral("tolvane: unknown option '%1'")
                                            : QStringLiteral("tolvane: unexpected argument '%1'"))
            .arg(first) +
        QStringLiteral(" (tolvane --help tells what it takes)\n");
    std::fputs(line.toLocal8Bit().constData(), stderr);
    return 2;
}

} // namespace tolvane
