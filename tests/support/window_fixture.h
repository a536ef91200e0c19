// WindowFixture: the program's window as a test meets it: shown and exposed,
// in a fresh temporary current directory, with the beep and the warnings
// recorded instead of sounded or shown. Made in a test's init(), dropped in
// its cleanup().
#pragma once

#include "ui/main_window.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Empty when the window is up in its directory; otherwise what went wrong.
    [[nodiscard]] const QString& Error() const { return error_; }

    [[nodiscard]] tolvane::Main& Window() const { return *window_; }
    [[nodiscard]] int Beeps() const { return beeps_; }
    [[nodiscard]] const QStringList& Warnings() const { return warnings_; }

private:
    QString previousDirectory_;
    QTemporaryDir directory_;
    int beeps_ = 0;
    QStringList warnings_;
    std::unique_ptr<tolvane::Main> window_;
    QString error_;
};
