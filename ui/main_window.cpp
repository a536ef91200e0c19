#include "main_window.h"

#include "about_panel.h"
#include "accessible_menu_title.h"
#include "alerts.h"
#include "announcer.h"
#include "commands/new_values.h"
#include "commands/save_script.h"
#include "controls.h"
#include "core/class_number.h"
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"
#include "design_font.h"
#include "label_list_model.h"
#include "std_text.h"
#include "tab_container.h"
#include "window_hints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <new>

namespace tolvane {

using design::RowOf;

namespace {

// What a screen reader says after a Generate press.
const QString ScriptBuilt = QStringLiteral("The script was built.");
const QString NoScript = QStringLiteral("No script was built.");

} // namespace

Main::Main(QWidget* parent)
    // A fixed tool window: on Windows, a thin frame that takes no resize.
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , menuBar_(new QMenuBar(this))
    , client_(new QWidget(this))
    , form_(client_)
    , FamilyField(form_.Widget<RowOf("FamilyField")>())
    , GenusField(form_.Widget<RowOf("GenusField")>())
    , SpeciesField(form_.Widget<RowOf("SpeciesField")>())
    , ClassField(form_.Widget<RowOf("ClassField")>())
    , NameField(form_.Widget<RowOf("NameField")>())
    , ScriptField(form_.Widget<RowOf("ScriptField")>())
    , announcer_(new Announcer(this))
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(ToQt(design::Title));
    KeepOffTaskBar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setMenuBar(menuBar_);
    client_->setFixedSize(design::ClientArea.Pixels().size());
    layout->addWidget(client_);
    CreateMenus();
    CreateKeys();
    KeepDesignFont(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && client_->isAncestorOf(now)) {
            lastFocused_ = now;
        }
    });
    connect(FamilyField, &QLineEdit::textChanged, this, &Main::FamilyField_Change);
    connect(GenusField, &QLineEdit::textChanged, this, &Main::GenusField_Change);
    connect(SpeciesField, &QLineEdit::textChanged, this, &Main::SpeciesField_Change);
    connect(form_.Widget<RowOf("Command1")>(), &QPushButton::clicked, this, &Main::Command1_Click);
    connect(form_.Widget<RowOf("Command2")>(), &QPushButton::clicked, this, &Main::Command2_Click);
    connect(form_.Widget<RowOf("Command3")>(), &QPushButton::clicked, this, &Main::Command3_Click);
    connect(form_.Widget<RowOf("Command4")>(), &QPushButton::clicked, this, &Main::Command4_Click);

    Form_Load();
}

Main::~Main() = default;

// clang-format off
void Main::CreateMenus()
{
    QMenu* FileMNU = menuBar_->addMenu(QStringLiteral("&File"));
    FileMNU->setObjectName(QStringLiteral("FileMNU"));
    FileMNU->addAction(QStringLiteral("New COS"), this, &Main::NewMNU_Click)->setObjectName(QStringLiteral("NewMNU"));
    FileMNU->addSeparator()->setObjectName(QStringLiteral("S"));
    FileMNU->addAction(QStringLiteral("Save COS"), this, &Main::SaveMNU_Click)->setObjectName(QStringLiteral("SaveMNU"));
    FileMNU->addSeparator()->setObjectName(QStringLiteral("S2"));
    FileMNU->addAction(QStringLiteral("Quit"), this, &Main::QuitMNU_Click)->setObjectName(QStringLiteral("QuitMNU"));

    QMenu* HMNU = menuBar_->addMenu(QStringLiteral("&?"));
    HMNU->setObjectName(QStringLiteral("HMNU"));
    NameMenuTitle(HMNU, QStringLiteral("Help"));
    HMNU->addAction(QString::fromUtf16(AboutTitle), this, &Main::AboutMNU_Click)->setObjectName(QStringLiteral("AboutMNU"));
    HMNU->installEventFilter(this);
}
// clang-format on

// The keys every desktop program answers: F10 opens the menu bar, and from
// any control of the window Ctrl+Tab and Ctrl+PgDn show the next tab,
// Ctrl+Shift+Tab and Ctrl+PgUp the previous one. A menu's access key is the
// menu's alone: Alt+F opens the File menu every time rather than taking turns
// with the Foods tab.
void Main::CreateKeys()
{
    auto* tabs = form_.Widget<RowOf("SSTab1")>();
    for (const QAction* menu : menuBar_->actions()) {
        tabs->YieldAccessKey(QKeySequence::mnemonic(menu->text()));
    }
    connect(new QShortcut(Qt::Key_F10, this), &QShortcut::activated, this, [this] {
        QMenu* first = menuBar_->actions().constFirst()->menu();
        menuBar_->setActiveAction(first->menuAction());
        first->setActiveAction(first->actions().constFirst());
    });
    const auto showTab = [this, tabs](QKeyCombination key, int step) {
        connect(new QShortcut(key, this), &QShortcut::activated, tabs,
                [tabs, step] { tabs->ShowNextTab(step); });
    };
    showTab(Qt::CTRL | Qt::Key_Tab, 1);
    showTab(Qt::CTRL | Qt::Key_PageDown, 1);
    // X11 reports Shift+Tab as Backtab; other systems may keep Tab.
    showTab(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1);
    showTab(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1);
    showTab(Qt::CTRL | Qt::Key_PageUp, -1);
}

void Main::PlaceOnScreen()
{
    adjustSize();
    const QPoint client = design::ClientArea.Pixels().topLeft();
    // The height the window's layout gives the menu bar, which is not always
    // its size hint: Windows' styles add a line below it.
    const int menuBar = menuBar_->heightForWidth(width());
    setGeometry(QRect(client - QPoint(0, menuBar), size()));
}

