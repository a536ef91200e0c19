#include "window_fixture.h"

#include "ui/alerts.h"

#include <QApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Where Qt's messages went before the test: QtTest's own handler, which logs
// them.
QtMessageHandler qtTestHandler = nullptr;
bool offscreen = false;
QMutex printedLock;
QStringList printed; // the warnings of the test that runs

// The offscreen platform says at every window that it cannot do what a
// desktop's window system does (raise a window, pass its size hints on, grab
// the keyboard for a menu): no fault of the program's.
bool PlatformNotice(const QString& message)
{
    return offscreen && message.startsWith(QLatin1String("This plugin does not support "));
}

void Record(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !PlatformNotice(message)) {
        const QMutexLocker lock(&printedLock);
        printed << message;
    }
    qtTestHandler(type, context, message);
}

QString Listed(const char* what, const QStringList& texts)
{
    return QLatin1String(what) + QLatin1String(":\n") + texts.join(QLatin1Char('\n'));
}

} // namespace

struct WindowFixture::Session {
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QString previousDirectory = QDir::currentPath();
    QTemporaryDir directory;
    int beeps = 0;
    QStringList warnings;
    std::unique_ptr<tolvane::Main> window;
    QString error;
};

WindowFixture::Session::Session()
{
    if (!directory.isValid() || !QDir::setCurrent(directory.path())) {
        error = QStringLiteral("no temporary current directory: ") + directory.errorString();
    }
    tolvane::Alerts::Replace([this] { ++beeps; },
                             [this](QWidget*, const QString& text) { warnings << text; });
    window = std::make_unique<tolvane::Main>();
    window->show();
    if (error.isEmpty() && !QTest::qWaitForWindowExposed(window.get())) {
        error = QStringLiteral("the window was not exposed");
    }
}

WindowFixture::Session::~Session()
{
    window.reset();
    tolvane::Alerts::Replace({}, {});
    QDir::setCurrent(previousDirectory);
}

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture()
{
    TearDown();
}

tolvane::Main& WindowFixture::Window() const
{
    return *session_->window;
}

int WindowFixture::Beeps() const
{
    return session_->beeps;
}

const QStringList& WindowFixture::Warnings() const
{
    return session_->warnings;
}

QStringList WindowFixture::TakeWarnings()
{
    return std::exchange(session_->warnings, {});
}

QWidget* WindowFixture::Panel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("About") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void WindowFixture::init()
{
    TearDown();
    offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    {
        const QMutexLocker lock(&printedLock);
        printed.clear();
    }
    qtTestHandler = qInstallMessageHandler(Record);
    session_ = std::make_unique<Session>();
    QVERIFY2(session_->error.isEmpty(), qPrintable(session_->error));
}

void WindowFixture::cleanup()
{
    const QStringList warnings = session_->warnings;
    TearDown();
    const QMutexLocker lock(&printedLock);
    QVERIFY2(printed.isEmpty(), qPrintable(Listed("printed", printed)));
    QVERIFY2(warnings.isEmpty(), qPrintable(Listed("shown, and not taken by the test", warnings)));
}

// The window goes first, so that what it prints as it goes is recorded too.
void WindowFixture::TearDown()
{
    if (!session_) {
        return;
    }
    session_.reset();
    qInstallMessageHandler(qtTestHandler);
}
