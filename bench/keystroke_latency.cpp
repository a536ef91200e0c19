// How long the window takes to answer: one character typed into FamilyField
// until ClassField holds the new class, and one Generate press on the Foods
// tab until ScriptField holds the new script. The "repainted" rows also let
// the window draw the change, as the user would see it.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench/keystroke_latency
// (or under scripts/with-x-server for the real display path).
#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <optional>

class KeystrokeLatency : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void familyKeyToClass_data();
    void familyKeyToClass();
    void generatePressToScript_data();
    void generatePressToScript();

private:
    static void RepaintedOrNot();

    std::optional<WindowFixture> ui_;
};

void KeystrokeLatency::initTestCase()
{
    ui_.emplace();
    QVERIFY2(ui_->Error().isEmpty(), qPrintable(ui_->Error()));
}

void KeystrokeLatency::cleanupTestCase()
{
    const QStringList warnings = ui_->Warnings();
    ui_.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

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
    auto* family = Find<QLineEdit>(ui_->Window(), QStringLiteral("FamilyField"));
    auto* classField = Find<QLineEdit>(ui_->Window(), QStringLiteral("ClassField"));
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
    family->setText(QStringLiteral("0"));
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
    Find<QTabBar>(ui_->Window(), QStringLiteral("SSTab1Headers"))->setCurrentIndex(2);
    auto* generate = Find<QPushButton>(ui_->Window(), QStringLiteral("Command1"));
    auto* script = Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("ScriptField"));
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
    QVERIFY2(script->toPlainText().startsWith(
                 QStringLiteral("* COS done by Tolvane\n* Auto Food\nname New Object\n")),
             qPrintable(script->toPlainText()));
}

TOLVANE_GUI_TEST_MAIN(KeystrokeLatency)
#include "keystroke_latency.moc"
