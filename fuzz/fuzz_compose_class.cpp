// ToInteger16, ComposeClass and ClassText on three arbitrary texts, each
// result held against the reference model.
#include "core/class_number.h"
#include "reference_class.h"
#include "require.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

using namespace tolvane;
using namespace tolvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Family and genus each end at a backslash followed by another byte ("\\"
    // stands for one backslash); species is the rest.
    FuzzedDataProvider input(data, size);
    const std::string family = input.ConsumeRandomLengthString();
    const std::string genus = input.ConsumeRandomLengthString();
    const std::string species = input.ConsumeRemainingBytesAsString();

    for (const std::string* text : {&family, &genus, &species}) {
        const auto converted = ToInteger16(*text);
        const auto expected = ReferenceInteger(*text, "32767", "32768");
        Require(converted.has_value() == expected.has_value(),
                "ToInteger16 accepts exactly -?[0-9]+ within 16 bits");
        Require(!converted || Int128{*converted} == *expected, "ToInteger16 reads the value");
    }

    const auto composed = ComposeClass(family, genus, species);
    const auto expected = ReferenceClass(family, genus, species);
    Require(composed.has_value() == expected.has_value(),
            "ComposeClass fails exactly when a text does not convert or is out of range");
    if (composed) {
        Require(Int128{*composed} == *expected, "ComposeClass sums exactly");
        Require(ClassText(*composed) == ReferenceText(*expected), "ClassText is plain decimal");
    }
    return 0;
}
