/*
 * Checks the four script generators, each of which turns an ObjectFields into one script text
 * whose lines are joined by CRLF. Default fields must give exactly the expected scripts. The
 * family, genus and species fields must fill the scrp lines, and for the vendor the created
 * object's own three must fill its lines. Every text member must arrive unchanged. The food body,
 * the vendor's sound option and its chemical pairs must appear as set. Rows carry the generator as
 * a Builder, so one test body serves all four.
 */
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"
#include "script_lines.h"

#include <QTest>

#include <functional>
#include <string>

using namespace tolvane;

using Builder = std::function<std::string(const ObjectFields&)>;
// Q_DECLARE_METATYPE lets the std::function type serve as a QTest column and be read back by
// QFETCH.
Q_DECLARE_METATYPE(Builder)

static std::string VendorWithCreatedClass0(const ObjectFields& fields)
{
    // GenerateVendor takes the created object's class as a second argument. Fixing it at "0" fits
    // the one-argument Builder, and it shows as the setv clas 0 after the second new: simp line.
    return GenerateVendor(fields, "0");
}

class TestScripts : public QObject {
    Q_OBJECT

private slots:
    void startValues_data();
    void startValues();
    void scrpLinesCarryTheirOwnNumbers_data();
    void scrpLinesCarryTheirOwnNumbers();
    void valuesTravelVerbatim_data();
    void valuesTravelVerbatim();
    void foodBodyKeepsItsLines();
    void vendorSoundAndChemicals();
};

void TestScripts::startValues_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<std::string>("expected");

    // The expected texts are what ObjectFields{} yields. In the food script the empty body leaves
    // an empty line between scrp 0 0 0 1 and endm.
    QTest::newRow("food") << Builder(GenerateFood)
                          << JoinedByCrLf({
                                 "* COS done by Tolvane",
                                 "* Auto Food",
                                 "name New Object",
                                 "quantity 255",
                                 "used 0",
                                 "",
                                 "inst",
                                 "new: simp food 3 3 3500 0",
                                 "setv clas 0",
                                 "setv attr 67",
                                 "bhvr 0 1",
                                 "edit",
                                 "scrp 0 0 0 1",
                                 "",
                                 "endm",
                             });
    QTest::newRow("infusion") << Builder(GenerateInfusion)
                              << JoinedByCrLf({
                                     "* COS done by Tolvane",
                                     "* Auto Infusion",
                                     "name New Object",
                                     "quantity 255",
                                     "used 0",
                                     "",
                                     "inst",
                                     "new: simp zzzz 1 6 3500 0",
                                     "setv clas 0",
                                     "setv attr 255",
                                     "bhvr 0 1",
                                     "mesg writ targ 8",
                                     "endm",
                                     "scrp 0 0 0 7",
                                     "tick 20",
                                     "endm",
                                     "scrp 0 0 0 9",
                                     "stim writ norn 10 255 0 0 0 0 0 0 0 0 0 0",
                                     "kill ownr",
                                     "endm",
                                 });
    QTest::newRow("doll") << Builder(GenerateDoll)
                          << JoinedByCrLf({
                                 "* COS done by Tolvane",
                                 "* Auto Infusion",
                                 "name New Object",
                                 "quantity 255",
                                 "used 0",
                                 "",
                                 "inst",
                                 "sys: wtop",
                                 "vrsn 2",
                                 "new: simp pets 24 1 3500 0",
                                 "setv clas 0",
                                 "setv attr 67",
                                 "bhvr 0 1",
                                 "mvto 2712 892",
                                 "sys: camt",
                                 "mesg writ targ 8",
                                 "endm",
                                 "scrp 0 0 0 1",
                                 "stim writ from 0 255 0 0 40 50 42 50 23 50 34 50",
                                 "setv actv 0",
                                 "endm",
                                 "scrp 0 0 0 4",
                                 "stim writ from 0 255 0 0 40 50 42 50 23 50 34 50",
                                 "endm",
                             });
    // The vendor script holds two objects. The machine comes first, with its scrp 1 and 17. The
    // created object comes from the second inst, which sits inside the machine's scrp 1 body, and
    // its scrp 1, 5 and 17 follow.
    QTest::newRow("vendor") << Builder(VendorWithCreatedClass0)
                            << JoinedByCrLf({
                                   "* COS done by Tolvane",
                                   "* Auto Vendor",
                                   "name New Object",
                                   "quantity 255",
                                   "used 0",
                                   "",
                                   "inst",
                                   "new: simp milk 10 0 3500 0",
                                   "setv clas 0",
                                   "mvto 2800 820",
                                   "sys: cmra 2600 724",
                                   "setv attr 66",
                                   "bhvr 1 1",
                                   "mesg writ targ 8",
                                   "endm",
                                   "scrp 0 0 0 1",
                                   "anim [0123456789]",
                                   "snde vend",
                                   "over",
                                   "pose 0",
                                   "setv actv 0",
                                   "inst",
                                   "new: simp milk 3 10 3500 0",
                                   "setv clas 0",
                                   "mvto 2695 889",
                                   "setv attr 67",
                                   "bhvr 1 1",
                                   "mesg writ targ 8",
                                   "endm",
                                   "scrp 0 0 0 17",
                                   "impt 3",
                                   "aim: 0",
                                   "appr",
                                   "touc",
                                   "mesg writ _it_ 0",
                                   "endm",
                                   "scrp 0 0 0 1",
                                   "doif obv0 lt 5",
                                   "stim writ norn 10 255 0 0 0 0 0 0 0 0 0 0",
                                   "snde chwp",
                                   "addv obv0 1",
                                   "doif obv0 ge 5",
                                   "pose 1",
                                   "endi",
                                   "endi",
                                   "setv actv 0",
                                   "endm",
                                   "scrp 0 0 0 5",
                                   "snde drop",
                                   "doif pose eq 1",
                                   "wait 10",
                                   "kill targ",
                                   "endi",
                                   "endm",
                                   "scrp 0 0 0 17",
                                   "drop",
                                   "impt 3",
                                   "aim: 0",
                                   "appr",
                                   "touc",
                                   "wait 7",
                                   "mesg writ _it_ 4",
                                   "wait 7",
                                   "reps 3",
                                   "reps 3",
                                   "pose 73",
                                   "wait 8",
                                   "snde chwp",
                                   "pose 74",
                                   "mesg writ _it_ 0",
                                   "wait 8",
                                   "repe",
                                   "pose 12",
                                   "wait 5",
                                   "mesg writ _it_ 5",
                                   "impt 0",
                                   "wait 20",
                                   "done",
                                   "endm",
                               });
}

