// Running out of memory in a run, at every allocation it makes: the global
// allocator below fails the n-th allocation after it is armed, and only that
// one, as a huge request fails while small ones still succeed.
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"

#include <QTest>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// Allocations left before the failing one; negative: none fails.
long allocationsBeforeFailure = -1;
bool failed = false;

} // namespace

void* operator new(std::size_t size)
{
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        failed = true;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

using namespace tolvane;

using Run = GenerationOutcome (*)(ObjectFields&, bool&);
Q_DECLARE_METATYPE(Run)

class TestOutOfMemory : public QObject {
    Q_OBJECT

private slots:
    void everyAllocationMayFail_data();
    void everyAllocationMayFail();
};

void TestOutOfMemory::everyAllocationMayFail_data()
{
    QTest::addColumn<Run>("run");

    QTest::newRow("food") << &RunFood;
    QTest::newRow("infusion") << &RunInfusion;
    QTest::newRow("doll") << &RunDoll;
    QTest::newRow("vendor") << &RunVendor;
}

// Whichever allocation fails, the run returns: with a beep and no script, and
// nothing of the user's changed but the class it recomputed.
void TestOutOfMemory::everyAllocationMayFail()
{
    QFETCH(Run, run);

    ObjectFields typed;
    typed.NameField = std::string(4096, 'n'); // more than any small-string buffer
    typed.FamilyField = "1";
    typed.ClassField = "typed by hand";

    ObjectFields expectedFields = typed;
    bool IsComplete = false;
    const GenerationOutcome expected = run(expectedFields, IsComplete);
    QVERIFY(!expected.Beep);

    long failures = 0;
    for (long allocation = 0;; ++allocation) {
        ObjectFields fields = typed;
        failed = false;
        allocationsBeforeFailure = allocation;
        GenerationOutcome outcome;
        try {
            outcome = run(fields, IsComplete);
        } catch (const std::bad_alloc&) {
            allocationsBeforeFailure = -1;
            QFAIL(qPrintable(QStringLiteral("allocation %1 escaped the run").arg(allocation)));
        }
        allocationsBeforeFailure = -1;
        if (!failed) {
            QVERIFY(outcome.ScriptText == expected.ScriptText);
            break;
        }
        ++failures;
        QVERIFY(outcome.Beep);
        QVERIFY(!outcome.ScriptText);
        QVERIFY(IsComplete);
        // The class shown is the recomputed one or the one typed, never half of one.
        QVERIFY(fields.ClassField ==
                (outcome.ClassUpdated ? expectedFields.ClassField : typed.ClassField));
        fields.ClassField = typed.ClassField;
        QCOMPARE(fields, typed);
    }
    QVERIFY(failures > 0);
}

QTEST_APPLESS_MAIN(TestOutOfMemory)
#include "tst_out_of_memory.moc"
