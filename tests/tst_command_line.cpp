// The built program started from a shell: its own options answered and
// anything else but Qt's options turned away, both without a window or a
// display, and a missing display told in one line, each with its exit status.
#include <QProcess>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void answersAndEnds_data();
    void answersAndEnds();
};

void TestCommandLine::answersAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The platform the program is started on; none: no display at all.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");    // standard output, exactly
    QTest::addColumn<QString>("errorLine"); // the one line on standard error, as a pattern
    // Standard output is text, with the system's line ends.
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    const QString version = QStringLiteral("Tolvane " TOLVANE_VERSION) + lineEnd;

    QTest::newRow("--version without a display")
        << QStringList{QStringLiteral("--version")} << QString() << 0 << version << QString();
    QTest::newRow("--version after a Qt option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                       QStringLiteral("--version")}
        << QString() << 0 << version << QString();
    const QString usage =
        QStringLiteral("^Usage: tolvane \\[-h \\| --help \\| --version\\] \\[Qt options\\]") +
        lineEnd;
    QTest::newRow("--help without a display")
        << QStringList{QStringLiteral("--help")} << QString() << 0 << usage << QString();
    QTest::newRow("-h without a display")
        << QStringList{QStringLiteral("-h")} << QString() << 0 << usage << QString();
#ifdef Q_OS_WIN
    // Windows always has its desktop to show a window on: what reaches the
    // window system is told by a platform that cannot be loaded instead.
    const QString reachesTheWindowSystem = QStringLiteral("nonesuch");
    const QString noDisplay = QStringLiteral("^tolvane: cannot open the window: .*\"nonesuch\"");
#else
    const QString reachesTheWindowSystem; // the default, with no display to reach
    const QString noDisplay =
        QStringLiteral("^tolvane: cannot open the window: could not connect to display$");
    QTest::newRow("no display") << QStringList{} << QString() << 1 << QString() << noDisplay;
#endif
    QTest::newRow("no such platform plugin")
        << QStringList{} << QStringLiteral("nonesuch") << 1 << QString()
        << QStringLiteral("^tolvane: cannot open the window: .*\"nonesuch\"");
    // Qt's options go through to the application object, which finds no display.
    QTest::newRow("Qt's platform option")
        << QStringList{QStringLiteral("--platform"), QStringLiteral("nonesuch")} << QString() << 1
        << QString() << QStringLiteral("^tolvane: cannot open the window: .*\"nonesuch\"");
    // A value is the next argument, whatever it looks like, as Qt takes it; the
    // last option stands without one.
    QTest::newRow("Qt's options")
        << QStringLiteral("-reverse --widgetcount -style fusion --style=fusion -stylesheet=a.qss "
                          "-qwindowtitle --help --qwindowgeometry 300x200 -session one -name "
                          "tolvane -nograb -platformtheme")
               .split(QLatin1Char(' '))
        << reachesTheWindowSystem << 1 << QString() << noDisplay;
    QTest::newRow("-- alone") << QStringList{QStringLiteral("--")} << reachesTheWindowSystem << 1
                              << QString() << noDisplay;
    // The rest is refused before any display is sought.
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus")} << QString() << 2 << QString()
        << QStringLiteral("^tolvane: unknown option '--bogus' ");
    QTest::newRow("unknown option after Qt's")
        << QStringList{QStringLiteral("-reverse"), QStringLiteral("-style"),
                       QStringLiteral("fusion"), QStringLiteral("-x")}
        << QString() << 2 << QString() << QStringLiteral("^tolvane: unknown option '-x' ");
    // Read from the left: the first thing that ends the program decides.
    QTest::newRow("unknown option before --help")
        << QStringList{QStringLiteral("-x"), QStringLiteral("--help")} << QString() << 2
        << QString() << QStringLiteral("^tolvane: unknown option '-x' ");
    // Qt reads only -platform NAME, and would leave this one unread.
    QTest::newRow("Qt's option joined to its value")
        << QStringList{QStringLiteral("-platform=xcb")} << QString() << 2 << QString()
        << QStringLiteral("^tolvane: unknown option '-platform=xcb' ");
    QTest::newRow("a file name") << QStringList{QStringLiteral("object.cos")} << QString() << 2
                                 << QString()
                                 << QStringLiteral("^tolvane: unexpected argument 'object.cos' ");
    QTest::newRow("--help after --")
        << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << QString() << 2
        << QString() << QStringLiteral("^tolvane: unexpected argument '--help' ");
}

void TestCommandLine::answersAndEnds()
{
    QFETCH(const QStringList, arguments);
    QFETCH(const QString, platform);
    QFETCH(const int, status);
    QFETCH(const QString, output);
    QFETCH(const QString, errorLine);

    // No display of any kind: with none, Qt's default platform (xcb) has nothing to reach.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QLatin1String(name));
    }
    const QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       platform.isEmpty() ? QStringLiteral("xcb") : platform);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(QStringLiteral(TOLVANE_BINARY), arguments);
    // Every case ends by itself at once: none opens a window.
    QVERIFY2(program.waitForFinished(10000), "still running, or did not start");
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    if (output.startsWith(QLatin1Char('^'))) {
        QVERIFY2(QRegularExpression(output).match(out).hasMatch(), qPrintable(out));
    } else {
        QCOMPARE(out, output);
    }
    if (errorLine.isEmpty()) {
        QCOMPARE(error, QString());
    } else {
        QVERIFY2(error.endsWith(QLatin1Char('\n')) && error.count(QLatin1Char('\n')) == 1,
                 qPrintable(error));
        QVERIFY2(QRegularExpression(errorLine).match(error.trimmed()).hasMatch(),
                 qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
