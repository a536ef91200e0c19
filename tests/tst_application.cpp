// The program's start-up, part by part: this test runs inside the same
// application object as the program, so a part it stops installing fails here.
#include "gui_test_main.h"
#include "ui/deferred_icon_style.h"
#include "ui/design_font.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QtTest>

#include <csignal>

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void setUpBeforeAnyWindow();
    void survivesAFailedWrite_data();
    void survivesAFailedWrite();
    void windowIsAnnouncedAsAWindow();
};

// What the program sets up before its window exists: a style that looks the
// standard icons up only when one is drawn, the design font, the name of its
// desktop entry, and that only the main window ends the program.
void TestApplication::setUpBeforeAnyWindow()
{
    QVERIFY(dynamic_cast<const tolvane::DeferredIconStyle*>(QApplication::style()));
    QCOMPARE(QApplication::font(), tolvane::DesignFont());
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.tolvane.Tolvane"));
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
}

void TestApplication::survivesAFailedWrite_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("past a file-size limit") << SIGXFSZ;
    QTest::newRow("into a FIFO whose reader left") << SIGPIPE;
}

// The write then fails with an error the save reports.
void TestApplication::survivesAFailedWrite()
{
    QFETCH(int, signal);
    struct sigaction action {};
    QCOMPARE(sigaction(signal, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_IGN);
}

void TestApplication::windowIsAnnouncedAsAWindow()
{
    tolvane::Main window;
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(announced);
    QCOMPARE(announced->role(), QAccessible::Window);
    QCOMPARE(announced->text(QAccessible::Name), QStringLiteral("Tolvane V 1.0"));
}

TOLVANE_GUI_TEST_MAIN(TestApplication)
#include "tst_application.moc"
