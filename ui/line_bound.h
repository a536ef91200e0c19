// What a box takes: lines no longer than a bound, and in a box of one line,
// one line. Qt lays a whole line out again at every change to it and at every
// repaint of a box of one line: with a 10 MB line pasted in, the paste took
// seconds and so did each key and click after it.
// An edit that would make a line longer, or bring a line break into a box of
// one line (it would split the script's line, or the file's name), is refused
// whole, with a warning, never cut to fit, so that what a box shows is what
// the script gets.
#pragma once

#include "core/box_limits.h"

#include <QLineEdit>
#include <QPlainTextEdit>

class QMimeData;

namespace tolvane {

// Why an edit was refused. A NUL in a box of one line counts as a line break.
enum class Refusal { LongLine, LineBreak };

class RefusalWarning;

// A box of one line that takes no edit (a key, a paste, a drop) that would
// make its text longer than LongestLine or bring a line break into it.
class BoundLineEdit final : public QLineEdit {
public:
    BoundLineEdit(const QString& text, QWidget* parent);

protected:
    // A refused drop is refused as a whole, so that a box it was dragged from
    // keeps the text.
    void dropEvent(QDropEvent* event) override;

private:
    RefusalWarning* warning_;
};

// A box of many lines that takes no paste or drop that would make one of its
// lines longer than LongestLine. Typing is left free: a line grows a key at a
// time, and each key costs little at the bound.
class BoundTextEdit final : public QPlainTextEdit {
public:
    explicit BoundTextEdit(QWidget* parent);

protected:
    // Every paste and drop comes through here.
    void insertFromMimeData(const QMimeData* source) override;
    // A refused drop is refused as a whole, so that the box it was dragged
    // from, this one or another, keeps the text.
    void dropEvent(QDropEvent* event) override;

private:
    RefusalWarning* warning_;
};

} // namespace tolvane
