#include "find.h"
#include "gui_test_main.h"
#include "ui/alerts.h"
#include "ui/form_description.h"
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
#include <QtTest>

#include <functional>
#include <optional>

using Edits = QList<QPair<QString, QString>>; // control name, text typed over it
Q_DECLARE_METATYPE(Edits)
Q_DECLARE_METATYPE(std::function<void(tolvane::Main&)>)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void designedPlaces_data();
    void designedPlaces();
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
    void newSetsEveryFieldInOrder();
    void realWarningIsShown();
    void quitAndClosingEndTheEventLoop_data();
    void quitAndClosingEndTheEventLoop();

private:
    QLineEdit* Text(const char* name) const
    {
        return Find<QLineEdit>(ui_->Window(), QString::fromLatin1(name));
    }
    QPlainTextEdit* ScriptField() const
    {
        return Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("ScriptField"));
    }
    QTabBar* TabHeaders() const
    {
        return Find<QTabBar>(ui_->Window(), QStringLiteral("SSTab1Headers"));
    }
    void Retype(const QString& name, const QString& text);

    std::optional<WindowFixture> ui_;
};

void TestMainWindow::init()
{
    ui_.emplace();
    QVERIFY2(ui_->Error().isEmpty(), qPrintable(ui_->Error()));
}

void TestMainWindow::cleanup()
{
    const QStringList warnings = ui_->Warnings();
    ui_.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Clears a field and types the text key by key, as a user does.
void TestMainWindow::Retype(const QString& name, const QString& text)
{
    auto* box = Find<QLineEdit>(ui_->Window(), name);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void TestMainWindow::startState()
{
    const std::map<const char*, const char*> texts = {
        {"NameField", "New Object"}, {"QuantityField", "255"}, {"UsedField", "0"},
        {"FamilyField", "0"},        {"GenusField", "0"},      {"SpeciesField", "0"},
        {"ClassField", "0"},         {"FoodField1", "food"},   {"FoodField2", "3"},
        {"FoodField3", "3"},         {"DollsField1", "pets"},  {"DollsField2", "24"},
        {"DollsField3", "1"},        {"VendorField1", "milk"}, {"VendorField2", "0"},
        {"VendorField3", "0"},       {"VendorField4", "0"},
    };
    for (const auto& [name, text] : texts) {
        QLineEdit* box = Text(name);
        QCOMPARE(box->text(), QString::fromLatin1(text));
        QVERIFY(!box->isReadOnly());
    }
    QVERIFY(ScriptField()->toPlainText().isEmpty());
    QVERIFY(
        Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("FoodField4"))->toPlainText().isEmpty());
    QVERIFY(Find<QRadioButton>(ui_->Window(), QStringLiteral("Option1"))->isChecked());
    QVERIFY(!Find<QRadioButton>(ui_->Window(), QStringLiteral("Option2"))->isChecked());
    QCOMPARE(TabHeaders()->currentIndex(), 0);
    QCOMPARE(ui_->Window().windowTitle(), QStringLiteral("Tolvane V 1.0"));
    // The client area below the menu bar: 4575 x 6750 twips.
    QCOMPARE(Find(ui_->Window(), QStringLiteral("SSTab1"))->parentWidget()->size(),
             QSize(305, 450));

    for (int i = 0; i < 4; ++i) {
        auto* chemicals = Find<QComboBox>(ui_->Window(), QStringLiteral("Infusion(%1)").arg(i));
        auto* amounts = Find<QComboBox>(ui_->Window(), QStringLiteral("Amount(%1)").arg(i));
        for (QComboBox* list : {chemicals, amounts}) {
            QCOMPARE(list->count(), 256);
            QCOMPARE(list->currentIndex(), 0);
            QVERIFY(!list->isEditable());
        }
        QCOMPARE(chemicals->currentText(), QStringLiteral("<None>"));
        QCOMPARE(chemicals->itemText(255), QStringLiteral("Antigen 7"));
        QCOMPARE(amounts->currentText(), QStringLiteral("0"));
        QCOMPARE(amounts->itemText(255), QStringLiteral("255"));
    }
    for (QPushButton* button : ui_->Window().findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
}

void TestMainWindow::designedPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onATab");
    QTest::addColumn<QRect>("place"); // in pixels, a picture's its own size

    for (const tolvane::design::Control& control : tolvane::design::Controls) {
        QTest::newRow(control.name.data())
            << QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size()))
            << (control.container != tolvane::design::Container::Window) << control.place.Pixels();
    }
}

