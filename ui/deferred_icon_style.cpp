#include "deferred_icon_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolvane {

namespace {

// Stands for the icon a lookup returns and makes the lookup the first time
// the icon is needed, answering from then on as a pixmap-based icon does.
class DeferredIconEngine : public QIconEngine {
public:
    using Lookup = std::function<QIcon()>;

    explicit DeferredIconEngine(Lookup lookup)
        : lookup_(std::move(lookup))
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // A ratio of 1 asks the real icon's engine for exactly this size.
        return Icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString iconName() override { return Icon().name(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    DeferredIconEngine(const DeferredIconEngine& other) = default;

    const QIcon& Icon()
    {
        if (!icon_) {
            icon_ = lookup_();
        }
        return *icon_;
    }

    Lookup lookup_;
    std::optional<QIcon> icon_;
};

} // namespace

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                      const QWidget* widget) const
{
    // An option lives only as long as the caller's call: such lookups are made
    // at once. The menu bar's is made without one.
    if (option) {
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    return QIcon(new DeferredIconEngine([base = QPointer<QStyle>(baseStyle()), standardIcon,
                                         widget = QPointer<const QWidget>(widget)] {
        return base ? base->standardIcon(standardIcon, nullptr, widget.data()) : QIcon();
    }));
}

} // namespace tolvane
