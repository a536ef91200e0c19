#include "ui/main_window.h"
#include "window_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void replacesMainAndLooksTheSameEachTime();
    void anyPressBringsMainBackUnchanged_data();
    void anyPressBringsMainBackUnchanged();
    void closingItOtherwiseBringsMainBackToo();

private:
    static QWidget* Panel();

    std::unique_ptr<Main> window;
};

void TestAbout::init()
{
    window = std::make_unique<Main>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestAbout::cleanup()
{
    window.reset();
}

QWidget* TestAbout::Panel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("About") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void TestAbout::replacesMainAndLooksTheSameEachTime()
{
    for (int time = 0; time < 2; ++time) {
        window->move(300 + 40 * time, 200);
        Trigger(*window, "AboutMNU");
        QWidget* panel = Panel();
        QVERIFY(panel);
        QVERIFY(!window->isVisible());
        QCOMPARE(panel->geometry(), QRect(185, 125, 311, 234));
        QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("Label1"))->text(), QStringLiteral("Tolvane"));
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("Label6"))->text(),
                 QStringLiteral("Images from :"));
        QVERIFY(Find<QLabel>(*panel, QStringLiteral("Label6"))->font().bold());

        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!Panel());
        QVERIFY(window->isVisible());
    }
}

void TestAbout::anyPressBringsMainBackUnchanged_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("where"); // a label's name, or empty for the panel itself

    QTest::newRow("left on the panel") << Qt::LeftButton << Qt::KeyboardModifiers() << QString();
    QTest::newRow("right on the title") << Qt::RightButton << Qt::KeyboardModifiers() << "Label1";
    QTest::newRow("middle with shift on a credit")
        << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Label9";
}

void TestAbout::anyPressBringsMainBackUnchanged()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, where);

    Find<QLineEdit>(*window, QStringLiteral("NameField"))->setText(QStringLiteral("kept"));
    Find<QComboBox>(*window, QStringLiteral("Amount(2)"))->setCurrentIndex(42);
    Find<QTabBar>(*window, QStringLiteral("SSTab1Headers"))->setCurrentIndex(3);
    const tolvane::ObjectFields before = window->Snapshot();

    Trigger(*window, "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    QTest::keyClicks(panel, QStringLiteral("typing does nothing"));
    QVERIFY(Panel());
    QWidget* target = where.isEmpty() ? panel : Find<QLabel>(*panel, where);
    QTest::mousePress(target, button, modifiers, QPoint(3, 3));

    QVERIFY(!Panel());
    QVERIFY(window->isVisible());
    QCOMPARE(window->Snapshot(), before);
    QCOMPARE(Find<QTabBar>(*window, QStringLiteral("SSTab1Headers"))->currentIndex(), 3);
    QCOMPARE(Find<QComboBox>(*window, QStringLiteral("Infusion(0)"))->count(), 256);
}

// The window system's close keystroke must not leave the program running with
// no window at all.
void TestAbout::closingItOtherwiseBringsMainBackToo()
{
    Trigger(*window, "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    panel->close();
    QVERIFY(!Panel());
    QVERIFY(window->isVisible());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
