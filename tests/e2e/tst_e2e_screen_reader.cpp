// What a screen reader is told of the real program: the program runs with
// its accessibility bridge on a private session bus and accessibility bus,
// is driven from the keyboard, and is read through AT-SPI by
// screen_reader.py, run anew for each question. The test process connects
// to neither X nor D-Bus.
#include "tolvane_app.h"
#include "ui/std_text.h"
#include "x_session_test.h"

#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The system's interpreter, the one the Debian package of pyatspi is for:
// a python3 earlier on the PATH may be another.
const QString Python = QStringLiteral("/usr/bin/python3");
const QString BusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

const QString MainWindow = QStringLiteral("frame|") + tolvane::ToQt(tolvane::design::Title);

// Why this machine cannot read the program as a screen reader does, if it cannot.
QString Missing()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) {
        return QStringLiteral("no dbus-run-session or dbus-send (Debian: dbus-bin)");
    }
    if (!QFileInfo(BusLauncher).isExecutable()) {
        return QStringLiteral("no %1 (Debian: at-spi2-core)").arg(BusLauncher);
    }
    QProcess python;
    python.start(Python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    if (!python.waitForFinished(10000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        return QStringLiteral("%1 cannot import pyatspi (Debian: python3-pyatspi)").arg(Python);
    }
    return {};
}

// A session bus of its own for one program, with the accessibility bus
// launched on it, and the screen reader's questions asked on it.
class AccessibilityBus {
public:
    explicit AccessibilityBus(const XSession& x);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    [[nodiscard]] const QString& Error() const { return error_; }

    // What the program is started with to be read on this bus.
    [[nodiscard]] QStringList Launcher() const;

    // The helper's answer, once it is settled or the time is up; a line in
    // brackets when the helper could not answer.
    [[nodiscard]] QStringList Ask(const QString& question,
                                  const std::function<bool(const QStringList&)>& settled) const;
    [[nodiscard]] QStringList Ask(const QString& question, const QStringList& expected) const
    {
        return Ask(question, [&](const QStringList& answer) { return answer == expected; });
    }

    // The helper's answer now.
    [[nodiscard]] QStringList AskOnce(const QString& question) const;

    // The helper listening to what the program tells, once it listens; it
    // stops when it is deleted.
    [[nodiscard]] std::unique_ptr<QProcess> Listen() const;

private:
    QTemporaryDir runtime_;
    QProcessEnvironment environment_;
    QProcess bus_;
    QString helper_;
    QString error_;
};

AccessibilityBus::AccessibilityBus(const XSession& x)
    : environment_(x.Environment())
    , helper_(QFINDTESTDATA("screen_reader.py"))
{
    // The accessibility bus is found through this session bus alone, not
    // the caller's nor one an earlier launcher named on the X root window,
    // and keeps its sockets apart from any other.
    environment_.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    environment_.remove(QStringLiteral("DISPLAY"));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());

    // The shell stays until its standard input closes, even when the test is
    // killed; dbus-run-session then ends the session bus, and the launcher
    // and the accessibility bus go with it. It speaks once the launcher has
    // its name, so that no second launcher is activated for the program.
    static const QString script = QStringLiteral(R"(
"$1" --launch-immediately >/dev/null &
while ! dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'; do
    kill -0 $! || exit 1
    sleep 0.05
done
echo "$DBUS_SESSION_BUS_ADDRESS"
read -r line
)");
    const QString log = runtime_.filePath(QStringLiteral("bus.log"));
    bus_.setProcessEnvironment(environment_);
    bus_.setStandardErrorFile(log);
    bus_.start(QStringLiteral("dbus-run-session"),
               {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                QStringLiteral("sh"), BusLauncher});
    QByteArray address;
    WaitUntil(
        "the session bus and the accessibility bus",
        [&] {
            bus_.waitForReadyRead(50);
            address += bus_.readAllStandardOutput();
            return address.endsWith('\n') || bus_.state() == QProcess::NotRunning;
        },
        10000);
    if (!address.endsWith('\n')) {
        QFile file(log);
        error_ = QStringLiteral("no accessibility bus (%1): %2")
                     .arg(bus_.errorString(), file.open(QIODevice::ReadOnly)
                                                  ? QString::fromLocal8Bit(file.readAll())
                                                  : QString());
    } else if (helper_.isEmpty()) {
        error_ = QStringLiteral("screen_reader.py not found");
    }
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QString::fromUtf8(address.trimmed()));
}

