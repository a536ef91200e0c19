/*
 * Tests the four generator runs, food, infusion, doll and vendor, as table rows. Each row pairs a
 * run function with a setup that writes some fields of a default ObjectFields. It also gives what
 * the run must report: the completion flag, ClassUpdated, whether a script comes back, Beep,
 * ClassField afterwards and one line the script must hold. outcome_data adds hand-written rows,
 * then one generated row for each required field emptied on its own; outcome applies the setup,
 * makes one run and compares. Two further tests follow the infusion's two presses and check that a
 * typed class never reaches a script.
 */
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"

#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tolvane;

using Run = GenerationOutcome (*)(ObjectFields&, bool&);
using Setup = std::function<void(ObjectFields&)>;
// Declared as metatypes so both can be QTest data columns.
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Setup)

// One field given a text before the run.
static Setup With(std::string ObjectFields::*member, std::string text)
{
    // Member pointer and text are captured by value, so the setup still works after With returns,
    // when outcome calls it on its own fields.
    return [=](ObjectFields& fields) { fields.*member = text; };
}

// Two fields written in order, first then second, for rows where an emptied field must meet a
// particular second value.
static Setup With(std::string ObjectFields::*first, std::string firstText,
                  std::string ObjectFields::*second, std::string secondText)
{
    return [=](ObjectFields& fields) {
        fields.*first = firstText;
        fields.*second = secondText;
    };
}

class TestRuns : public QObject {
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
    void infusionSecondPressBuilds();
    void handTypedClassNeverReachesAScript();
};

