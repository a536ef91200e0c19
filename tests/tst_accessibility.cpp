// What a screen reader reads of the window, through the interfaces Qt gives
// assistive tools, in process.
#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// What a test does on the window, as a user would.
using Act = std::function<void(tolvane::Main&)>;

// What a screen reader is told while it lives: the text of each notification
// as it is shown, in order. Qt tells assistive tools of a control shown as it
// sends the control its show event; the offscreen platform has no tool to
// tell, so the show events are what is listened to.
class Listener : public QObject {
public:
    Listener() { qApp->installEventFilter(this); }
    ~Listener() override { qApp->removeEventFilter(this); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    [[nodiscard]] const QStringList& Heard() const { return heard_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(watched);
            if (shown && shown->role() == QAccessible::Notification) {
                heard_ << shown->text(QAccessible::Name);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStringList heard_;
};

} // namespace
Q_DECLARE_METATYPE(Act)

class TestAccessibility : public WindowFixture {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void namesTellApartWhatIsShownTogether_data();
    void namesTellApartWhatIsShownTogether();
    void listsReadTheirItemAsValue();
    void listTextIsTheItemsOwn_data();
    void listTextIsTheItemsOwn();
    void resultsAreTold_data();
    void resultsAreTold();
    void tabsAndMenus();
    void whereTheUserIs();
    void aboutPanelIsADialogWhoseTextsCanBeRead();
    void nothingOfTheHiddenMainIsAnnounced();
    void aboutByKeyGivesNoControlTheFocusOnTheWay_data();
    void aboutByKeyGivesNoControlTheFocusOnTheWay();

private:
    static QAccessibleInterface* Interface(QObject* object)
    {
        return QAccessible::queryAccessibleInterface(object);
    }
};

void TestAccessibility::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QAccessible::Role>("role");

    using enum QAccessible::Role;
    // clang-format off
    const QList<std::tuple<const char*, const char*, QAccessible::Role>> rows = {
        // Every control the focus reaches, in the focus order of the Vendors tab.
        {"SSTab1Headers", "Vendors",                  PageTabList}, // the tab shown
        {"ScriptField",   "Script",                   EditableText},
        {"NameField",     "Name",                     EditableText},
        {"QuantityField", "Quantity",                 EditableText},
        {"UsedField",     "Used",                     EditableText},
        {"FamilyField",   "Family",                   EditableText},
        {"GenusField",    "Genus",                    EditableText},
        {"SpeciesField",  "Species",                  EditableText},
        {"ClassField",    "Class",                    EditableText},
        {"VendorField1",  "Image File",               EditableText},
        {"Command2",      "Generate",                 Button},
        {"VendorField2",  "Created object's family",  EditableText},
        {"VendorField3",  "Created object's genus",   EditableText},
        {"VendorField4",  "Created object's species", EditableText},
        {"Option1",       "Food",                     RadioButton},
        {"Option2",       "Liquide",                  RadioButton},
        {"Infusion(0)",   "Chemical 1",               ComboBox},
        {"Infusion(1)",   "Chemical 2",               ComboBox},
        {"Infusion(2)",   "Chemical 3",               ComboBox},
        {"Infusion(3)",   "Chemical 4",               ComboBox},
        {"Command3",      "Generate",                 Button},
        {"Amount(0)",     "Amount 1",                 ComboBox},
        {"Amount(1)",     "Amount 2",                 ComboBox},
        {"Amount(2)",     "Amount 3",                 ComboBox},
        {"Amount(3)",     "Amount 4",                 ComboBox},
        {"FoodField1",    "Image file",               EditableText},
        {"FoodField2",    "Start position",           EditableText},
        {"FoodField3",    "Number of images",         EditableText},
        {"FoodField4",    "Type what the object does whin it is eaten", EditableText},
        {"Command1",      "Generate",                 Button},
        {"DollsField1",   "Image file",               EditableText},
        {"Command4",      "Generate",                 Button},
        {"DollsField2",   "Start image",              EditableText},
        {"DollsField3",   "Number of images",         EditableText},
        // The pictures, described in a word or two.
        {"Image1",        "Snack machine",            Graphic},
        {"Image2",        "Drinks dispenser",         Graphic},
        {"Image3",        "Slice of cake",            Graphic},
        {"Image4",        "Syringe",                  Graphic},
        {"Image5",        "Flask",                    Graphic},
        {"Image6",        "Doll's face",              Graphic},
        {"Image7",        "Doll",                     Graphic},
        // The labels read as they stand.
        {"Label8",        "Family :",                 StaticText},
        {"Label2",        " Start position :",        StaticText},
    };
    // clang-format on
    for (const auto& [control, name, role] : rows) {
        QTest::newRow(control) << control << name << role;
    }
}

void TestAccessibility::controls()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QAccessible::Role, role);

    QAccessibleInterface* interface = Interface(Find(Window(), control));
    QVERIFY(interface);
    QCOMPARE(interface->text(QAccessible::Name), name);
    QCOMPARE(interface->role(), role);
}

