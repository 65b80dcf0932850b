// Appending to a variable through a variable reference ("put "x" after v") beside appending to a
// std::string, at 1e5 and 1e6 appends, so one run shows both the ratio and that appends are
// linear (the 1e6 run about ten times the 1e5 run).
#include <benchmark/benchmark.h>

#include <string>

#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

void BM_PutAfter_Ours(benchmark::State& state)
{
    const int64_t count = state.range(0);
    ZRStringRef x = ZRSTR("x");
    for (auto _ : state) {
        ZRVariable variable(ZRNAME("v"));
        ZRVarRef reference(&variable);
        ZRExecContext ctxt;
        for (int64_t i = 0; i < count; ++i)
            reference.Set(ctxt, x, kZRPutAfter);
        benchmark::DoNotOptimize(variable.GetValueRef());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PutAfter_Baseline(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::string text;
        for (int64_t i = 0; i < count; ++i)
            text.append("x");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_PutAfter_Ours)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutAfter_Baseline)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
