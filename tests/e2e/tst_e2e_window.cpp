// The real program's windows as the window system and its manager see them,
// and how the program comes and goes: the About panel, Quit, closing.
#include "designed_places.h"
#include "expected_files.h"
#include "icon_theme.h"
#include "tolvane_app.h"
#include "ui/std_text.h"
#include "window_facts.h"
#include "x_session_test.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Ending { QuitMenu, WindowManagerClose };
enum class Shown { MainWindow, AboutPanel, MainWindowAgain };

} // namespace

class TestE2eWindow : public XSessionTest {
    Q_OBJECT

private slots:
    void mainWindowIsAFixedToolWindow();
    void scriptFieldEndsAtItsDesignedBottom_data();
    void scriptFieldEndsAtItsDesignedBottom();
    void aboutPanelTakesTheMainWindowsPlace();
    void keptOffTheTaskBar_data();
    void keptOffTheTaskBar();
    void iconIsSetByTheProgram_data();
    void iconIsSetByTheProgram();
    void themeIconComesAfterTheStart();
    void pressOnAboutBringsBackEveryValue();
    void focusComesBackFromAboutWhereItWas_data();
    void focusComesBackFromAboutWhereItWas();
    void endsAtOnceWithStatusZero_data();
    void endsAtOnceWithStatusZero();

private:
    bool OpenAbout(const TolvaneApp& app) const;
};

bool TestE2eWindow::OpenAbout(const TolvaneApp& app) const
{
    return app.ChooseFromMenu(place::AboutItem) && WaitUntil("the main window to go", [&] {
               const auto main = State(X(), app.Window());
               return main && !main->viewable;
           });
}

void TestE2eWindow::mainWindowIsAFixedToolWindow()
{
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    QCOMPARE(Title(X(), app.Window()), tolvane::ToQt(tolvane::design::Title));
    // It opens ready for the keyboard.
    QVERIFY(WaitUntil("the main window to have the keyboard",
                      [&] { return app.ActiveWindow() == app.Window(); }));

    // The top-level holds the menu bar and, below it, the client area at its
    // designed place and size.
    const auto state = State(X(), app.Window());
    QVERIFY(state);
    const QRect client = place::Client;
    QCOMPARE(state->geometry.left(), client.left());
    QCOMPARE(state->geometry.right(), client.right());
    QCOMPARE(state->geometry.bottom(), client.bottom());
    const int menuBar = client.top() - state->geometry.top();
    QVERIFY2(menuBar >= 12 && menuBar <= 30, qPrintable(QString::number(menuBar)));

    const auto limits = Limits(X(), app.Window());
    QVERIFY2(limits, "no size limits: the window can be resized");
    QCOMPARE(limits->minimum, state->geometry.size());
    QCOMPARE(limits->maximum, state->geometry.size());

    // A tool window, kept off the task bar (see keptOffTheTaskBar).
    const QStringList types = Atoms(X(), app.Window(), QStringLiteral("_NET_WM_WINDOW_TYPE"));
    const QStringList states = Atoms(X(), app.Window(), QStringLiteral("_NET_WM_STATE"));
    QVERIFY2(types.value(0) == QLatin1String("_NET_WM_WINDOW_TYPE_UTILITY") &&
                 states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
             qPrintable(types.join(QLatin1Char(' ')) + QLatin1String(" / ") +
                        states.join(QLatin1Char(' '))));

    // What the program asks the window manager for; openbox may draw more.
    const auto motif = Motif(X(), app.Window());
    QVERIFY2(motif, "no Motif hints: the window manager may offer anything");
    QVERIFY(!motif->Offers(MotifHints::Minimize));
    QVERIFY(!motif->Offers(MotifHints::Maximize));
}

