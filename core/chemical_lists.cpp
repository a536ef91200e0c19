/*
 * Builds both 256-entry label tables at compile time. NumberLabels views decimal texts kept in one
 * constant character array, and AmountLabels is a copy of it. ChemicalNames starts from
 * NumberLabels and overwrites three runs of names starting at positions 0, 99 and 231. Every label
 * is a string_view into constants of this file, so the tables need no start-up work or allocation.
 */
#include "chemical_lists.h"

#include <cstddef>
#include <span>

namespace tolvane {
namespace {

using Labels = std::array<std::string_view, ListSize>;

constexpr std::size_t DigitsOf(std::size_t n)
{
    // Only 0 to 255 reach here, so three digits is the most: 7 gives 1, 42 gives 2 and 200 gives
    // 3.
    return n < 10 ? 1 : n < 100 ? 2 : 3;
}

// "0" to "255" in one constant, four characters a slot, for the labels that
// are a plain number.
constexpr std::size_t Slot = 4;
constexpr auto NumberTexts = [] {
    std::array<char, ListSize * Slot> texts{};
    for (std::size_t n = 0; n < ListSize; ++n) {
        std::size_t value = n;
        // Digits are written right to left. For 205 the count is 3, so i runs 2, 1, 0 and gets
        // '5', '0', '2', which reads "205". The slot's fourth character stays zero.
        for (std::size_t i = DigitsOf(n); i-- > 0; value /= 10) {
            texts[n * Slot + i] = static_cast<char>('0' + value % 10);
        }
    }
    return texts;
}();

constexpr Labels NumberLabels = [] {
    Labels labels;
    for (std::size_t n = 0; n < ListSize; ++n) {
        // Each label covers only the digits and not the slot's trailing zero bytes, so the label
        // for 7 has length 1.
        labels[n] = {NumberTexts.data() + n * Slot, DigitsOf(n)};
    }
    return labels;
}();

// clang-format off
constexpr std::string_view From0[] = {
    "<None>",
    "Pain", "Need for Pleasure", "Hunger", "Coldness", "Hotness", "Tiredness", "Sleepiness",
    "Loneliness", "Crowded", "Fear", "Boredom", "Anger", "Sex drive",
    "Not_allocated2", "Not_allocated3", "Not_allocated4",
    "Pain Increase", "Need for Pleasure Increase", "Hunger Increase", "Coldness Increase",
    "Hotness Increase", "Tiredness Increase", "Sleepiness Increase", "Loneliness Increase",
    "Crowded Increase", "Fear Increase", "Boredom Increase", "Anger Increase",
    "Sex drive Increase", "Not_allocated2 ++", "Not_allocated3 ++", "Not_allocated4 ++",
    "Pain Decrease", "Need for Pleasure Decrease", "Hunger Decrease", "Coldness Decrease",
    "Hotness Decrease", "Tiredness Decrease", "Sleepiness Decrease", "Loneliness Decrease",
    "Crowded Decrease", "Fear Decrease", "Boredom Decrease", "Anger Decrease",
    "Sex drive Decrease", "Not_allocated2 --", "Not_allocated3 --", "Not_allocated4 --",
    "Reward", "Punish", "Reinforcement", "ConASH", "DecASH1", "Reward echo", "Punish echo",
    "Ageing", "Starch", "Glucose", "Glycogen", "Waste water", "Hexokinase", "Carbon dioxide",
    "Oestrogen", "Testosterone", "Gonadotrophin", "Progesterone", "Glycotoxin", "Alcohol",
    "Adrenaline", "DecASH2", "Vitamin C", "Vitamin E",
};
constexpr std::string_view From99[] = {
    "Energy", "Adrenaline", "Pain killer", "Cough medicine", "Sleeping pill", "Wake-up pill",
    "Anti-oxidant",
};
constexpr std::string_view From231[] = {
    "Geddonase", "Histamine A", "Histamine B", "Sleep toxin", "Fever toxin",
    "Unknown toxin", "Unknown toxin", "Unknown toxin", "Unknown toxin",
    "Antibody 0", "Antibody 1", "Antibody 2", "Antibody 3",
    "Antibody 4", "Antibody 5", "Antibody 6", "Antibody 7",
    "Antigen 0", "Antigen 1", "Antigen 2", "Antigen 3",
    "Antigen 4", "Antigen 5", "Antigen 6", "Antigen 7",
};
// clang-format on

struct NamedRun {
    std::size_t first;
    std::span<const std::string_view> names;
};

} // namespace

// The positions between the named runs keep their number as their label.
constexpr Labels ChemicalNames = [] {
    Labels labels = NumberLabels;
    // The runs do not overlap: 0 to 72, 99 to 105 and 231 to 255.
    for (const NamedRun run : {NamedRun{0, From0}, NamedRun{99, From99}, NamedRun{231, From231}}) {
        for (std::size_t i = 0; i < run.names.size(); ++i) {
            labels[run.first + i] = run.names[i];
        }
    }
    return labels;
}();

constexpr Labels AmountLabels = NumberLabels;

// Pins the run lengths, so From0 stops at 72 (leaving 73 numbered) and From231 ends exactly at the
// last position, 255.
static_assert(std::size(From0) == 73 && std::size(From231) == ListSize - 231);

} // namespace tolvane
