#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"
#include "find.h"
#include "gui_test_main.h"
#include "in_pixels.h"
#include "ui/alerts.h"
#include "ui/form_description.h"
#include "ui/std_text.h"
#include "ui/tab_container.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cstddef>
#include <functional>

using Edits = QList<QPair<QString, QString>>; // control name, text typed over it
using Run = tolvane::GenerationOutcome (*)(tolvane::ObjectFields&, bool&);
Q_DECLARE_METATYPE(Edits)
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(std::function<void(tolvane::Main&)>)

namespace {

namespace design = tolvane::design;

// How the focus comes to the tab row.
enum class Reach { StartUp, CtrlTab, AltIFromTheName, BackFromAbout };

// The tab a control is shown with, or OnEveryTab.
constexpr int OnEveryTab = -1;

int ShownWith(const design::Control& control)
{
    return control.container == design::Container::Window ? OnEveryTab
                                                          : design::TabIndex(control.container);
}

// Where the design puts a control, in pixels from the top-left corner of the
// client area below the menu bar: a control on a tab is placed from the tab
// container's corner, header row included. A picture's size is its own.
QRect DesignedPlace(const design::Control& control)
{
    const QRect place = InPixels(control.place);
    if (control.container == design::Container::Window) {
        return place;
    }
    return place.translated(InPixels(design::Controls[design::RowOf("SSTab1")].place).topLeft());
}

// What the Tab key goes through with a tab shown, as the design numbers it:
// the controls shown with that tab, the tab container reached at its headers,
// of the option buttons the chosen one only, as in every group of them; and
// round to the first again.
QStringList DesignedFocusOrder(int tab, const QString& headers)
{
    const tolvane::ObjectFields start;
    QStringList order;
    for (const std::size_t row : design::FocusChain) {
        const design::Control& control = design::Controls[row];
        const bool shown = ShownWith(control) == OnEveryTab || ShownWith(control) == tab;
        const bool unchosen =
            control.kind == design::Kind::Option && start.*control.choice != control.chosenWhen;
        if (shown && !unchosen) {
            order << (control.kind == design::Kind::Tabs ? headers : tolvane::ToQt(control.name));
        }
    }
    order << order.first();
    return order;
}

constexpr const char* Checked = "checked";
constexpr const char* Unchecked = "unchecked";

struct Designed {
    const char* control;
    const char* start;    // as the window comes up
    const char* afterNew; // once New has run
    // The class that setting this control recomputes, when every box held "9"
    // before New: it changes inside the control's own assignment.
    const char* classFirst = nullptr;
};

// Every box, list and option of the window, in New's order: a text, a list's
// position, whether an option is chosen.
// clang-format off
constexpr Designed DesignedValues[] = {
    {"ScriptField",   "",           ""},
    {"NameField",     "New Object", "New object"},
    {"FamilyField",   "0",          "0",    "592128"},
    {"GenusField",    "0",          "0",    "2304"},
    {"ClassField",    "0",          "0"},
    {"SpeciesField",  "0",          "0"}, // its recomputation finds "0" already there
    {"VendorField1",  "milk",       "milk"},
    {"VendorField2",  "0",          "0"},
    {"VendorField3",  "0",          "0"},
    {"VendorField4",  "0",          "0"},
    {"Option1",       Checked,      Checked},
    {"Option2",       Unchecked,    Unchecked}, // cleared as Option1 is chosen
    {"FoodField1",    "food",       "food"},
    {"FoodField2",    "3",          "3"},
    {"FoodField3",    "3",          "3"},
    {"FoodField4",    "",           ""},
    {"QuantityField", "255",        "255"},
    {"UsedField",     "0",          "0"},
    {"Infusion(0)",   "0",          "0"},
    {"Infusion(1)",   "0",          "0"},
    {"Infusion(2)",   "0",          "0"},
    {"Infusion(3)",   "0",          "0"},
    {"Amount(0)",     "0",          "0"},
    {"Amount(1)",     "0",          "0"},
    {"Amount(2)",     "0",          "0"},
    {"Amount(3)",     "0",          "0"},
    {"DollsField1",   "pets",       "pets"},
    {"DollsField2",   "24",         "24"},
    {"DollsField3",   "1",          "1"},
};
// clang-format on

const Designed* DesignedValue(const QString& control)
{
    for (const Designed& row : DesignedValues) {
        if (control == QLatin1String(row.control)) {
            return &row;
        }
    }
    return nullptr;
}

QStringList DesignedNames()
{
    QStringList names;
    for (const Designed& row : DesignedValues) {
        names << QString::fromLatin1(row.control);
    }
    names.sort();
    return names;
}

// Every control of the window that holds a value, found among its children
// rather than taken from a list: a box, a list or an option button.
QList<QWidget*> ValueControls(const QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool box = qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
        const bool listOrOption =
            qobject_cast<QComboBox*>(widget) || qobject_cast<QRadioButton*>(widget);
        // An editable list's own box is part of the list.
        if ((box && !qobject_cast<QComboBox*>(widget->parentWidget())) || listOrOption) {
            controls << widget;
        }
    }
    return controls;
}

