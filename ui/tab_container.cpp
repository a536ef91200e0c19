#include "tab_container.h"

#include "form_description.h"

#include <QApplication>
#include <QProxyStyle>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace tolvane {
namespace {

using design::TabHeaderHeight;
using design::TabsPerRow;

// The style's padding around a header caption is meant for wider headers; a
// fifth of the container leaves room for the caption only with less of it.
class NarrowHeaderStyle : public QProxyStyle {
public:
    // A style draws a header asking the proxy right above it for the padding.
    // Under a platform theme the application's style may itself be a proxy
    // over another style (qt6ct's is), which would never ask this one: so this
    // one stands right above a style of the innermost kind.
    NarrowHeaderStyle()
        : QProxyStyle(InnermostStyle())
    {
    }

    static QStyle* InnermostStyle()
    {
        QStyle* style = QApplication::style();
        while (auto* proxy = qobject_cast<QProxyStyle*>(style)) {
            style = proxy->baseStyle();
        }
        return QStyleFactory::create(style->name());
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace) {
            return 6;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

// The headers hold their captions without the access keys' "&", which would
// make Qt give each tab its own key; the container gives them instead, so
// that a menu can keep a key the tab shares with it. The captions are drawn
// as designed, access keys underlined.
class FifthsTabBar : public QTabBar {
public:
    explicit FifthsTabBar(QWidget* parent)
        : QTabBar(parent)
    {
        auto* style = new NarrowHeaderStyle;
        style->setParent(this);
        setStyle(style);
    }

    void AddTab(const QString& caption)
    {
        captions_ << caption;
        addTab(WithoutAccessKey(caption));
    }

protected:
    QSize tabSizeHint(int) const override
    {
        return {parentWidget()->width() / TabsPerRow, TabHeaderHeight};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void initStyleOption(QStyleOptionTab* option, int index) const override
    {
        QTabBar::initStyleOption(option, index);
        option->text = captions_.value(index);
    }

private:
    static QString WithoutAccessKey(QString caption)
    {
        return caption.remove(caption.indexOf(QLatin1Char('&')), 1);
    }

    QStringList captions_;
};

TabContainer::TabContainer(QWidget* parent)
    : QWidget(parent)
    , tabBar_(new FifthsTabBar(this))
    , pages_(new QStackedWidget(this))
{
    tabBar_->setObjectName(QStringLiteral("SSTab1Headers"));
    pages_->setObjectName(QStringLiteral("SSTab1Pages"));
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(false);
    tabBar_->setElideMode(Qt::ElideNone);
    setFocusProxy(tabBar_);
    // The headers stay on top of the pages, which reach up under them.
    tabBar_->raise();
    connect(tabBar_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
}

QWidget* TabContainer::AddTab(const QString& caption)
{
    const int index = tabBar_->count();
    tabBar_->AddTab(caption);
    auto* page = new QWidget(pages_);
    // Named after its tab, so that a screen reader says which tab the
    // controls it enters stand on.
    page->setAccessibleName(tabBar_->tabText(index));
    pages_->addWidget(page);
    auto* accessKey = new QShortcut(QKeySequence::mnemonic(caption), this);
    connect(accessKey, &QShortcut::activated, this, [this, index] { ShowTab(index); });
    return page;
}

void TabContainer::YieldAccessKey(const QKeySequence& key)
{
    for (QShortcut* accessKey : findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) {
        if (accessKey->key() == key) {
            delete accessKey;
        }
    }
}

void TabContainer::ShowNextTab(int step)
{
    const int count = tabBar_->count();
    ShowTab((tabBar_->currentIndex() + step + count) % count);
}

// From a control of the page left behind, the stack moves the focus on to the
// page shown; from anywhere else it goes to the headers, where the tab shown
// is seen and a screen reader says its name.
void TabContainer::ShowTab(int index)
{
    const QWidget* focused = QApplication::focusWidget();
    const bool onPage = focused && pages_->isAncestorOf(focused);
    tabBar_->setCurrentIndex(index);
    if (!onPage) {
        tabBar_->setFocus(Qt::ShortcutFocusReason);
    }
}

QWidget* TabContainer::Page(int index) const
{
    return pages_->widget(index);
}

void TabContainer::resizeEvent(QResizeEvent*)
{
    pages_->setGeometry(rect());
    tabBar_->setGeometry(0, 0, width(), TabHeaderHeight);
}

void TabContainer::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    frame.rect = rect().adjusted(0, TabHeaderHeight - 1, 0, 0);
    frame.tabBarSize = tabBar_->sizeHint();
    frame.tabBarRect = tabBar_->geometry();
    frame.shape = tabBar_->shape();
    // The style shades the frame's bottom edge with a translucent line as wide
    // as the frame. Qt's raster engine writes a one-pixel line's pixels itself
    // only under a rectangular clip set on the painter (the paint event's
    // region does not count); otherwise it passes them on one by one and
    // splits 96 or more among helper threads, starting them the first time.
    // Clipped to the frame, the first paint starts no thread.
    painter.setClipRect(frame.rect);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

} // namespace tolvane
