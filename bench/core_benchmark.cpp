// How long the builders take at the window's start values, and the class number.
#include "core/class_number.h"
#include "core/doll_script.h"
#include "core/food_script.h"
#include "core/infusion_script.h"
#include "core/vendor_script.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using tolvane::ObjectFields;

template <typename Builder>
void Generate(benchmark::State& state, Builder build)
{
    // Default fields are the window's start values, made once so each iteration times only the
    // builder.
    const ObjectFields fields;
    for (auto _ : state) {
        // DoNotOptimize keeps the built script from being discarded unused.
        benchmark::DoNotOptimize(build(fields));
    }
}
BENCHMARK_CAPTURE(Generate, Food, &tolvane::GenerateFood);
BENCHMARK_CAPTURE(Generate, Infusion, &tolvane::GenerateInfusion);
BENCHMARK_CAPTURE(Generate, Doll, &tolvane::GenerateDoll);
// The vendor builder takes a second argument; fixing it at "0" gives it the same one-argument form
// as the other three.
BENCHMARK_CAPTURE(Generate, Vendor,
                  [](const ObjectFields& fields) { return tolvane::GenerateVendor(fields, "0"); });

void ComposeClass(benchmark::State& state)
{
    // The strings are made outside the loop, so only ComposeClass is timed.
    const std::string family = "127", genus = "-32768", species = "-128";
    for (auto _ : state) {
        benchmark::DoNotOptimize(tolvane::ComposeClass(family, genus, species));
    }
}
BENCHMARK(ComposeClass);

} // namespace
