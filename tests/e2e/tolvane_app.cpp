/*
 * Drives the real program from outside it. The constructor starts the binary, either directly or
 * behind a launcher, in a fresh temporary directory with the X session's environment, then waits
 * for the main window with the designed title. Every mouse and keyboard input is an xdotool call
 * made through the XSession, and client-area points are shifted by where the client area stands on
 * the screen. A menu or list is found by comparing the program's visible windows before and after
 * an action, and it is awaited open and then closed before the next step, because keys or clicks
 * sent too early would be lost. SaveAndRead removes the target file, saves through the File menu,
 * and waits for the file to reappear.
 */
#include "tolvane_app.h"

#include "ui/std_text.h"
#include "window_facts.h"
#include "x_session.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// xdotool takes x and y as two separate arguments.
QStringList Numbers(QPoint point)
{
    return {QString::number(point.x()), QString::number(point.y())};
}

} // namespace

TolvaneApp::TolvaneApp(const XSession& x, const QStringList& launcher)
    : x_(x)
{
    EndWithThisProcess(process_);
    process_.setProcessEnvironment(x.Environment());
    // A save by bare name lands in the temporary directory, where Directory() and SaveAndRead look
    // for it.
    process_.setWorkingDirectory(directory_.path());
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Only the program's errors reach the test log; its standard output is discarded.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString binary = QStringLiteral(TOLVANE_BINARY);
    if (launcher.isEmpty()) {
        process_.start(binary, {});
    } else {
        // The launcher's first entry is the program to run, and the binary goes last: {"prlimit",
        // "--fsize=2048", "--"} runs prlimit --fsize=2048 -- followed by the binary.
        process_.start(launcher.first(), launcher.mid(1) << binary);
    }
    // If the program fails to start or no window appears, window_ stays empty and Started() is
    // false.
    if (process_.waitForStarted()) {
        window_ = WaitForWindow(tolvane::ToQt(tolvane::design::Title)).value_or(QString());
    }
}

TolvaneApp::~TolvaneApp()
{
    Stop(process_);
}

void TolvaneApp::Click(QPoint client, int button) const
{
    // Client-area points become screen points by adding the client area's designed top-left
    // corner.
    ClickOnScreen(place::ClientOnScreen + client, button);
}

void TolvaneApp::ClickOnScreen(QPoint screen, int button) const
{
    x_.Tool(QStringLiteral("xdotool"), QStringList{QStringLiteral("mousemove")}
                                           << Numbers(screen) << QStringLiteral("click")
                                           << QString::number(button));
}