void TestRuns::outcome_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("classUpdated");
    QTest::addColumn<bool>("script");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<std::string>("classField"); // the snapshot's, after the run
    QTest::addColumn<std::string>("scriptHas");  // a line the script must hold

    using F = ObjectFields;
    // Leaves every field at its default, so these rows test the runs on untouched fields.
    const Setup startValues = [](ObjectFields&) {};
    // Fills scriptHas in rows that expect no script, where outcome never reads it.
    const std::string none;

    // clang-format off
    QTest::newRow("food, start values")              << &RunFood << startValues                         << true  << true  << true  << false << std::string("0") << std::string("\r\nsetv clas 0\r\n");
    // The blank is kept as typed, so the line reads "quantity", a separating space, the blank,
    // then CR LF.
    QTest::newRow("food, blank quantity is filled")  << &RunFood << With(&F::QuantityField, " ")        << true  << true  << true  << false << std::string("0") << std::string("\r\nquantity  \r\n");
    QTest::newRow("food, empty name is fine")        << &RunFood << With(&F::NameField, "")             << true  << true  << true  << false << std::string("0") << std::string("\r\nname \r\n");
    // With the start position empty, nothing is updated and the typed class "99" survives in
    // ClassField.
    QTest::newRow("food, empty start position keeps a typed class") << &RunFood << With(&F::FoodField2, "", &F::ClassField, "99") << false << false << false << false << std::string("99") << none;
    // Family 128 sets ClassField to "Invalid" and still reports complete, yet gives no script.
    QTest::newRow("food, family 128 stops on Invalid") << &RunFood << With(&F::FamilyField, "128")      << true  << true  << false << false << std::string("Invalid") << none;
    QTest::newRow("food, species not a number")      << &RunFood << With(&F::SpeciesField, "x")         << true  << true  << false << false << std::string("Invalid") << none;

    QTest::newRow("infusion, start values")          << &RunInfusion << startValues                     << true  << true  << true  << false << std::string("0") << std::string("\r\nsetv clas 0\r\n");
    QTest::newRow("infusion, empty class is refilled") << &RunInfusion << With(&F::ClassField, "")      << false << true  << false << false << std::string("0") << none;
    // Even with UsedField empty the infusion rewrites the class: family 2 gives 2 × 2^24 =
    // 33554432, the same shift that family 1 gives as 16777216 below.
    QTest::newRow("infusion, empty used still recomputes") << &RunInfusion << With(&F::UsedField, "", &F::FamilyField, "02") << false << true << false << false << std::string("33554432") << none;
    QTest::newRow("infusion, family 200 builds with Invalid") << &RunInfusion << With(&F::FamilyField, "200") << true << true << true << false << std::string("Invalid") << std::string("\r\nsetv clas Invalid\r\n");
    QTest::newRow("infusion, family 02 as typed")    << &RunInfusion << With(&F::FamilyField, "02")     << true  << true  << true  << false << std::string("33554432") << std::string("\r\nscrp 02 0 0 9\r\n");

    QTest::newRow("doll, start values")              << &RunDoll << startValues                         << true  << true  << true  << false << std::string("0") << std::string("\r\nnew: simp pets 24 1 3500 0\r\n");
    QTest::newRow("doll, blank number of images")    << &RunDoll << With(&F::DollsField3, " ")          << true  << true  << true  << false << std::string("0") << std::string("\r\nnew: simp pets 24   3500 0\r\n");
    QTest::newRow("doll, empty start image keeps a typed class") << &RunDoll << With(&F::DollsField2, "", &F::ClassField, "99") << false << false << false << false << std::string("99") << none;
    QTest::newRow("doll, family 200 builds with Invalid") << &RunDoll << With(&F::FamilyField, "200")   << true  << true  << true  << false << std::string("Invalid") << std::string("\r\nsetv clas Invalid\r\n");

    QTest::newRow("vendor, start values")            << &RunVendor << startValues                       << true  << true  << true  << false << std::string("0") << std::string("\r\nsnde chwp\r\n");
    // An empty created family ends the vendor run with nothing updated and no beep.
    QTest::newRow("vendor, empty created family is silent") << &RunVendor << With(&F::VendorField2, "") << false << false << false << false << std::string("0") << none;
    // Out-of-range created parts beep and report complete but update nothing; the rows put the
    // limits at family and species 127 and genus 32767.
    QTest::newRow("vendor, created family of letters beeps") << &RunVendor << With(&F::VendorField2, "abc", &F::FamilyField, "1") << true << false << false << true << std::string("0") << none;
    QTest::newRow("vendor, created family of one blank beeps") << &RunVendor << With(&F::VendorField2, " ") << true << false << false << true << std::string("0") << none;
    QTest::newRow("vendor, created family 128 beeps") << &RunVendor << With(&F::VendorField2, "128")    << true  << false << false << true  << std::string("0") << none;
    QTest::newRow("vendor, created species 128 beeps") << &RunVendor << With(&F::VendorField4, "128")   << true  << false << false << true  << std::string("0") << none;
    QTest::newRow("vendor, created genus 32768 beeps") << &RunVendor << With(&F::VendorField3, "32768") << true  << false << false << true  << std::string("0") << none;
    // The expected numbers follow family × 2^24 + genus × 2^16 + species × 2^8: here 32767 × 65536
    // = 2147418112.
    QTest::newRow("vendor, created genus 32767")     << &RunVendor << With(&F::VendorField3, "32767")   << true  << true  << true  << false << std::string("0") << std::string("\r\nsetv clas 2147418112\r\n");
    // Negative parts are taken signed: -128 × 256 = -32768.
    QTest::newRow("vendor, created species -128")    << &RunVendor << With(&F::VendorField4, "-128")    << true  << true  << true  << false << std::string("0") << std::string("\r\nsetv clas -32768\r\n");
    QTest::newRow("vendor, created family -128")     << &RunVendor << With(&F::VendorField2, "-128")    << true  << true  << true  << false << std::string("0") << std::string("\r\nsetv clas -2147483648\r\n");
    // 127 × 2^24 + 32767 × 2^16 + 127 × 2^8 = 4278157056, printed unsigned rather than wrapped to
    // a negative 32-bit value.
    QTest::newRow("vendor, created class beyond 32 bits") << &RunVendor << Setup([](ObjectFields& f) { f.VendorField2 = "127"; f.VendorField3 = "32767"; f.VendorField4 = "127"; }) << true << true << true << false << std::string("0") << std::string("\r\nsetv clas 4278157056\r\n");
    QTest::newRow("vendor, created 07 as typed")     << &RunVendor << With(&F::VendorField2, "07")      << true  << true  << true  << false << std::string("0") << std::string("\r\nsetv clas 117440512\r\n");
    // Only the machine family touches ClassField in a vendor run; the created class goes to the
    // script alone.
    QTest::newRow("vendor, machine family 200 builds with Invalid") << &RunVendor << With(&F::FamilyField, "200") << true << true << true << false << std::string("Invalid") << std::string("\r\nsetv clas Invalid\r\n");
    // clang-format on

    // Each field a run requires, emptied alone: no script. Only the infusion
    // recomputes the class first.
    using Fields = std::vector<std::pair<const char*, std::string F::*>>;
    // Groups a run with the fields on its own tab; the infusion has none beyond the common ones.
    struct Required {
        const char* run;
        Run function;
        Fields tabFields;
    };
    // Fields every run requires, each emptied in its own row.
    const Fields common = {{"QuantityField", &F::QuantityField}, {"UsedField", &F::UsedField},
                           {"FamilyField", &F::FamilyField},     {"GenusField", &F::GenusField},
                           {"SpeciesField", &F::SpeciesField},   {"ClassField", &F::ClassField}};
    for (const Required& required :
         std::vector<Required>{Required{"food",
                                        &RunFood,
                                        {{"FoodField1", &F::FoodField1},
                                         {"FoodField2", &F::FoodField2},
                                         {"FoodField3", &F::FoodField3}}},
                               Required{"doll",
                                        &RunDoll,
                                        {{"DollsField1", &F::DollsField1},
                                         {"DollsField2", &F::DollsField2},
                                         {"DollsField3", &F::DollsField3}}},
                               Required{"vendor",
                                        &RunVendor,
                                        {{"VendorField1", &F::VendorField1},
                                         {"VendorField2", &F::VendorField2},
                                         {"VendorField3", &F::VendorField3},
                                         {"VendorField4", &F::VendorField4}}},
                               Required{"infusion", &RunInfusion, {}}}) {
        // The infusion alone updates the class even when a field is missing, so its rows expect
        // ClassUpdated.
        const bool recomputes = required.function == &RunInfusion;
        for (const Fields& fields : {common, required.tabFields}) {
            for (const auto& [name, member] : fields) {
                const bool classNumber = member == &F::FamilyField || member == &F::GenusField ||
                                         member == &F::SpeciesField;
                // Default ClassField is "0". The infusion turns an empty family, genus or species
                // into "Invalid", and refills an emptied ClassField back to "0". The other runs
                // leave an emptied ClassField empty.
                std::string classAfter = "0";
                if (recomputes && classNumber) {
                    classAfter = "Invalid";
                } else if (!recomputes && member == &F::ClassField) {
                    classAfter.clear();
                }
                // Every generated row expects incomplete, no script and no beep.
                QTest::addRow("%s, %s emptied alone", required.run, name)
                    << required.function << With(member, "") << false << recomputes << false
                    << false << classAfter << none;
            }
        }
    }
}

