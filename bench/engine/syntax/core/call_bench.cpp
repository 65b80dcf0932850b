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
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/object_visitor.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr int kCalls = 100000;

class BenchObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnObject(this); }
};

// The engine's state for running scripts, and an object whose script calls "helper" kCalls times.
class CallScript {
public:
    CallScript()
    {
        ZRDeletionPoolsInitialize();
        ZREngineInitGlobals();
        ZREngineCreateNames();
        ZRExecVariablesInitialize();
        ZRAutoRef<ZRStringRef> script;
        ZRStringCreateWithCString("on test\n"
                                  "  repeat 100000 times\n"
                                  "    helper\n"
                                  "  end repeat\n"
                                  "end test\n"
                                  "private command helper\n"
                                  "end helper\n",
                                  script.Out());
        m_owner = new BenchObject;
        m_object = new BenchObject;
        m_object->SetParent(m_owner);  // scripts of objects without an owner are not compiled
        m_object->SetScript(script.Get());
        m_object->ParseScript(false, true);
        m_test = m_object->FindHandler(kZRScriptHandlerTypeCommand, ZRNAME("test"));
        m_helper = m_object->FindHandler(kZRScriptHandlerTypeCommand, ZRNAME("helper"));
    }
    ~CallScript()
    {
        delete m_object;
        delete m_owner;
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
        ZREngineReleaseGlobals();
        ZRDeletionPoolsFinalize();
    }

    BenchObject* m_owner = nullptr;
    BenchObject* m_object = nullptr;
    ZRScriptHandler* m_test = nullptr;
    ZRScriptHandler* m_helper = nullptr;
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
