#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

#include <optional>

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

    std::optional<WindowFixture> ui_;
};

void TestAbout::init()
{
    ui_.emplace();
    QVERIFY2(ui_->Error().isEmpty(), qPrintable(ui_->Error()));
}

void TestAbout::cleanup()
{
    ui_.reset();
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
        ui_->Window().move(300 + 40 * time, 200);
        Trigger(ui_->Window(), "AboutMNU");
        QWidget* panel = Panel();
        QVERIFY(panel);
        QVERIFY(!ui_->Window().isVisible());
        QCOMPARE(panel->geometry(), QRect(185, 125, 311, 234));
        QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("Label1"))->text(), QStringLiteral("Tolvane"));
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("Label6"))->text(),
                 QStringLiteral("Images from :"));
        QVERIFY(Find<QLabel>(*panel, QStringLiteral("Label6"))->font().bold());

        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!Panel());
        QVERIFY(ui_->Window().isVisible());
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

    Find<QLineEdit>(ui_->Window(), QStringLiteral("NameField"))->setText(QStringLiteral("kept"));
    Find<QComboBox>(ui_->Window(), QStringLiteral("Amount(2)"))->setCurrentIndex(42);
    Find<QTabBar>(ui_->Window(), QStringLiteral("SSTab1Headers"))->setCurrentIndex(3);
    const tolvane::ObjectFields before = ui_->Window().Snapshot();

    Trigger(ui_->Window(), "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    QTest::keyClicks(panel, QStringLiteral("typing does nothing"));
    QVERIFY(Panel());
    QWidget* target = where.isEmpty() ? panel : Find<QLabel>(*panel, where);
    QTest::mousePress(target, button, modifiers, QPoint(3, 3));

    QVERIFY(!Panel());
    QVERIFY(ui_->Window().isVisible());
    QCOMPARE(ui_->Window().Snapshot(), before);
    QCOMPARE(Find<QTabBar>(ui_->Window(), QStringLiteral("SSTab1Headers"))->currentIndex(), 3);
    QCOMPARE(Find<QComboBox>(ui_->Window(), QStringLiteral("Infusion(0)"))->count(), 256);
}

// The window system's close keystroke must not leave the program running with
// no window at all.
void TestAbout::closingItOtherwiseBringsMainBackToo()
{
    Trigger(ui_->Window(), "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    panel->close();
    QVERIFY(!Panel());
    QVERIFY(ui_->Window().isVisible());
}

TOLVANE_GUI_TEST_MAIN(TestAbout)
#include "tst_about.moc"