void TestAccessibility::namesTellApartWhatIsShownTogether_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("named"); // the controls the focus reaches, the tab headers among them

    QTest::newRow("vendors") << 0 << 8 + 4 + 7;
    QTest::newRow("infusions") << 1 << 8 + 4 + 9;
    QTest::newRow("foods") << 2 << 8 + 4 + 5;
    QTest::newRow("dolls") << 3 << 8 + 4 + 4;
}

// The four Generate buttons share their name, and so do the fields under the
// same caption on the Foods and Dolls tabs: no two of them are ever shown
// together.
void TestAccessibility::namesTellApartWhatIsShownTogether()
{
    QFETCH(int, tab);
    QFETCH(int, named);

    Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers"))->setCurrentIndex(tab);
    QStringList names;
    const std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* node) {
        const QAccessible::State state = node->state();
        if (state.invisible) {
            return;
        }
        // A tab list reads as its current tab; its tabs are collected one by one.
        if (state.focusable && node->role() != QAccessible::PageTabList) {
            names << node->text(QAccessible::Name);
        }
        if (node->role() == QAccessible::ComboBox) {
            return; // its list of items, in its closed popup
        }
        for (int i = 0; i < node->childCount(); ++i) {
            collect(node->child(i));
        }
    };
    collect(Interface(&Window()));

    QCOMPARE(names.size(), named);
    QVERIFY2(!names.contains(QString()), qPrintable(names.join(QLatin1String(" | "))));
    QStringList unique = names;
    unique.removeDuplicates();
    QCOMPARE(unique, names);
}

void TestAccessibility::listsReadTheirItemAsValue()
{
    auto* list = Find<QComboBox>(Window(), QStringLiteral("Infusion(1)"));
    list->setCurrentIndex(3);
    QAccessibleInterface* interface = Interface(list);
    QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("Chemical 2"));
    QCOMPARE(interface->text(QAccessible::Value), QStringLiteral("Hunger"));
    // Where a screen reader reads a list's value when its name is not its item.
    QAccessibleTextInterface* text = interface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Hunger"));
    QCOMPARE(text->text(0, -1), QStringLiteral("Hunger"));

    // Its popup is there to be read, and opened by the tool.
    QCOMPARE(interface->childCount(), 1);
    QAccessibleInterface* items = interface->child(0);
    QCOMPARE(items->object(), list->view());
    QCOMPARE(interface->indexOfChild(items), 0);
    QAccessibleActionInterface* actions = interface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(list->view()->isVisible());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!list->view()->isVisible());
    QCOMPARE(list->currentIndex(), 3);

    // It takes the focus when a tool asks, as a box or a button does.
    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers"))->setCurrentIndex(1);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(QApplication::focusWidget(), list);
}

void TestAccessibility::listTextIsTheItemsOwn_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text"); // of "Hunger"

    QTest::newRow("a part inside the item") << 2 << 4 << "ng";
    QTest::newRow("from an offset to the end") << 2 << 6 << "nger";
    QTest::newRow("from an offset, the end as -1") << 2 << -1 << "nger";
    QTest::newRow("an end past the item") << 4 << 100 << "er";
    QTest::newRow("a start past the item") << 7 << 9 << "";
}

// A screen reader reads a list's text a piece at a time, as it reads a box's.
void TestAccessibility::listTextIsTheItemsOwn()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);

    auto* list = Find<QComboBox>(Window(), QStringLiteral("Infusion(1)"));
    list->setCurrentIndex(3);
    QAccessibleTextInterface* interface = Interface(list)->textInterface();
    QVERIFY(interface);
    QCOMPARE(interface->text(start, end), text);
}

