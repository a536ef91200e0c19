#include "application.h"

#include "about_panel.h"
#include "accessible_list.h"
#include "accessible_menu_title.h"
#include "accessible_tabs.h"
#include "announcer.h"
#include "deferred_icon_style.h"
#include "design_font.h"
#include "main_window.h"
#include "program_icon.h"

#include <QAccessibleWidget>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>

namespace tolvane {
namespace {

// Assistive tools announce the main window as a window rather than as an
// untitled pane, and the About panel as a dialog, which a screen reader
// reads out whole as it comes up: it holds nothing the focus could reach.
QAccessibleInterface* AccessibleAsWindow(const QString& className, QObject* object)
{
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(Main::staticMetaObject.className())) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String(About::staticMetaObject.className())) {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    return nullptr;
}

} // namespace

// The font engine comes with the platform, which Qt picks as the application
// object is made.
Application::Application(int& argc, char** argv)
    : QApplication((ChooseFontEngine(), argc), argv)
{
#ifdef SIGXFSZ
    // A save beyond a file-size limit must fail like any other write and be
    // reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Qt's own texts (the script box's context menu, the buttons of a
    // warning) in the user's language, where Qt's translations are installed.
    // The program's own texts are the design's and are not translated.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(qtTexts);
    }
    // Lets the desktop match the window to its menu entry and icon.
    setDesktopFileName(QStringLiteral(TOLVANE_APP_ID));
    UseProgramIcon(*this);
    setStyle(new DeferredIconStyle);
    AddDesignFontFiles();
    setFont(DesignFont());
    // The main window ends the program itself; the About panel never does.
    setQuitOnLastWindowClosed(false);
    QAccessible::installFactory(AccessibleAsWindow);
    QAccessible::installFactory(AccessibleAnnouncer);
    QAccessible::installFactory(AccessibleList);
    QAccessible::installFactory(AccessibleTabs);
    QAccessible::installFactory(AccessibleMenuTitle);
}

} // namespace tolvane
