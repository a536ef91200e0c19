#include "controls.h"

#include "line_bound.h"
#include "pictures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace tolvane {
namespace {

template <typename Control>
Control* Place(Control* control, const QString& name, Twips place)
{
    control->setObjectName(name);
    control->setGeometry(place.Pixels());
    return control;
}

} // namespace

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, Twips place)
{
    auto* label = Place(new QLabel(caption, parent), name, place);
    // A caption too long for one line wraps inside the label's rectangle.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& text, Twips place)
{
    return Place(new BoundLineEdit(text, parent), name, place);
}

QPlainTextEdit* MakeMultiLineBox(QWidget* parent, const QString& name, Twips place)
{
    auto* box = Place(new BoundTextEdit(parent), name, place);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Looking for a word boundary makes the layout of a long unbroken line
    // quadratic: a pasted 1 MB name froze the window for minutes.
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

namespace {

// A push button that Enter presses as well as Space, as a keyboard user
// expects of a focused button on every desktop. It is no default button: Enter
// elsewhere in the window still presses nothing.
class Button final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, Twips place)
{
    auto* button = Place(new Button(caption, parent), name, place);
    button->setAutoDefault(false);
    return button;
}

QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption, Twips place)
{
    return Place(new QRadioButton(caption, parent), name, place);
}

namespace {

// A drop-down list whose open list is wide enough for its widest entry,
// however narrow the closed box: Qt sizes the open list for the text alone,
// and the scroll bar and the entries' margins cut the longest chemicals short.
class ListBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        // Measured the first time only: the entries never change.
        if (!view()->minimumWidth()) {
            const QFontMetrics metrics = view()->fontMetrics();
            int widest = 0;
            for (int row = 0; row < count(); ++row) {
                widest = std::max(widest, metrics.horizontalAdvance(itemText(row)));
            }
            // An entry's margins on either side, as wide as the style's own
            // in a menu, then the scroll bar and the list's frame.
            const int margins = 2 * style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
            view()->setMinimumWidth(widest + margins +
                                    view()->verticalScrollBar()->sizeHint().width() +
                                    2 * view()->frameWidth());
        }
        QComboBox::showPopup();
    }
};

} // namespace

QComboBox* MakeList(QWidget* parent, const QString& name, Twips place)
{
    return Place(new ListBox(parent), name, place);
}

QLabel* MakePicture(QWidget* parent, const QString& name, int left, int top)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    // Drawn for the screen's pixel density, at the design's size in pixels.
    const QPixmap pixmap = DesignPicture(name, parent->devicePixelRatio());
    picture->setPixmap(pixmap);
    picture->setGeometry(
        QRect(Twips{left, top, 0, 0}.Pixels().topLeft(), pixmap.deviceIndependentSize().toSize()));
    return picture;
}

QString PlainText(const QPlainTextEdit* box)
{
    QString text = box->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace tolvane