AccessibilityBus::~AccessibilityBus()
{
    bus_.closeWriteChannel();
    if (!bus_.waitForFinished(5000)) {
        Stop(bus_);
    }
}

QStringList AccessibilityBus::Launcher() const
{
    return {QStringLiteral("env"), QStringLiteral("-u"), QStringLiteral("AT_SPI_BUS_ADDRESS"),
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") +
                environment_.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
            QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")};
}

QStringList AccessibilityBus::AskOnce(const QString& question) const
{
    QProcess helper;
    helper.setProcessEnvironment(environment_);
    helper.start(Python, {helper_, question});
    if (!helper.waitForFinished(10000)) {
        Stop(helper);
        return {QStringLiteral("[no answer in time]")};
    }
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        return {
            QStringLiteral("[%1]").arg(QString::fromUtf8(helper.readAllStandardError()).trimmed())};
    }
    return QString::fromUtf8(helper.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::unique_ptr<QProcess> AccessibilityBus::Listen() const
{
    auto helper = std::make_unique<QProcess>();
    helper->setProcessEnvironment(environment_);
    helper->start(Python, {helper_, QStringLiteral("listen")});
    WaitUntil("the helper to listen", [&] {
        return helper->canReadLine() || helper->waitForReadyRead(50) ||
               helper->state() == QProcess::NotRunning;
    });
    helper->readLine();
    return helper;
}

QStringList AccessibilityBus::Ask(const QString& question,
                                  const std::function<bool(const QStringList&)>& settled) const
{
    // What the program tells comes over the bus after what it does: asked
    // until the answer is the one awaited.
    QStringList answer;
    WaitUntil(
        "the screen reader's answer",
        [&] {
            answer = AskOnce(question);
            return settled(answer);
        },
        10000);
    return answer;
}

} // namespace

class TestE2eScreenReader : public XSessionTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aboutPanelIsReadAsADialog();
    void listIsReadWithItsEntry_data();
    void listIsReadWithItsEntry();
    void pageIsNamedAfterItsTab_data();
    void pageIsNamedAfterItsTab();
    void tabRowHoldsOnlyItsHeaders();
    void listTakesTheFocusWhenAsked();
    void resultsAreTold_data();
    void resultsAreTold();

private:
    [[nodiscard]] QStringList TabIntoPage() const;
    void Keys(const QStringList& keys) const { app_->Keys(keys); }
    [[nodiscard]] QStringList Ask(const QString& question, const QStringList& expected) const
    {
        return bus_->Ask(question, expected);
    }

    std::unique_ptr<AccessibilityBus> bus_;
    std::unique_ptr<TolvaneApp> app_;
};

// Each test starts the program on a bus of its own and waits until the
// screen reader finds its main window with the keyboard, the focus on the
// tab row.
void TestE2eScreenReader::init()
{
    static const QString missing = Missing();
    if (!missing.isEmpty()) {
        QSKIP(qPrintable(missing));
    }
    bus_ = std::make_unique<AccessibilityBus>(X());
    QVERIFY2(bus_->Error().isEmpty(), qPrintable(bus_->Error()));
    app_ = std::make_unique<TolvaneApp>(X(), bus_->Launcher());
    QVERIFY(app_->Started());
    QCOMPARE(Ask(QStringLiteral("active"), {MainWindow}), QStringList{MainWindow});
}

void TestE2eScreenReader::cleanup()
{
    app_.reset();
    bus_.reset();
}