// A control stands where the design puts it, measured on a tab from the tab
// container's top-left corner, header row included. A picture is shown whole,
// unscaled (its pixels are checked in tst_start_cost).
void TestMainWindow::designedPlaces()
{
    QFETCH(QString, name);
    QFETCH(bool, onATab);
    QFETCH(QRect, place);

    QWidget* tabs = Find(ui_->Window(), QStringLiteral("SSTab1"));
    QWidget* container = onATab ? tabs : tabs->parentWidget();
    const QWidget* control = Find(ui_->Window(), name);
    QCOMPARE(QRect(control->mapTo(container, QPoint(0, 0)), control->size()), place);
    if (const auto* picture = qobject_cast<const QLabel*>(control);
        picture && !picture->pixmap().isNull()) {
        QCOMPARE(picture->pixmap().size(), place.size());
    }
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

    QLineEdit* box = Find<QLineEdit>(ui_->Window(), field);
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
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("classField");
    QTest::addColumn<QString>("scriptHas"); // empty: the box keeps its previous text
    QTest::addColumn<int>("beeps");

    const QString unchanged;
    // clang-format off
    QTest::newRow("food")                    << "Command1" << Edits{}                                           << "0"        << "* COS done by Tolvane\n* Auto Food\nname New Object\n" << 0;
    QTest::newRow("food, empty start position") << "Command1" << Edits{{"FoodField2", ""}, {"ClassField", "77"}} << "77"       << unchanged << 0;
    QTest::newRow("food, family 128")        << "Command1" << Edits{{"FamilyField", "128"}, {"ClassField", "77"}} << "Invalid" << unchanged << 0;
    QTest::newRow("food, empty quantity")    << "Command1" << Edits{{"QuantityField", ""}}                      << "0"        << unchanged << 0;
    QTest::newRow("infusion")                << "Command3" << Edits{{"FamilyField", "02"}}                      << "33554432" << "\nscrp 02 0 0 9\nstim writ norn 10 255 0 0 0 0 0 0 0 0 0 0\n" << 0;
    QTest::newRow("infusion, family 200")    << "Command3" << Edits{{"FamilyField", "200"}}                     << "Invalid"  << "\nsetv clas Invalid\n" << 0;
    QTest::newRow("doll")                    << "Command4" << Edits{{"ClassField", "77"}}                       << "0"        << "\nnew: simp pets 24 1 3500 0\nsetv clas 0\n" << 0;
    QTest::newRow("doll, empty start image") << "Command4" << Edits{{"DollsField2", ""}, {"ClassField", "77"}}  << "77"       << unchanged << 0;
    QTest::newRow("vendor")                  << "Command2" << Edits{{"VendorField2", "1"}, {"VendorField3", "2"}, {"VendorField4", "3"}} << "0" << "\nsetv clas 16909056\n" << 0;
    QTest::newRow("vendor, created family 128 beeps") << "Command2" << Edits{{"VendorField2", "128"}, {"ClassField", "77"}} << "77" << unchanged << 1;
    QTest::newRow("vendor, created family blank beeps") << "Command2" << Edits{{"VendorField2", " "}} << "0"  << unchanged << 1;
    QTest::newRow("vendor, empty created family is silent") << "Command2" << Edits{{"VendorField2", ""}} << "0" << unchanged << 0;
    // clang-format on
}

void TestMainWindow::generate()
{
    QFETCH(QString, button);
    QFETCH(Edits, edits);
    QFETCH(QString, classField);
    QFETCH(QString, scriptHas);
    QFETCH(int, beeps);

    const QString previous = QStringLiteral("previous script\nedited by hand");
    ScriptField()->setPlainText(previous);
    for (const auto& [name, text] : edits) {
        Retype(name, text);
    }
    QTest::mouseClick(Find<QPushButton>(ui_->Window(), button), Qt::LeftButton);

    QCOMPARE(Text("ClassField")->text(), classField);
    QCOMPARE(ui_->Beeps(), beeps);
    const QString script = ScriptField()->toPlainText();
    if (scriptHas.isEmpty()) {
        QCOMPARE(script, previous);
    } else {
        QVERIFY2(script.contains(scriptHas), qPrintable(script));
        QVERIFY(script.startsWith(QStringLiteral("* COS done by Tolvane\n")));
        QVERIFY(script.endsWith(QStringLiteral("\nendm")));
    }
}

