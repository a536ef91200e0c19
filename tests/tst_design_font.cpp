// The windows keep their design font whatever font the desktop sets: every
// control has a fixed place, and a platform theme's or the user's font,
// application-wide or for a kind of widget, set before the windows are built
// or after (as a platform theme does once the event loop runs), must neither
// change a widget's font nor cut a caption.
#include "gui_test_main.h"
#include "ui/about_panel.h"
#include "ui/design_font.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace {

// Every widget of a window in creation order, the lists' popups included,
// with its font.
QStringList Fonts(const QWidget& window)
{
    for (QComboBox* list : window.findChildren<QComboBox*>()) {
        list->view(); // made the first time it is asked for
    }
    QStringList fonts{QStringLiteral("%1: %2").arg(window.objectName(), window.font().toString())};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        fonts << QStringLiteral("%1 %2: %3")
                     .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(),
                          widget->font().toString());
    }
    return fonts;
}

QString Cut(const QWidget& widget, const QString& caption, QSize needed, QSize room)
{
    if (needed.width() <= room.width() && needed.height() <= room.height()) {
        return {};
    }
    return QStringLiteral("%1 \"%2\" needs %3x%4, has %5x%6")
        .arg(widget.objectName(), caption)
        .arg(needed.width())
        .arg(needed.height())
        .arg(room.width())
        .arg(room.height());
}

// The captions of a window that do not fit where the style draws them, each
// measured with its widget's own font.
QStringList CutCaptions(const QWidget& window)
{
    QStringList cut;
    auto add = [&](const QString& what) {
        if (!what.isEmpty()) {
            cut << what;
        }
    };
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) {
            continue; // a picture
        }
        // Wrapped as the label wraps it, to the width it has.
        const QRect room = label->contentsRect();
        const QRect needed = label->fontMetrics().boundingRect(
            room, static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
        add(Cut(*label, label->text(), needed.size(), room.size()));
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool isOption = qobject_cast<const QRadioButton*>(button) != nullptr;
        const QRect room = button->style()->subElementRect(isOption ? QStyle::SE_RadioButtonContents
                                                                    : QStyle::SE_PushButtonContents,
                                                           &option, button);
        add(Cut(*button, button->text(),
                button->fontMetrics().size(Qt::TextShowMnemonic, button->text()), room.size()));
    }
    for (const QTabBar* headers : window.findChildren<QTabBar*>()) {
        const int padding =
            headers->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, headers);
        for (int index = 0; index < headers->count(); ++index) {
            const QString caption = headers->tabText(index);
            add(Cut(*headers, caption,
                    headers->fontMetrics().size(Qt::TextShowMnemonic, caption) + QSize(padding, 0),
                    headers->tabRect(index).size()));
        }
    }
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        for (QAction* title : bar->actions()) {
            add(Cut(*bar, title->text(),
                    bar->fontMetrics().size(Qt::TextShowMnemonic, title->text()),
                    bar->actionGeometry(title).size()));
        }
    }
    return cut;
}

} // namespace

class TestDesignFont : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void designFaceIsInstalled();
    void designFaceIsTheNarrowOneBesideAWiderOne();
    void desktopFontsLeaveTheWindowsAsDesigned_data();
    void desktopFontsLeaveTheWindowsAsDesigned();

private:
    QStringList mainFonts_;
    QStringList aboutFonts_;
};

void TestDesignFont::initTestCase()
{
    const tolvane::Main main;
    const tolvane::About about;
    mainFonts_ = Fonts(main);
    aboutFonts_ = Fonts(about);
}

void TestDesignFont::cleanup()
{
    // Also drops every font set for a kind of widget.
    QApplication::setFont(tolvane::DesignFont());
}

// Without the narrow face a wider one stands in, and colons wrap onto a
// second line that their labels have no room for.
void TestDesignFont::designFaceIsInstalled()
{
    QCOMPARE(QFontInfo(tolvane::DesignFont()).family(), tolvane::DesignFont().family());
}

// Some font databases file the narrow face under "DejaVu Sans", beside the
// faces of normal width a system may have of that family: the windows must
// still get the narrow one, not merely a face of the right family.
void TestDesignFont::designFaceIsTheNarrowOneBesideAWiderOne()
{
#ifdef Q_OS_WIN
    QFile narrow(QStringLiteral(":/fonts/DejaVuSansCondensed.ttf")); // carried by the program
#else
    QFile narrow(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"));
#endif
    QVERIFY2(narrow.open(QIODevice::ReadOnly), qPrintable(narrow.errorString()));
    const int wider = QFontDatabase::addApplicationFont(QStringLiteral(":/wider/DejaVuSans.ttf"));
    QVERIFY(wider != -1);
    const auto removeWider = qScopeGuard([wider] { QFontDatabase::removeApplicationFont(wider); });

    // The face's advance widths, which place the captions.
    const QByteArray used = QRawFont::fromFont(tolvane::DesignFont()).fontTable("hmtx");
    QVERIFY(!used.isEmpty());
    QCOMPARE(used, QRawFont(narrow.readAll(), 10).fontTable("hmtx"));
}

void TestDesignFont::desktopFontsLeaveTheWindowsAsDesigned_data()
{
    QTest::addColumn<QFont>("font");
    // The kinds of widget the font is for; none: every widget.
    QTest::addColumn<QList<QByteArray>>("kinds");
    QTest::addColumn<bool>("afterTheWindows");

    const QFont large(QStringLiteral("DejaVu Sans"), 16);
    const QFont plain(QStringLiteral("DejaVu Sans"), 9);
    const QFont boldSerif(QStringLiteral("DejaVu Serif"), 14, QFont::Bold, true);
    // What a platform theme sets for a kind of widget.
    const QList<QByteArray> kinds = {
        "QMenuBar", "QMenu",     "QTabBar",           "QComboBox", "QPushButton",   "QRadioButton",
        "QLabel",   "QLineEdit", "QAbstractItemView", "QListView", "QComboMenuItem"};
    QTest::newRow("the design font as is") << tolvane::DesignFont() << QList<QByteArray>{} << false;
    QTest::newRow("a 9 pt sans for every widget") << plain << QList<QByteArray>{} << false;
    QTest::newRow("16 pt for every widget") << large << QList<QByteArray>{} << false;
    QTest::newRow("16 pt for every widget, once the windows exist")
        << large << QList<QByteArray>{} << true;
    QTest::newRow("bold serif for each kind of widget") << boldSerif << kinds << false;
    QTest::newRow("bold serif for each kind of widget, once the windows exist")
        << boldSerif << kinds << true;
}

void TestDesignFont::desktopFontsLeaveTheWindowsAsDesigned()
{
    QFETCH(const QFont, font);
    QFETCH(const QList<QByteArray>, kinds);
    QFETCH(const bool, afterTheWindows);
    const auto setFonts = [&] {
        if (kinds.isEmpty()) {
            QApplication::setFont(font);
        }
        for (const QByteArray& kind : kinds) {
            QApplication::setFont(font, kind.constData());
        }
    };

    if (!afterTheWindows) {
        setFonts();
    }
    tolvane::Main main;
    tolvane::About about;
    main.show();
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    if (afterTheWindows) {
        setFonts();
        // The application hands the change on to its widgets through events.
        QCoreApplication::sendPostedEvents();
    }

    QCOMPARE(Fonts(main), mainFonts_);
    QCOMPARE(Fonts(about), aboutFonts_);
    QCOMPARE(CutCaptions(main), QStringList());
    QCOMPARE(CutCaptions(about), QStringList());
}

TOLVANE_GUI_TEST_MAIN(TestDesignFont)
#include "tst_design_font.moc"