void TestRuns::outcome()
{
    QFETCH(Run, run);
    QFETCH(Setup, setup);
    QFETCH(bool, complete);
    QFETCH(bool, classUpdated);
    QFETCH(bool, script);
    QFETCH(bool, beep);
    QFETCH(std::string, classField);
    QFETCH(std::string, scriptHas);

    ObjectFields fields;
    setup(fields);
    bool IsComplete = !complete; // the run must set it, whatever it held
    // The run writes completion through the reference and hands back everything else in the
    // outcome.
    const GenerationOutcome outcome = run(fields, IsComplete);

    QCOMPARE(IsComplete, complete);
    QCOMPARE(outcome.ClassUpdated, classUpdated);
    QCOMPARE(outcome.ScriptText.has_value(), script);
    QCOMPARE(outcome.Beep, beep);
    QCOMPARE(fields.ClassField, classField);
    if (outcome.ScriptText) {
        // Every script is checked to end in CR LF then endm, besides holding the row's line.
        QVERIFY(outcome.ScriptText->ends_with("\r\nendm"));
        QVERIFY2(outcome.ScriptText->find(scriptHas) != std::string::npos, scriptHas.c_str());
    }
}

// An empty class makes the first infusion press refill ClassField with "0" and give no script; the
// second press then finds it filled and builds.
void TestRuns::infusionSecondPressBuilds()
{
    ObjectFields fields;
    fields.ClassField.clear();
    bool IsComplete = true;

    QVERIFY(!RunInfusion(fields, IsComplete).ScriptText);
    QCOMPARE(fields.ClassField, "0");
    QVERIFY(RunInfusion(fields, IsComplete).ScriptText);
}

// With family 1 every run writes the class it computes, 16777216, and none copies the hand-typed
// ClassField into the script.
void TestRuns::handTypedClassNeverReachesAScript()
{
    for (const Run run : {&RunFood, &RunInfusion, &RunDoll, &RunVendor}) {
        ObjectFields fields;
        fields.FamilyField = "1";
        fields.ClassField = "typed by hand";
        bool IsComplete = false;
        const auto script = run(fields, IsComplete).ScriptText;
        QVERIFY(script);
        QVERIFY(script->find("\r\nsetv clas 16777216\r\n") != std::string::npos);
        QCOMPARE(script->find("typed by hand"), std::string::npos);
    }
}

// No application object is made, since these tests use no widgets.
QTEST_APPLESS_MAIN(TestRuns)
#include "tst_runs.moc"
