// Numbers through the execution core: reading a real out of one immutable numeric string (its
// remembered number after the first read) beside strtod of the same text, and formatting reals
// under the default number format beside snprintf of the same values.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "objects/number_format.h"

namespace {

constexpr const char kNumberText[] = "3.14159265358979";

void BM_ConvertToReal_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithCString(kNumberText, text.Out());
    ZRExecContext context;
    double value;
    for (auto _ : state) {
        context.ConvertToReal(text.Get(), &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ConvertToReal_Baseline(benchmark::State& state)
{
    locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(strtod_l(kNumberText, nullptr, cLocale));
    freelocale(cLocale);
    state.SetItemsProcessed(state.iterations());
}

constexpr double kValues[] = {3.14159265, 2.5, 1.0 / 3, 1234567.125, -0.000125, 42, 1e-7, 98765.4321};

void BM_FormatReal_Ours(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state) {
        ZRStringRef text;
        ZRFormatReal(kValues[i++ % std::size(kValues)], 8, 6, 0, &text);
        ZRValueRelease(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatReal_Baseline(benchmark::State& state)
{
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        std::snprintf(buffer, sizeof buffer, "%0*.*f", 8, 6, kValues[i++ % std::size(kValues)]);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_ConvertToReal_Ours)->Iterations(1000000);
BENCHMARK(BM_ConvertToReal_Baseline)->Iterations(1000000);
BENCHMARK(BM_FormatReal_Ours);
BENCHMARK(BM_FormatReal_Baseline);
