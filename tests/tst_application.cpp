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
    void styleLooksUpStandardIconsLate();
    void fontIsTheDesignFont();
    void namesItsDesktopEntry();
    void onlyTheMainWindowEndsTheProgram();
    void survivesAFailedWrite_data();
    void survivesAFailedWrite();
    void windowIsAnnouncedAsAWindow();
};

void TestApplication::styleLooksUpStandardIconsLate()
{
    QVERIFY(dynamic_cast<const tolvane::DeferredIconStyle*>(QApplication::style()));
}

void TestApplication::fontIsTheDesignFont()
{
    QCOMPARE(QApplication::font(), tolvane::DesignFont());
}

void TestApplication::namesItsDesktopEntry()
{
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.tolvane.Tolvane"));
}

void TestApplication::onlyTheMainWindowEndsTheProgram()
{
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
