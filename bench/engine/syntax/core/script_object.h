// The engine's state for running scripts, and an object whose script, given as text, is compiled
// and run in place: what the script benchmarks share.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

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

class ZRBenchObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnObject(this); }
};

class ZRBenchScript {
public:
    explicit ZRBenchScript(const char* text)
    {
        ZRDeletionPoolsInitialize();
        ZREngineInitGlobals();
        ZREngineCreateNames();
        ZRExecVariablesInitialize();
        ZRAutoRef<ZRStringRef> script;
        ZRStringCreateWithCString(text, script.Out());
        m_owner = new ZRBenchObject;
        m_object = new ZRBenchObject;
        m_object->SetParent(m_owner);  // scripts of objects without an owner are not compiled
        m_object->SetScript(script.Get());
        m_object->ParseScript(false, true);
    }
    ~ZRBenchScript()
    {
        delete m_object;
        delete m_owner;
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
        ZREngineReleaseGlobals();
        ZRDeletionPoolsFinalize();
    }
    ZRBenchScript(const ZRBenchScript&) = delete;
    ZRBenchScript& operator=(const ZRBenchScript&) = delete;

    // The command handler of that name; null when the script did not compile.
    ZRScriptHandler* Find(const char* name) const
    {
        ZRAutoRef<ZRNameRef> key;
        ZRNameCreateWithNativeChars(name, uint32_t(strlen(name)), key.Out());
        return m_object->FindHandler(kZRScriptHandlerTypeCommand, key.Get());
    }
    ZRBenchObject* Object() const { return m_object; }

private:
    ZRBenchObject* m_owner = nullptr;
    ZRBenchObject* m_object = nullptr;
};

// Runs script's handler of that name once an iteration, items of work a run.
inline void ZRBenchRunHandler(benchmark::State& state, const ZRBenchScript& script, const char* name, int64_t items)
{
    ZRScriptHandler* handler = script.Find(name);
    if (handler == nullptr) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(script.Object()->ExecuteHandlerOfKind(handler, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
}