void TestScripts::startValues()
{
    QFETCH(Builder, build);
    QFETCH(std::string, expected);

    const std::string script = build(ObjectFields{});
    QCOMPARE(script, expected);
    // The last line, endm, has no CRLF after it.
    QVERIFY(script.ends_with("\r\nendm"));
}

void TestScripts::scrpLinesCarryTheirOwnNumbers_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QStringList>("expected");

    // The object's family, genus and species are "01 002 -03"; the created
    // object's, on the Vendors tab, "07 008 -09": each as typed.
    QTest::newRow("food") << Builder(GenerateFood) << QStringList{"scrp 01 002 -03 1"};
    QTest::newRow("infusion") << Builder(GenerateInfusion)
                              << QStringList{"scrp 01 002 -03 7", "scrp 01 002 -03 9"};
    QTest::newRow("doll") << Builder(GenerateDoll)
                          << QStringList{"scrp 01 002 -03 1", "scrp 01 002 -03 4"};
    QTest::newRow("vendor: the machine's two, then the created object's three")
        << Builder(VendorWithCreatedClass0)
        << QStringList{"scrp 01 002 -03 1", "scrp 01 002 -03 17", "scrp 07 008 -09 1",
                       "scrp 07 008 -09 5", "scrp 07 008 -09 17"};
}

void TestScripts::scrpLinesCarryTheirOwnNumbers()
{
    QFETCH(Builder, build);
    QFETCH(QStringList, expected);

    // The numbers are given with leading zeros and a sign, so any reformatting of them as integers
    // would show in the compare.
    ObjectFields fields;
    fields.FamilyField = "01";
    fields.GenusField = "002";
    fields.SpeciesField = "-03";
    fields.VendorField2 = "07";
    fields.VendorField3 = "008";
    fields.VendorField4 = "-09";
    QStringList scrp;
    // Only the lines that start with scrp are kept, in the order they appear, so each expected
    // list follows the script's order.
    for (const QString& line :
         QString::fromStdString(build(fields)).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QStringLiteral("scrp"))) {
            scrp << line;
        }
    }
    QCOMPARE(scrp, expected);
}

void TestScripts::valuesTravelVerbatim_data()
{
    QTest::addColumn<std::string>("value");

    // Each row is a value that a trimming, quoting, encoding or numeric step would alter: empty,
    // padded, quoted, multibyte UTF-8, or digits followed by a letter.
    QTest::newRow("empty") << std::string();
    QTest::newRow("blanks around") << std::string("  two  blanks  ");
    QTest::newRow("quotes") << std::string(R"(say "hi" and 'bye')");
    QTest::newRow("non-ASCII") << std::string("Crème brûlée 菓子 🍰 שלום");
    QTest::newRow("not a number") << std::string("07x");
}

