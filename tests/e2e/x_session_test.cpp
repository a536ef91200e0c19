#include "x_session_test.h"

#include <QTest>

void XSessionTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    QVERIFY2(x_->Error().isEmpty(), qPrintable(x_->Error()));
}

void XSessionTest::cleanupTestCase()
{
    // Xvfb and openbox stop with the suite's last test, before QtTest reports.
    x_.reset();
}
