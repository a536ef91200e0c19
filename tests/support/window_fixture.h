// WindowFixture: the base of every suite that tests the program's window, as
// XSessionTest is of the end-to-end ones. Before each test function the window
// is shown and exposed, in a fresh temporary current directory, with the beep
// and the warnings recorded instead of sounded or shown; after it the window
// is gone, and the test fails if the program showed a warning the test did not
// take, or if anything printed a warning through Qt's messages.
#pragma once

#include "ui/main_window.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class WindowFixture : public QObject {
    Q_OBJECT

public:
    WindowFixture();
    ~WindowFixture() override;

protected:
    // Only valid inside a test function: QtTest runs none whose init() failed.
    [[nodiscard]] tolvane::Main& Window() const;
    [[nodiscard]] int Beeps() const;
    // The warnings the program has shown so far, first to last.
    [[nodiscard]] const QStringList& Warnings() const;
    // Those warnings, taken as expected: the test checks them itself.
    [[nodiscard]] QStringList TakeWarnings();

    // The About panel while it is shown; null otherwise.
    [[nodiscard]] static QWidget* Panel();

private slots:
    // QtTest runs these private slots of the base around every test function.
    void init();
    void cleanup();

private:
    struct Session;

    // Also from init(): QtTest skips cleanup() after an init() that failed.
    void TearDown();

    std::unique_ptr<Session> session_;
};
