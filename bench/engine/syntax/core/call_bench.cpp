// 1e5 calls of an empty private handler from a script loop, beside a C++ loop calling the same
// handler's Execute directly, so that one run gives what a script call costs over the handler run
// itself (binding, the context stack, the call node).
#include <benchmark/benchmark.h>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "script_object.h"

namespace {

constexpr int kCalls = 100000;

// Calls "helper" kCalls times.
constexpr const char* kCallScript = "on test\n"
                                    "  repeat 100000 times\n"
                                    "    helper\n"
                                    "  end repeat\n"
                                    "end test\n"
                                    "private command helper\n"
                                    "end helper\n";

// A script object with its two handlers found.
struct CallScript {
    ZRBenchScript script{kCallScript};
    ZRScriptHandler* m_test = script.Find("test");
    ZRScriptHandler* m_helper = script.Find("helper");
    ZRBenchObject* m_object = script.Object();
};

void BM_PrivateCalls_Script(benchmark::State& state)
{
    CallScript script;
    if (script.m_test == nullptr) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(script.m_object->ExecuteHandlerOfKind(script.m_test, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void BM_PrivateCalls_DirectExecute(benchmark::State& state)
{
    CallScript script;
    if (script.m_helper == nullptr) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state) {
        for (int call = 0; call < kCalls; ++call) {
            ZRExecContext ctxt(script.m_object, script.m_helper->GetHandlerList(), script.m_helper);
            benchmark::DoNotOptimize(script.m_helper->Execute(ctxt, nullptr));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

BENCHMARK(BM_PrivateCalls_Script)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrivateCalls_DirectExecute)->Unit(benchmark::kMillisecond);

}  // namespace
