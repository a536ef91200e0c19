// The program's start-up, part by part: this test runs inside the same
// application object as the program, so a part it stops installing fails here.
#include "gui_test_main.h"
#include "ui/deferred_icon_style.h"
#include "ui/design_font.h"
#include "ui/form_description.h"
#include "ui/main_window.h"
#include "ui/std_text.h"

#include <QAccessible>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <memory>

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void setUpBeforeAnyWindow();
#ifndef Q_OS_WIN
    void survivesAWritePastTheFileSizeLimit();
#endif
    void windowIsAnnouncedAsAWindow();
    void qtTextsInTheUsersLanguage();
};

// What the program sets up before its window exists: a style that looks the
// standard icons up only when one is drawn, the design font, the name of its
// desktop entry, and that only the main window ends the program.
void TestApplication::setUpBeforeAnyWindow()
{
    QVERIFY(dynamic_cast<const tolvane::DeferredIconStyle*>(QApplication::style()));
    QCOMPARE(QApplication::font(), tolvane::DesignFont());
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.tolvane.Tolvane"));
    QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
}

#ifndef Q_OS_WIN
// A save past a file-size limit fails with an error the save reports.
void TestApplication::survivesAWritePastTheFileSizeLimit()
{
    struct sigaction action {};
    QCOMPARE(sigaction(SIGXFSZ, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_IGN);
}
#endif

void TestApplication::windowIsAnnouncedAsAWindow()
{
    tolvane::Main window;
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(announced);
    QCOMPARE(announced->role(), QAccessible::Window);
    QCOMPARE(announced->text(QAccessible::Name), tolvane::ToQt(tolvane::design::Title));
}

// CTest runs this suite with German as the user's language (LANGUAGE=de):
// Qt's own texts are German where Qt's translations are installed, and the
// program's own texts stay the design's.
void TestApplication::qtTextsInTheUsersLanguage()
{
    if (!QLocale().uiLanguages().value(0).startsWith(QLatin1String("de"))) {
        QSKIP("the user's language is not German (run with LANGUAGE=de)");
    }
    const QString catalogue =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1String("/qtbase_de.qm");
    if (!QFile::exists(catalogue)) {
        QSKIP(qPrintable(catalogue + QLatin1String(" is missing (Debian: qt6-translations-l10n)")));
    }
    tolvane::Main window;
    auto* script = window.findChild<QPlainTextEdit*>(QStringLiteral("ScriptField"));
    const std::unique_ptr<QMenu> menu(script->createStandardContextMenu());
    QStringList items;
    for (const QAction* item : menu->actions()) {
        if (!item->isSeparator()) {
            items << item->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
    QCOMPARE(items, (QStringList{"&Rückgängig", "Wieder&herstellen", "&Ausschneiden", "&Kopieren",
                                 "Einf&ügen", "Löschen", "Alles auswählen"}));
    // The buttons a message box may have.
    QCOMPARE(QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Cancel)
                 .button(QMessageBox::Cancel)
                 ->text(),
             QStringLiteral("Abbrechen"));
    QCOMPARE(window.findChild<QMenu*>(QStringLiteral("FileMNU"))->title(), QStringLiteral("&File"));
    QCOMPARE(window.findChild<QAction*>(QStringLiteral("SaveMNU"))->text(),
             QStringLiteral("Save COS"));
}

TOLVANE_GUI_TEST_MAIN(TestApplication)
#include "tst_application.moc"
