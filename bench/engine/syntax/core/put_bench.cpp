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
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/object_visitor.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr int kStores = 1000000;

class PutObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnObject(this); }
};

// The engine's state for running scripts and an object with the put loops as handlers.
class PutScript {
public:
    PutScript()
    {
        ZRDeletionPoolsInitialize();
        ZREngineInitGlobals();
        ZREngineCreateNames();
        ZRExecVariablesInitialize();
        ZRAutoRef<ZRStringRef> script;
        ZRStringCreateWithCString("on append100000\n"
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
                                  "end store\n",
                                  script.Out());
        m_owner = new PutObject;
        m_object = new PutObject;
        m_object->SetParent(m_owner);  // scripts of objects without an owner are not compiled
        m_object->SetScript(script.Get());
        m_object->ParseScript(false, true);
    }
    ~PutScript()
    {
        delete m_object;
        delete m_owner;
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
        ZREngineReleaseGlobals();
        ZRDeletionPoolsFinalize();
    }
    ZRScriptHandler* Find(const char* name)
    {
        ZRAutoRef<ZRNameRef> key;
        ZRNameCreateWithNativeChars(name, uint32_t(strlen(name)), key.Out());
        return m_object->FindHandler(kZRScriptHandlerTypeCommand, key.Get());
    }

    PutObject* m_owner = nullptr;
    PutObject* m_object = nullptr;
};

void RunHandler(benchmark::State& state, const char* name, int64_t items)
{
    PutScript script;
    ZRScriptHandler* handler = script.Find(name);
    if (handler == nullptr) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(script.m_object->ExecuteHandlerOfKind(handler, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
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