void TestAccessibility::resultsAreTold_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<QStringList>("told"); // in order; %1: the current directory
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("seen"); // whether the window looks otherwise after

    const auto click = [](const char* name) {
        return [name](tolvane::Main& window) {
            QTest::mouseClick(Find<QPushButton>(window, QString::fromLatin1(name)), Qt::LeftButton);
        };
    };
    const auto after = [](const char* name, const char* text, const Act& then) {
        return [name, text, then](tolvane::Main& window) {
            Find<QLineEdit>(window, QString::fromLatin1(name))->setText(QString::fromLatin1(text));
            then(window);
        };
    };
    const Act save = [](tolvane::Main& window) { Trigger(window, "SaveMNU"); };
    const QString built = QStringLiteral("The script was built.");
    const QString none = QStringLiteral("No script was built.");
    const QString saved = QStringLiteral("The script was saved to \"%1%2New Object.cos\".");
    // clang-format off
    QTest::newRow("a script built")                     << Act(click("Command2"))                                << QStringList{built} << 0 << 0 << true;
    QTest::newRow("a Generate stopped by an empty box") << Act(after("UsedField", "", click("Command2")))       << QStringList{none}  << 0 << 0 << true;
    QTest::newRow("a Generate that beeps")              << Act(after("VendorField2", "128", click("Command2"))) << QStringList{none}  << 0 << 1 << true;
    QTest::newRow("a save")                             << save                                                  << QStringList{saved} << 0 << 0 << false;
    // The warning is what is heard, and nothing says the script was saved.
    QTest::newRow("a save that fails")                  << Act([=](tolvane::Main& window) { QDir().mkdir(QStringLiteral("New Object.cos")); save(window); })
                                                        << QStringList{} << 1 << 0 << false;
    QTest::newRow("two Generates and a save, each told")
        << Act([=](tolvane::Main& window) { click("Command2")(window); click("Command2")(window); save(window); })
        << QStringList{built, built, saved} << 0 << 0 << true;
    // clang-format on
}

// What a sighted user sees happen, or not, a screen-reader user is told: a
// notification, which draws nothing, shown anew with each text.
void TestAccessibility::resultsAreTold()
{
    QFETCH(Act, act);
    QFETCH(QStringList, told);
    QFETCH(int, warnings);
    QFETCH(int, beeps);
    QFETCH(bool, seen);
    for (QString& text : told) {
        if (text.contains(QLatin1String("%1"))) {
            text = text.arg(QDir::toNativeSeparators(QDir::currentPath()), QDir::separator());
        }
    }

    const QImage before = Window().grab().toImage();
    QStringList heard;
    {
        const Listener listener;
        act(Window());
        heard = listener.Heard();
    }
    QCOMPARE(TakeWarnings().size(), warnings);
    QCOMPARE(heard, told);
    QAccessibleInterface* notification = nullptr;
    for (QWidget* child : Window().findChildren<QWidget*>()) {
        QAccessibleInterface* interface = Interface(child);
        if (interface->role() == QAccessible::Notification) {
            QVERIFY(!notification);
            notification = interface;
        }
    }
    QVERIFY(notification);
    // Read again, it says the last thing it told.
    QCOMPARE(notification->state().invisible, told.isEmpty());
    if (!told.isEmpty()) {
        QCOMPARE(notification->text(QAccessible::Name), told.constLast());
    }
    QCOMPARE(Beeps(), beeps);
    QCOMPARE(Window().grab().toImage() != before, seen);
}