void TestE2eScreenReader::aboutPanelIsReadAsADialog()
{
    const QStringList before = app_->VisibleWindows();
    Keys({QStringLiteral("alt+question")});
    QVERIFY(WaitUntil("the ? menu to open",
                      [&] { return app_->VisibleWindows().size() > before.size(); }));
    Keys({QStringLiteral("Return")});

    const QString panel = QStringLiteral("dialog|About Tolvane");
    QCOMPARE(Ask(QStringLiteral("active"), {panel}), QStringList{panel});
    // Nothing on it takes the keyboard: its labels are all there is to read.
    const QStringList read = {QStringLiteral("Images from :"),
                              QStringLiteral("Idea: the Tolvane authors")};
    const QStringList labels = bus_->Ask(QStringLiteral("labels"), [&](const QStringList& answer) {
        return answer.contains(read.first()) && answer.contains(read.last());
    });
    QVERIFY2(labels.contains(read.first()) && labels.contains(read.last()),
             qPrintable(labels.join(QLatin1String(" / "))));
}

void TestE2eScreenReader::listIsReadWithItsEntry_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("entry");
    QTest::newRow("as it starts") << QStringList{} << QStringLiteral("<None>");
    QTest::newRow("Down") << QStringList{QStringLiteral("Down")} << QStringLiteral("Pain");
    QTest::newRow("Down, Down") << QStringList{QStringLiteral("Down"), QStringLiteral("Down")}
                                << QStringLiteral("Need for Pleasure");
    QTest::newRow("Down, Down, Up")
        << QStringList{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Up")}
        << QStringLiteral("Pain");
}

// The list that cannot be typed into keeps its name and has its entry as its
// text, where a screen reader reads its value, as the entry changes under the
// arrow keys.
void TestE2eScreenReader::listIsReadWithItsEntry()
{
    QFETCH(const QStringList, keys);
    QFETCH(const QString, entry);
    // The Infusions tab; from its row, past the main window's eight fields
    // to the first list of the page.
    Keys({QStringLiteral("ctrl+Tab")});
    const QString header = QStringLiteral("page tab|Infusions|");
    QCOMPARE(Ask(QStringLiteral("focus"), {header}), QStringList{header});
    Keys(QStringList(9, QStringLiteral("Tab")));
    const QString start = QStringLiteral("combo box|Chemical 1|<None>");
    QCOMPARE(Ask(QStringLiteral("focus"), {start}), QStringList{start});

    Keys(keys);
    const QString read = QStringLiteral("combo box|Chemical 1|") + entry;
    QCOMPARE(Ask(QStringLiteral("focus"), {read}), QStringList{read});
}

void TestE2eScreenReader::pageIsNamedAfterItsTab_data()
{
    QTest::addColumn<int>("tab"); // from the first
    QTest::addColumn<QString>("name");
    QTest::newRow("Vendors") << 0 << QStringLiteral("Vendors");
    QTest::newRow("Infusions") << 1 << QStringLiteral("Infusions");
    QTest::newRow("Foods") << 2 << QStringLiteral("Foods");
    QTest::newRow("Dolls") << 3 << QStringLiteral("Dolls");
}

// The keyboard goes from the tab row to the page after the main window's
// fields, or before them: Tab is pressed until the screen reader finds the
// focus on the page, and says what holds it.
QStringList TestE2eScreenReader::TabIntoPage() const
{
    QStringList focus = bus_->AskOnce(QStringLiteral("focus"));
    for (int press = 0; press < 16; ++press) {
        Keys({QStringLiteral("Tab")});
        const QStringList before = focus;
        focus = bus_->Ask(QStringLiteral("focus"), [&](const QStringList& answer) {
            return answer != before && !answer.value(0).startsWith(QLatin1Char('['));
        });
        if (focus == before || focus.value(0).startsWith(QLatin1Char('['))) {
            return focus;
        }
        const QStringList page = bus_->AskOnce(QStringLiteral("page"));
        if (!page.value(0).startsWith(QLatin1Char('['))) {
            return page;
        }
    }
    return {};
}

// Entering a page, a screen reader says which tab it stands on: the page
// (not its header) holding the control with the keyboard has the tab's name.
void TestE2eScreenReader::pageIsNamedAfterItsTab()
{
    QFETCH(const int, tab);
    QFETCH(const QString, name);
    Keys(QStringList(tab, QStringLiteral("ctrl+Tab")));
    const QString header = QStringLiteral("page tab|%1|").arg(name);
    QCOMPARE(Ask(QStringLiteral("focus"), {header}), QStringList{header});
    QCOMPARE(TabIntoPage(), QStringList{QStringLiteral("page tab|") + name});
}

