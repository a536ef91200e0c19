// The whole job without a mouse, on the real program: the About panel comes
// and goes by key, the menus' keys open their menu every time, the tabs
// change from inside a tab.
#include "designed_places.h"
#include "expected_files.h"
#include "tolvane_app.h"
#include "window_facts.h"
#include "x_session_test.h"

#include <QFile>
#include <QtTest>

class TestE2eKeyboard : public XSessionTest {
    Q_OBJECT

private slots:
    void aboutComesAndGoesByKey_data();
    void aboutComesAndGoesByKey();
    void menuKeysOpenTheFileMenuEveryTime_data();
    void menuKeysOpenTheFileMenuEveryTime();
    void tabsChangeFromInsideATab_data();
    void tabsChangeFromInsideATab();
};

void TestE2eKeyboard::aboutComesAndGoesByKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Esc") << "Escape";
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "space";
    QTest::newRow("Alt+F4 to the window manager") << "alt+F4";
}

// Opened with Alt+? and Enter, the panel has the keyboard; the key brings
// the main window back with the keyboard where it was: what is typed next
// goes into the name, and so into the file's name.
void TestE2eKeyboard::aboutComesAndGoesByKey()
{
    QFETCH(const QString, key);
    TolvaneApp app(X());
    QVERIFY(app.Started());
    app.Click(place::NameField);
    app.Keys({QStringLiteral("End")});
    app.Keys({QStringLiteral("alt+question")});
    app.Keys({QStringLiteral("Return")});
    QString panel;
    QVERIFY(WaitUntil("the About panel to have the keyboard", [&] {
        const QStringList shown = app.VisibleWindows();
        panel = shown.value(0);
        return shown.size() == 1 && panel != app.Window() && app.ActiveWindow() == panel;
    }));

    app.Keys({key});
    QVERIFY(WaitUntil("the main window to come back with the keyboard", [&] {
        return app.VisibleWindows() == QStringList{app.Window()} &&
               app.ActiveWindow() == app.Window();
    }));
    QVERIFY(app.IsRunning());
    app.Type(QStringLiteral("z"));
    QCOMPARE(app.SaveAndRead(QStringLiteral("New Objectz.cos")), QByteArray("\"\"\r\n"));
}

void TestE2eKeyboard::menuKeysOpenTheFileMenuEveryTime_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Alt+F, with the Foods tab shown") << "alt+f";
    QTest::newRow("F10") << "F10";
}

// Three times in a row the key opens the File menu; the third time Down and
// Enter take its second item, Save COS.
void TestE2eKeyboard::menuKeysOpenTheFileMenuEveryTime()
{
    QFETCH(const QString, key);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.ClickTab(place::FoodsTab);
    app.Click(place::FoodField4);
    for (int time = 0; time < 3; ++time) {
        app.Keys({key});
        QVERIFY(WaitUntil("the menu to open", [&] { return app.VisibleWindows().size() == 2; }));
        if (time < 2) {
            app.Keys({QStringLiteral("Escape")});
            QVERIFY(
                WaitUntil("the menu to close", [&] { return app.VisibleWindows().size() == 1; }));
        }
    }
    app.Keys({QStringLiteral("Down"), QStringLiteral("Return")});
    const QString saved = app.Directory().filePath(QStringLiteral("New Object.cos"));
    QVERIFY(WaitUntil("the saved file", [&] { return QFile::exists(saved); }));
}

void TestE2eKeyboard::tabsChangeFromInsideATab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QPoint>("box");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Ctrl+Tab twice from a box on the Vendors tab")
        << place::VendorsTab << place::VendorField2
        << QStringList{QStringLiteral("ctrl+Tab"), QStringLiteral("ctrl+Tab")};
    QTest::newRow("Ctrl+Shift+Tab from a box on the Dolls tab")
        << place::DollsTab << place::DollsField2 << QStringList{QStringLiteral("ctrl+shift+Tab")};
    QTest::newRow("Ctrl+PgDn from a list on the Infusions tab")
        << place::InfusionsTab << place::Infusion1
        << QStringList{QStringLiteral("Escape"), QStringLiteral("ctrl+Next")};
}

// The keys end on the Foods tab: its Generate button, where the Vendors tab
// has its own, builds the food script.
void TestE2eKeyboard::tabsChangeFromInsideATab()
{
    QFETCH(const int, tab);
    QFETCH(const QPoint, box);
    QFETCH(const QStringList, keys);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.ClickTab(tab);
    app.Click(box);
    for (const QString& key : keys) {
        app.Keys({key});
    }
    app.Click(place::Command1);
    QCOMPARE(app.SaveAndRead(QStringLiteral("New Object.cos")),
             SavedFile(FoodScript(QStringLiteral("New Object"), QStringLiteral("0 0 0"),
                                  QStringLiteral("0"), {QString()})));
}

QTEST_GUILESS_MAIN(TestE2eKeyboard)
#include "tst_e2e_keyboard.moc"