void TestAccessibility::tabsAndMenus()
{
    QAccessibleInterface* headers =
        Interface(Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers")));
    QStringList tabs;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(headers->child(i)->role(), QAccessible::PageTab);
        tabs << headers->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(tabs, (QStringList{"Vendors", "Infusions", "Foods", "Dolls"}));

    // The menu titles and items as they read, without their access keys' marks.
    QAccessibleInterface* menuBar = Interface(Window().findChild<QMenuBar*>());
    QStringList menus;
    for (int i = 0; i < menuBar->childCount(); ++i) {
        QAccessibleInterface* title = menuBar->child(i);
        QCOMPARE(title->role(), QAccessible::MenuItem);
        QStringList items;
        QAccessibleInterface* menu = title->child(0);
        for (int j = 0; j < menu->childCount(); ++j) {
            if (menu->child(j)->role() == QAccessible::MenuItem) {
                items << menu->child(j)->text(QAccessible::Name);
            }
        }
        menus << title->text(QAccessible::Name) + QLatin1String(": ") +
                     items.join(QLatin1String(", "));
    }
    QCOMPARE(menus, (QStringList{"File: New COS, Save COS, Quit", "Help: About Tolvane"}));
}

void TestAccessibility::aboutPanelIsADialogWhoseTextsCanBeRead()
{
    Trigger(Window(), "AboutMNU");
    QWidget* panel = Panel();
    QVERIFY(panel);
    QAccessibleInterface* interface = Interface(panel);
    QCOMPARE(interface->role(), QAccessible::Dialog);
    QCOMPARE(interface->text(QAccessible::Name), QStringLiteral("About Tolvane"));
    QStringList texts;
    for (int i = 0; i < interface->childCount(); ++i) {
        QCOMPARE(interface->child(i)->role(), QAccessible::StaticText);
        texts << interface->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(texts, (QStringList{"Tolvane", "by the Tolvane authors", "Images from :", "Tolvane",
                                 "its own artists", "drawn anew for", "this program alone",
                                 "Idea: the Tolvane authors"}));
    // A screen reader reads a dialog's own labels only when they are long and
    // unlike its title: the labels are the panel's, and it reads them whole,
    // in order, as its description.
    QCOMPARE(interface->text(QAccessible::Description), texts.join(QLatin1Char('\n')));
    for (int i = 0; i < interface->childCount(); ++i) {
        const auto labelled = interface->child(i)->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first, interface);
    }

    // Of the program's windows, a tool finds the panel alone shown.
    QAccessibleInterface* application = Interface(qApp);
    QStringList shown;
    for (int i = 0; i < application->childCount(); ++i) {
        if (!application->child(i)->state().invisible) {
            shown << application->child(i)->text(QAccessible::Name);
        }
    }
    QCOMPARE(shown, QStringList{"About Tolvane"});
}

// What tells a screen-reader user where they are: the tab a control stands
// on, what each Generate button builds, what the option buttons choose.
void TestAccessibility::whereTheUserIs()
{
    // Four headers, and nothing else (no scroll buttons, which nothing shows).
    QAccessibleInterface* headers =
        Interface(Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers")));
    QCOMPARE(headers->childCount(), 4);
    QCOMPARE(headers->indexOfChild(headers->child(3)), 3);

    const QStringList tabs = {"Vendors", "Infusions", "Foods", "Dolls"};
    const QStringList buttons = {"Command2", "Command3", "Command1", "Command4"};
    const QStringList builds = {"vendor", "infusion", "food", "doll"};
    for (int tab = 0; tab < 4; ++tab) {
        QAccessibleInterface* page = Interface(Find(Window(), buttons[tab]))->parent();
        QCOMPARE(page->role(), QAccessible::PropertyPage);
        QCOMPARE(page->text(QAccessible::Name), tabs[tab]);
        QAccessibleInterface* button = Interface(Find(Window(), buttons[tab]));
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Generate"));
        QCOMPARE(button->text(QAccessible::Description),
                 QStringLiteral("Builds the %1 script").arg(builds[tab]));
    }

    // The option buttons are labelled by their group, which a screen reader
    // says before the first of them it reaches.
    for (const char* option : {"Option1", "Option2"}) {
        const auto labels =
            Interface(Find(Window(), QString::fromLatin1(option)))->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name),
                 QStringLiteral("What the vendor dispenses"));
    }
}

// On X11 the window system may activate Main once it is hidden behind the
// panel (see Main::ComeBackFromAbout): a control of Main that took the focus
// then would be announced.
void TestAccessibility::nothingOfTheHiddenMainIsAnnounced()
{
    tolvane::Main& main = Window();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    Find(main, QStringLiteral("NameField"))->setFocus(Qt::MouseFocusReason);

    Trigger(main, "AboutMNU");
    QVERIFY(Panel());
    QApplication::setActiveWindow(&main);
    for (QWidget* control : main.findChildren<QWidget*>()) {
        QVERIFY2(!control->hasFocus(), qPrintable(control->objectName()));
        QVERIFY2(!Interface(control)->state().focused, qPrintable(control->objectName()));
    }
}

void TestAccessibility::aboutByKeyGivesNoControlTheFocusOnTheWay_data()
{
    QTest::addColumn<QString>("control"); // that has the focus before
    QTest::addColumn<int>("key");         // that takes About in the "?" menu

    QTest::newRow("from the script, Enter") << "ScriptField" << int(Qt::Key_Return);
    QTest::newRow("from the name, Enter of the keypad") << "NameField" << int(Qt::Key_Enter);
}

// A screen reader announces every control that takes the focus: taken by key,
// About must not give it back to the control it is about to hide, which the
// reader would speak before the panel.
void TestAccessibility::aboutByKeyGivesNoControlTheFocusOnTheWay()
{
    QFETCH(QString, control);
    QFETCH(int, key);

    tolvane::Main& main = Window();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QWidget* before = Find(main, control);
    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(&main, Qt::Key_Question, Qt::AltModifier);
    auto* menu = Find<QMenu>(main, QStringLiteral("HMNU"));
    QTRY_VERIFY(menu->isVisible());

    QStringList focused;
    connect(qApp, &QApplication::focusChanged, menu, [&](QWidget*, QWidget* now) {
        if (now && main.isAncestorOf(now) && !qobject_cast<QMenuBar*>(now)) {
            focused << now->objectName();
        }
    });
    QTest::keyPress(menu, Qt::Key(key)); // the menu is gone before the key is let go
    QVERIFY(Panel());
    QCOMPARE(focused, QStringList{});

    // Back, the focus is where it was.
    QTest::keyClick(Panel(), Qt::Key_Escape);
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTRY_COMPARE(QApplication::focusWidget(), before);
}

TOLVANE_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
