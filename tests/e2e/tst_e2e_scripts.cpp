// The real program on a real X server: what a user types and clicks ends up,
// byte for byte, in the file File > Save COS writes.
#include "designed_places.h"
#include "expected_files.h"
#include "tolvane_app.h"
#include "ui/std_text.h"
#include "x_session_test.h"

#include <QTest>

class TestE2eScripts : public XSessionTest {
    Q_OBJECT

private slots:
    void startsWithTitleAndSavesAnEmptyScript();
    void savesTheFoodScriptOfTheFoodsTab();
    void vendorForALiquidCarriesItsInfusion();
    void savesTheUsersOwnLinesWithCrLf_data();
    void savesTheUsersOwnLinesWithCrLf();
    void movesTextAlongTheLongestLine();
};

void TestE2eScripts::startsWithTitleAndSavesAnEmptyScript()
{
    const TolvaneApp app(X());
    QVERIFY2(
        app.Started(),
        qPrintable(
            QStringLiteral("no window titled \"%1\"").arg(tolvane::ToQt(tolvane::design::Title))));
    QCOMPARE(app.SaveAndRead(QStringLiteral("New Object.cos")), QByteArray("\"\"\r\n"));
}

void TestE2eScripts::savesTheFoodScriptOfTheFoodsTab()
{
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.ClickTab(place::FoodsTab);
    app.Retype(place::NameField, QStringLiteral("Fruit bowl"));
    app.Retype(place::FamilyField, QStringLiteral("2"));
    app.Retype(place::GenusField, QStringLiteral("3"));
    app.Retype(place::SpeciesField, QStringLiteral("4"));
    app.Click(place::FoodField4);
    app.Type(QStringLiteral("snde chwp"));
    app.Keys({QStringLiteral("Return")});
    app.Type(QStringLiteral("kill ownr"));
    app.Click(place::Command1);

    QCOMPARE(app.SaveAndRead(QStringLiteral("Fruit bowl.cos")),
             SavedFile(FoodScript(QStringLiteral("Fruit bowl"), QStringLiteral("2 3 4"),
                                  QStringLiteral("33752064"),
                                  {QStringLiteral("snde chwp"), QStringLiteral("kill ownr")})));
}

void TestE2eScripts::vendorForALiquidCarriesItsInfusion()
{
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.Click(place::Option2);
    app.ClickTab(place::InfusionsTab);
    QVERIFY(app.PickFromList(place::Infusion1, QStringLiteral("Energy")));
    QVERIFY(app.PickFromList(place::Amount1, QStringLiteral("200")));
    app.ClickTab(place::VendorsTab);
    app.Click(place::Command2);

    const QString fileName = QStringLiteral("New Object.cos");
    const auto saved = app.SaveAndRead(fileName);
    QVERIFY(saved.startsWith('"') && saved.endsWith("\"\r\n"));
    const QStringList lines =
        QString::fromUtf8(saved.mid(1).chopped(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("* COS done by Tolvane"),
                                           QStringLiteral("* Auto Vendor")}));
    QCOMPARE(lines.last(), QStringLiteral("endm"));
    QCOMPARE(lines.count(QStringLiteral("snde drnk")), 2);
    QCOMPARE(lines.count(QStringLiteral("snde chwp")), 0);
    QVERIFY(lines.contains(QStringLiteral("stim writ norn 10 255 0 0 0 0 99 200 0 0 0 0")));

    // A created family whose class number overflows is refused: the box keeps
    // the last script, although another field has changed since.
    app.Retype(place::QuantityField, QStringLiteral("7"));
    app.Retype(place::VendorField2, QStringLiteral("128"));
    app.Click(place::Command2);
    QCOMPARE(app.SaveAndRead(fileName), saved);

    // The same click with a family that fits does generate, with the new quantity.
    app.Retype(place::VendorField2, QStringLiteral("127"));
    app.Click(place::Command2);
    const auto regenerated = app.SaveAndRead(fileName);
    QVERIFY(regenerated.contains("\r\nquantity 7\r\n"));
    QVERIFY(regenerated.contains("\r\nscrp 127 0 0 1\r\n"));
}

void TestE2eScripts::savesTheUsersOwnLinesWithCrLf_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two lines") << QStringList{QStringLiteral("first line"),
                                              QStringLiteral("second line")};
    QTest::newRow("an empty line between")
        << QStringList{QStringLiteral("above"), QString(), QStringLiteral("below")};
    QTest::newRow("Enter at the end") << QStringList{QStringLiteral("last"), QString()};
}

void TestE2eScripts::savesTheUsersOwnLinesWithCrLf()
{
    QFETCH(const QStringList, lines);
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    app.Click(place::ScriptField);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            app.Keys({QStringLiteral("Return")});
        }
        if (!lines[i].isEmpty()) {
            app.Type(lines[i]);
        }
    }
    QCOMPARE(app.SaveAndRead(QStringLiteral("New Object.cos")), SavedFile(lines));
}

// A drag inside the script box along a line near the longest a box takes:
// the text moved leaves the line before it goes back in, so the line keeps
// its length and the move is taken, not refused as too long.
void TestE2eScripts::movesTextAlongTheLongestLine()
{
    const TolvaneApp app(X());
    QVERIFY(app.Started());
    // 63 characters doubled nine times: 32,256 in one line, 511 short of the
    // longest.
    const QString typed = QStringLiteral("0123456789abcdef").repeated(4).left(63);
    app.Click(place::ScriptField);
    app.Type(typed);
    for (int doubling = 0; doubling < 9; ++doubling) {
        app.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"), QStringLiteral("ctrl+End"),
                  QStringLiteral("ctrl+v")});
    }
    // Twelve rows of the wrapped line from its start, more than 511
    // characters, chosen; the box shows their end, above the cursor.
    app.Keys({QStringLiteral("ctrl+Home")});
    app.Keys(QStringList(12, QStringLiteral("shift+Down")));
    const QPoint box = place::ScriptField;
    app.Drag(box + QPoint(-100, -30), box + QPoint(100, 30));

    const QByteArray saved = app.SaveAndRead(QStringLiteral("New Object.cos"));
    QCOMPARE(app.VisibleWindows(), QStringList{app.Window()});
    QCOMPARE(saved.size(), 63 * 512 + 4);
    // Moved: the line no longer starts as typed.
    QVERIFY(!saved.startsWith('"' + (typed + typed).toLatin1()));
}

QTEST_GUILESS_MAIN(TestE2eScripts)
#include "tst_e2e_scripts.moc"
