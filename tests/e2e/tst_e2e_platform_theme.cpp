// The real program under a platform theme that sets a large font for the
// whole desktop, as qt6ct does once the program's event loop runs: the
// window and the About panel look, pixel for pixel, as they do without it.
#include "designed_places.h"
#include "tolvane_app.h"
#include "x_session_test.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

class TestE2ePlatformTheme : public XSessionTest {
    Q_OBJECT

private slots:
    void largeThemeFontLeavesTheWindowsAsDesigned();

private:
    // The windows as the X server holds them: the main window, then the About panel.
    QList<QByteArray> Pictures(const TolvaneApp& app, const QList<QByteArray>& expected) const;
    QByteArray Grab(const QString& window) const;

    QTemporaryDir scratch_;
};

QByteArray TestE2ePlatformTheme::Grab(const QString& window) const
{
    // PPM: the pixels and nothing else, no time stamp.
    const QString path = scratch_.filePath(QStringLiteral("grab.ppm"));
    QFile::remove(path);
    X().Tool(QStringLiteral("import"),
             {QStringLiteral("-window"), window, QStringLiteral("ppm:") + path});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> TestE2ePlatformTheme::Pictures(const TolvaneApp& app,
                                                 const QList<QByteArray>& expected) const
{
    // A window is grabbed until it looks as expected or, with nothing to
    // expect, until two grabs agree: painting has ended.
    QList<QByteArray> pictures;
    const auto settle = [&](const QString& window) {
        QByteArray last;
        WaitUntil("the window to be painted", [&] {
            const QByteArray picture = Grab(window);
            const bool done = expected.size() > pictures.size()
                                  ? picture == expected[pictures.size()]
                                  : !picture.isEmpty() && picture == last;
            last = picture;
            return done;
        });
        pictures << last;
    };
    settle(app.Window());
    if (!app.ChooseFromMenu(place::AboutItem) || !WaitUntil("the About panel", [&] {
            return app.VisibleWindows().size() == 1 && app.VisibleWindows().first() != app.Window();
        })) {
        return pictures;
    }
    settle(app.VisibleWindows().first());
    return pictures;
}

void TestE2ePlatformTheme::largeThemeFontLeavesTheWindowsAsDesigned()
{
    QVERIFY(scratch_.isValid());
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platformthemes/libqt6ct.so");
    QVERIFY2(QFile::exists(plugin), "qt6ct is not installed (scripts/setup installs it)");

    QList<QByteArray> designed;
    {
        const TolvaneApp app(X());
        QVERIFY(app.Started());
        designed = Pictures(app, {});
        QCOMPARE(designed.size(), 2);
    }

    // qt6ct's settings in the session's configuration folder: a 16 pt font.
    const QString config = X().Environment().value(QStringLiteral("XDG_CONFIG_HOME"));
    QVERIFY(QDir().mkpath(config + QStringLiteral("/qt6ct")));
    QFile settings(config + QStringLiteral("/qt6ct/qt6ct.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Fonts]\n"
                   "general=\"DejaVu Sans,16,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n"
                   "fixed=\"DejaVu Sans Mono,16,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n");
    settings.close();

    // The theme says when it is in use; its word goes to a log.
    const QString log = scratch_.filePath(QStringLiteral("themed.log"));
    const TolvaneApp app(X(),
                         {QStringLiteral("env"), QStringLiteral("QT_QPA_PLATFORMTHEME=qt6ct"),
                          QStringLiteral("QT_LOGGING_RULES=qt6ct.debug=true"), QStringLiteral("sh"),
                          QStringLiteral("-c"), QStringLiteral("exec \"$0\" 2>'%1'").arg(log)});
    QVERIFY(app.Started());
    QFile themed(log);
    QVERIFY(themed.open(QIODevice::ReadOnly));
    QVERIFY2(themed.readAll().contains("using qt6ct plugin"), "the theme was not loaded");
    const QList<QByteArray> pictures = Pictures(app, designed);
    QCOMPARE(pictures.size(), 2);
    QVERIFY2(pictures[0] == designed[0], "the main window looks different");
    QVERIFY2(pictures[1] == designed[1], "the About panel looks different");
}

QTEST_GUILESS_MAIN(TestE2ePlatformTheme)
#include "tst_e2e_platform_theme.moc"
