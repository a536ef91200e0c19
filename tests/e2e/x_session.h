// XSession: a private X server with a window manager, for driving the real
// program from outside as a user would. The test process itself never
// connects to X: it reads and acts only through the X command-line tools.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class XSession {
public:
    // Without a manager, what a window shows is only what its program set.
    enum class Manager { Openbox, None };

    // Starts Xvfb on a free display and openbox on it; see Error() for why not.
    explicit XSession(Manager manager = Manager::Openbox);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    [[nodiscard]] const QString& Error() const { return error_; }

    // What a program started on this display runs with.
    [[nodiscard]] const QProcessEnvironment& Environment() const { return environment_; }

    // Runs an X tool on this display to its end: its standard output, or
    // nothing if it failed (xdotool search, for one, fails when nothing matches).
    std::optional<QString> Tool(const QString& program, const QStringList& arguments) const;

private:
    bool StartServer();
    void StartWindowManager();

    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess server_;
    QProcess windowManager_;
    QString error_;
};

// Makes a process about to be started end with the test, should the test
// itself be killed before it can stop the process (a time-out, a crash).
void EndWithThisProcess(QProcess& process);

// Stops a process by its id: asked politely first, then killed.
void Stop(QProcess& process);

// Polls until the condition holds or the time is up; says what it waited for
// when the time is up.
bool WaitUntil(const char* what, const std::function<bool()>& condition, int milliseconds = 5000);