void Main::ShowWithKeyboard()
{
    show();
    activateWindow();
}

ObjectFields Main::Snapshot() const
{
    return form_.Snapshot();
}

void Main::Form_Load()
{
    SetInfusion();
    SetAmount();
}

// One model serves every list of a kind; each list keeps its own position,
// from the record's start values.
void Main::FillLists(std::array<int, ListCount> ObjectFields::*positions,
                     const LabelListModel::Labels& labels)
{
    auto* model = new LabelListModel(labels, this);
    const std::array<int, ListCount> startPositions = ObjectFields{}.*positions;
    const std::array<QComboBox*, ListCount> lists = form_.Lists(positions);
    for (std::size_t index = 0; index < lists.size(); ++index) {
        lists[index]->setModel(model);
        lists[index]->setCurrentIndex(startPositions[index]);
    }
}

void Main::SetInfusion()
{
    FillLists(&ObjectFields::Infusion, ChemicalNames);
}

void Main::SetAmount()
{
    FillLists(&ObjectFields::Amount, AmountLabels);
}

void Main::UpdateClassLive()
{
    ObjectFields fields;
    fields.FamilyField = ToStd(FamilyField->text());
    fields.GenusField = ToStd(GenusField->text());
    fields.SpeciesField = ToStd(SpeciesField->text());
    UpdateClass(fields);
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
    ObjectFields fields;
    GenerationOutcome outcome;
    QString script;
    // Out of memory while the fields or the script are copied fails the run as
    // the core fails it, before any control is touched.
    try {
        fields = Snapshot();
        outcome = run(fields, IsComplete);
        if (outcome.ScriptText) {
            script = ToQt(*outcome.ScriptText);
            // Freed before the box takes its copy: a Generate's peak is lower by the script's size.
            outcome.ScriptText->clear();
            outcome.ScriptText->shrink_to_fit();
        }
    } catch (const std::bad_alloc&) {
        Alerts::Beep();
        announcer_->Announce(NoScript);
        return;
    }
    if (outcome.ClassUpdated) {
        ClassField->setText(ToQt(fields.ClassField));
    }
    if (outcome.ScriptText) {
        ScriptField->setPlainText(script);
    }
    if (outcome.Beep) {
        Alerts::Beep();
    }
    announcer_->Announce(outcome.ScriptText ? ScriptBuilt : NoScript);
}

void Main::Command1_Click()
{
    Generate(RunFood);
}

void Main::Command2_Click()
{
    Generate(RunVendor);
}

void Main::Command3_Click()
{
    Generate(RunInfusion);
}

void Main::Command4_Click()
{
    Generate(RunDoll);
}

void Main::NewMNU_Click()
{
    form_.Apply(NewValues());
}

void Main::SaveMNU_Click()
{
    const QString fileName = SaveFileName(NameField->text());
    const auto failure = SaveScript(fileName, PlainText(ScriptField));
    // The whole path, as the system writes paths: started from a desktop
    // menu, the program saves in a folder the user never chose.
    const QString path =
        NameForMessage(QDir::toNativeSeparators(QDir::current().absoluteFilePath(fileName)));
    if (failure) {
        Alerts::Warn(
            this,
            QStringLiteral("The script could not be saved to \"%1\".\n\n%2").arg(path, *failure));
    } else {
        announcer_->Announce(QStringLiteral("The script was saved to \"%1\".").arg(path));
    }
}

void Main::QuitMNU_Click()
{
    QApplication::quit();
}

// The focus is drawn wherever it is, from the start: Qt draws it only once a
// key has moved it since the window was last shown, and the window opens, and
// comes back from About, with it on a control a keyboard user must find.
void Main::showEvent(QShowEvent* event)
{
    setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget::showEvent(event);
}

// Form_Unload: closing the window ends the program at once, without a question.
void Main::closeEvent(QCloseEvent* event)
{
    event->accept();
    QApplication::quit();
}

// Taken from the keyboard, a menu item first gives the focus back to the
// control that had it, which a screen reader announces, and only then runs its
// command: About hid that control right after, and the reader spoke it over
// the panel. Whatever takes About disables the controls first, so that the
// focus goes back nowhere; the panel gives it back when it goes.
bool Main::eventFilter(QObject* watched, QEvent* event)
{
    const auto* menu = static_cast<QMenu*>(watched); // the "?" menu alone
    const QAction* about = menu->actions().constFirst();
    bool takesAbout = false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool spaceTakes =
            menu->style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, menu) != 0;
        takesAbout =
            menu->activeAction() == about &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || (key == Qt::Key_Space && spaceTakes));
    } else if (event->type() == QEvent::MouseButtonRelease) {
        takesAbout =
            menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint()) == about;
    }
    if (takesAbout) {
        client_->setEnabled(false);
        // Should About not follow after all, the controls come back at once.
        QTimer::singleShot(0, client_, [this] { client_->setEnabled(true); });
    }
    return QWidget::eventFilter(watched, event);
}

void Main::AboutMNU_Click()
{
    hide();
    setEnabled(false);
    client_->setEnabled(true); // still disabled with the window, until it comes back
    if (!about_) {
        about_ = std::make_unique<About>();
        connect(about_.get(), &About::Closed, this, &Main::ComeBackFromAbout);
    }
    about_->ShowAtItsPlace();
}

// On X11 the menu's keyboard grab ends just before Main hides, and the window
// system activates Main in answer once it is hidden. Qt then finds the
// focused control hidden and moves the focus on to the next one, which a
// screen reader announces over the panel. Disabled while hidden, Main has no
// control to move the focus to; back, it gives the focus to the one that had it.
void Main::ComeBackFromAbout()
{
    setEnabled(true);
    ShowWithKeyboard();
    if (lastFocused_) {
        lastFocused_->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace tolvane
