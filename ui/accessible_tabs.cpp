/*
 * Replaces Qt's accessibility tree under a TabContainer, choosing by parent: the container's
 * QTabBar gets a HeaderRow, its QStackedWidget a plain client frame, and each widget in that stack
 * a property page. HeaderRow reports one PageTab per tab and no other children. It creates each
 * one on first request and registers it with QAccessible, so repeated queries return the same
 * object, and it deletes them when it goes. A PageTab has no QObject and reads everything from the
 * tab bar by its index.
 */
#include "accessible_tabs.h"

#include "tab_container.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>

namespace tolvane {
namespace {

// One header of the row: no widget of its own, so it answers for its index.
class PageTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTab(QTabBar* headers, int index)
        : headers_(headers)
        , index_(index)
    {
    }

    // The index is fixed at creation, so the tab turns invalid once the bar has that many tabs or
    // fewer, or is destroyed.
    bool isValid() const override { return headers_ && index_ < headers_->count(); }
    QObject* object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QAccessible::State state() const override
    {
        if (!isValid()) {
            QAccessible::State invalid;
            invalid.invalid = true;
            return invalid;
        }
        // Visibility and the like come from the row; only focus is the tab's own, true for the tab
        // shown.
        QAccessible::State state = parent()->state();
        state.focused = index_ == headers_->currentIndex();
        return state;
    }

    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect header = headers_->tabRect(index_);
        return {headers_->mapToGlobal(header.topLeft()), header.size()};
    }

    QString text(QAccessible::Text text) const override
    {
        return isValid() && text == QAccessible::Name ? headers_->tabText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(headers_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (isValid() && action == pressAction()) {
            headers_->setCurrentIndex(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    [[nodiscard]] int Index() const { return index_; }

private:
    QPointer<QTabBar> headers_;
    int index_;
};

// The row: named after the tab shown, with the headers as its only children.
class HeaderRow : public QAccessibleWidget {
public:
    explicit HeaderRow(QTabBar* headers)
        : QAccessibleWidget(headers, QAccessible::PageTabList)
    {
    }

    ~HeaderRow() override
    {
        for (const QAccessible::Id id : std::as_const(tabs_)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    QString text(QAccessible::Text text) const override
    {
        return text == QAccessible::Name ? Headers()->tabText(Headers()->currentIndex())
                                         : QString();
    }

    int childCount() const override { return Headers()->count(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // A zero id means nothing is cached for this index yet, since QHash::value gives a default
        // id for a missing key.
        if (const QAccessible::Id id = tabs_.value(index)) {
            return QAccessible::accessibleInterface(id);
        }
        auto* tab = new PageTab(Headers(), index);
        // Registered ids stay with the row until its destructor deletes them, so each index keeps
        // one PageTab for the row's life.
        tabs_.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A tab is recognised by its role and by a parent that is this row, and only then is it
        // read for its index.
        if (child && child->role() == QAccessible::PageTab && child->parent() == this) {
            return static_cast<const PageTab*>(child)->Index();
        }
        return -1;
    }

    // With no tabs the current index is -1 and child() returns null, so no tab has focus.
    QAccessibleInterface* focusChild() const override { return child(Headers()->currentIndex()); }

private:
    [[nodiscard]] QTabBar* Headers() const { return static_cast<QTabBar*>(widget()); }

    mutable QHash<int, QAccessible::Id> tabs_;
};

} // namespace

QAccessibleInterface* AccessibleTabs(const QString&, QObject* object)
{
    QObject* parent = object->parent();
    // Only the row and the stack sit directly under the container; any other object is checked as
    // a page, a widget one level further down inside the stack.
    if (!qobject_cast<TabContainer*>(parent)) {
        // A page: a child of the stack of pages.
        if (object->isWidgetType() && qobject_cast<QStackedWidget*>(parent) &&
            qobject_cast<TabContainer*>(parent->parent())) {
            return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::PropertyPage);
        }
        return nullptr;
    }
    if (auto* headers = qobject_cast<QTabBar*>(object)) {
        return new HeaderRow(headers);
    }
    if (auto* pages = qobject_cast<QStackedWidget*>(object)) {
        // Only a frame for the page shown, which a screen reader passes over.
        return new QAccessibleWidget(pages, QAccessible::Client);
    }
    return nullptr;
}

} // namespace tolvane
