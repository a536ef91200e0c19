#include "core/chemical_lists.h"

#include <QtTest>

#include <string>

using namespace tolvane;

class TestChemicalLists : public QObject {
    Q_OBJECT

private slots:
    void chemicalName_data();
    void chemicalName();
    void unnamedPositionsShowTheirNumber();
    void amountsShowTheirNumber();
};

void TestChemicalLists::chemicalName_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("label");

    // clang-format off
    QTest::newRow("0")   << 0   << "<None>";
    QTest::newRow("16")  << 16  << "Not_allocated4";
    QTest::newRow("30")  << 30  << "Not_allocated2 ++";
    QTest::newRow("48")  << 48  << "Not_allocated4 --";
    QTest::newRow("69")  << 69  << "Adrenaline";
    QTest::newRow("72")  << 72  << "Vitamin E";
    QTest::newRow("73")  << 73  << "73";
    QTest::newRow("98")  << 98  << "98";
    QTest::newRow("99")  << 99  << "Energy";
    QTest::newRow("100") << 100 << "Adrenaline";
    QTest::newRow("105") << 105 << "Anti-oxidant";
    QTest::newRow("106") << 106 << "106";
    QTest::newRow("230") << 230 << "230";
    QTest::newRow("231") << 231 << "Geddonase";
    QTest::newRow("236") << 236 << "Unknown toxin";
    QTest::newRow("237") << 237 << "Unknown toxin";
    QTest::newRow("238") << 238 << "Unknown toxin";
    QTest::newRow("239") << 239 << "Unknown toxin";
    QTest::newRow("240") << 240 << "Antibody 0";
    QTest::newRow("248") << 248 << "Antigen 0";
    QTest::newRow("255") << 255 << "Antigen 7";
    // clang-format on
}

void TestChemicalLists::chemicalName()
{
    QFETCH(int, position);
    QFETCH(QString, label);

    QCOMPARE(QString::fromUtf8(ChemicalNames.at(static_cast<std::size_t>(position))), label);
}

void TestChemicalLists::unnamedPositionsShowTheirNumber()
{
    for (int position = 0; position < ListSize; ++position) {
        const bool unnamed =
            (position >= 73 && position <= 98) || (position >= 106 && position <= 230);
        const std::string_view label = ChemicalNames.at(static_cast<std::size_t>(position));
        QVERIFY2(!label.empty(), qPrintable(QString::number(position)));
        QCOMPARE(label == std::to_string(position), unnamed);
    }
}

void TestChemicalLists::amountsShowTheirNumber()
{
    QCOMPARE(AmountLabels.size(), std::size_t{256});
    for (int amount = 0; amount < ListSize; ++amount) {
        QCOMPARE(AmountLabels.at(static_cast<std::size_t>(amount)), std::to_string(amount));
    }
}

QTEST_APPLESS_MAIN(TestChemicalLists)
#include "tst_chemical_lists.moc"
