#include "find.h"
#include "gui_test_main.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace {

constexpr int OneMegabyte = 1 << 20;

// The texts every line-free field gets, and the numbers family, genus and
// species get (on the window and for the vendor's created object).
const char* const TextFields[] = {"QuantityField", "UsedField",   "FoodField1",
                                  "FoodField2",    "FoodField3",  "DollsField1",
                                  "DollsField2",   "DollsField3", "VendorField1"};
const char* const NumberFields[] = {"FamilyField",  "GenusField",   "SpeciesField",
                                    "VendorField2", "VendorField3", "VendorField4"};

// How the file writes every line break, whatever the text held.
QString WithCrLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

class TestLargeInput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void generateAndSave_data();
    void generateAndSave();

private:
    void Enter(const QString& name, const QString& text, bool paste);

    std::optional<WindowFixture> ui_;
};

void TestLargeInput::init()
{
    ui_.emplace();
    QVERIFY2(ui_->Error().isEmpty(), qPrintable(ui_->Error()));
}

void TestLargeInput::cleanup()
{
    const int beeps = ui_->Beeps();
    const QStringList warnings = ui_->Warnings();
    ui_.reset();
    QCOMPARE(beeps, 0);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

// Sets a field's text, or pastes it over the field's whole text.
void TestLargeInput::Enter(const QString& name, const QString& text, bool paste)
{
    auto* box = Find<QLineEdit>(ui_->Window(), name);
    if (!paste) {
        box->setText(text);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    box->selectAll();
    box->paste();
    QCOMPARE(box->text(), text);
}

void TestLargeInput::generateAndSave_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("paste");

    const QString mixed = QStringLiteral("Crème brûlée 菓子 🍰 שלום עולם ");
    QString megabyteOfMixed;
    while (megabyteOfMixed.toUtf8().size() < OneMegabyte) {
        megabyteOfMixed += mixed.repeated(1024);
    }
    const QString megabyteNumber = QString(OneMegabyte - 1, QLatin1Char('0')) + QLatin1Char('1');

    QTest::newRow("1 MB unbroken")
        << QString(OneMegabyte, QLatin1Char('x')) << megabyteNumber << false;
    QTest::newRow("1 MB of accents, CJK, emoji, right-to-left")
        << megabyteOfMixed << QStringLiteral("1") << false;
    QTest::newRow("pasted, with line breaks")
        << QStringLiteral("first\r\nsecond\nthird\rfourth") << QStringLiteral("-1") << true;
}

void TestLargeInput::generateAndSave()
{
    QFETCH(QString, text);
    QFETCH(QString, number);
    QFETCH(bool, paste);

    for (const char* name : TextFields) {
        Enter(QString::fromLatin1(name), text, paste);
    }
    for (const char* name : NumberFields) {
        Enter(QString::fromLatin1(name), number, paste);
    }
    auto* eaten = Find<QPlainTextEdit>(ui_->Window(), QStringLiteral("FoodField4"));
    QGuiApplication::clipboard()->setText(text);
    eaten->paste();

    const QString classText =
        number == QLatin1String("-1") ? QStringLiteral("-16843008") : QStringLiteral("16843008");
    const QByteArray name = WithCrLf(QStringLiteral("name ") + text + QLatin1Char('\n')).toUtf8();
    const QByteArray scrp = WithCrLf(QStringLiteral("\nscrp %1 %1 %1 ").arg(number)).toUtf8();

    for (const char* button : {"Command1", "Command2", "Command3", "Command4"}) {
        // The name goes into the script; the file gets a name the system takes.
        Enter(QStringLiteral("NameField"), text, paste);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(Find<QPushButton>(ui_->Window(), QString::fromLatin1(button)),
                          Qt::LeftButton);
        Find<QLineEdit>(ui_->Window(), QStringLiteral("NameField"))
            ->setText(QStringLiteral("saved"));
        Trigger(ui_->Window(), "SaveMNU");
        qInfo("%s, %s: Generate + Save took %lld ms", QTest::currentDataTag(), button,
              clock.elapsed());

        QFile saved(QStringLiteral("saved.cos"));
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.errorString()));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("\"* COS done by Tolvane\r\n"));
        QVERIFY(bytes.endsWith("\r\nendm\"\r\n"));
        QVERIFY(bytes.contains(name));
        QVERIFY(bytes.contains(scrp));
        QVERIFY(bytes.contains("\r\nsetv clas " + classText.toLatin1() + "\r\n"));
        // Every line break is a CR LF pair.
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    }
}

TOLVANE_GUI_TEST_MAIN(TestLargeInput)
#include "tst_large_input.moc"
