// The whole job without a mouse, on the real program: the About panel comes
// and goes by key, the menus' keys open their menu every time, the tabs
// change from inside a tab.
#include "designed_places.h"
#include "expected_files.h"
#include "tolvane_app.h"
#include "window_facts.h"
#include "x_session_test.h"

#include <QFile>
#include <QTest>

#include <utility>

class TestE2eKeyboard : public XSessionTest {
    Q_OBJECT

private slots:
    void aboutComesAndGoesByKey_data();
    void aboutComesAndGoesByKey();
    void menuKeysOpenTheFileMenuEveryTime_data();
    void menuKeysOpenTheFileMenuEveryTime();
    void tabsChangeFromInsideATab_data();
    void tabsChangeFromInsideATab();
    void warningGivesTheKeyboardBack_data();
    void warningGivesTheKeyboardBack();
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

namespace {
// What brings up a warning, by keyboard alone.
enum class Warned { SaveFails, PasteTooLong };
} // namespace
Q_DECLARE_METATYPE(Warned)

void TestE2eKeyboard::warningGivesTheKeyboardBack_data()
{
    QTest::addColumn<Warned>("warned");
    QTest::addColumn<QString>("key"); // that closes the warning
    for (const auto& [warned, what] : {std::pair{Warned::SaveFails, "a failed save"},
                                       std::pair{Warned::PasteTooLong, "a paste too long"}}) {
        for (const char* key : {"Return", "Escape", "space", "alt+F4"}) {
            QTest::addRow("%s, closed with %s", what, key) << warned << QString::fromLatin1(key);
        }
    }
}

// The window is off the task bar and out of the window switcher: once a
// warning is closed, by any key, the window must have the keyboard again,
// with the focus where it was, or a user without a mouse is stranded.
void TestE2eKeyboard::warningGivesTheKeyboardBack()
{
    QFETCH(const Warned, warned);
    QFETCH(const QString, key);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    const QString bad = QStringLiteral("nosuchdir/x");
    QByteArray expected;
    if (warned == Warned::SaveFails) {
        // File > Save COS with a name in a folder that does not exist; then
        // the name is typed anew, and saved.
        app.Retype(place::NameField, bad);
        app.Keys({QStringLiteral("alt+f"), QStringLiteral("Down"), QStringLiteral("Return")});
        expected = SavedFile({QString()});
    } else {
        // A line doubled by pasting it after itself until the script box
        // refuses the line it would make; then a key is typed at its end.
        app.Click(place::ScriptField);
        app.Type(QStringLiteral("0123456789abcdef").repeated(4));
        for (int doubling = 0; doubling < 9; ++doubling) {
            app.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"),
                      QStringLiteral("ctrl+End"), QStringLiteral("ctrl+v")});
        }
        expected = SavedFile({QStringLiteral("0123456789abcdef").repeated(4 << 8) + "z"});
    }
    const auto warning = app.WaitForWindow(QStringLiteral("Tolvane"));
    QVERIFY2(warning, "no warning");
    QVERIFY(WaitUntil("the warning to have the keyboard",
                      [&] { return app.ActiveWindow() == *warning; }));

    app.Keys({key});
    QVERIFY(WaitUntil("the main window to have the keyboard again", [&] {
        return !app.VisibleWindows().contains(*warning) && app.ActiveWindow() == app.Window();
    }));
    if (warned == Warned::SaveFails) {
        app.Keys(QStringList(bad.size(), QStringLiteral("BackSpace")));
        app.Type(QStringLiteral("kept"));
        QCOMPARE(app.SaveAndRead(QStringLiteral("kept.cos")), expected);
    } else {
        app.Type(QStringLiteral("z"));
        QCOMPARE(app.SaveAndRead(QStringLiteral("New Object.cos")), expected);
    }
}

QTEST_GUILESS_MAIN(TestE2eKeyboard)
#include "tst_e2e_keyboard.moc"