void TestE2eWindow::scriptFieldEndsAtItsDesignedBottom_data()
{
    // A click inside the box puts what is typed next into the script; a click
    // below it leaves the keys to the name field clicked before.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("saved");
    const int bottom = place::InClient("ScriptField").bottom();
    QTest::newRow("last row of the box")
        << bottom << QStringLiteral("New Object.cos") << QByteArray("\"z\"\r\n");
    QTest::newRow("first row below it")
        << bottom + 1 << QStringLiteral("New Objectz.cos") << QByteArray("\"\"\r\n");
}

void TestE2eWindow::scriptFieldEndsAtItsDesignedBottom()
{
    QFETCH(const int, row);
    QFETCH(const QString, fileName);
    QFETCH(const QByteArray, saved);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.Click(place::NameField);
    app.Keys({QStringLiteral("End")});
    app.Click({place::ScriptField.x(), row});
    app.Type(QStringLiteral("z"));
    QCOMPARE(app.SaveAndRead(fileName), saved);
}

void TestE2eWindow::aboutPanelTakesTheMainWindowsPlace()
{
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    QVERIFY(OpenAbout(app));

    const QStringList shown = app.VisibleWindows();
    QCOMPARE(shown.size(), 1);
    const auto panel = State(X(), shown.first());
    QVERIFY(panel);
    QCOMPARE(panel->geometry, place::AboutOnScreen);
    const auto motif = Motif(X(), shown.first());
    QVERIFY2(motif && (motif->flags & MotifHints::DecorationsGiven),
             "the panel does not ask to go without decorations");
    QCOMPARE(motif->decorations, 0U);
}

void TestE2eWindow::keptOffTheTaskBar_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::newRow("main window") << Shown::MainWindow;
    QTest::newRow("About panel") << Shown::AboutPanel;
    // The window manager drops a window's states when it is hidden, and Qt
    // writes the property anew each time it shows one.
    QTest::newRow("main window back from About") << Shown::MainWindowAgain;
}

// Off the task bar, as the window manager reads it once the window is
// mapped, but still offered by the window switcher.
void TestE2eWindow::keptOffTheTaskBar()
{
    QFETCH(const Shown, shown);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    QString window = app.Window();
    if (shown != Shown::MainWindow) {
        QVERIFY(OpenAbout(app));
        window = app.VisibleWindows().value(0);
    }
    if (shown == Shown::MainWindowAgain) {
        app.ClickOnScreen(place::AboutOnScreen.center(), 3);
        QVERIFY(WaitUntil("the main window to come back", [&] {
            const auto main = State(X(), app.Window());
            return main && main->viewable;
        }));
        window = app.Window();
    }
    const QStringList states = Atoms(X(), window, QStringLiteral("_NET_WM_STATE"));
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")),
             qPrintable(states.join(QLatin1Char(' '))));
    QVERIFY(!states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")));
}

void TestE2eWindow::iconIsSetByTheProgram_data()
{
    QTest::addColumn<QStringList>("launcher");
    QTest::addColumn<int>("scale"); // device pixels to a logical one
    QTest::newRow("1x") << QStringList{} << 1;
    QTest::newRow("2x") << QStringList{QStringLiteral("env"), QStringLiteral("QT_SCALE_FACTOR=2")}
                        << 2;
}

// With no window manager to lend it one, the icon is the program's own: the
// sizes compiled into it, in the screen's pixels, for title bars, task bars
// and switchers to choose from.
void TestE2eWindow::iconIsSetByTheProgram()
{
    QFETCH(const QStringList, launcher);
    QFETCH(const int, scale);
    const XSession bare(XSession::Manager::None);
    QVERIFY2(bare.Error().isEmpty(), qPrintable(bare.Error()));
    const TolvaneApp app(bare, launcher);
    QVERIFY(app.Started());
    const QList<QSize> sizes = IconSizes(bare, app.Window());
    QList<QSize> expected;
    for (const int extent : {16, 32, 48, 64}) {
        expected << QSize(extent, extent) * scale;
    }
    QCOMPARE(sizes, expected);
}

