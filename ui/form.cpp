#include "form.h"

#include "accessible_list.h"
#include "controls.h"
#include "std_text.h"
#include "tab_container.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace tolvane {
namespace {

using design::Kind;

// A row's widget as the class its kind is made of; the caller has checked the kind.
template <Kind kind>
auto* As(QWidget* widget)
{
    return static_cast<typename WidgetOf<kind>::type*>(widget);
}

// The record keeps a multi-line box's line breaks as CR LF, the box as '\n'.
QString BoxText(const std::string& text)
{
    return ToQt(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// "Family :" names the family field "Family".
QString CaptionAsName(const QString& caption)
{
    QString name = caption.trimmed();
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name.trimmed();
}

class UnseenGroup final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

Form::Form(QWidget* client)
{
    for (std::size_t row = 0; row < design::Controls.size(); ++row) {
        widgets_[row] = Create(design::Controls[row], client);
    }
    NameControls();
    GroupOptions();
    ChainFocus();
}

QWidget* Form::Create(const design::Control& control, QWidget* client)
{
    static const ObjectFields startValues;
    QWidget* parent = client;
    if (control.container != design::Container::Window) {
        parent = Widget<design::RowOf("SSTab1")>()->Page(design::TabIndex(control.container));
    }
    const QString name = ToQt(control.name);
    const QString caption = ToQt(control.caption);
    switch (control.kind) {
    case Kind::Tabs: {
        auto* tabs = new TabContainer(parent);
        tabs->setObjectName(name);
        tabs->setGeometry(control.place.Pixels());
        for (const std::string_view tabCaption : design::TabCaptions) {
            tabs->AddTab(ToQt(tabCaption));
        }
        return tabs;
    }
    case Kind::Label:
        return MakeLabel(parent, name, caption, control.place);
    case Kind::TextBox:
        return MakeTextBox(parent, name, ToQt(startValues.*control.text), control.place);
    case Kind::MultiLineBox: {
        QPlainTextEdit* box = MakeMultiLineBox(parent, name, control.place);
        if (control.text) {
            box->setPlainText(BoxText(startValues.*control.text));
        }
        return box;
    }
    case Kind::Button:
        return MakeButton(parent, name, caption, control.place);
    case Kind::Option: {
        QRadioButton* option = MakeOption(parent, name, caption, control.place);
        option->setChecked(startValues.*control.choice == control.chosenWhen);
        return option;
    }
    case Kind::List:
        return MakeList(parent, name, control.place);
    case Kind::Picture:
        return MakePicture(parent, name, control.place.left, control.place.top);
    }
    Q_UNREACHABLE();
}

// A control takes its label's caption as its name, which a screen reader reads
// out (a label's buddy would give it the caption as it stands, colon and all),
// or else the name its row gives it.
void Form::NameControls()
{
    for (std::size_t row = 0; row < design::Controls.size(); ++row) {
        const design::Control& control = design::Controls[row];
        QWidget* widget = widgets_[row];
        if (!control.label.empty()) {
            QLabel* label = As<Kind::Label>(widgets_[design::RowOf(control.label)]);
            label->setBuddy(widget);
            widget->setAccessibleName(CaptionAsName(label->text()));
        } else if (!control.accessibleName.empty()) {
            widget->setAccessibleName(ToQt(control.accessibleName));
        }
        if (!control.description.empty()) {
            widget->setAccessibleDescription(ToQt(control.description));
        }
        if (control.kind == Kind::List) {
            AnnounceCurrentItem(As<Kind::List>(widget));
        }
    }
}

// The option buttons stand in a group box of their own, which draws nothing:
// a screen reader reads a group box's title as the name of its buttons' group.
// Only the chosen button is a step of the focus order, as in every group of
// option buttons; the arrow keys move between them.
void Form::GroupOptions()
{
    std::vector<QRadioButton*> options;
    QRect place;
    for (std::size_t row = 0; row < design::Controls.size(); ++row) {
        if (design::Controls[row].kind == Kind::Option) {
            options.push_back(As<Kind::Option>(widgets_[row]));
            place |= widgets_[row]->geometry();
        }
    }
    auto* group = new UnseenGroup(ToQt(design::OptionGroupName), options.front()->parentWidget());
    group->setObjectName(QStringLiteral("OptionGroup"));
    group->setGeometry(place);
    // Tab reaches the chosen option only; the arrow keys move between them.
    const auto focusTheChosen = [options] {
        for (QRadioButton* each : options) {
            each->setFocusPolicy(each->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QRadioButton* option : options) {
        const QPoint inGroup = option->pos() - place.topLeft();
        option->setParent(group);
        option->move(inGroup);
        QObject::connect(option, &QRadioButton::toggled, group, focusTheChosen);
    }
    focusTheChosen();
}

// One chain over every tab: Qt skips the controls of the hidden ones.
void Form::ChainFocus()
{
    QWidget* previous = nullptr;
    for (const std::size_t row : design::FocusChain) {
        QWidget* widget = widgets_[row];
        if (QWidget* proxy = widget->focusProxy()) {
            widget = proxy; // the tab container's headers
        }
        if (previous) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

ObjectFields Form::Snapshot() const
{
    ObjectFields fields;
    for (std::size_t row = 0; row < design::Controls.size(); ++row) {
        const design::Control& control = design::Controls[row];
        QWidget* widget = widgets_[row];
        switch (control.kind) {
        case Kind::TextBox:
            fields.*control.text = ToStd(As<Kind::TextBox>(widget)->text());
            break;
        case Kind::MultiLineBox:
            if (control.text) {
                fields.*control.text = ToStdWithCrLf(PlainText(As<Kind::MultiLineBox>(widget)));
            }
            break;
        case Kind::Option:
            if (As<Kind::Option>(widget)->isChecked()) {
                fields.*control.choice = control.chosenWhen;
            }
            break;
        case Kind::List:
            (fields.*control.positions)[control.index] = As<Kind::List>(widget)->currentIndex();
            break;
        default:
            break;
        }
    }
    return fields;
}

void Form::Apply(const ObjectFields& values)
{
    for (const std::size_t row : design::NewOrder) {
        const design::Control& control = design::Controls[row];
        QWidget* widget = widgets_[row];
        switch (control.kind) {
        case Kind::TextBox:
            As<Kind::TextBox>(widget)->setText(ToQt(values.*control.text));
            break;
        case Kind::MultiLineBox:
            As<Kind::MultiLineBox>(widget)->setPlainText(
                control.text ? BoxText(values.*control.text) : QString());
            break;
        case Kind::Option:
            // Choosing one option button clears the other of its group.
            if (values.*control.choice == control.chosenWhen) {
                As<Kind::Option>(widget)->setChecked(true);
            }
            break;
        case Kind::List:
            As<Kind::List>(widget)->setCurrentIndex((values.*control.positions)[control.index]);
            break;
        default:
            break;
        }
    }
}

std::array<QComboBox*, ListCount>
Form::Lists(std::array<int, ListCount> ObjectFields::*positions) const
{
    std::array<QComboBox*, ListCount> lists{};
    for (std::size_t row = 0; row < design::Controls.size(); ++row) {
        const design::Control& control = design::Controls[row];
        if (control.kind == Kind::List && control.positions == positions) {
            lists[control.index] = As<Kind::List>(widgets_[row]);
        }
    }
    return lists;
}

} // namespace tolvane