void TestMainWindow::infusionFirstPressRefillsClass()
{
    Retype(QStringLiteral("ClassField"), QString());
    auto* generate = Find<QPushButton>(ui_->Window(), QStringLiteral("Command3"));
    QTest::mouseClick(Find<QPushButton>(ui_->Window(), QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(Text("ClassField")->text(), QString());

    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("0"));
    QVERIFY(ScriptField()->toPlainText().isEmpty());
    QTest::mouseClick(generate, Qt::LeftButton);
    QVERIFY(ScriptField()->toPlainText().startsWith(
        QStringLiteral("* COS done by Tolvane\n* Auto Infusion\n")));
}

void TestMainWindow::snapshotCarriesLinesAsCrLf()
{
    auto* eaten = Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("FoodField4"));
    QTest::keyClicks(eaten, QStringLiteral("stim writ\u00a0one"));
    QTest::keyClick(eaten, Qt::Key_Return);
    QTest::keyClicks(eaten, QStringLiteral("two"));
    QTest::keyClick(eaten, Qt::Key_Return);
    Find<QComboBox>(ui_->Window(), QStringLiteral("Infusion(2)"))->setCurrentIndex(100);
    Find<QComboBox>(ui_->Window(), QStringLiteral("Amount(3)"))->setCurrentIndex(255);
    Find<QRadioButton>(ui_->Window(), QStringLiteral("Option2"))->click();

    const tolvane::ObjectFields fields = ui_->Window().Snapshot();
    QCOMPARE(fields.FoodField4, "stim writ\u00a0one\r\ntwo\r\n");
    QCOMPARE(fields.Infusion, (std::array{0, 0, 100, 0}));
    QCOMPARE(fields.Amount, (std::array{0, 0, 0, 255}));
    QVERIFY(!fields.Option1);
}

void TestMainWindow::switchingTabsKeepsValues()
{
    Retype(QStringLiteral("DollsField1"), QStringLiteral("doll"));
    ScriptField()->setPlainText(QStringLiteral("kept"));
    const tolvane::ObjectFields before = ui_->Window().Snapshot();
    for (int tab : {3, 2, 1, 0, 2}) {
        TabHeaders()->setCurrentIndex(tab);
    }
    QCOMPARE(ui_->Window().Snapshot(), before);
    QCOMPARE(ScriptField()->toPlainText(), QStringLiteral("kept"));
}

void TestMainWindow::focusOrder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("order");

    const QStringList common = {"ScriptField", "NameField",  "QuantityField", "UsedField",
                                "FamilyField", "GenusField", "SpeciesField",  "ClassField"};
    QTest::newRow("vendors") << 0
                             << QStringList{"SSTab1Headers"} + common +
                                    QStringList{"VendorField1", "Command2",     "VendorField2",
                                                "VendorField3", "VendorField4", "Option1",
                                                "SSTab1Headers"};
    QTest::newRow("infusions") << 1
                               << QStringList{"SSTab1Headers"} + common +
                                      QStringList{"Infusion(0)",  "Infusion(1)", "Infusion(2)",
                                                  "Infusion(3)",  "Command3",    "Amount(0)",
                                                  "Amount(1)",    "Amount(2)",   "Amount(3)",
                                                  "SSTab1Headers"};
    QTest::newRow("foods") << 2
                           << QStringList{"SSTab1Headers", "FoodField1", "FoodField2",
                                          "FoodField3",    "FoodField4", "Command1"} +
                                  common + QStringList{"SSTab1Headers"};
    QTest::newRow("dolls") << 3
                           << QStringList{"SSTab1Headers"} + common +
                                  QStringList{"DollsField1", "Command4", "DollsField2",
                                              "DollsField3", "SSTab1Headers"};
}

