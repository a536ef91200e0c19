#include "line_bound.h"

#include "alerts.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <optional>
#include <utility>

namespace tolvane {

// Says, once per refused edit and after the box has finished with it, why an
// edit was refused.
class RefusalWarning final : public QObject {
public:
    explicit RefusalWarning(QWidget* box)
        : QObject(box)
        , box_(box)
    {
    }

    void Refused(Refusal why)
    {
        // A paste cut to the maximum and then refused reports itself twice,
        // the first time before the whole text is looked at: the last reason holds.
        why_ = why;
        if (std::exchange(pending_, true)) {
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                Alerts::Warn(box_->window(), Text(why_));
            },
            Qt::QueuedConnection);
    }

private:
    static QString Text(Refusal why)
    {
        if (why == Refusal::LineBreak) {
            return QStringLiteral(
                "This box holds one line, with no line break, so its text was left as it was.");
        }
        return QStringLiteral("A line in this box holds at most %1 characters, so its text was "
                              "left as it was.")
            .arg(LongestLine);
    }

    QWidget* box_;
    Refusal why_ = Refusal::LongLine;
    bool pending_ = false;
};

namespace {

bool BreaksTheLine(QChar c)
{
    return BreaksOneLine(c.unicode());
}

// Why a box of one line cannot hold this text, if it cannot.
std::optional<Refusal> WhyRefused(QStringView text)
{
    if (std::any_of(text.begin(), text.end(), BreaksTheLine)) {
        return Refusal::LineBreak;
    }
    if (text.size() > LongestLine) {
        return Refusal::LongLine;
    }
    return std::nullopt;
}

// Qt asks it about every edit of the box, key, paste or drop, and takes back
// an edit it refuses; it keeps the reason for the warning.
class OneLineBound final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& text, int& /*position*/) const override
    {
        const auto why = WhyRefused(text);
        if (why) {
            lastRefusal_ = *why;
        }
        return why ? Invalid : Acceptable;
    }

    [[nodiscard]] Refusal LastRefusal() const { return lastRefusal_; }

private:
    mutable Refusal lastRefusal_ = Refusal::LongLine;
};

// The longest of the lines an edit changes: the text between `from` and `to`
// taken out of the box, then `text` put in at `at`. All three are positions in
// the box before the edit. Only lines the edit touches can grow.
qsizetype LongestLineAfter(const QTextDocument* document, int from, int to, int at,
                           QStringView text)
{
    const auto lineEnd = [](const QTextBlock& block) {
        return block.position() + block.length() - 1;
    };
    // Taking the text out joins the start of its first line to the end of its last.
    const QTextBlock first = document->findBlock(from);
    const QTextBlock last = document->findBlock(to);
    const qsizetype joined = (from - first.position()) + (lineEnd(last) - to);
    qsizetype line;   // the line the text goes into, once the cut is made
    qsizetype column; // where in it
    qsizetype longest = 0;
    if (at >= first.position() && at <= lineEnd(last)) {
        line = joined;
        // Put in where the cut was when `at` fell inside it.
        column = (from - first.position()) + (at > to ? at - to : 0);
        if (at < from) {
            column = at - first.position();
        }
    } else {
        const QTextBlock target = document->findBlock(at);
        line = target.length() - 1;
        column = at - target.position();
        longest = joined;
    }
    qsizetype current = column;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator) {
            longest = std::max(longest, current);
            current = 0;
        } else {
            ++current;
        }
    }
    return std::max(longest, current + (line - column));
}

} // namespace

BoundLineEdit::BoundLineEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent)
    , warning_(new RefusalWarning(this))
{
    // One more than the bound: Qt then takes at most that much of a paste
    // (into its undo history, a character at a time) before the validator
    // refuses it, rather than all of it.
    setMaxLength(LongestLine + 1);
    auto* bound = new OneLineBound(this);
    setValidator(bound);
    connect(this, &QLineEdit::inputRejected, warning_,
            [this, bound] { warning_->Refused(bound->LastRefusal()); });
}

// A box of one line drops its text where the cursor stands, and gives none
// away when it is dragged from: a drop only adds.
void BoundLineEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* dropped = event->mimeData();
    if (dropped->hasText()) {
        if (const auto why = WhyRefused(text() + dropped->text())) {
            event->ignore();
            warning_->Refused(*why);
            return;
        }
    }
    QLineEdit::dropEvent(event);
}

BoundTextEdit::BoundTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
    , warning_(new RefusalWarning(this))
{
}

void BoundTextEdit::insertFromMimeData(const QMimeData* source)
{
    const QTextCursor cursor = textCursor();
    if (source->hasText() &&
        LongestLineAfter(document(), cursor.selectionStart(), cursor.selectionEnd(),
                         cursor.selectionStart(), source->text()) > LongestLine) {
        warning_->Refused(Refusal::LongLine);
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void BoundTextEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* dropped = event->mimeData();
    if (dropped->hasText()) {
        const int at = cursorForPosition(event->position().toPoint()).position();
        // A move within the box takes its selection out before the text goes in.
        // The box drags its text from its viewport, which is the drag's source.
        const QTextCursor moved =
            event->source() == viewport() && event->dropAction() == Qt::MoveAction
                ? textCursor()
                : cursorForPosition(event->position().toPoint());
        if (LongestLineAfter(document(), moved.selectionStart(), moved.selectionEnd(), at,
                             dropped->text()) > LongestLine) {
            event->ignore();
            warning_->Refused(Refusal::LongLine);
            return;
        }
    }
    QPlainTextEdit::dropEvent(event);
}

} // namespace tolvane
