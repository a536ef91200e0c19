// Every 16-bit value through ToInteger16, and the class number over every
// combination of boundary values, each against arithmetic done here.
#include "core/class_number.h"

#include <QtTest>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using namespace tolvane;

class TestClassNumberExhaustive : public QObject {
    Q_OBJECT

private slots:
    void everySixteenBitValue();
    void otherSpellings_data();
    void otherSpellings();
    void boundaryCube();
};

void TestClassNumberExhaustive::everySixteenBitValue()
{
    for (int value = -32768; value <= 32767; ++value) {
        const std::string text = std::to_string(value);
        const auto converted = ToInteger16(text);
        if (!converted || *converted != value) {
            QFAIL(qPrintable(QStringLiteral("ToInteger16(\"%1\") does not give %1")
                                 .arg(QString::fromStdString(text))));
        }
    }
}

void TestClassNumberExhaustive::otherSpellings_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::optional<int>>("value");

    const std::optional<int> fails;
    // clang-format off
    QTest::newRow("just above")              << std::string("32768")    << fails;
    QTest::newRow("just below")              << std::string("-32769")   << fails;
    QTest::newRow("just above, zero-padded") << std::string("0032768")  << fails;
    QTest::newRow("just below, zero-padded") << std::string("-0032769") << fails;
    QTest::newRow("largest, zero-padded")    << std::string("032767")   << std::optional(32767);
    QTest::newRow("smallest, zero-padded")   << std::string("-032768")  << std::optional(-32768);
    QTest::newRow("7 as 007")                << std::string("007")      << std::optional(7);
    QTest::newRow("-1 as -00001")            << std::string("-00001")   << std::optional(-1);
    QTest::newRow("zeros only")              << std::string("00000")    << std::optional(0);
    QTest::newRow("-0")                      << std::string("-0")       << std::optional(0);
    QTest::newRow("-000")                    << std::string("-000")     << std::optional(0);
    // clang-format on
}

void TestClassNumberExhaustive::otherSpellings()
{
    QFETCH(std::string, text);
    QFETCH(std::optional<int>, value);

    const auto converted = ToInteger16(text);
    QCOMPARE(converted.has_value(), value.has_value());
    if (value) {
        QCOMPARE(int{*converted}, *value);
    }
}

void TestClassNumberExhaustive::boundaryCube()
{
    constexpr std::array<std::int64_t, 11> Boundaries{-32769, -32768, -129, -128,  -1,   0,
                                                      1,      127,    128,  32767, 32768};
    const auto within = [](std::int64_t value, std::int64_t bound) {
        return value >= -bound && value < bound;
    };
    for (const std::int64_t family : Boundaries) {
        for (const std::int64_t genus : Boundaries) {
            for (const std::int64_t species : Boundaries) {
                const bool composes =
                    within(family, 128) && within(genus, 32768) && within(species, 128);
                const std::optional<std::int64_t> expected =
                    composes ? std::optional(family * 16777216 + genus * 65536 + species * 256)
                             : std::nullopt;

                const auto composed = ComposeClass(std::to_string(family), std::to_string(genus),
                                                   std::to_string(species));
                if (composed != expected) {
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
