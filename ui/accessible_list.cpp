#include "accessible_list.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace tolvane {
namespace {

// What Qt's own interface of a list that cannot be typed into offers, but
// for the name: its popup as its one child, and the actions that open it.
class NamedList : public QAccessibleWidget {
public:
    explicit NamedList(QComboBox* list)
        : QAccessibleWidget(list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text text) const override
    {
        if (text == QAccessible::Value) {
            return List()->currentText();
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

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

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

private:
    [[nodiscard]] QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

} // namespace

void AnnounceCurrentItem(QComboBox* list)
{
    QObject::connect(list, &QComboBox::currentTextChanged, list,
                     &QComboBox::setAccessibleDescription);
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
