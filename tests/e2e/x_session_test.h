// XSessionTest: the base of every end-to-end suite. One X session serves
// all of a suite's test functions, each of which starts its own program on it.
#pragma once

#include "x_session.h"

#include <QObject>

#include <memory>

class XSessionTest : public QObject {
    Q_OBJECT

protected:
    // Only valid inside a test function: QtTest runs none if the session did not start.
    [[nodiscard]] const XSession& X() const { return *x_; }

private slots:
    // QtTest runs these private slots of the base for every suite.
    void initTestCase();
    void cleanupTestCase();

private:
    std::unique_ptr<XSession> x_;
};
