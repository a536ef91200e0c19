/*
 * Tests how a class number is made from family, genus and species text, and the 16-bit text parser
 * beneath it. composeClass feeds three texts through UpdateClass and compares the resulting class
 * text, or "Invalid" when a part is rejected. The expected values follow family*16777216 +
 * genus*65536 + species*256, so genus overlaps the family's bits. conversion checks which texts
 * ToInteger16 accepts and ties ComposeClass's success for the family and genus parts to that
 * result.
 */
#include "core/class_number.h"

#include <QTest>

#include <optional>
#include <string>

using namespace tolvane;

// The class text as UpdateClass writes it, "Invalid" on failure.
static QString Composed(const std::string& family, const std::string& genus,
                        const std::string& species)
{
    // Only the three part fields are set. UpdateClass reads them and writes ClassField, whose text
    // is the helper's result.
    ObjectFields fields;
    fields.FamilyField = family;
    fields.GenusField = genus;
    fields.SpeciesField = species;
    UpdateClass(fields);
    return QString::fromStdString(fields.ClassField);
}

class TestClassNumber : public QObject {
    Q_OBJECT

private slots:
    // Each row gives three part texts and the exact class text expected from them.
    void composeClass_data();
    void composeClass();
    // Each row gives one text and the integer ToInteger16 should produce, or an empty optional
    // when it must refuse the text.
    void conversion_data();
    void conversion();
};

void TestClassNumber::composeClass_data()
{
    QTest::addColumn<std::string>("family");
    QTest::addColumn<std::string>("genus");
    QTest::addColumn<std::string>("species");
    QTest::addColumn<QString>("classText");

    // clang-format off
    QTest::newRow("all zero")                 << std::string("0")    << std::string("0")      << std::string("0")    << "0";
    // 1*16777216 + 1*65536 + 1*256 = 16843008.
    QTest::newRow("all one")                  << std::string("1")    << std::string("1")      << std::string("1")    << "16843008";
    // 127*16777216 + 32767*65536 + 127*256 = 2130706432 + 2147418112 + 32512 = 4278157056. This is
    // above the signed 32-bit maximum, so the class text must come from a wider sum.
    QTest::newRow("largest, beyond 32 bits")  << std::string("127")  << std::string("32767")  << std::string("127")  << "4278157056";
    // -128*16777216 + -32768*65536 + -128*256 = -2147483648 - 2147483648 - 32768 = -4295000064.
    QTest::newRow("smallest")                 << std::string("-128") << std::string("-32768") << std::string("-128") << "-4295000064";
    QTest::newRow("family 127")               << std::string("127")  << std::string("0")      << std::string("0")    << "2130706432";
    QTest::newRow("family -128")              << std::string("-128") << std::string("0")      << std::string("0")    << "-2147483648";
    // The family is limited to -128..127, and one step past either end makes the whole class
    // "Invalid" instead of wrapping.
    QTest::newRow("family 128")               << std::string("128")  << std::string("0")      << std::string("0")    << "Invalid";
    QTest::newRow("family -129")              << std::string("-129") << std::string("0")      << std::string("0")    << "Invalid";
    QTest::newRow("species 127")              << std::string("0")    << std::string("0")      << std::string("127")  << "32512";
    QTest::newRow("species -128")             << std::string("0")    << std::string("0")      << std::string("-128") << "-32768";
    // The species has the same 8-bit range as the family.
    QTest::newRow("species 128")              << std::string("0")    << std::string("0")      << std::string("128")  << "Invalid";
    QTest::newRow("species -129")             << std::string("0")    << std::string("0")      << std::string("-129") << "Invalid";
    // The genus has the full 16-bit range, and 32767*65536 = 2147418112.
    QTest::newRow("genus 32767")              << std::string("0")    << std::string("32767")  << std::string("0")    << "2147418112";
    QTest::newRow("genus -32768")             << std::string("0")    << std::string("-32768") << std::string("0")    << "-2147483648";
    QTest::newRow("genus 32768")              << std::string("0")    << std::string("32768")  << std::string("0")    << "Invalid";
    // 256*65536 = 16777216, which is also 1*16777216, so this row and the next give the same text
    // from different parts.
    QTest::newRow("genus 256 is family 1")    << std::string("0")    << std::string("256")    << std::string("0")    << "16777216";
    QTest::newRow("family 1 genus 0")         << std::string("1")    << std::string("0")      << std::string("0")    << "16777216";
    // Any number of leading zeros is accepted and does not count toward overflow.
    QTest::newRow("many leading zeros")       << std::string("000000000000000000000127") << std::string("0") << std::string("0") << "2130706432";
    // "-0" is read as 0 in every part.
    QTest::newRow("minus zero")               << std::string("-0")   << std::string("-0")     << std::string("-0")   << "0";
    // 2*16777216 = 33554432.
    QTest::newRow("family 02")                << std::string("02")   << std::string("0")      << std::string("0")    << "33554432";
    // An empty part is rejected, never read as zero.
    QTest::newRow("empty family")             << std::string("")     << std::string("0")      << std::string("0")    << "Invalid";
    QTest::newRow("empty genus")              << std::string("0")    << std::string("")       << std::string("0")    << "Invalid";
    QTest::newRow("empty species")            << std::string("0")    << std::string("0")      << std::string("")     << "Invalid";
    QTest::newRow("lone minus")               << std::string("-")    << std::string("0")      << std::string("0")    << "Invalid";
    QTest::newRow("letters")                  << std::string("0")    << std::string("abc")    << std::string("0")    << "Invalid";
    // clang-format on
}