// Every text member stands in every script that uses it, unchanged.
void TestScripts::valuesTravelVerbatim()
{
    QFETCH(std::string, value);

    // Angle brackets mark where the value starts and ends, so a trimmed or dropped value, even an
    // empty one, cannot still match.
    const std::string v = "<" + value + ">";
    ObjectFields fields;
    // All seventeen text members take the same value, so each piece checked below must hold it
    // wherever a member lands.
    for (std::string* member :
         {&fields.NameField, &fields.QuantityField, &fields.UsedField, &fields.FamilyField,
          &fields.GenusField, &fields.SpeciesField, &fields.ClassField, &fields.FoodField1,
          &fields.FoodField2, &fields.FoodField3, &fields.DollsField1, &fields.DollsField2,
          &fields.DollsField3, &fields.VendorField1, &fields.VendorField2, &fields.VendorField3,
          &fields.VendorField4}) {
        *member = v;
    }
    // The trailing empty string makes the joined header end in a CRLF after inst.
    const std::string header =
        JoinedByCrLf({"name " + v, "quantity " + v, "used " + v, "", "inst", ""});
    const std::string image = "\r\nnew: simp " + v + " " + v + " " + v + " 3500 0\r\n";
    // The scrp piece ends in a space, so each script's own event number is appended below: 1, 4, 9
    // and 17.
    const std::string scrp = "\r\nscrp " + v + " " + v + " " + v + " ";
    const std::string clas = "\r\nsetv clas " + v + "\r\n";

    const auto contains = [](const std::string& script, const std::string& piece) {
        return script.find(piece) != std::string::npos;
    };
    const std::string food = GenerateFood(fields);
    QVERIFY(contains(food, header));
    QVERIFY(contains(food, image));
    QVERIFY(contains(food, clas));
    QVERIFY(contains(food, scrp + "1\r\n"));

    const std::string doll = GenerateDoll(fields);
    QVERIFY(contains(doll, header));
    QVERIFY(contains(doll, image));
    QVERIFY(contains(doll, scrp + "4\r\n"));

    const std::string infusion = GenerateInfusion(fields);
    QVERIFY(contains(infusion, header));
    QVERIFY(contains(infusion, clas));
    QVERIFY(contains(infusion, scrp + "9\r\n"));

    const std::string vendor = GenerateVendor(fields, "created");
    QVERIFY(contains(vendor, header));
    // The created object's new: simp line takes one member's value and keeps 3 10 as in the
    // default script. Its class comes from the second argument, not from ClassField.
    QVERIFY(contains(vendor, "\r\nnew: simp " + v + " 3 10 3500 0\r\nsetv clas created\r\n"));
    QVERIFY(contains(vendor, scrp + "17\r\n"));
}

void TestScripts::foodBodyKeepsItsLines()
{
    ObjectFields fields;
    fields.FamilyField = "2";
    // FoodField3 and FoodField2 give the two numbers after food, in that order, so 5 and 3 yield
    // new: simp food 5 3.
    fields.FoodField2 = "3";
    fields.FoodField3 = "5";

    fields.FoodField4 = "stim writ from 0 255\r\nendi";
    const std::string twoLines = GenerateFood(fields);
    // FamilyField 2, with genus and species at their defaults, gives scrp 2 0 0 1. The body
    // follows that line as given, with its inner CRLF kept.
    QVERIFY(twoLines.ends_with("\r\nscrp 2 0 0 1\r\nstim writ from 0 255\r\nendi\r\nendm"));
    QVERIFY(twoLines.find("\r\nnew: simp food 5 3 3500 0\r\n") != std::string::npos);

    // A body ending in a line break leaves an empty line before "endm".
    fields.FoodField4 = "stim writ from 0 255\r\n";
    QVERIFY(GenerateFood(fields).ends_with("\r\nstim writ from 0 255\r\n\r\nendm"));
}

void TestScripts::vendorSoundAndChemicals()
{
    ObjectFields fields;
    // With Option1 false, drnk replaces every chwp, both where obv0 rises and in the loop with
    // pose 74.
    fields.Option1 = false;
    // Each chemical is paired with its amount: 69 1, 99 200, 236 0 and 255 255. These fill the
    // eight places after 10 255 0 0 that hold zeros by default.
    fields.Infusion = {69, 99, 236, 255};
    fields.Amount = {1, 200, 0, 255};

    // The class is passed as text and must stand unchanged in the setv clas line.
    const std::string liquid = GenerateVendor(fields, "16909056");
    QCOMPARE(liquid.find("chwp"), std::string::npos);
    QVERIFY(liquid.find("\r\nsnde drnk\r\naddv obv0 1\r\n") != std::string::npos);
    QVERIFY(liquid.find("\r\nsnde drnk\r\npose 74\r\n") != std::string::npos);
    QVERIFY(liquid.find("\r\nstim writ norn 10 255 0 0 69 1 99 200 236 0 255 255\r\nsnde drnk") !=
            std::string::npos);
    QVERIFY(liquid.find("\r\nsetv clas 16909056\r\n") != std::string::npos);

    // The infusion uses the same pairs in its final stim, before kill ownr.
    QVERIFY(GenerateInfusion(fields).ends_with(
        "\r\nstim writ norn 10 255 0 0 69 1 99 200 236 0 255 255\r\nkill ownr\r\nendm"));
}

// QTEST_APPLESS_MAIN runs the slots with no application object, since these string checks need
// none.
QTEST_APPLESS_MAIN(TestScripts)
#include "tst_scripts.moc"
