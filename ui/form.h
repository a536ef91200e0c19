// The main window's controls, made from the form description: created on the
// client area or their tab with the design's captions and start texts, linked
// to their labels and named for assistive tools, chained in the focus order;
// read into an ObjectFields snapshot and set from one.
#pragma once

#include "form_description.h"

#include <array>
#include <cstddef>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tolvane {

class TabContainer;

// The Qt class each kind of control is made of.
// clang-format off
template <design::Kind> struct WidgetOf;
template <> struct WidgetOf<design::Kind::Tabs>         { using type = TabContainer; };
template <> struct WidgetOf<design::Kind::Label>        { using type = QLabel; };
template <> struct WidgetOf<design::Kind::TextBox>      { using type = QLineEdit; };
template <> struct WidgetOf<design::Kind::MultiLineBox> { using type = QPlainTextEdit; };
template <> struct WidgetOf<design::Kind::Button>       { using type = QPushButton; };
template <> struct WidgetOf<design::Kind::Option>       { using type = QRadioButton; };
template <> struct WidgetOf<design::Kind::List>         { using type = QComboBox; };
template <> struct WidgetOf<design::Kind::Picture>      { using type = QLabel; };
// clang-format on

class Form {
public:
    // The controls become children of the client area and of the tab pages.
    explicit Form(QWidget* client);

    // The control of a row, as the class of its kind: Widget<RowOf("ClassField")>().
    template <std::size_t row>
    [[nodiscard]] auto* Widget() const
    {
        return static_cast<typename WidgetOf<design::Controls[row].kind>::type*>(widgets_[row]);
    }

    // Every value the controls hold, as typed: lines of a multi-line box
    // joined by CR LF.
    [[nodiscard]] ObjectFields Snapshot() const;

    // Sets the controls that New resets, one after the other in New's order.
    // A text box's change handler runs inside its assignment.
    void Apply(const ObjectFields& values);

    // The four lists whose positions fill one of the record's arrays, by index.
    [[nodiscard]] std::array<QComboBox*, ListCount>
    Lists(std::array<int, ListCount> ObjectFields::*positions) const;

private:
    [[nodiscard]] QWidget* Create(const design::Control& control, QWidget* client);
    void NameControls();
    void GroupOptions();
    void ChainFocus();

    std::array<QWidget*, design::Controls.size()> widgets_{};
};

} // namespace tolvane