// Runs once per composeClass_data row, with the columns fetched by name.
void TestClassNumber::composeClass()
{
    QFETCH(std::string, family);
    QFETCH(std::string, genus);
    QFETCH(std::string, species);
    QFETCH(QString, classText);

    QCOMPARE(Composed(family, genus, species), classText);
}

void TestClassNumber::conversion_data()
{
    QTest::addColumn<std::string>("text");
    // An empty optional in this column marks a text that must be rejected.
    QTest::addColumn<std::optional<int>>("value");

    // An empty optional, shared by every row that must fail.
    const std::optional<int> fails;
    // clang-format off
    QTest::newRow("zero")                  << std::string("0")      << std::optional(0);
    // The accepted range is exactly that of a signed 16-bit integer; the next two rows sit just
    // outside it.
    QTest::newRow("largest")               << std::string("32767")  << std::optional(32767);
    QTest::newRow("smallest")              << std::string("-32768") << std::optional(-32768);
    QTest::newRow("leading zeros")         << std::string("00042")  << std::optional(42);
    QTest::newRow("minus zero")            << std::string("-0")     << std::optional(0);
    QTest::newRow("one past largest")      << std::string("32768")  << fails;
    QTest::newRow("one past smallest")     << std::string("-32769") << fails;
    QTest::newRow("empty")                 << std::string("")       << fails;
    QTest::newRow("lone minus")            << std::string("-")      << fails;
    // Only one optional leading minus followed by ASCII digits is accepted. Signs, blanks, decimal
    // points, exponents, hex prefixes, grouping and non-ASCII digits are all refused, even where
    // the value would be whole.
    QTest::newRow("double minus")          << std::string("--1")    << fails;
    QTest::newRow("plus sign")             << std::string("+1")     << fails;
    QTest::newRow("blank before")          << std::string(" 1")     << fails;
    QTest::newRow("blank after")           << std::string("1 ")     << fails;
    QTest::newRow("blank inside")          << std::string("1 2")    << fails;
    QTest::newRow("a single blank")        << std::string(" ")      << fails;
    QTest::newRow("fraction")              << std::string("1.5")    << fails;
    QTest::newRow("whole fraction")        << std::string("1.0")    << fails;
    QTest::newRow("exponent")              << std::string("1e2")    << fails;
    QTest::newRow("hexadecimal")           << std::string("0x10")   << fails;
    QTest::newRow("digit grouping")        << std::string("1,000")  << fails;
    QTest::newRow("arabic-indic digit")    << std::string("\u0661") << fails;
    QTest::newRow("fullwidth digit")       << std::string("\uff11") << fails;
    // The two-argument constructor keeps the NUL inside the string. The rejection shows that the
    // whole length is checked, not only the text up to the first NUL.
    QTest::newRow("embedded NUL")          << std::string("1\0", 2) << fails;
    // Far past any integer width, so the parser must refuse the text rather than let it wrap.
    QTest::newRow("10,000 digits")         << std::string(10000, '9') << fails;
    // Ten thousand leading zeros still give 7, so only significant digits count toward the range.
    QTest::newRow("10,000 zeros then 7")   << std::string(10000, '0') + "7" << std::optional(7);
    QTest::newRow("largest, zero-padded")  << std::string("032767")   << std::optional(32767);
    QTest::newRow("smallest, zero-padded") << std::string("-032768")  << std::optional(-32768);
    // After its zeros are dropped this is 32768, one past the largest value, so it must fail.
    QTest::newRow("above, zero-padded")    << std::string("0032768")  << fails;
    QTest::newRow("below, zero-padded")    << std::string("-0032769") << fails;
    QTest::newRow("-1 as -00001")          << std::string("-00001")   << std::optional(-1);
    QTest::newRow("zeros only")            << std::string("00000")    << std::optional(0);
    QTest::newRow("-000")                  << std::string("-000")     << std::optional(0);
    // clang-format on
}

void TestClassNumber::conversion()
{
    QFETCH(std::string, text);
    QFETCH(std::optional<int>, value);

    // int{...} widens the parsed value so it can be compared directly with the expected int.
    const auto converted = ToInteger16(text);
    QCOMPARE(converted.has_value(), value.has_value());
    if (value) {
        QCOMPARE(int{*converted}, *value);
    }
    // The class composes exactly when its three texts convert and fit.
    const bool fitsFamily = value && *value >= -128 && *value <= 127;
    // For example, "32767" converts but cannot be a family, so ComposeClass must fail for it here.
    QCOMPARE(ComposeClass(text, "0", "0").has_value(), fitsFamily);
    // The genus range equals ToInteger16's range, so as a genus the text composes exactly when it
    // converts.
    QCOMPARE(ComposeClass("0", text, "0").has_value(), value.has_value());
}

// Generates main without constructing a QApplication.
QTEST_APPLESS_MAIN(TestClassNumber)
#include "tst_class_number.moc"
