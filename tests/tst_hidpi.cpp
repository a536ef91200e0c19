// The window on a screen of twice the density (CTest runs this with
// QT_SCALE_FACTOR=2): the pictures and the icon have twice the pixels, drawn
// for it, and everything keeps its size in the window's own units.
#include "find.h"
#include "gui_test_main.h"
#include "in_pixels.h"
#include "ui/form_description.h"
#include "ui/main_window.h"
#include "ui/pictures.h"
#include "ui/std_text.h"

#include <QImageReader>
#include <QLabel>
#include <QTest>

class TestHiDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesHaveTwiceThePixels_data();
    void picturesHaveTwiceThePixels();
    void picturesBetweenTheDrawings_data();
    void picturesBetweenTheDrawings();
    void iconHasTwiceThePixels();
};

void TestHiDpi::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void TestHiDpi::picturesHaveTwiceThePixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size"); // the design's, in the window's units
    for (const tolvane::design::Control& control : tolvane::design::Controls) {
        if (control.kind == tolvane::design::Kind::Picture) {
            const QString name = tolvane::ToQt(control.name);
            QTest::addRow("%s", qPrintable(name)) << name << InPixels(control.place).size();
        }
    }
}

void TestHiDpi::picturesHaveTwiceThePixels()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    tolvane::Main window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const auto* picture = Find<QLabel>(window, name);
    const QPixmap shown = picture->pixmap();
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.size(), size * 2);
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(size));
    QCOMPARE(picture->size(), size);

    // The @2x drawing itself, not the 1x one scaled up.
    QImageReader reader(
        QFINDTESTDATA(QStringLiteral("../ui/pictures/%1@2x.png").arg(name.toLower())), "png");
    reader.setAutoDetectImageFormat(false);
    QImage expected = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(!expected.isNull(), qPrintable(reader.errorString()));
    expected.setDevicePixelRatio(2);
    QCOMPARE(shown.toImage(), expected);
}

void TestHiDpi::picturesBetweenTheDrawings_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels"); // of Image1, 77 x 119 in the window's units
    QTest::newRow("1.25") << 1.25 << QSize(96, 149);
    QTest::newRow("1.5") << 1.5 << QSize(116, 179);
    QTest::newRow("3") << 3.0 << QSize(231, 357);
}

// Other densities get the screen's pixels from the larger drawing.
void TestHiDpi::picturesBetweenTheDrawings()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    const QPixmap picture = tolvane::DesignPicture(QStringLiteral("Image1"), ratio);
    QCOMPARE(picture.size(), pixels);
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(77, 119));
}

// The window system is handed the icon at 16 to 64 units, in its pixels.
void TestHiDpi::iconHasTwiceThePixels()
{
    tolvane::Main window;
    const QIcon icon = window.windowIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap pixmap = icon.pixmap(size);
        QCOMPARE(pixmap.size(), size * 2);
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(size));
    }
}

TOLVANE_GUI_TEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
