// What the window costs to start, without a change to what it shows: no
// image-format plugin is loaded, no painting thread is started, the
// compiled-in pictures are the committed PNGs pixel for pixel, a standard icon
// looked up late looks the same as one looked up at once, the icon theme's
// program icon comes after the start.
#include "find.h"
#include "gui_test_main.h"
#include "icon_theme.h"
#include "ui/deferred_icon_style.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/program_icon.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestStartCost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // First: reading the PNGs below must not be what loads the plugins.
    void showingTheWindowLoadsNoImagePlugin();
    void showingTheWindowStartsNoPaintingThread();
    void picturesAreTheCommittedPngs_data();
    void picturesAreTheCommittedPngs();
    void deferredIconLooksLikeTheStyles_data();
    void deferredIconLooksLikeTheStyles();
    void themeIconComesAfterTheStart();

private:
    QTemporaryDir themes_;
};

// An icon theme that has the program's icon, as once the package is installed.
void TestStartCost::initTestCase()
{
    QVERIFY(WriteIconTheme(themes_.path(), QFINDTESTDATA("../ui/pictures/tolvane.png")));
    QIcon::setThemeSearchPaths({themes_.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
}

void TestStartCost::showingTheWindowLoadsNoImagePlugin()
{
    tolvane::Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // What a window system reads of the icon when the window is made.
    for (const QSize& size : window.windowIcon().availableSizes()) {
        QVERIFY(!window.windowIcon().pixmap(size).isNull());
    }

    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    QByteArrayList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.contains("/imageformats/")) {
            plugins << line;
        }
    }
    QVERIFY2(plugins.isEmpty(), plugins.join('\n').constData());
}

void TestStartCost::showingTheWindowStartsNoPaintingThread()
{
    tolvane::Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();

    // Qt names the threads of its pool so.
    QStringList pooled;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Thread (pooled)")) {
            pooled << task;
        }
    }
    QVERIFY2(pooled.isEmpty(), qPrintable(pooled.join(QLatin1Char(' '))));
}

void TestStartCost::picturesAreTheCommittedPngs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ratio"); // 1: as the window shows it here; 2: the @2x drawing
    for (int number = 1; number <= 7; ++number) {
        const QString name = QStringLiteral("Image%1").arg(number);
        QTest::newRow(qPrintable(name)) << name << 1;
        QTest::newRow(qPrintable(name + QStringLiteral("@2x"))) << name << 2;
    }
}

void TestStartCost::picturesAreTheCommittedPngs()
{
    QFETCH(QString, name);
    QFETCH(int, ratio);
    const QString suffix = ratio == 1 ? QString() : QStringLiteral("@2x");
    const QString png =
        QFINDTESTDATA(QStringLiteral("../ui/pictures/%1%2.png").arg(name.toLower(), suffix));
    QVERIFY(!png.isEmpty());
    // Read as PNG outright: no plugin is asked whether it knows the file.
    QImageReader reader(png, "png");
    reader.setAutoDetectImageFormat(false);
    QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!expected.isNull(), qPrintable(reader.errorString()));

    tolvane::Main window;
    const QImage shown = ratio == 1 ? Find<QLabel>(window, name)->pixmap().toImage()
                                    : tolvane::DesignPicture(name, ratio).toImage();
    QCOMPARE(shown.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(shown.devicePixelRatio(), qreal(ratio));
    expected.setDevicePixelRatio(ratio);
    QCOMPARE(shown, expected);
}

void TestStartCost::deferredIconLooksLikeTheStyles_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("icon");
    QTest::addColumn<int>("extent");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<Qt::LayoutDirection>("direction"); // given in an option, or none

    const auto overflow = QStyle::SP_ToolBarHorizontalExtensionButton;
    const auto none = Qt::LayoutDirectionAuto;
    QTest::newRow("menu bar overflow, 16") << overflow << 16 << 1.0 << none;
    QTest::newRow("menu bar overflow, 16 at 2x") << overflow << 16 << 2.0 << none;
    QTest::newRow("menu bar overflow, right to left") << overflow << 16 << 1.0 << Qt::RightToLeft;
    QTest::newRow("warning, 32") << QStyle::SP_MessageBoxWarning << 32 << 1.0 << none;
    QTest::newRow("warning, 24 at 2x") << QStyle::SP_MessageBoxWarning << 24 << 2.0 << none;
    QTest::newRow("open folder, 20") << QStyle::SP_DirOpenIcon << 20 << 1.0 << none;
}

void TestStartCost::deferredIconLooksLikeTheStyles()
{
    QFETCH(QStyle::StandardPixmap, icon);
    QFETCH(int, extent);
    QFETCH(qreal, ratio);
    QFETCH(Qt::LayoutDirection, direction);

    QStyleOption option;
    option.direction = direction;
    const QStyleOption* given = direction == Qt::LayoutDirectionAuto ? nullptr : &option;
    const tolvane::DeferredIconStyle deferring;
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(deferring.baseStyle()->name()));
    const QIcon late = deferring.standardIcon(icon, given);
    const QIcon atOnce = plain->standardIcon(icon, given);
    const QSize size(extent, extent);

    QCOMPARE(late.isNull(), atOnce.isNull());
    QCOMPARE(late.actualSize(size), atOnce.actualSize(size));
    QCOMPARE(late.availableSizes(), atOnce.availableSizes());
    QCOMPARE(late.pixmap(size, ratio).toImage(), atOnce.pixmap(size, ratio).toImage());

    // Drawn into a picture of its own, the way a button draws it.
    QImage drawnLate(size * 2, QImage::Format_ARGB32_Premultiplied);
    QImage drawnAtOnce(drawnLate.size(), drawnLate.format());
    for (auto [target, source] : {std::pair{&drawnLate, &late}, std::pair{&drawnAtOnce, &atOnce}}) {
        target->setDevicePixelRatio(ratio);
        target->fill(Qt::transparent);
        QPainter painter(target);
        source->paint(&painter, QRect(QPoint(1, 1), size));
    }
    QCOMPARE(drawnLate, drawnAtOnce);
}

// The theme's icon, once the program has painted and a while has passed;
// until then the compiled-in one, which reads no picture (see above).
void TestStartCost::themeIconComesAfterTheStart()
{
    tolvane::Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE_WITH_TIMEOUT(window.windowIcon().name(), QStringLiteral("io.tolvane.Tolvane"),
                              static_cast<int>(tolvane::ThemeIconDelay.count()) + 5000);
    QCOMPARE(window.windowIcon().availableSizes(), QList<QSize>{QSize(256, 256)});
    QVERIFY(!window.windowIcon().pixmap(QSize(64, 64)).isNull());
}

TOLVANE_GUI_TEST_MAIN(TestStartCost)
#include "tst_start_cost.moc"
