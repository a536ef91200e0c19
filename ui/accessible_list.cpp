#include "accessible_list.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace tolvane {
namespace {

// What Qt's own interface of a list that cannot be typed into offers, but
// for the name: its popup as its one child, and the actions that open it and
// focus it. Its current item is its value, and its text, where a screen reader
// looks for the value of a list whose name is not its item.
class NamedList : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedList(QComboBox* list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text text) const override
    {
        if (text == QAccessible::Value) {
            return Item();
        }
        return QAccessibleWidget::text(text);
    }

    int childCount() const override { return 1; }

    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == List()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }

    QString localizedActionDescription(const QString& action) const override
    {
        if (action == showMenuAction() || action == pressAction()) {
            // Qt's own words from Qt's catalogue, as its combo box gives them.
            return QComboBox::tr("Open the combo box selection popup");
        }
        return {};
    }

    void doAction(const QString& action) override
    {
        if (action == setFocusAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (action != showMenuAction() && action != pressAction()) {
            return;
        }
        if (List()->view()->isVisible()) {
            List()->hidePopup();
        } else {
            List()->showPopup();
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The item as text that cannot be selected or edited, the cursor before it.
    QString text(int startOffset, int endOffset) const override
    {
        return Item().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Item().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    [[nodiscard]] QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
    [[nodiscard]] QString Item() const { return List()->currentText(); }
};

} // namespace

void AnnounceCurrentItem(QComboBox* list)
{
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list](int index) {
        if (!list->hasFocus() || list->view()->isVisible()) {
            return;
        }
        QAccessibleEvent event(list->view(), QAccessible::Focus);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    });
}

QAccessibleInterface* AccessibleList(const QString& className, QObject* object)
{
    auto* list =
        className == QLatin1String("QComboBox") ? qobject_cast<QComboBox*>(object) : nullptr;
    if (list && !list->isEditable() && !list->accessibleName().isEmpty()) {
        return new NamedList(list);
    }
    return nullptr;
}

} // namespace tolvane