void TolvaneApp::Drag(QPoint from, QPoint to) const
{
    const QPoint start = place::ClientOnScreen + from;
    const QPoint end = place::ClientOnScreen + to;
    const QString xdotool = QStringLiteral("xdotool");
    x_.Tool(xdotool, QStringList{QStringLiteral("mousemove")} << Numbers(start));
    x_.Tool(xdotool, {QStringLiteral("mousedown"), QStringLiteral("1")});
    // In steps, as a hand moves: a drag starts once the pointer has gone a
    // little way, and the drop target follows it.
    for (int step = 1; step <= 8; ++step) {
        // The point is rounded at each step; for example, from (0,0) to (10,5), step 3 gives
        // (30,15)/8, which rounds to (4,2), and step 8 lands exactly on the end.
        x_.Tool(xdotool, QStringList{QStringLiteral("mousemove")}
                             << Numbers(start + (end - start) * step / 8));
    }
    x_.Tool(xdotool, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TolvaneApp::ClickTab(int index) const
{
    Click(place::TabHeader(index));
}

void TolvaneApp::Type(const QString& text) const
{
    // The "--" keeps text that begins with a dash from being read as an xdotool option; Keys does
    // the same.
    x_.Tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--"), text});
}

void TolvaneApp::Keys(const QStringList& keys) const
{
    x_.Tool(QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--")} << keys);
}

void TolvaneApp::Retype(QPoint field, const QString& text) const
{
    Click(field);
    // Selecting everything first makes the typed text replace the field's contents instead of
    // being inserted.
    Keys({QStringLiteral("ctrl+a")});
    Type(text);
}

std::optional<QString> TolvaneApp::OpenPopup(const std::function<void()>& open) const
{
    const QStringList before = VisibleWindows();
    open();
    QString popup;
    WaitUntil("a menu or list to open", [&] {
        for (const QString& window : VisibleWindows()) {
            if (!before.contains(window)) {
                // If several windows opened, the last new one in the list is taken.
                popup = window;
            }
        }
        return !popup.isEmpty();
    });
    if (popup.isEmpty()) {
        return std::nullopt;
    }
    return popup;
}

bool TolvaneApp::WaitUntilClosed(const QString& popup) const
{
    // While open, a popup holds the mouse: a click sent earlier would be lost.
    return WaitUntil("a menu or list to close", [&] { return !VisibleWindows().contains(popup); });
}

bool TolvaneApp::PickFromList(QPoint list, const QString& typed) const
{
    const auto popup = OpenPopup([&] { Click(list); });
    if (!popup) {
        return false;
    }
    Type(typed);
    Keys({QStringLiteral("Return")});
    return WaitUntilClosed(*popup);
}

bool TolvaneApp::ChooseFromMenu(place::MenuItem item) const
{
    const auto window = State(x_, window_);
    if (!window) {
        return false;
    }
    // Halfway down the menu bar, just inside its first title.
    const QPoint firstTitle(window->geometry.left() + place::FirstMenuTitle,
                            (window->geometry.top() + place::ClientOnScreen.y()) / 2);
    // The y value lies between the window's top and the client area's top, inside the menu bar;
    // for example, a top of 100 and a client y of 130 give 115.
    auto menu = OpenPopup([&] { ClickOnScreen(firstTitle); });
    if (!menu) {
        return false;
    }
    // Opened by the mouse, the menu has no item active: Down makes its first
    // one active, and Right opens the next menu with its first item active.
    // Each menu is awaited before the keys meant for it.
    Keys({QStringLiteral("Down")});
    for (int i = 0; i < item.menu; ++i) {
        menu = OpenPopup([&] { Keys({QStringLiteral("Right")}); });
        if (!menu) {
            return false;
        }
    }
    // The first Down already made item 0 active, so the item's index adds further Downs; SaveItem
    // {0, 1} gets one more Down.
    Keys(QStringList(item.item, QStringLiteral("Down")) << QStringLiteral("Return"));
    return WaitUntilClosed(*menu);
}

QByteArray TolvaneApp::SaveAndRead(const QString& fileName) const
{
    const QString path = directory_.filePath(fileName);
    // Without the removal, a file left from an earlier save would satisfy the wait before the new
    // save has happened.
    QFile::remove(path);
    if (!ChooseFromMenu(place::SaveItem) ||
        !WaitUntil("the saved file", [&] { return QFile::exists(path); })) {
        return {};
    }
    // The program saves through a temporary file renamed into place: once
    // the name is there, so is the whole content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TolvaneApp::VisibleWindows() const
{
    const auto found = x_.Tool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(process_.processId())});
    // xdotool prints one window id per line; when the tool fails, the result is an empty list.
    return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{};
}

std::optional<QString> TolvaneApp::WaitForWindow(const QString& title) const
{
    // The anchored, escaped pattern matches only this exact title, not a longer title that
    // contains it.
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    std::optional<QString> found;
    WaitUntil(
        "a window of the program with its title",
        [&] {
            found =
                x_.Tool(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--all"),
                         QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                         QString::number(process_.processId()), QStringLiteral("--name"), pattern});
            return found.has_value();
        },
        10000);
    if (!found) {
        return std::nullopt;
    }
    // When several windows match, only the first id is used.
    return found->section(QLatin1Char('\n'), 0, 0);
}

QString TolvaneApp::ActiveWindow() const
{
    return x_.Tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
        .value_or(QString())
        .trimmed();
}

QStringList TolvaneApp::MappedFiles() const
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process_.processId()));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // The pathname starts at the sixth space-separated field of a maps line, after the padding
        // spaces; only absolute paths are kept, each listed once.
        const QString file = QString::fromLocal8Bit(line).section(QLatin1Char(' '), 5).trimmed();
        if (file.startsWith(QLatin1Char('/')) && !files.contains(file)) {
            files << file;
        }
    }
    return files;
}

std::optional<int> TolvaneApp::WaitForExit()
{
    // A crash, or no exit within 5000 ms, gives no exit code.
    if (!process_.waitForFinished(5000) || process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}
