#include "find.h"
#include "gui_test_main.h"
#include "in_pixels.h"
#include "ui/form_description.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

namespace {
// How the panel is left: a click or a mere press of the mouse, a key, or the
// window system's close.
enum class Leave { Click, Press, Key, Close };
} // namespace
Q_DECLARE_METATYPE(Leave)

class TestAbout : public WindowFixture {
    Q_OBJECT

private slots:
    void labelPlaces();
    void roundTrip_data();
    void roundTrip();
    void focusComesBackWhereItWas_data();
    void focusComesBackWhereItWas();
};

namespace {

QString Place(const QString& name, QRect place)
{
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(name)
        .arg(place.left())
        .arg(place.top())
        .arg(place.width())
        .arg(place.height());
}

} // namespace

// Every label of the panel stands where the design puts it, in twips from
// the panel's top-left corner.
void TestAbout::labelPlaces()
{
    // clang-format off
    QStringList designed = {
        Place("Label1",  InPixels(600,  120,  3495, 375)),
        Place("Label2",  InPixels(1320, 600,  2415, 255)),
        Place("Label6",  InPixels(240,  1080, 1215, 255)),
        Place("Label7",  InPixels(600,  1440, 735,  255)),
        Place("Label8",  InPixels(600,  1800, 1095, 255)),
        Place("Label9",  InPixels(600,  2160, 1455, 255)),
        Place("Label10", InPixels(600,  2520, 1815, 255)),
        Place("Label3",  InPixels(1560, 3120, 2895, 255)),
    };
    // clang-format on
    Trigger(Window(), "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    QStringList shown;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        shown << Place(label->objectName(), label->geometry());
    }
    // Every label the panel has, whatever order it made them in.
    shown.sort();
    designed.sort();
    QCOMPARE(shown, designed);
}

void TestAbout::roundTrip_data()
{
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("where"); // a label's name, or empty for the panel itself
    QTest::addColumn<int>("key");

    const Qt::KeyboardModifiers none;
    // clang-format off
    QTest::newRow("left click on the panel")             << Leave::Click << Qt::LeftButton   << none                << QString() << 0;
    QTest::newRow("left press on the panel")             << Leave::Press << Qt::LeftButton   << none                << QString() << 0;
    QTest::newRow("right press on the title")            << Leave::Press << Qt::RightButton  << none                << "Label1"  << 0;
    QTest::newRow("middle press with shift on a credit") << Leave::Press << Qt::MiddleButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Label9" << 0;
    // Without a mouse: the keys a panel is dismissed with.
    QTest::newRow("Esc")                                 << Leave::Key   << Qt::NoButton     << none                << QString() << int(Qt::Key_Escape);
    QTest::newRow("Enter")                               << Leave::Key   << Qt::NoButton     << none                << QString() << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad")                 << Leave::Key   << Qt::NoButton     << Qt::KeyboardModifiers(Qt::KeypadModifier) << QString() << int(Qt::Key_Enter);
    QTest::newRow("Space")                               << Leave::Key   << Qt::NoButton     << none                << QString() << int(Qt::Key_Space);
    // The window system's close (Alt+F4, a desktop's close request) must not
    // leave the program running with no window at all.
    QTest::newRow("closed otherwise")                    << Leave::Close << Qt::NoButton     << none                << QString() << 0;
    // clang-format on
}

// About replaces Main, the same wherever Main was, and any way of leaving it
// brings Main back unchanged; twice, as the panel is made once and shown again.
void TestAbout::roundTrip()
{
    QFETCH(Leave, leave);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, where);
    QFETCH(int, key);

    Find<QLineEdit>(Window(), QStringLiteral("NameField"))->setText(QStringLiteral("kept"));
    Find<QComboBox>(Window(), QStringLiteral("Amount(2)"))->setCurrentIndex(42);
    Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers"))->setCurrentIndex(3);
    const tolvane::ObjectFields before = Window().Snapshot();

    for (int time = 0; time < 2; ++time) {
        Window().move(300 + 40 * time, 200);
        Trigger(Window(), "AboutMNU");
        QWidget* panel = Panel();
        QVERIFY(panel);
        QVERIFY(!Window().isVisible());
        // It has the keyboard, as it must for the keys that dismiss it.
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QCOMPARE(panel->geometry(), InPixels(tolvane::design::AboutPanel));
        QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("Label1"))->text(), QStringLiteral("Tolvane"));
        QCOMPARE(Find<QLabel>(*panel, QStringLiteral("Label6"))->text(),
                 QStringLiteral("Images from :"));
        QVERIFY(Find<QLabel>(*panel, QStringLiteral("Label6"))->font().bold());
        // Other keys do nothing, with or without modifiers.
        QTest::keyClicks(panel, QStringLiteral("typing.does-nothing"));
        QTest::keyClick(panel, Qt::Key_Tab);
        QTest::keyClick(panel, Qt::Key_Space, Qt::ControlModifier);
        QTest::keyClick(panel, Qt::Key_F4);
        QVERIFY(Panel());

        QWidget* target = where.isEmpty() ? panel : Find<QLabel>(*panel, where);
        switch (leave) {
        case Leave::Click:
            QTest::mouseClick(target, button, modifiers, QPoint(5, 5));
            break;
        case Leave::Press:
            QTest::mousePress(target, button, modifiers, QPoint(3, 3));
            break;
        case Leave::Key:
            QTest::keyClick(panel, Qt::Key(key), modifiers);
            break;
        case Leave::Close:
            panel->close();
            break;
        }

        QVERIFY(!Panel());
        QVERIFY(Window().isVisible());
        QCOMPARE(Window().Snapshot(), before);
        QCOMPARE(Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers"))->currentIndex(), 3);
        QCOMPARE(Find<QComboBox>(Window(), QStringLiteral("Infusion(0)"))->count(), 256);
    }
}

void TestAbout::focusComesBackWhereItWas_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("activatedWhileHidden");

    QTest::newRow("family") << "FamilyField" << 0 << false;
    QTest::newRow("name") << "NameField" << 0 << false;
    QTest::newRow("family, activated while hidden") << "FamilyField" << 0 << true;
    QTest::newRow("name, activated while hidden") << "NameField" << 0 << true;
    QTest::newRow("script, activated while hidden") << "ScriptField" << 0 << true;
    QTest::newRow("a list, activated while hidden") << "Infusion(2)" << 1 << true;
}

// On X11 the menu's keyboard grab ends just before Main hides, and the window
// system's answer, activating Main, arrives after it: Qt then finds the focused
// control hidden and moves the focus on to the next one.
void TestAbout::focusComesBackWhereItWas()
{
    QFETCH(QString, field);
    QFETCH(int, tab);
    QFETCH(bool, activatedWhileHidden);

    tolvane::Main& main = Window();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    Find<QTabBar>(main, QStringLiteral("SSTab1Headers"))->setCurrentIndex(tab);
    QWidget* control = Find(main, field);
    control->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), control);

    Trigger(main, "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    // The panel asks for the keyboard itself. X11 may first hand it to Main,
    // hidden, which the offscreen platform would not do for a hidden window.
    QVERIFY(QTest::qWaitForWindowActive(panel));
    if (activatedWhileHidden) {
        QApplication::setActiveWindow(&main);
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
    }
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(main.isVisible());
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    const QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused ? focused->objectName() : QString(), field);
}

TOLVANE_GUI_TEST_MAIN(TestAbout)
#include "tst_about.moc"