QString Value(const QWidget* control)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
        return line->text();
    }
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control)) {
        return box->toPlainText();
    }
    if (const auto* list = qobject_cast<const QComboBox*>(control)) {
        return QString::number(list->currentIndex());
    }
    return QLatin1String(qobject_cast<const QRadioButton*>(control)->isChecked() ? Checked
                                                                                 : Unchecked);
}

// Gives a control another value than any the design gives it: "9", the
// tenth item, or the option chosen that was not (which clears the other).
void Change(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(QStringLiteral("9"));
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        box->setPlainText(QStringLiteral("9"));
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        list->setCurrentIndex(9);
    } else if (auto* option = qobject_cast<QRadioButton*>(control); !option->isChecked()) {
        option->click();
    } else {
        // A chosen option is unchosen by choosing another of its group.
        for (auto* other : option->parentWidget()->findChildren<QRadioButton*>()) {
            if (other != option) {
                other->click();
                break;
            }
        }
    }
}

// Each control as "name=value", in the order given.
QStringList Values(const QList<QWidget*>& controls)
{
    QStringList values;
    for (const QWidget* control : controls) {
        values << control->objectName() + QLatin1Char('=') + Value(control);
    }
    return values;
}

// The design's values of those controls, the start values or New's.
QStringList AsDesigned(const QList<QWidget*>& controls, const char* Designed::*value)
{
    QStringList values;
    for (const QWidget* control : controls) {
        values << control->objectName() + QLatin1Char('=') +
                      QString::fromUtf8(DesignedValue(control->objectName())->*value);
    }
    return values;
}