// Installed, the icon is also in the icon theme: the program shows the
// theme's once it has started, and reads no picture while it starts (which
// would load every image-format plugin).
void TestE2eWindow::themeIconComesAfterTheStart()
{
    const QTemporaryDir data;
    QVERIFY(WriteIconTheme(data.filePath(QStringLiteral("icons")),
                           QFINDTESTDATA("../../ui/pictures/tolvane.png")));

    const TolvaneApp app(X(),
                         {QStringLiteral("env"), QStringLiteral("XDG_DATA_DIRS=") + data.path()});
    QVERIFY(app.Started());
    const QStringList plugins = app.MappedFiles().filter(QStringLiteral("/imageformats/"));
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QLatin1Char(' '))));
    QVERIFY(WaitUntil("the theme's icon", [&] {
        return IconSizes(X(), app.Window()) == QList<QSize>{QSize(256, 256)};
    }));
}

void TestE2eWindow::pressOnAboutBringsBackEveryValue()
{
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.Retype(place::NameField, QStringLiteral("Kept"));
    app.ClickTab(place::FoodsTab);
    app.Click(place::FoodField4);
    app.Type(QStringLiteral("kill ownr"));
    QVERIFY(OpenAbout(app));

    // Any button will do; the right one is the least likely to do anything else.
    app.ClickOnScreen(place::AboutOnScreen.center(), 3);
    QVERIFY(WaitUntil("the main window to come back", [&] {
        const auto main = State(X(), app.Window());
        return main && main->viewable;
    }));
    QCOMPARE(app.VisibleWindows(), QStringList{app.Window()});

    // Generate on the Foods tab still chosen, with the name and lines typed before.
    app.Click(place::Command1);
    QCOMPARE(app.SaveAndRead(QStringLiteral("Kept.cos")),
             SavedFile(FoodScript(QStringLiteral("Kept"), QStringLiteral("0 0 0"),
                                  QStringLiteral("0"), {QStringLiteral("kill ownr")})));
}

void TestE2eWindow::focusComesBackFromAboutWhereItWas_data()
{
    // Which field has the keys shows in the saved file: a key typed into the
    // name goes into the file's name, one typed into the script into its bytes.
    QTest::addColumn<QPoint>("field");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("name field") << place::NameField << QStringLiteral("New Objectz.cos")
                                << QByteArray("\"\"\r\n");
    QTest::newRow("script field") << place::ScriptField << QStringLiteral("New Object.cos")
                                  << QByteArray("\"z\"\r\n");
}

void TestE2eWindow::focusComesBackFromAboutWhereItWas()
{
    QFETCH(const QPoint, field);
    QFETCH(const QString, fileName);
    QFETCH(const QByteArray, saved);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.Click(field);
    app.Keys({QStringLiteral("ctrl+End")});
    QVERIFY(OpenAbout(app));
    app.ClickOnScreen(place::AboutOnScreen.center());
    QVERIFY(WaitUntil("the main window to come back with the keyboard",
                      [&] { return app.ActiveWindow() == app.Window(); }));
    app.Type(QStringLiteral("z"));
    QCOMPARE(app.SaveAndRead(fileName), saved);
}

void TestE2eWindow::endsAtOnceWithStatusZero_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("File > Quit") << Ending::QuitMenu;
    QTest::newRow("Alt+F4 to the window manager") << Ending::WindowManagerClose;
}

void TestE2eWindow::endsAtOnceWithStatusZero()
{
    QFETCH(const Ending, ending);
    TolvaneApp app(X());
    QVERIFY(app.Started());
    // The window manager sends its keys to the window that has the focus.
    app.Click(place::NameField);
    if (ending == Ending::QuitMenu) {
        QVERIFY(app.ChooseFromMenu(place::QuitItem));
    } else {
        app.Keys({QStringLiteral("alt+F4")});
    }
    // A question would keep the program running.
    const auto exitCode = app.WaitForExit();
    QVERIFY2(exitCode, "still running, or killed");
    QCOMPARE(*exitCode, 0);
}

QTEST_GUILESS_MAIN(TestE2eWindow)
#include "tst_e2e_window.moc"
