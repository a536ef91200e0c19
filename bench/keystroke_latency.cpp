// How long the window takes to answer: one character typed into FamilyField
// until ClassField holds the new class, and one Generate press on the Foods
// tab until ScriptField holds the new script. The "repainted" rows also let
// the window draw the change, as the user would see it.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench/keystroke_latency
// (or under scripts/with-x-server for the real display path).
#include "core/food_script.h"
#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

// Each row measures a window of its own.
class KeystrokeLatency : public WindowFixture {
    Q_OBJECT

private slots:
    void familyKeyToClass_data();
    void familyKeyToClass();
    void generatePressToScript_data();
    void generatePressToScript();

private:
    static void RepaintedOrNot();
};

void KeystrokeLatency::RepaintedOrNot()
{
    QTest::addColumn<bool>("repainted");
    QTest::newRow("text") << false;
    QTest::newRow("repainted") << true;
}

void KeystrokeLatency::familyKeyToClass_data()
{
    RepaintedOrNot();
}

// Each key replaces the whole family, alternating 1 and 2, so that every key
// changes the class.
void KeystrokeLatency::familyKeyToClass()
{
    QFETCH(bool, repainted);
    auto* family = Find<QLineEdit>(Window(), QStringLiteral("FamilyField"));
    auto* classField = Find<QLineEdit>(Window(), QStringLiteral("ClassField"));
    family->setFocus();

    QSignalSpy classChanges(classField, &QLineEdit::textChanged);

    int keys = 0;
    QBENCHMARK
    {
        family->selectAll();
        QTest::keyClick(family, ++keys % 2 ? Qt::Key_1 : Qt::Key_2);
        if (repainted) {
            QCoreApplication::processEvents();
        }
    }
    QCOMPARE(classChanges.count(), keys);
    QCOMPARE(family->text(), keys % 2 ? QStringLiteral("1") : QStringLiteral("2"));
    QCOMPARE(classField->text(),
             keys % 2 ? QStringLiteral("16777216") : QStringLiteral("33554432"));
}

void KeystrokeLatency::generatePressToScript_data()
{
    RepaintedOrNot();
}

// Every press puts the whole script into the box anew, even when it reads as
// before: each press is counted against the box's changes.
void KeystrokeLatency::generatePressToScript()
{
    QFETCH(bool, repainted);
    Find<QTabBar>(Window(), QStringLiteral("SSTab1Headers"))->setCurrentIndex(2);
    auto* generate = Find<QPushButton>(Window(), QStringLiteral("Command1"));
    auto* script = Find<QPlainTextEdit>(Window(), QStringLiteral("ScriptField"));
    QSignalSpy scriptChanges(script, &QPlainTextEdit::textChanged);

    int presses = 0;
    QBENCHMARK
    {
        ++presses;
        QTest::mouseClick(generate, Qt::LeftButton);
        if (repainted) {
            QCoreApplication::processEvents();
        }
    }
    QCOMPARE(scriptChanges.count(), presses);
    QCOMPARE(script->toPlainText(),
             QString::fromStdString(tolvane::GenerateFood(tolvane::ObjectFields{}))
                 .replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

TOLVANE_GUI_TEST_MAIN(KeystrokeLatency)
#include "keystroke_latency.moc"