// A script as the window shows it: the record's CR LF line breaks as '\n'.
QString Shown(const std::string& script)
{
    return QString::fromStdString(script).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace
Q_DECLARE_METATYPE(Reach)

class TestMainWindow : public WindowFixture {
    Q_OBJECT

private slots:
    void startState();
    void designedPlaces_data();
    void designedPlaces();
    void everyControlShownIsDesigned();
    void liveClass_data();
    void liveClass();
    void handTypedClassStaysUntilRecomputed();
    void generate_data();
    void generate();
    void infusionFirstPressRefillsClass();
    void snapshotCarriesLinesAsCrLf();
    void switchingTabsKeepsValues();
    void focusOrder_data();
    void focusOrder();
    void tabKeys_data();
    void tabKeys();
    void menuKeysOpenTheirMenuEveryTime_data();
    void menuKeysOpenTheirMenuEveryTime();
    void keysOnAFocusedControl_data();
    void keysOnAFocusedControl();
    void tabRowShowsItsFocus_data();
    void tabRowShowsItsFocus();
    void newSetsEveryControlInOrder();
    void newResetsEachControlChangedAlone();
    void realWarningIsShown();
    void quitAndClosingEndTheEventLoop_data();
    void quitAndClosingEndTheEventLoop();

private:
    QLineEdit* Text(const char* name) const
    {
        return Find<QLineEdit>(Window(), QString::fromLatin1(name));
    }
    QPlainTextEdit* ScriptField() const
    {
        return Find<QPlainTextEdit>(Window(), QStringLiteral("ScriptField"));
    }
    QTabBar* TabHeaders() const { return Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers")); }
    void Retype(const QString& name, const QString& text);
    [[nodiscard]] QStringList ControlNames() const;
};

// Clears a field and types the text key by key, as a user does.
void TestMainWindow::Retype(const QString& name, const QString& text)
{
    auto* box = Find<QLineEdit>(Window(), name);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// The window's controls that hold a value, sorted by name; the design gives
// values to these.
QStringList TestMainWindow::ControlNames() const
{
    QStringList names;
    for (const QWidget* control : ValueControls(Window())) {
        names << control->objectName();
    }
    names.sort();
    return names;
}

void TestMainWindow::startState()
{
    QCOMPARE(ControlNames(), DesignedNames());
    const QList<QWidget*> controls = ValueControls(Window());
    QCOMPARE(Values(controls), AsDesigned(controls, &Designed::start));
    for (const QLineEdit* box : Window().findChildren<QLineEdit*>()) {
        QVERIFY2(!box->isReadOnly(), qPrintable(box->objectName()));
    }
    QCOMPARE(TabHeaders()->currentIndex(), 0);
    QCOMPARE(Window().windowTitle(), tolvane::ToQt(design::Title));
    // The client area below the menu bar.
    QCOMPARE(Find(Window(), QStringLiteral("SSTab1"))->parentWidget()->size(),
             InPixels(design::ClientArea).size());

    for (std::size_t i = 0; i < tolvane::ListCount; ++i) {
        auto* chemicals = Find<QComboBox>(Window(), QStringLiteral("Infusion(%1)").arg(i));
        auto* amounts = Find<QComboBox>(Window(), QStringLiteral("Amount(%1)").arg(i));
        for (QComboBox* list : {chemicals, amounts}) {
            QCOMPARE(list->count(), 256);
            QVERIFY(!list->isEditable());
        }
        QCOMPARE(chemicals->currentText(), QStringLiteral("<None>"));
        QCOMPARE(chemicals->itemText(255), QStringLiteral("Antigen 7"));
        QCOMPARE(amounts->currentText(), QStringLiteral("0"));
        QCOMPARE(amounts->itemText(255), QStringLiteral("255"));
    }
    for (QPushButton* button : Window().findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
}

void TestMainWindow::designedPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tab");     // the tab it stands on, or OnEveryTab
    QTest::addColumn<QRect>("place"); // in the client area

    for (const design::Control& control : design::Controls) {
        const QString name = tolvane::ToQt(control.name);
        QTest::addRow("%s", qPrintable(name))
            << name << ShownWith(control) << DesignedPlace(control);
    }
}

// A control stands where the design puts it and is shown with its tab only.
// A picture is shown whole, unscaled (its pixels are checked in
// tst_start_cost).
void TestMainWindow::designedPlaces()
{
    QFETCH(QString, name);
    QFETCH(int, tab);
    QFETCH(QRect, place);

    QWidget* tabs = Find(Window(), QStringLiteral("SSTab1"));
    QWidget* client = tabs->parentWidget();
    const QWidget* control = Find(Window(), name);
    QVERIFY((tab == OnEveryTab ? client : tabs)->isAncestorOf(control));
    QCOMPARE(QRect(control->mapTo(client, QPoint(0, 0)), control->size()), place);
    if (const auto* picture = qobject_cast<const QLabel*>(control);
        picture && !picture->pixmap().isNull()) {
        QCOMPARE(picture->pixmap().size(), place.size());
    }
    for (int shown = 0; shown < TabHeaders()->count(); ++shown) {
        TabHeaders()->setCurrentIndex(shown);
        QCOMPARE(control->isVisible(), tab == OnEveryTab || tab == shown);
    }
}

// What stands on the client area and on the tab pages is the design's
// controls, every one, and nothing else: none escapes the places above. (The
// option buttons stand in a group of their own, which draws nothing.)
void TestMainWindow::everyControlShownIsDesigned()
{
    auto* tabs = Find<tolvane::TabContainer>(Window(), QStringLiteral("SSTab1"));
    QList<QWidget*> containers = {tabs->parentWidget(),
                                  Find(Window(), QStringLiteral("OptionGroup"))};
    for (int tab = 0; tab < TabHeaders()->count(); ++tab) {
        containers << tabs->Page(tab);
    }
    QStringList shown;
    for (const QWidget* container : containers) {
        for (const QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!containers.contains(child)) {
                shown << child->objectName();
            }
        }
    }
    QStringList designed;
    for (const design::Control& control : design::Controls) {
        designed << tolvane::ToQt(control.name);
    }
    shown.sort();
    designed.sort();
    QCOMPARE(shown, designed);
}

void TestMainWindow::liveClass_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("classAfterEachKey");

    QTest::newRow("family 127") << "FamilyField"
                                << "127" << QStringList{"16777216", "201326592", "2130706432"};
    QTest::newRow("family through 128") << "FamilyField"
                                        << "128" << QStringList{"16777216", "201326592", "Invalid"};
    QTest::newRow("a lone minus, then a number") << "SpeciesField"
                                                 << "-5" << QStringList{"Invalid", "-1280"};
    QTest::newRow("genus 256 reaches the family")
        << "GenusField"
        << "256" << QStringList{"131072", "1638400", "16777216"};
    QTest::newRow("letters") << "GenusField"
                             << "x1" << QStringList{"Invalid", "Invalid"};
}

// The class follows every key; an emptied field reads "Invalid" at once.
void TestMainWindow::liveClass()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QStringList, classAfterEachKey);

    QLineEdit* box = Find<QLineEdit>(Window(), field);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("Invalid"));
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QTest::keyClick(box, typed.at(i).toLatin1());
        QCOMPARE(Text("ClassField")->text(), classAfterEachKey.at(i));
    }
    // Put right again, the number comes back.
    box->setText(QStringLiteral("0"));
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("0"));
}