void TestMainWindow::focusOrder()
{
    QFETCH(int, tab);
    QFETCH(QStringList, order);

    ui_->Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ui_->Window()));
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

    ui_->Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ui_->Window()));
    TabHeaders()->setCurrentIndex(tab);
    const tolvane::ObjectFields before = ui_->Window().Snapshot();
    Find(ui_->Window(), control)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QCOMPARE(TabHeaders()->currentIndex(), shown);
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(ui_->Window().Snapshot(), before);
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

    ui_->Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ui_->Window()));
    TabHeaders()->setCurrentIndex(2);
    auto* popup = Find<QMenu>(ui_->Window(), menu);
    for (int time = 0; time < 3; ++time) {
        Find(ui_->Window(), QStringLiteral("FoodField1"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->activeAction() ? popup->activeAction()->objectName() : QString(),
                 firstItem);
        QCOMPARE(TabHeaders()->currentIndex(), 2);
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }
}

// New's steps in their order, with the class recomputed between them.
void TestMainWindow::newSetsEveryFieldInOrder()
{
    for (const char* name :
         {"NameField", "FamilyField", "GenusField", "SpeciesField", "VendorField1", "VendorField2",
          "VendorField3", "VendorField4", "FoodField1", "FoodField2", "FoodField3", "QuantityField",
          "UsedField", "DollsField1", "DollsField2", "DollsField3"}) {
        Retype(QString::fromLatin1(name), QStringLiteral("9"));
    }
    Retype(QStringLiteral("ClassField"), QStringLiteral("by hand"));
    ScriptField()->setPlainText(QStringLiteral("unsaved"));
    Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("FoodField4"))
        ->setPlainText(QStringLiteral("x"));
    Find<QRadioButton>(ui_->Window(), QStringLiteral("Option2"))->click();
    for (QComboBox* list : ui_->Window().findChildren<QComboBox*>()) {
        list->setCurrentIndex(9);
    }
    TabHeaders()->setCurrentIndex(2);

    QStringList steps;
    for (QLineEdit* box : ui_->Window().findChildren<QLineEdit*>()) {
        if (box->parent()->inherits("QComboBox")) {
            continue;
        }
        connect(box, &QLineEdit::textChanged, this,
                [&steps, box](const QString& text) { steps << box->objectName() + '=' + text; });
    }
    for (QPlainTextEdit* box : ui_->Window().findChildren<QPlainTextEdit*>()) {
        connect(box, &QPlainTextEdit::textChanged, this,
                [&steps, box] { steps << box->objectName() + '=' + box->toPlainText(); });
    }
    connect(Find<QRadioButton>(ui_->Window(), QStringLiteral("Option1")), &QRadioButton::toggled,
            this, [&steps](bool on) { steps << QStringLiteral("Option1=%1").arg(on); });
    for (QComboBox* list : ui_->Window().findChildren<QComboBox*>()) {
        connect(list, &QComboBox::currentIndexChanged, this, [&steps, list](int index) {
            steps << list->objectName() + '=' + QString::number(index);
        });
    }

    Trigger(ui_->Window(), "NewMNU");

    // A class recomputed inside a field's assignment is recorded before the
    // field's own change; the species' recomputation finds "0" already there.
    const QStringList expected = {
        "ScriptField=",      "NameField=New object", "ClassField=592128", "FamilyField=0",
        "ClassField=2304",   "GenusField=0",         "ClassField=0",      "SpeciesField=0",
        "VendorField1=milk", "VendorField2=0",       "VendorField3=0",    "VendorField4=0",
        "Option1=1",         "FoodField1=food",      "FoodField2=3",      "FoodField3=3",
        "FoodField4=",       "QuantityField=255",    "UsedField=0",       "Infusion(0)=0",
        "Infusion(1)=0",     "Infusion(2)=0",        "Infusion(3)=0",     "Amount(0)=0",
        "Amount(1)=0",       "Amount(2)=0",          "Amount(3)=0",       "DollsField1=pets",
        "DollsField2=24",    "DollsField3=1",
    };
    QCOMPARE(steps, expected);
    QCOMPARE(Text("ClassField")->text(), QStringLiteral("0"));
    QCOMPARE(TabHeaders()->currentIndex(), 2);

    tolvane::ObjectFields designValues;
    designValues.NameField = "New object";
    QCOMPARE(ui_->Window().Snapshot(), designValues);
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
    tolvane::Alerts::Warn(&ui_->Window(), QStringLiteral("The script could not be saved."));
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
    QTimer::singleShot(0, &ui_->Window(), [this, end] { end(ui_->Window()); });
    QTimer::singleShot(5000, &ui_->Window(), [] { QApplication::exit(StillRunning); });
    QCOMPARE(QApplication::exec(), 0);
}

TOLVANE_GUI_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
