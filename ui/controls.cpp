#include "controls.h"

#include "alerts.h"
#include "pictures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace tolvane {
namespace {

template <typename Control>
Control* Place(Control* control, const QString& name, Twips place)
{
    control->setObjectName(name);
    control->setGeometry(place.Pixels());
    return control;
}

// Qt lays a whole line out again at every change to it and at every repaint
// of a box of one line: with a 10 MB line pasted in, the paste took seconds
// and so did each key and click after it. So a box of one line takes no edit
// that would make it longer than LongestLine characters, and a box of many
// lines no paste or drop that would make one of its lines longer. Refused
// edits are refused whole, never cut to fit, so that what a box shows is what
// the script gets.

// Says, once per refused edit and after the box has finished with it, that
// an edit would have made a line too long.
class LongLineWarning final : public QObject {
public:
    explicit LongLineWarning(QWidget* box)
        : QObject(box)
        , box_(box)
    {
    }

    void Refused()
    {
        // A paste cut to the maximum and then refused reports itself twice.
        if (std::exchange(pending_, true)) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                Alerts::Warn(box_->window(), QStringLiteral("A line in this box holds at most %1 "
                                                            "characters, so its text was left as "
                                                            "it was.")
                                                 .arg(LongestLine));
            },
            Qt::QueuedConnection);
    }

private:
    QWidget* box_;
    bool pending_ = false;
};

class LengthBound final : public QValidator {
public:
    explicit LengthBound(QLineEdit* box)
        : QValidator(box)
    {
        // One more than the bound: Qt then takes at most that much of a paste
        // (into its undo history, a character at a time) before this refuses
        // it, rather than all of it.
        box->setMaxLength(LongestLine + 1);
        box->setValidator(this);
        connect(box, &QLineEdit::inputRejected, new LongLineWarning(box),
                &LongLineWarning::Refused);
    }

    State validate(QString& text, int& /*position*/) const override
    {
        return text.size() > LongestLine ? Invalid : Acceptable;
    }
};

// The longest line a box would have with `text` put in place of the cursor's
// selection. Only a line the text touches can grow.
qsizetype LongestLineWith(const QTextCursor& cursor, QStringView text)
{
    const QTextDocument* document = cursor.document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    qsizetype line = cursor.selectionStart() - first.position();
    qsizetype longest = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator) {
            longest = std::max(longest, line);
            line = 0;
        } else {
            ++line;
        }
    }
    line += last.position() + last.length() - 1 - cursor.selectionEnd();
    return std::max(longest, line);
}

// Every paste and drop into a text edit comes through insertFromMimeData.
class MultiLineBox final : public QPlainTextEdit {
public:
    explicit MultiLineBox(QWidget* parent)
        : QPlainTextEdit(parent)
        , warning_(new LongLineWarning(this))
    {
    }

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source->hasText() && LongestLineWith(textCursor(), source->text()) > LongestLine) {
            warning_->Refused();
            return;
        }
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    LongLineWarning* warning_;
};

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
    auto* box = Place(new QLineEdit(text, parent), name, place);
    new LengthBound(box);
    return box;
}

QPlainTextEdit* MakeMultiLineBox(QWidget* parent, const QString& name, Twips place)
{
    auto* box = Place(new MultiLineBox(parent), name, place);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Looking for a word boundary makes the layout of a long unbroken line
    // quadratic: a pasted 1 MB name froze the window for minutes.
    box->setWordWrapMode(QTextOption::WrapAnywhere);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, Twips place)
{
    auto* button = Place(new QPushButton(caption, parent), name, place);
    button->setAutoDefault(false);
    return button;
}

QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption, Twips place)
{
    return Place(new QRadioButton(caption, parent), name, place);
}

QComboBox* MakeList(QWidget* parent, const QString& name, Twips place)
{
    return Place(new QComboBox(parent), name, place);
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