void TestMainWindow::handTypedClassStaysUntilRecomputed()
{
    Retype(QStringLiteral("ClassField"), QStringLiteral("by hand"));
    Retype(QStringLiteral("NameField"), QStringLiteral("other"));
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("by hand"));
    QTest::keyClick(Text("SpeciesField"), Qt::Key_1);
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("256")); // species "01"
}

void TestMainWindow::generate_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<Run>("run"); // the run the button is for
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("classField");
    QTest::addColumn<QString>("scriptHas"); // empty: the box keeps its previous text
    QTest::addColumn<int>("beeps");

    // A press of each button, with values that reach its script and a class
    // typed by hand that the press puts right; and a press that beeps. What
    // each run makes of its values is tst_runs' and tst_scripts'.
    const QString unchanged;
    // clang-format off
    QTest::newRow("food")     << "Command1" << &tolvane::RunFood     << Edits{{"ClassField", "77"}}                         << "0"        << "* COS done by Tolvane\n* Auto Food\nname New Object\n" << 0;
    QTest::newRow("infusion") << "Command3" << &tolvane::RunInfusion << Edits{{"FamilyField", "02"}, {"ClassField", "77"}} << "33554432" << "\nscrp 02 0 0 9\nstim writ norn 10 255 0 0 0 0 0 0 0 0 0 0\n" << 0;
    QTest::newRow("doll")     << "Command4" << &tolvane::RunDoll     << Edits{{"ClassField", "77"}}                         << "0"        << "\nnew: simp pets 24 1 3500 0\nsetv clas 0\n" << 0;
    QTest::newRow("vendor")   << "Command2" << &tolvane::RunVendor   << Edits{{"VendorField2", "1"}, {"VendorField3", "2"}, {"VendorField4", "3"}, {"ClassField", "77"}} << "0" << "\nsetv clas 16909056\n" << 0;
    QTest::newRow("vendor, created family 128 beeps") << "Command2" << &tolvane::RunVendor << Edits{{"VendorField2", "128"}, {"ClassField", "77"}} << "77" << unchanged << 1;
    // clang-format on
}

