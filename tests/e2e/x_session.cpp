#include "x_session.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

constexpr int ToolMilliseconds = 10000;

QString Log(const QString& path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

} // namespace

XSession::XSession(Manager manager)
    : environment_(QProcessEnvironment::systemEnvironment())
{
    // Nothing of the caller's desktop may leak in: no other display, session
    // manager or platform, and configuration read from an empty home.
    for (const char* name :
         {"WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_QPA_PLATFORM", "XAUTHORITY"}) {
        environment_.remove(QLatin1String(name));
    }
    environment_.insert(QStringLiteral("HOME"), home_.path());
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"),
                        home_.path() + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    if (!home_.isValid()) {
        error_ = QStringLiteral("no temporary home: ") + home_.errorString();
    } else if (StartServer() && manager == Manager::Openbox) {
        StartWindowManager();
    }
}

XSession::~XSession()
{
    Stop(windowManager_);
    Stop(server_);
}

bool XSession::StartServer()
{
    // Xvfb picks a free display number itself and writes it to its standard
    // output. Without -noreset it would reset whenever its last client left,
    // such as the first xprop that looks for openbox, and turn openbox away.
    EndWithThisProcess(server_);
    server_.setStandardErrorFile(home_.filePath(QStringLiteral("xvfb.log")));
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                   QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    WaitUntil(
        "Xvfb to name its display",
        [&] {
            server_.waitForReadyRead(50);
            number += server_.readAllStandardOutput();
            return number.endsWith('\n') || server_.state() == QProcess::NotRunning;
        },
        10000);
    if (!number.endsWith('\n')) {
        error_ = QStringLiteral("Xvfb did not start (%1): %2")
                     .arg(server_.errorString(), Log(home_.filePath(QStringLiteral("xvfb.log"))));
        return false;
    }
    environment_.insert(QStringLiteral("DISPLAY"),
                        QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
    return true;
}

void XSession::StartWindowManager()
{
    EndWithThisProcess(windowManager_);
    windowManager_.setProcessEnvironment(environment_);
    windowManager_.setStandardOutputFile(QProcess::nullDevice());
    windowManager_.setStandardErrorFile(QProcess::nullDevice());
    windowManager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // openbox manages the screen once it has announced itself on the root window.
    if (!WaitUntil("openbox to take over the screen", [this] {
            const auto check =
                Tool(QStringLiteral("xprop"),
                     {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return check && check->contains(QLatin1String("window id"));
        })) {
        // openbox writes its messages to its log in the cache, not to its standard error.
        error_ = QStringLiteral("openbox did not take over (%1): %2")
                     .arg(windowManager_.errorString(),
                          Log(home_.filePath(QStringLiteral(".cache/openbox/openbox.log"))));
    }
}

std::optional<QString> XSession::Tool(const QString& program, const QStringList& arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment_);
    tool.start(program, arguments);
    if (!tool.waitForFinished(ToolMilliseconds) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void EndWithThisProcess(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool WaitUntil(const char* what, const std::function<bool()>& condition, int milliseconds)
{
    if (QTest::qWaitFor(condition, milliseconds)) {
        return true;
    }
    qWarning("timed out waiting for %s", what);
    return false;
}