// The headers are all the row holds: it never scrolls, so it has no scroll
// buttons to offer.
void TestE2eScreenReader::tabRowHoldsOnlyItsHeaders()
{
    QStringList headers;
    for (const char* name : {"Vendors", "Infusions", "Foods", "Dolls"}) {
        headers << QStringLiteral("page tab|") + QLatin1String(name);
    }
    QCOMPARE(Ask(QStringLiteral("tabs"), headers), headers);
}

// A screen reader's command to go to a control works on a list as on a box.
void TestE2eScreenReader::listTakesTheFocusWhenAsked()
{
    Keys({QStringLiteral("ctrl+Tab")});
    const QString header = QStringLiteral("page tab|Infusions|");
    QCOMPARE(Ask(QStringLiteral("focus"), {header}), QStringList{header});
    QCOMPARE(bus_->AskOnce(QStringLiteral("grab:Amount 3")), QStringList{QStringLiteral("true")});
    const QString list = QStringLiteral("combo box|Amount 3|0");
    QCOMPARE(Ask(QStringLiteral("focus"), {list}), QStringList{list});
}

void TestE2eScreenReader::resultsAreTold_data()
{
    QTest::addColumn<QStringList>("keys");
    // After the keys, an item of the File menu (-1: none), chosen once the
    // menu is open, so that no key is lost on a slow machine.
    QTest::addColumn<int>("thenFileItem");
    QTest::addColumn<QStringList>("told"); // %1: the program's current directory

    const QStringList toGenerate = QStringList(10, QStringLiteral("Tab"));
    QTest::newRow("Generate, by Space on the Vendors tab's button")
        << (toGenerate + QStringList{QStringLiteral("space")}) << -1
        << QStringList{QStringLiteral("notification|The script was built.")};
    QTest::newRow("Generate that stops, by Enter on the button, the class emptied")
        << (QStringList(8, QStringLiteral("Tab")) +
            QStringList{QStringLiteral("BackSpace"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                        QStringLiteral("Return")})
        << -1 << QStringList{QStringLiteral("notification|No script was built.")};
    QTest::newRow("Save COS")
        << QStringList() << place::SaveItem.item
        << QStringList{
               QStringLiteral("notification|The script was saved to \"%1/New Object.cos\".")};
    // A list tells its new item while it has the keyboard, and only then:
    // New puts it back while the next list has the keyboard.
    QTest::newRow("an item chosen, then New from the next list")
        << (QStringList{QStringLiteral("ctrl+Tab")} + QStringList(9, QStringLiteral("Tab")) +
            QStringList{QStringLiteral("Down"), QStringLiteral("Tab")})
        << 0 << QStringList{QStringLiteral("item|Pain")};
}

// What a sighted user sees happen, a screen-reader user is told: what the
// program sends, heard as a screen reader hears it.
void TestE2eScreenReader::resultsAreTold()
{
    QFETCH(const QStringList, keys);
    QFETCH(const int, thenFileItem);
    QFETCH(QStringList, told);
    for (QString& line : told) {
        if (line.contains(QLatin1String("%1"))) {
            line = line.arg(app_->Directory().absolutePath());
        }
    }
    const std::unique_ptr<QProcess> listener = bus_->Listen();
    for (const QString& key : keys) {
        Keys({key});
    }
    if (thenFileItem >= 0) {
        QVERIFY(app_->ChooseFromMenu({0, thenFileItem}));
    }
    QStringList heard;
    const auto hear = [&] {
        listener->waitForReadyRead(50);
        while (listener->canReadLine()) {
            const QString line = QString::fromUtf8(listener->readLine()).trimmed();
            if (!line.isEmpty()) {
                heard << line;
            }
        }
    };
    WaitUntil("what the program tells", [&] {
        hear();
        return heard.size() >= told.size();
    });
    // Anything more would come at once.
    QTest::qWait(500);
    hear();
    listener->closeWriteChannel();
    if (!listener->waitForFinished(5000)) {
        Stop(*listener);
    }
    QCOMPARE(heard.join(QLatin1Char('\n')), told.join(QLatin1Char('\n')));
}

QTEST_GUILESS_MAIN(TestE2eScreenReader)
#include "tst_e2e_screen_reader.moc"