void TestMainWindow::generate()
{
    QFETCH(QString, button);
    QFETCH(Run, run);
    QFETCH(Edits, edits);
    QFETCH(QString, classField);
    QFETCH(QString, scriptHas);
    QFETCH(int, beeps);

    const QString previous = QStringLiteral("previous script\nedited by hand");
    ScriptField()->setPlainText(previous);
    for (const auto& [name, text] : edits) {
        Retype(name, text);
    }
    // The script the run makes of what the boxes hold.
    tolvane::ObjectFields fields = Window().Snapshot();
    bool complete = false;
    const tolvane::GenerationOutcome outcome = run(fields, complete);
    QTest::mouseClick(Find<QPushButton>(Window(), button), Qt::LeftButton);

    QCOMPARE(Text("ClassField")->text(), classField);
    QCOMPARE(Beeps(), beeps);
    const QString script = ScriptField()->toPlainText();
    if (scriptHas.isEmpty()) {
        QCOMPARE(script, previous);
    } else {
        QVERIFY(outcome.ScriptText);
        QCOMPARE(script, Shown(*outcome.ScriptText));
        QVERIFY2(script.contains(scriptHas), qPrintable(script));
        QVERIFY(script.startsWith(QStringLiteral("* COS done by Tolvane\n")));
        QVERIFY(script.endsWith(QStringLiteral("\nendm")));
    }
}

// The first press with an empty class only puts the class back, leaving the
// script box as it was: the class is shown though no script is built.
void TestMainWindow::infusionFirstPressRefillsClass()
{
    const QString previous = QStringLiteral("previous script");
    ScriptField()->setPlainText(previous);
    Retype(QStringLiteral("ClassField"), QString());
    auto* generate = Find<QPushButton>(Window(), QStringLiteral("Command3"));
    QTest::mouseClick(Find<QPushButton>(Window(), QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(Text("ClassField")->text(), QString());

    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("0"));
    QCOMPARE(ScriptField()->toPlainText(), previous);
    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(ScriptField()->toPlainText(),
             Shown(tolvane::GenerateInfusion(tolvane::ObjectFields{})));
    QVERIFY(ScriptField()->toPlainText().startsWith(
        QStringLiteral("* COS done by Tolvane\n* Auto Infusion\n")));
}

void TestMainWindow::snapshotCarriesLinesAsCrLf()
{
    auto* eaten = Find<QPlainTextEdit>(Window(), QStringLiteral("FoodField4"));
    QTest::keyClicks(eaten, QStringLiteral("stim writ\u00a0one"));
    QTest::keyClick(eaten, Qt::Key_Return);
    QTest::keyClicks(eaten, QStringLiteral("two"));
    QTest::keyClick(eaten, Qt::Key_Return);
    Find<QComboBox>(Window(), QStringLiteral("Infusion(2)"))->setCurrentIndex(100);
    Find<QComboBox>(Window(), QStringLiteral("Amount(3)"))->setCurrentIndex(255);
    Find<QRadioButton>(Window(), QStringLiteral("Option2"))->click();

    const tolvane::ObjectFields fields = Window().Snapshot();
    QCOMPARE(fields.FoodField4, "stim writ\u00a0one\r\ntwo\r\n");
    QCOMPARE(fields.Infusion, (std::array{0, 0, 100, 0}));
    QCOMPARE(fields.Amount, (std::array{0, 0, 0, 255}));
    QVERIFY(!fields.Option1);
}

void TestMainWindow::switchingTabsKeepsValues()
{
    Retype(QStringLiteral("DollsField1"), QStringLiteral("doll"));
    ScriptField()->setPlainText(QStringLiteral("kept"));
    const tolvane::ObjectFields before = Window().Snapshot();
    for (int tab : {3, 2, 1, 0, 2}) {
        TabHeaders()->setCurrentIndex(tab);
    }
    QCOMPARE(Window().Snapshot(), before);
    QCOMPARE(ScriptField()->toPlainText(), QStringLiteral("kept"));
}

void TestMainWindow::focusOrder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("order");

    const QString headers = QStringLiteral("SSTab1Headers");
    for (std::size_t tab = 0; tab < design::TabCaptions.size(); ++tab) {
        const int index = static_cast<int>(tab);
        QTest::addRow("%s",
                      qPrintable(tolvane::ToQt(design::TabCaptions[tab]).remove(QLatin1Char('&'))))
            << index << DesignedFocusOrder(index, headers);
    }
}

