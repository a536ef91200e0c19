#include "controls.h"

#include "pictures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include <limits>

namespace {

template <typename Control>
Control* Place(Control* control, const QString& name, Twips place)
{
    control->setObjectName(name);
    control->setGeometry(place.pixels());
    return control;
}

} // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, Twips place)
{
    auto* label = Place(new QLabel(caption, parent), QString::fromLatin1(name), place);
    // A caption too long for one line wraps inside the label's rectangle.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLineEdit* MakeTextBox(QWidget* parent, const char* name, const QString& text, Twips place)
{
    auto* box = Place(new QLineEdit(text, parent), QString::fromLatin1(name), place);
    box->setMaxLength(std::numeric_limits<int>::max());
    return box;
}

QPlainTextEdit* MakeMultiLineBox(QWidget* parent, const char* name, Twips place)
{
    auto* box = Place(new QPlainTextEdit(parent), QString::fromLatin1(name), place);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Looking for a word boundary makes the layout of a long unbroken line
    // quadratic: a pasted 1 MB name froze the window for minutes.
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, Twips place)
{
    auto* button = Place(new QPushButton(caption, parent), QString::fromLatin1(name), place);
    button->setAutoDefault(false);
    return button;
}

QRadioButton* MakeOption(QWidget* parent, const char* name, const QString& caption, Twips place)
{
    return Place(new QRadioButton(caption, parent), QString::fromLatin1(name), place);
}

QComboBox* MakeList(QWidget* parent, const QString& name, Twips place)
{
    return Place(new QComboBox(parent), name, place);
}

QLabel* MakePicture(QWidget* parent, const char* name, int left, int top)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QString::fromLatin1(name));
    const QPixmap pixmap = DesignPicture(QString::fromLatin1(name));
    picture->setPixmap(pixmap);
    picture->setGeometry(QRect(Twips{left, top, 0, 0}.pixels().topLeft(), pixmap.size()));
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
