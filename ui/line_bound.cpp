#include "line_bound.h"

#include "alerts.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <utility>

namespace tolvane {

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

namespace {

class LengthBound final : public QValidator {
public:
    using QValidator::QValidator;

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

} // namespace

void BoundLength(QLineEdit* box)
{
    // One more than the bound: Qt then takes at most that much of a paste
    // (into its undo history, a character at a time) before the validator
    // refuses it, rather than all of it.
    box->setMaxLength(LongestLine + 1);
    box->setValidator(new LengthBound(box));
    QObject::connect(box, &QLineEdit::inputRejected, new LongLineWarning(box),
                     &LongLineWarning::Refused);
}

MultiLineBox::MultiLineBox(QWidget* parent)
    : QPlainTextEdit(parent)
    , warning_(new LongLineWarning(this))
{
}

void MultiLineBox::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText() && LongestLineWith(textCursor(), source->text()) > LongestLine) {
        warning_->Refused();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace tolvane