void TestMainWindow::focusOrder()
{
    QFETCH(int, tab);
    QFETCH(QStringList, order);

    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    TabHeaders()->setCurrentIndex(tab);
    TabHeaders()->setFocus();

    QStringList visited = {QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

void TestMainWindow::tabKeys_data()
{
    QTest::addColumn<int>("tab");         // shown before
    QTest::addColumn<QString>("control"); // that has the keyboard
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<int>("shown");       // after
    QTest::addColumn<QString>("focused"); // after

    const QString headers = QStringLiteral("SSTab1Headers");
    // clang-format off
    QTest::newRow("Ctrl+Tab from a box on a tab")           << 2 << "FoodField2"   << (Qt::CTRL | Qt::Key_Tab)                << 3 << "DollsField1";
    QTest::newRow("Ctrl+Tab wraps around")                  << 3 << "DollsField2"  << (Qt::CTRL | Qt::Key_Tab)                << 0 << "VendorField1";
    QTest::newRow("Ctrl+Shift+Tab from a list")             << 1 << "Amount(2)"    << (Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) << 0 << "VendorField1";
    QTest::newRow("Ctrl+Shift+Tab wraps around")            << 0 << "VendorField3" << (Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab) << 3 << "DollsField1";
    QTest::newRow("Ctrl+PgDn from the script")              << 0 << "ScriptField"  << (Qt::CTRL | Qt::Key_PageDown)           << 1 << headers;
    QTest::newRow("Ctrl+PgUp from the name")                << 1 << "NameField"    << (Qt::CTRL | Qt::Key_PageUp)             << 0 << headers;
    QTest::newRow("Ctrl+PgDn from what the food does")      << 2 << "FoodField4"   << (Qt::CTRL | Qt::Key_PageDown)           << 3 << "DollsField1";
    QTest::newRow("Ctrl+Tab from the tab row")              << 0 << headers        << (Qt::CTRL | Qt::Key_Tab)                << 1 << headers;
    QTest::newRow("Alt+I, the Infusions tab's access key")  << 0 << "NameField"    << (Qt::ALT | Qt::Key_I)                   << 1 << headers;
    QTest::newRow("Alt+D from a box on a tab")              << 0 << "VendorField2" << (Qt::ALT | Qt::Key_D)                   << 3 << "DollsField1";
    QTest::newRow("Alt+V")                                  << 3 << "ClassField"   << (Qt::ALT | Qt::Key_V)                   << 0 << headers;
    // clang-format on
}

// The tabs change from any control of the window, in their order, wrapping
// around; the focus follows onto the page shown, or else to the tab row.
void TestMainWindow::tabKeys()
{
    QFETCH(int, tab);
    QFETCH(QString, control);
    QFETCH(QKeyCombination, key);
    QFETCH(int, shown);
    QFETCH(QString, focused);

    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    TabHeaders()->setCurrentIndex(tab);
    const tolvane::ObjectFields before = Window().Snapshot();
    Find(Window(), control)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QCOMPARE(TabHeaders()->currentIndex(), shown);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(Window().Snapshot(), before);
}

void TestMainWindow::menuKeysOpenTheirMenuEveryTime_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("firstItem"); // active as the menu opens

    QTest::newRow("Alt+F, though the Foods tab has F too") << (Qt::ALT | Qt::Key_F) << "FileMNU"
                                                           << "NewMNU";
    QTest::newRow("Alt+?") << (Qt::ALT | Qt::Key_Question) << "HMNU"
                           << "AboutMNU";
    QTest::newRow("F10, the menu bar") << QKeyCombination(Qt::Key_F10) << "FileMNU"
                                       << "NewMNU";
}

// Three times in a row, from a box on the Foods tab, the key opens the same
// menu and leaves the tab shown.
void TestMainWindow::menuKeysOpenTheirMenuEveryTime()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, menu);
    QFETCH(QString, firstItem);

    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    TabHeaders()->setCurrentIndex(2);
    auto* popup = Find<QMenu>(Window(), menu);
    for (int time = 0; time < 3; ++time) {
        Find(Window(), QStringLiteral("FoodField1"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->activeAction() ? popup->activeAction()->objectName() : QString(),
                 firstItem);
        QCOMPARE(TabHeaders()->currentIndex(), 2);
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }
}

