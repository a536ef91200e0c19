// Every 16-bit value through ToInteger16, and the class number over every
// combination of boundary values, each against arithmetic done here; a part
// is given a reason exactly when the number cannot be made.
#include "core/class_number.h"

#include <QTest>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using namespace tolvane;

class TestClassNumberExhaustive : public QObject {
    Q_OBJECT

private slots:
    void everySixteenBitValue();
    void boundaryCube();
};

void TestClassNumberExhaustive::everySixteenBitValue()
{
    // Each of the 65536 values is written with std::to_string and must come back unchanged. QFAIL
    // is called only on a mismatch, so a passing run records no per-value comparisons.
    for (int value = -32768; value <= 32767; ++value) {
        const std::string text = std::to_string(value);
        const auto converted = ToInteger16(text);
        if (!converted || *converted != value) {
            QFAIL(qPrintable(QStringLiteral("ToInteger16(\"%1\") does not give %1")
                                 .arg(QString::fromStdString(text))));
        }
    }
}

void TestClassNumberExhaustive::boundaryCube()
{
    // For each part range these give the edges and one past them, plus -1, 0 and 1; three nested
    // loops make 11^3 = 1331 combinations.
    constexpr std::array<std::int64_t, 11> Boundaries{-32769, -32768, -129, -128,  -1,   0,
                                                      1,      127,    128,  32767, 32768};
    // True when -bound <= value < bound, the signed range for that width: 128 for an 8-bit part,
    // 32768 for the 16-bit genus.
    const auto within = [](std::int64_t value, std::int64_t bound) {
        return value >= -bound && value < bound;
    };
    for (const std::int64_t family : Boundaries) {
        for (const std::int64_t genus : Boundaries) {
            for (const std::int64_t species : Boundaries) {
                const bool composes =
                    within(family, 128) && within(genus, 32768) && within(species, 128);
                // The sum is done in 64 bits because it can reach 4278157056 or -4295000064,
                // outside the range of a 32-bit int.
                const std::optional<std::int64_t> expected =
                    composes ? std::optional(family * 16777216 + genus * 65536 + species * 256)
                             : std::nullopt;

                const auto composed = ComposeClass(std::to_string(family), std::to_string(genus),
                                                   std::to_string(species));
                // At least one part must be reported as a problem exactly when the class cannot be
                // composed, checked below as problem == composes.
                const bool problem = ClassPartProblem(ClassPart::Family, std::to_string(family)) ||
                                     ClassPartProblem(ClassPart::Genus, std::to_string(genus)) ||
                                     ClassPartProblem(ClassPart::Species, std::to_string(species));
                // Comparing the optionals checks both whether a number was made and its value.
                if (composed != expected || problem == composes) {
                    QFAIL(qPrintable(QStringLiteral("ComposeClass(%1, %2, %3) is wrong")
                                         .arg(family)
                                         .arg(genus)
                                         .arg(species)));
                }
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestClassNumberExhaustive)
#include "tst_class_number_exhaustive.moc"
