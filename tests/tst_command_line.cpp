// The built program started from a shell: its two options answered without a
// window or a display, a missing display told in one line, and anything else
// on the command line turned away, each with its exit status.
#include <QProcess>
#include <QtTest>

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
    const QString version = QStringLiteral("Tolvane " TOLVANE_VERSION "\n");

    QTest::newRow("--version without a display")
        << QStringList{QStringLiteral("--version")} << QString() << 0 << version << QString();
    QTest::newRow("--version after a Qt option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                       QStringLiteral("--version")}
        << QString() << 0 << version << QString();
    QTest::newRow("--help without a display")
        << QStringList{QStringLiteral("--help")} << QString() << 0
        << QStringLiteral("^Usage: tolvane \\[--help \\| --version\\] \\[Qt options\\]\n")
        << QString();
    QTest::newRow("no display")
        << QStringList{} << QString() << 1 << QString()
        << QStringLiteral("^tolvane: cannot open the window: could not connect to display$");
    QTest::newRow("no such platform plugin")
        << QStringList{} << QStringLiteral("nonesuch") << 1 << QString()
        << QStringLiteral("^tolvane: cannot open the window: .*\"nonesuch\"");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--bogus")} << QStringLiteral("offscreen") << 2 << QString()
        << QStringLiteral("^tolvane: unknown option '--bogus' ");
    // Qt takes its own options out first: only what is left is reported.
    QTest::newRow("unknown option after Qt's")
        << QStringList{QStringLiteral("-reverse"), QStringLiteral("-style"),
                       QStringLiteral("fusion"), QStringLiteral("-x")}
        << QStringLiteral("offscreen") << 2 << QString()
        << QStringLiteral("^tolvane: unknown option '-x' ");
    QTest::newRow("a file name") << QStringList{QStringLiteral("object.cos")}
                                 << QStringLiteral("offscreen") << 2 << QString()
                                 << QStringLiteral("^tolvane: unexpected argument 'object.cos' ");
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
