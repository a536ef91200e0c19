/*
 * Checks the two fixed label tables from core/chemical_lists.h against the design. ChemicalNames
 * is compared with a full designed list of ListSize labels, position by position. AmountLabels
 * must hold 256 entries, and each entry must be the decimal text of its own index. Neither test
 * needs an application object, so main is generated without one.
 */
#include "core/chemical_lists.h"

#include <QTest>

#include <array>
#include <string>
#include <string_view>

using namespace tolvane;

// Each private slot below is run by QtTest as one test function, in the order declared.
class TestChemicalLists : public QObject {
    Q_OBJECT

private slots:
    // Compares the whole table rather than sampling it, so that a single changed or swapped label
    // anywhere fails with its position.
    void everyLabelAsDesigned();
    // Checks that the amount table's size is fixed and that each entry is its index written in
    // decimal.
    void amountsShowTheirNumber();
};

// The whole list as the design has it, so that one label changed, or two
// swapped, anywhere in it is caught; an unnamed chemical shows its number.
void TestChemicalLists::everyLabelAsDesigned()
{
    // clang-format off
    const std::array<std::string_view, ListSize> designed = {
    /*   0 */ "<None>", "Pain", "Need for Pleasure", "Hunger", "Coldness", "Hotness", "Tiredness",
    /*   7 */ "Sleepiness", "Loneliness", "Crowded", "Fear", "Boredom", "Anger", "Sex drive",
    /*  14 */ "Not_allocated2", "Not_allocated3", "Not_allocated4", "Pain Increase",
    /*  18 */ "Need for Pleasure Increase", "Hunger Increase", "Coldness Increase",
    /*  21 */ "Hotness Increase", "Tiredness Increase", "Sleepiness Increase",
    /*  24 */ "Loneliness Increase", "Crowded Increase", "Fear Increase", "Boredom Increase",
    /*  28 */ "Anger Increase", "Sex drive Increase", "Not_allocated2 ++", "Not_allocated3 ++",
    /*  32 */ "Not_allocated4 ++", "Pain Decrease", "Need for Pleasure Decrease",
    /*  35 */ "Hunger Decrease", "Coldness Decrease", "Hotness Decrease", "Tiredness Decrease",
    /*  39 */ "Sleepiness Decrease", "Loneliness Decrease", "Crowded Decrease", "Fear Decrease",
    /*  43 */ "Boredom Decrease", "Anger Decrease", "Sex drive Decrease", "Not_allocated2 --",
    /*  47 */ "Not_allocated3 --", "Not_allocated4 --", "Reward", "Punish", "Reinforcement",
    /*  52 */ "ConASH", "DecASH1", "Reward echo", "Punish echo", "Ageing", "Starch", "Glucose",
    /*  59 */ "Glycogen", "Waste water", "Hexokinase", "Carbon dioxide", "Oestrogen",
    /*  64 */ "Testosterone", "Gonadotrophin", "Progesterone", "Glycotoxin", "Alcohol",
    /*  69 */ "Adrenaline", "DecASH2", "Vitamin C", "Vitamin E", "73", "74", "75", "76", "77",
    /*  78 */ "78", "79", "80", "81", "82", "83", "84", "85", "86", "87", "88", "89", "90", "91",
    /*  92 */ "92", "93", "94", "95", "96", "97", "98", "Energy", "Adrenaline", "Pain killer",
    /* 102 */ "Cough medicine", "Sleeping pill", "Wake-up pill", "Anti-oxidant", "106", "107",
    /* 108 */ "108", "109", "110", "111", "112", "113", "114", "115", "116", "117", "118", "119",
    /* 120 */ "120", "121", "122", "123", "124", "125", "126", "127", "128", "129", "130", "131",
    /* 132 */ "132", "133", "134", "135", "136", "137", "138", "139", "140", "141", "142", "143",
    /* 144 */ "144", "145", "146", "147", "148", "149", "150", "151", "152", "153", "154", "155",
    /* 156 */ "156", "157", "158", "159", "160", "161", "162", "163", "164", "165", "166", "167",
    /* 168 */ "168", "169", "170", "171", "172", "173", "174", "175", "176", "177", "178", "179",
    /* 180 */ "180", "181", "182", "183", "184", "185", "186", "187", "188", "189", "190", "191",
    /* 192 */ "192", "193", "194", "195", "196", "197", "198", "199", "200", "201", "202", "203",
    /* 204 */ "204", "205", "206", "207", "208", "209", "210", "211", "212", "213", "214", "215",
    /* 216 */ "216", "217", "218", "219", "220", "221", "222", "223", "224", "225", "226", "227",
    /* 228 */ "228", "229", "230", "Geddonase", "Histamine A", "Histamine B", "Sleep toxin",
    /* 235 */ "Fever toxin", "Unknown toxin", "Unknown toxin", "Unknown toxin", "Unknown toxin",
    /* 240 */ "Antibody 0", "Antibody 1", "Antibody 2", "Antibody 3", "Antibody 4", "Antibody 5",
    /* 246 */ "Antibody 6", "Antibody 7", "Antigen 0", "Antigen 1", "Antigen 2", "Antigen 3",
    /* 252 */ "Antigen 4", "Antigen 5", "Antigen 6", "Antigen 7",
    };
    // clang-format on
    for (std::size_t position = 0; position < designed.size(); ++position) {
        // at() throws rather than reading past the end if ChemicalNames is shorter than the
        // designed list. The failure message carries the position and the label the table actually
        // holds there, so one run names the first wrong entry.
        QVERIFY2(ChemicalNames.at(position) == designed.at(position),
                 qPrintable(QStringLiteral("%1: \"%2\"")
                                .arg(position)
                                .arg(QString::fromUtf8(ChemicalNames.at(position)))));
    }
}

void TestChemicalLists::amountsShowTheirNumber()
{
    // The size is checked on its own because the loop below only visits the first ListSize entries
    // and cannot notice extra ones.
    QCOMPARE(AmountLabels.size(), std::size_t{256});
    // The loop counter is an int so that std::to_string gives plain decimal text, such as "42" for
    // 42. It is cast back to size_t only to index the table.
    for (int amount = 0; amount < ListSize; ++amount) {
        // QCOMPARE stops at the first mismatch and reports both strings.
        QCOMPARE(AmountLabels.at(static_cast<std::size_t>(amount)), std::to_string(amount));
    }
}

// Generates main without constructing a QApplication, since only plain tables are read.
QTEST_APPLESS_MAIN(TestChemicalLists)
#include "tst_chemical_lists.moc"
