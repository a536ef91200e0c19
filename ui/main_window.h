// Main: the program's one working window. It owns every field value for the
// whole run; its handlers take an ObjectFields snapshot, call the core and put
// the outcome back. No generation logic lives here.
//
// A plain window with the menu bar at the top of its layout: a QMainWindow's
// dock and tool-bar machinery would cost about 0.3 MB at start-up for nothing.
#pragma once

#include "core/chemical_lists.h"
#include "core/object_fields.h"

#include <QWidget>

#include <array>
#include <memory>
#include <string_view>

class About;
class QComboBox;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TabContainer;

class Main : public QWidget {
    Q_OBJECT

public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // The current values of the input controls, line breaks as CR LF.
    [[nodiscard]] tolvane::ObjectFields Snapshot() const;

    // Where the client area below the menu bar first stands on the screen.
    void PlaceOnScreen();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using Run = tolvane::GenerationOutcome (*)(tolvane::ObjectFields&, bool&);

    void CreateTabs();
    void CreateCommonFields();
    void CreateMenus();
    void SetFocusOrder();

    void Form_Load();
    void FillLists(const std::array<QComboBox*, 4>& lists,
                   const std::array<std::string_view, tolvane::ListSize>& labels);
    void SetInfusion();
    void SetAmount();

    void UpdateClassLive();
    void FamilyField_Change();
    void GenusField_Change();
    void SpeciesField_Change();
    void Generate(Run run);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    void NewMNU_Click();
    void SaveMNU_Click();
    void QuitMNU_Click();
    void AboutMNU_Click();

    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr; // the area below the menu bar
    TabContainer* SSTab1 = nullptr;
    QLineEdit* NameField = nullptr;
    QLineEdit* QuantityField = nullptr;
    QLineEdit* UsedField = nullptr;
    QLineEdit* FamilyField = nullptr;
    QLineEdit* GenusField = nullptr;
    QLineEdit* SpeciesField = nullptr;
    QLineEdit* ClassField = nullptr;
    QPlainTextEdit* ScriptField = nullptr;

    QLineEdit* VendorField1 = nullptr;
    QLineEdit* VendorField2 = nullptr;
    QLineEdit* VendorField3 = nullptr;
    QLineEdit* VendorField4 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QPushButton* Command2 = nullptr;

    std::array<QComboBox*, 4> Infusion{};
    std::array<QComboBox*, 4> Amount{};
    QPushButton* Command3 = nullptr;

    QLineEdit* FoodField1 = nullptr;
    QLineEdit* FoodField2 = nullptr;
    QLineEdit* FoodField3 = nullptr;
    QPlainTextEdit* FoodField4 = nullptr;
    QPushButton* Command1 = nullptr;

    QLineEdit* DollsField1 = nullptr;
    QLineEdit* DollsField2 = nullptr;
    QLineEdit* DollsField3 = nullptr;
    QPushButton* Command4 = nullptr;

    std::unique_ptr<About> about_; // created the first time it is asked for
    bool IsComplete = false;
};
