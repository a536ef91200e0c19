// TolvaneApp: the real program, started in a fresh empty current directory
// on an XSession and driven with the mouse and keyboard at the designed
// places of its controls; what it saves is read back from that directory.
#pragma once

#include "designed_places.h"

#include <QDir>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

class XSession;

class TolvaneApp {
public:
    // The launcher runs the program, e.g. {"prlimit", "--fsize=2048", "--"}.
    explicit TolvaneApp(const XSession& x, const QStringList& launcher = {});
    ~TolvaneApp();
    TolvaneApp(const TolvaneApp&) = delete;
    TolvaneApp& operator=(const TolvaneApp&) = delete;

    // Whether the main window came up with its title; its X window id.
    [[nodiscard]] bool Started() const { return !window_.isEmpty(); }
    [[nodiscard]] const QString& Window() const { return window_; }
    [[nodiscard]] QDir Directory() const { return QDir(directory_.path()); }

    // Mouse and keyboard; points are in pixels of the main window's client area.
    void Click(QPoint client, int button = 1) const;
    void ClickOnScreen(QPoint screen, int button = 1) const;
    void ClickTab(int index) const;
    // Presses the left button at one point and lets it go at the other, as a drag.
    void Drag(QPoint from, QPoint to) const;
    void Type(const QString& text) const;
    void Keys(const QStringList& keys) const;
    // Clicks into a field, selects all it holds and types over it.
    void Retype(QPoint field, const QString& text) const;
    // Opens a list with the mouse, types the start of an entry and takes it with Return.
    [[nodiscard]] bool PickFromList(QPoint list, const QString& typed) const;
    // Opens the first menu of the menu bar with the mouse, goes to the item
    // with the arrow keys and takes it with Return.
    [[nodiscard]] bool ChooseFromMenu(place::MenuItem item) const;

    // File > Save COS, into a file that is removed first so that its coming
    // back shows the save is done: the bytes saved, or a null array if the
    // file did not come back.
    [[nodiscard]] QByteArray SaveAndRead(const QString& fileName) const;

    // The program's visible top-level windows: its main window, menus, lists, dialogs.
    [[nodiscard]] QStringList VisibleWindows() const;
    // A visible window of the program with exactly this title, once it is there.
    [[nodiscard]] std::optional<QString> WaitForWindow(const QString& title) const;
    // The window that has the keyboard, as the window manager tells it.
    [[nodiscard]] QString ActiveWindow() const;

    [[nodiscard]] bool IsRunning() const { return process_.state() != QProcess::NotRunning; }
    // The shared objects the program has mapped, such as its plugins.
    [[nodiscard]] QStringList MappedFiles() const;
    // The exit code, if the program ended by itself in time.
    [[nodiscard]] std::optional<int> WaitForExit();

private:
    // Does what opens a menu or list and returns the window that opened.
    [[nodiscard]] std::optional<QString> OpenPopup(const std::function<void()>& open) const;
    [[nodiscard]] bool WaitUntilClosed(const QString& popup) const;

    const XSession& x_;
    QTemporaryDir directory_;
    QProcess process_;
    QString window_;
};
