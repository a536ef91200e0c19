// Main: the program's one working window. It owns every field value for the
// whole run; its handlers take an ObjectFields snapshot, call the core and put
// the outcome back. No generation logic lives here, and no control is laid
// out here: the form description does that.
//
// A plain window with the menu bar at the top of its layout: a QMainWindow's
// dock and tool-bar machinery would cost about 0.3 MB at start-up for nothing.
#pragma once

#include "core/chemical_lists.h"
#include "core/object_fields.h"
#include "form.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <string_view>

class QLineEdit;
class QMenuBar;
class QPlainTextEdit;

namespace tolvane {

class About;
class Announcer;

class Main : public QWidget {
    Q_OBJECT

public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // The current values of the input controls, line breaks as CR LF.
    [[nodiscard]] ObjectFields Snapshot() const;

    // Where the client area below the menu bar first stands on the screen.
    void PlaceOnScreen();

    // Shows the window with the keyboard: a window manager need not hand it
    // by itself to a window kept off the task bar (openbox does not).
    void ShowWithKeyboard();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Run = GenerationOutcome (*)(ObjectFields&, bool&);

    void CreateMenus();
    void CreateKeys();

    void Form_Load();
    void FillLists(std::array<int, ListCount> ObjectFields::*positions,
                   const std::array<std::string_view, ListSize>& labels);
    void SetInfusion();
    void SetAmount();

    void UpdateClassLive();
    void FamilyField_Change();
    void GenusField_Change();
    void SpeciesField_Change();

    void Generate(Run run);
    void Command1_Click(); // Generate on the Foods tab
    void Command2_Click(); // Generate on the Vendors tab
    void Command3_Click(); // Generate on the Infusions tab
    void Command4_Click(); // Generate on the Dolls tab

    void NewMNU_Click();
    void SaveMNU_Click();
    void QuitMNU_Click();
    void AboutMNU_Click();
    void ComeBackFromAbout();

    QMenuBar* menuBar_;
    QWidget* client_; // the area below the menu bar
    Form form_;

    // The controls the handlers read or set by name.
    QLineEdit* FamilyField;
    QLineEdit* GenusField;
    QLineEdit* SpeciesField;
    QLineEdit* ClassField;
    QLineEdit* NameField;
    QPlainTextEdit* ScriptField;

    Announcer* announcer_; // what a screen reader hears of Generate and Save

    std::unique_ptr<About> about_; // created the first time it is asked for
    QPointer<QWidget>
        lastFocused_; // the control that had the focus last, given it back after About
    bool IsComplete = false;
};

} // namespace tolvane
