/*
 * Gives a menu-bar title a spoken name apart from its caption. NameMenuTitle stores the name as a
 * dynamic property on the menu's action. AccessibleMenuTitle, used as a factory, answers for such
 * an action with a MenuTitle when a menu bar owns it. MenuTitle reads the name back and otherwise
 * stands in for the title: its menu is the one child, its caption's mnemonic is the accelerator,
 * and its show-menu action opens or hides the menu.
 */
#include "accessible_menu_title.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace tolvane {
namespace {

// NameMenuTitle writes this key, and the factory and text() read it. The factory only checks that
// the property is set, so even an empty name replaces Qt's interface.
constexpr const char* NameProperty = "tolvaneAccessibleName";

// What Qt's own interface of a menu-bar title offers, but for its name: the
// menu as its one child, the press that opens the menu, its access key.
class MenuTitle : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuTitle(QMenuBar* menuBar, QAction* title)
        : menuBar_(menuBar)
        , title_(title)
    {
    }

    // Both are guarded pointers, so once the menu bar or the action is destroyed the interface
    // reports itself invalid.
    bool isValid() const override { return menuBar_ && title_; }
    QObject* object() const override { return title_; }
    QWindow* window() const override { return menuBar_->window()->windowHandle(); }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !menuBar_->isVisible();
        state.focused = menuBar_->activeAction() == title_;
        state.disabled = !title_->isEnabled();
        return state;
    }

    QRect rect() const override
    {
        const QRect title = menuBar_->actionGeometry(title_);
        // actionGeometry gives the menu bar's own coordinates, and assistive tools expect screen
        // coordinates.
        return {menuBar_->mapToGlobal(title.topLeft()), title.size()};
    }

    QString text(QAccessible::Text text) const override
    {
        switch (text) {
        case QAccessible::Name:
            return title_->property(NameProperty).toString();
        case QAccessible::Accelerator:
            // Taken from the on-screen caption, not the spoken name, so a caption "&?" still gives
            // Alt+? as the access key.
            return QKeySequence::mnemonic(title_->text()).toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(menuBar_.data());
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(title_->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == title_->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction() || !title_->isEnabled()) {
            return;
        }
        // A second press on an open menu closes it; otherwise making the title the bar's active
        // action opens its menu, as a click would.
        if (title_->menu()->isVisible()) {
            title_->menu()->hide();
        } else {
            menuBar_->setActiveAction(title_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenuBar> menuBar_;
    QPointer<QAction> title_;
};

} // namespace

void NameMenuTitle(QMenu* menu, const QString& name)
{
    menu->menuAction()->setProperty(NameProperty, name);
}

QAccessibleInterface* AccessibleMenuTitle(const QString&, QObject* object)
{
    auto* title = qobject_cast<QAction*>(object);
    if (!title || !title->property(NameProperty).isValid()) {
        return nullptr;
    }
    for (QObject* owner : title->associatedObjects()) {
        // The first menu bar among the action's owners is used; an action shown only in other
        // widgets gets Qt's interface.
        if (auto* menuBar = qobject_cast<QMenuBar*>(owner)) {
            return new MenuTitle(menuBar, title);
        }
    }
    return nullptr;
}

} // namespace tolvane