void TestMainWindow::keysOnAFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<bool>("builds"); // the food script

    // clang-format off
    QTest::newRow("Enter on the Generate button")            << "Command1"   << QKeyCombination(Qt::Key_Return)                  << true;
    QTest::newRow("Enter of the keypad on the button")       << "Command1"   << (Qt::KeypadModifier | Qt::Key_Enter)              << true;
    QTest::newRow("Space on the button")                     << "Command1"   << QKeyCombination(Qt::Key_Space)                   << true;
    QTest::newRow("Ctrl+Enter on the button")                << "Command1"   << (Qt::CTRL | Qt::Key_Return)                      << false;
    // No button is the window's default button.
    QTest::newRow("Enter in a box of one line")              << "FoodField1" << QKeyCombination(Qt::Key_Return)                  << false;
    // clang-format on
}

// Enter presses a focused push button, as on every desktop, and only the
// focused one.
void TestMainWindow::keysOnAFocusedControl()
{
    QFETCH(QString, control);
    QFETCH(QKeyCombination, key);
    QFETCH(bool, builds);

    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    TabHeaders()->setCurrentIndex(2);
    Find(Window(), control)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QCOMPARE(ScriptField()->toPlainText(),
             builds ? Shown(tolvane::GenerateFood(Window().Snapshot())) : QString());
}

void TestMainWindow::tabRowShowsItsFocus_data()
{
    QTest::addColumn<Reach>("reach");

    QTest::newRow("at start-up") << Reach::StartUp;
    QTest::newRow("Ctrl+Tab, already there") << Reach::CtrlTab;
    QTest::newRow("Alt+I from the name") << Reach::AltIFromTheName;
    QTest::newRow("back from About") << Reach::BackFromAbout;
}

// However the focus comes to the tab row, the row draws it, as every other
// control draws its own: without it the row looks the same as with the focus
// on a box.
void TestMainWindow::tabRowShowsItsFocus()
{
    QFETCH(Reach, reach);

    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    QTabBar* headers = TabHeaders();
    switch (reach) {
    case Reach::StartUp:
        break;
    case Reach::CtrlTab:
        QTest::keyClick(headers, Qt::Key_Tab, Qt::ControlModifier);
        break;
    case Reach::AltIFromTheName:
        QTest::mouseClick(Text("NameField"), Qt::LeftButton);
        QTest::keyClick(Text("NameField"), Qt::Key_I, Qt::AltModifier);
        break;
    case Reach::BackFromAbout:
        Trigger(Window(), "AboutMNU");
        QVERIFY(QTest::qWaitForWindowActive(Panel()));
        QTest::keyClick(Panel(), Qt::Key_Escape);
        Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        break;
    }
    QCOMPARE(QApplication::focusWidget(), headers);
    const QImage focused = headers->grab().toImage();
    QTest::mouseClick(ScriptField()->viewport(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), ScriptField());
    QVERIFY(headers->grab().toImage() != focused);
}

