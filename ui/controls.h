// The kinds of control the windows are built from, each created with its
// name, its caption or start text and its place in twips.
#pragma once

#include "twips.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tolvane {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, Twips place);
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& text, Twips place);
QPlainTextEdit* MakeMultiLineBox(QWidget* parent, const QString& name, Twips place);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, Twips place);
QRadioButton* MakeOption(QWidget* parent, const QString& name, const QString& caption, Twips place);
QComboBox* MakeList(QWidget* parent, const QString& name, Twips place);
// A decorative picture at its natural size, from the compiled-in resources.
QLabel* MakePicture(QWidget* parent, const QString& name, int left, int top);

// A multi-line box's text exactly as typed, each line break as '\n'.
// (toPlainText() would also turn non-breaking spaces into plain ones.)
[[nodiscard]] QString PlainText(const QPlainTextEdit* box);

} // namespace tolvane
