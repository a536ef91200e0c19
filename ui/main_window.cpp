#include "main_window.h"

#include "about_panel.h"
#include "alerts.h"
#include "commands/new_values.h"
#include "commands/save_script.h"
#include "controls.h"
#include "core/chemical_lists.h"
#include "core/class_number.h"
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"
#include "label_list_model.h"
#include "tab_container.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <variant>

namespace {

constexpr QSize ClientSize{305, 450};
constexpr QPoint ClientOnScreen{188, 51};

std::string ToStd(const QString& text)
{
    return text.toStdString();
}

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

QString ListName(const char* list, std::size_t index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(list)).arg(index);
}

// Puts a value of New into whichever kind of control bears the name.
void SetControl(QWidget* control, const decltype(tolvane::NewValue::value)& value)
{
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        const QString qtext = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->setText(qtext);
        } else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(control)) {
            multiLine->setPlainText(qtext);
        }
    } else if (const bool* checked = std::get_if<bool>(&value)) {
        qobject_cast<QRadioButton*>(control)->setChecked(*checked);
    } else if (const int* position = std::get_if<int>(&value)) {
        qobject_cast<QComboBox*>(control)->setCurrentIndex(*position);
    }
}

// Assistive tools announce the window as a window, as they would a main
// window, rather than as an untitled pane.
QAccessibleInterface* AccessibleAsWindow(const QString& className, QObject* object)
{
    if (className == QLatin1String("Main") && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

Main::Main(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    static const bool announcedAsWindow = [] {
        QAccessible::installFactory(AccessibleAsWindow);
        return true;
    }();
    Q_UNUSED(announcedAsWindow);

    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Tolvane V 1.0"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    client_->setFixedSize(ClientSize);
    layout->addWidget(client_);

    CreateTabs();
    CreateCommonFields();
    CreateMenus();
    SetFocusOrder();

    connect(FamilyField, &QLineEdit::textChanged, this, &Main::FamilyField_Change);
    connect(GenusField, &QLineEdit::textChanged, this, &Main::GenusField_Change);
    connect(SpeciesField, &QLineEdit::textChanged, this, &Main::SpeciesField_Change);
    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Main::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Main::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Main::Command4_Click);

    Form_Load();
}

Main::~Main() = default;

// clang-format off
void Main::CreateTabs()
{
    SSTab1 = new TabContainer(client_);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(Twips{120, 120, 4335, 3015}.pixels());

    QWidget* vendors = SSTab1->addTab(tr("&Vendors"));
    MakeLabel(vendors, "Label12", tr("Image File :"), {240, 480, 975, 255});
    VendorField1 = MakeTextBox(vendors, "VendorField1", QStringLiteral("milk"), {1200, 480, 975, 285});
    Command2 = MakeButton(vendors, "Command2", tr("Generate"), {2760, 480, 1335, 375});
    MakeLabel(vendors, "Label13", tr("Created Object's class :"), {120, 960, 1695, 255});
    MakePicture(vendors, "Image1", 1920, 1080);
    MakePicture(vendors, "Image2", 3120, 1080);
    VendorField2 = MakeTextBox(vendors, "VendorField2", QStringLiteral("0"), {360, 1320, 1335, 285});
    VendorField3 = MakeTextBox(vendors, "VendorField3", QStringLiteral("0"), {360, 1680, 1335, 285});
    VendorField4 = MakeTextBox(vendors, "VendorField4", QStringLiteral("0"), {360, 2040, 1335, 285});
    Option1 = MakeOption(vendors, "Option1", tr("Food"), {120, 2520, 735, 195});
    Option2 = MakeOption(vendors, "Option2", tr("Liquide"), {960, 2520, 855, 195});

    QWidget* infusions = SSTab1->addTab(tr("&Infusions"));
    MakePicture(infusions, "Image4", 3240, 480);
    for (std::size_t i = 0; i < Infusion.size(); ++i) {
        const int top = 840 + 360 * static_cast<int>(i);
        Infusion[i] = MakeList(infusions, ListName("Infusion", i), {240, top, 1815, 315});
        Amount[i] = MakeList(infusions, ListName("Amount", i), {2160, top, 975, 315});
    }
    MakePicture(infusions, "Image5", 3240, 1680);
    Command3 = MakeButton(infusions, "Command3", tr("Generate"), {240, 2400, 1815, 375});

    QWidget* foods = SSTab1->addTab(tr("&Foods"));
    MakeLabel(foods, "Label1", tr("Image file  :"), {240, 480, 855, 255});
    FoodField1 = MakeTextBox(foods, "FoodField1", QStringLiteral("food"), {1800, 480, 735, 285});
    Command1 = MakeButton(foods, "Command1", tr("Generate"), {2880, 480, 1215, 375});
    MakeLabel(foods, "Label2", tr(" Start position :"), {240, 840, 1095, 255});
    FoodField2 = MakeTextBox(foods, "FoodField2", QStringLiteral("3"), {1800, 840, 735, 285});
    MakePicture(foods, "Image3", 3000, 960);
    MakeLabel(foods, "Label3", tr("Number of images :"), {240, 1200, 1575, 255});
    FoodField3 = MakeTextBox(foods, "FoodField3", QStringLiteral("3"), {1800, 1200, 735, 285});
    MakeLabel(foods, "Label4", tr("Type what the object does whin it is eaten :"),
              {240, 1680, 3255, 375});
    FoodField4 = MakeMultiLineBox(foods, "FoodField4", {240, 2040, 3855, 735});

    QWidget* dolls = SSTab1->addTab(tr("&Dolls"));
    MakeLabel(dolls, "Label14", tr("Image file :"), {240, 600, 855, 255});
    DollsField1 = MakeTextBox(dolls, "DollsField1", QStringLiteral("pets"), {1800, 600, 855, 285});
    MakeLabel(dolls, "Label15", tr("Start image :"), {240, 960, 975, 255});
    DollsField2 = MakeTextBox(dolls, "DollsField2", QStringLiteral("24"), {1800, 960, 855, 285});
    MakePicture(dolls, "Image6", 3480, 1080);
    MakeLabel(dolls, "Label16", tr("Number of images :"), {240, 1320, 1455, 255});
    DollsField3 = MakeTextBox(dolls, "DollsField3", QStringLiteral("1"), {1800, 1320, 855, 285});
    MakePicture(dolls, "Image7", 3240, 1800);
    Command4 = MakeButton(dolls, "Command4", tr("Generate"), {840, 2280, 1215, 375});
}

void Main::CreateCommonFields()
{
    MakeLabel(client_, "Label8", tr("Family :"), {120, 3240, 615, 255});
    FamilyField = MakeTextBox(client_, "FamilyField", QStringLiteral("0"), {960, 3240, 855, 285});
    MakeLabel(client_, "Label9", tr("Genus :"), {120, 3600, 615, 255});
    GenusField = MakeTextBox(client_, "GenusField", QStringLiteral("0"), {960, 3600, 855, 285});
    MakeLabel(client_, "Label11", tr("Class :"), {2160, 3600, 735, 255});
    ClassField = MakeTextBox(client_, "ClassField", QStringLiteral("0"), {2880, 3600, 1455, 285});
    MakeLabel(client_, "Label10", tr("Species :"), {120, 3960, 735, 255});
    SpeciesField = MakeTextBox(client_, "SpeciesField", QStringLiteral("0"), {960, 3960, 855, 285});
    MakeLabel(client_, "Label5", tr("Name :"), {120, 4320, 615, 255});
    NameField = MakeTextBox(client_, "NameField", QStringLiteral("New Object"), {1080, 4320, 3375, 285});
    MakeLabel(client_, "Label6", tr("Quantity :"), {120, 4680, 735, 255});
    QuantityField = MakeTextBox(client_, "QuantityField", QStringLiteral("255"), {1080, 4680, 3375, 285});
    MakeLabel(client_, "Label7", tr("Used :"), {120, 5040, 735, 255});
    UsedField = MakeTextBox(client_, "UsedField", QStringLiteral("0"), {1080, 5040, 3375, 285});
    ScriptField = MakeMultiLineBox(client_, "ScriptField", {120, 5400, 4335, 1215});
}

void Main::CreateMenus()
{
    QMenu* FileMNU = menuBar_->addMenu(tr("&File"));
    FileMNU->setObjectName(QStringLiteral("FileMNU"));
    FileMNU->addAction(tr("New COS"), this, &Main::NewMNU_Click)->setObjectName(QStringLiteral("NewMNU"));
    FileMNU->addSeparator()->setObjectName(QStringLiteral("S"));
    FileMNU->addAction(tr("Save COS"), this, &Main::SaveMNU_Click)->setObjectName(QStringLiteral("SaveMNU"));
    FileMNU->addSeparator()->setObjectName(QStringLiteral("S2"));
    FileMNU->addAction(tr("Quit"), this, &Main::QuitMNU_Click)->setObjectName(QStringLiteral("QuitMNU"));

    QMenu* HMNU = menuBar_->addMenu(tr("&?"));
    HMNU->setObjectName(QStringLiteral("HMNU"));
    HMNU->addAction(tr("About Tolvane"), this, &Main::AboutMNU_Click)->setObjectName(QStringLiteral("AboutMNU"));
}
// clang-format on

// One chain over every tab: the controls of hidden tabs are skipped by Qt.
void Main::SetFocusOrder()
{
    const QList<QWidget*> chain = {
        SSTab1->tabBar(), FoodField1, FoodField2,    FoodField3,   FoodField4,   Command1,
        ScriptField,      NameField,  QuantityField, UsedField,    FamilyField,  GenusField,
        SpeciesField,     ClassField, Infusion[0],   Infusion[1],  Infusion[2],  Infusion[3],
        VendorField1,     Command2,   VendorField2,  VendorField3, VendorField4, Option1,
        Option2,          Command3,   Amount[0],     Amount[1],    Amount[2],    Amount[3],
        DollsField1,      Command4,   DollsField2,   DollsField3,
    };
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

void Main::PlaceOnScreen()
{
    adjustSize();
    setGeometry(QRect(ClientOnScreen - QPoint(0, menuBar_->sizeHint().height()), size()));
}

void Main::Form_Load()
{
    SetInfusion();
    SetAmount();
    Option1->setChecked(true);
}

// One model serves every list of a kind; each list keeps its own position.
void Main::FillLists(const std::array<QComboBox*, 4>& lists, const LabelListModel::Labels& labels)
{
    auto* model = new LabelListModel(labels, this);
    for (QComboBox* list : lists) {
        list->setModel(model);
        list->setCurrentIndex(0);
    }
}

void Main::SetInfusion()
{
    FillLists(Infusion, tolvane::ChemicalNames);
}

void Main::SetAmount()
{
    FillLists(Amount, tolvane::AmountLabels);
}

tolvane::ObjectFields Main::Snapshot() const
{
    tolvane::ObjectFields fields;
    fields.NameField = ToStd(NameField->text());
    fields.QuantityField = ToStd(QuantityField->text());
    fields.UsedField = ToStd(UsedField->text());
    fields.FamilyField = ToStd(FamilyField->text());
    fields.GenusField = ToStd(GenusField->text());
    fields.SpeciesField = ToStd(SpeciesField->text());
    fields.ClassField = ToStd(ClassField->text());
    fields.FoodField1 = ToStd(FoodField1->text());
    fields.FoodField2 = ToStd(FoodField2->text());
    fields.FoodField3 = ToStd(FoodField3->text());
    fields.FoodField4 =
        ToStd(PlainText(FoodField4).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    fields.DollsField1 = ToStd(DollsField1->text());
    fields.DollsField2 = ToStd(DollsField2->text());
    fields.DollsField3 = ToStd(DollsField3->text());
    fields.VendorField1 = ToStd(VendorField1->text());
    fields.VendorField2 = ToStd(VendorField2->text());
    fields.VendorField3 = ToStd(VendorField3->text());
    fields.VendorField4 = ToStd(VendorField4->text());
    fields.Option1 = Option1->isChecked();
    for (std::size_t i = 0; i < Infusion.size(); ++i) {
        fields.Infusion[i] = Infusion[i]->currentIndex();
        fields.Amount[i] = Amount[i]->currentIndex();
    }
    return fields;
}

void Main::UpdateClassLive()
{
    tolvane::ObjectFields fields;
    fields.FamilyField = ToStd(FamilyField->text());
    fields.GenusField = ToStd(GenusField->text());
    fields.SpeciesField = ToStd(SpeciesField->text());
    tolvane::UpdateClass(fields);
    ClassField->setText(ToQt(fields.ClassField));
}

void Main::FamilyField_Change()
{
    UpdateClassLive();
}
void Main::GenusField_Change()
{
    UpdateClassLive();
}
void Main::SpeciesField_Change()
{
    UpdateClassLive();
}

void Main::Generate(Run run)
{
    tolvane::ObjectFields fields = Snapshot();
    const tolvane::GenerationOutcome outcome = run(fields, IsComplete);
    if (outcome.ClassUpdated) {
        ClassField->setText(ToQt(fields.ClassField));
    }
    if (outcome.ScriptText) {
        ScriptField->setPlainText(ToQt(*outcome.ScriptText));
    }
    if (outcome.Beep) {
        Alerts::Beep();
    }
}

void Main::Command1_Click()
{
    Generate(tolvane::RunFood);
}
void Main::Command2_Click()
{
    Generate(tolvane::RunVendor);
}
void Main::Command3_Click()
{
    Generate(tolvane::RunInfusion);
}
void Main::Command4_Click()
{
    Generate(tolvane::RunDoll);
}

void Main::NewMNU_Click()
{
    for (const auto& [control, value] : tolvane::NewValues) {
        auto* widget = findChild<QWidget*>(
            QString::fromLatin1(control.data(), static_cast<qsizetype>(control.size())));
        Q_ASSERT(widget);
        SetControl(widget, value);
    }
}

void Main::SaveMNU_Click()
{
    const QString fileName = tolvane::SaveFileName(NameField->text());
    const auto failure =
        tolvane::WriteFileSafely(fileName, tolvane::SavedBytes(PlainText(ScriptField)));
    if (failure) {
        Alerts::Warn(this,
                     tr("The script could not be saved to \"%1\".\n\n%2").arg(fileName, *failure));
    }
}

void Main::QuitMNU_Click()
{
    QApplication::quit();
}

// Form_Unload: closing the window ends the program at once, without a question.
void Main::closeEvent(QCloseEvent* event)
{
    event->accept();
    QApplication::quit();
}

void Main::AboutMNU_Click()
{
    hide();
    if (!about_) {
        about_ = std::make_unique<About>();
        connect(about_.get(), &About::closed, this, &QWidget::show);
    }
    about_->ShowAtItsPlace();
}