// New puts back every box, list and option the window has, one after the
// other in New's order, the class recomputed between the steps; the tab shown
// stays.
void TestMainWindow::newSetsEveryControlInOrder()
{
    QCOMPARE(ControlNames(), DesignedNames());
    const QList<QWidget*> controls = ValueControls(Window());
    const QStringList afterNew = AsDesigned(controls, &Designed::afterNew);
    // Choosing one option changes the other too.
    for (QWidget* control : controls) {
        if (Values({control}) == AsDesigned({control}, &Designed::afterNew)) {
            Change(control);
        }
    }
    const QStringList changed = Values(controls);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QVERIFY2(changed[i] != afterNew[i], qPrintable(changed[i]));
    }
    TabHeaders()->setCurrentIndex(2);

    // Each change as it comes; of an option, its being chosen.
    QStringList steps;
    for (QWidget* control : controls) {
        const auto record = [&steps, control] { steps << Values({control}); };
        if (auto* line = qobject_cast<QLineEdit*>(control)) {
            connect(line, &QLineEdit::textChanged, this, record);
        } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
            connect(box, &QPlainTextEdit::textChanged, this, record);
        } else if (auto* list = qobject_cast<QComboBox*>(control)) {
            connect(list, &QComboBox::currentIndexChanged, this, record);
        } else if (auto* option = qobject_cast<QRadioButton*>(control)) {
            connect(option, &QRadioButton::toggled, this, [record](bool chosen) {
                if (chosen) {
                    record();
                }
            });
        }
    }

    Trigger(Window(), "NewMNU");

    QStringList expected;
    for (const Designed& row : DesignedValues) {
        if (row.classFirst) {
            expected << QStringLiteral("ClassField=") + QLatin1String(row.classFirst);
        }
        if (QLatin1String(row.afterNew) != QLatin1String(Unchecked)) {
            expected << QLatin1String(row.control) + QLatin1Char('=') +
                            QString::fromUtf8(row.afterNew);
        }
    }
    QCOMPARE(steps, expected);
    QCOMPARE(Values(controls), afterNew);
    QCOMPARE(TabHeaders()->currentIndex(), 2);

    tolvane::ObjectFields designValues;
    designValues.NameField = "New object";
    QCOMPARE(Window().Snapshot(), designValues);
}

// Whichever control alone was changed, New puts it back, though no other
// step would.
void TestMainWindow::newResetsEachControlChangedAlone()
{
    QCOMPARE(ControlNames(), DesignedNames());
    const QList<QWidget*> controls = ValueControls(Window());
    const QStringList afterNew = AsDesigned(controls, &Designed::afterNew);
    Trigger(Window(), "NewMNU");
    QCOMPARE(Values(controls), afterNew);
    for (QWidget* changed : controls) {
        Change(changed);
        QVERIFY2(Values({changed}) != AsDesigned({changed}, &Designed::afterNew),
                 qPrintable(changed->objectName()));
        Trigger(Window(), "NewMNU");
        const QStringList values = Values(controls);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QVERIFY2(values[i] == afterNew[i],
                     qPrintable(changed->objectName() +
                                QLatin1String(" changed alone, then New: ") + values[i]));
        }
    }
}

// The tests record warnings instead of showing them: the real one must be a
// box that shows the text.
void TestMainWindow::realWarningIsShown()
{
    tolvane::Alerts::Replace({}, {}); // the fixture puts its recorder back for the next test
    QString shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(10);
    tolvane::Alerts::Warn(&Window(), QStringLiteral("The script could not be saved."));
    QCOMPARE(shown, QStringLiteral("The script could not be saved."));
}

void TestMainWindow::quitAndClosingEndTheEventLoop_data()
{
    QTest::addColumn<std::function<void(tolvane::Main&)>>("end");

    QTest::newRow("Quit") << std::function<void(tolvane::Main&)>(
        [](tolvane::Main& window) { Trigger(window, "QuitMNU"); });
    QTest::newRow("closing the window")
        << std::function<void(tolvane::Main&)>([](tolvane::Main& window) { window.close(); });
}

// A loop that is not ended says so at once, with its own exit code.
void TestMainWindow::quitAndClosingEndTheEventLoop()
{
    QFETCH(std::function<void(tolvane::Main&)>, end);

    constexpr int StillRunning = 3;
    QTimer::singleShot(0, &Window(), [this, end] { end(Window()); });
    QTimer::singleShot(5000, &Window(), [] { QApplication::exit(StillRunning); });
    QCOMPARE(QApplication::exec(), 0);
}

TOLVANE_GUI_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
