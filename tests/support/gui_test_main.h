// QTEST_MAIN for the window's tests: the test runs inside the program's own
// application object, set up as the program sets it up.
#pragma once

#include "ui/application.h"

#include <QTest>

#define TOLVANE_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        tolvane::Application application(argc, argv);                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
