// The put statement from a script loop: "put "ab" after s" 1e5 and 1e6 times in one run (the
// larger about ten times the smaller: appends are linear), and "put i into x" 1e6 times beside a
// C++ loop storing the same numbers into a variable through its reference.
#include <benchmark/benchmark.h>

#include <cstring>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "script_object.h"

namespace {

constexpr int kStores = 1000000;

// The put loops as handlers.
constexpr const char* kPutScript = "on append100000\n"
                                   "  repeat 100000 times\n"
                                   "    put \"ab\" after s\n"
                                   "  end repeat\n"
                                   "end append100000\n"
                                   "on append1000000\n"
                                   "  repeat 1000000 times\n"
                                   "    put \"ab\" after s\n"
                                   "  end repeat\n"
                                   "end append1000000\n"
                                   "on store\n"
                                   "  repeat with i = 1 to 1000000\n"
                                   "    put i into x\n"
                                   "  end repeat\n"
                                   "end store\n";

void RunHandler(benchmark::State& state, const char* name, int64_t items)
{
    ZRBenchRunHandler(state, ZRBenchScript(kPutScript), name, items);
}

void BM_PutAfter_Script100000(benchmark::State& state)
{
    RunHandler(state, "append100000", 100000);
}

void BM_PutAfter_Script1000000(benchmark::State& state)
{
    RunHandler(state, "append1000000", 1000000);
}

void BM_PutInto_Script(benchmark::State& state)
{
    RunHandler(state, "store", kStores);
}

void BM_PutInto_Baseline(benchmark::State& state)
{
    for (auto _ : state) {
        ZRVariable variable(ZRNAME("x"));
        ZRVarRef reference(&variable);
        ZRExecContext ctxt;
        for (int i = 1; i <= kStores; ++i) {
            ZRAutoRef<ZRNumberRef> number;
            ZRNumberCreateWithInteger(i, number.Out());
            reference.Set(ctxt, number.Get(), kZRPutInto);
        }
        benchmark::DoNotOptimize(variable.GetValueRef());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStores);
}

}  // namespace

BENCHMARK(BM_PutAfter_Script100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutAfter_Script1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutInto_Script)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutInto_Baseline)->Unit(benchmark::kMillisecond);
