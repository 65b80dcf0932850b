// 1e6 messages sent to an object whose handler is two owners up, beside 1e6 direct runs of that
// handler, so that one run gives what the message path adds over the handler itself (front
// scripts, each owner's lookup, the target and default-stack bookkeeping, the fresh context).
#include <benchmark/benchmark.h>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/object_visitor.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

// One timed pass makes this many calls, so a pass reported as N milliseconds comes to N
// nanoseconds a call: 250 ms / 1,000,000 = 250 ns.
constexpr int kSends = 1000000;

class BenchObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnObject(this); }
};

// root <- owner (handles "ping") <- middle <- leaf; the root stands for the stack.
class SendPath {
public:
    // Brings up the engine's shared state before the first object is made; the destructor takes it
    // down in the reverse order, once the objects are gone.
    SendPath()
    {
        ZRDeletionPoolsInitialize();
        ZREngineInitGlobals();
        ZREngineCreateNames();
        ZRExecVariablesInitialize();
        ZRAutoRef<ZRStringRef> script;
        ZRStringCreateWithCString("on ping\nend ping\n", script.Out());
        m_root = new BenchObject;
        m_owner = new BenchObject;
        m_middle = new BenchObject;
        m_leaf = new BenchObject;
        m_owner->SetParent(m_root);
        m_middle->SetParent(m_owner);
        m_leaf->SetParent(m_middle);
        // Only this object gets a script, so a message sent to the leaf finds no handler there or
        // in the middle object before it reaches this one.
        m_owner->SetScript(script.Get());
        m_owner->ParseScript(false, true);
        ZRdefaultstack.Assign(m_root);
        m_ping = ZRNAME("ping");
        m_handler = m_owner->FindHandler(kZRScriptHandlerTypeCommand, m_ping);
    }
    ~SendPath()
    {
        // The default stack was set to m_root, so it is cleared before that object is deleted.
        ZRdefaultstack.Clear();
        // Leaf first and root last, so that no object outlives the parent it was given.
        for (BenchObject* object : {m_leaf, m_middle, m_owner, m_root})
            delete object;
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
        ZREngineReleaseGlobals();
        ZRDeletionPoolsFinalize();
    }

    BenchObject* m_root = nullptr;
    BenchObject* m_owner = nullptr;
    BenchObject* m_middle = nullptr;
    BenchObject* m_leaf = nullptr;
    ZRNameRef m_ping = nullptr;
    // Found through m_owner and not deleted here; use it only while m_owner lives.
    ZRScriptHandler* m_handler = nullptr;
};

void BM_Send_TwoOwnersUp(benchmark::State& state)
{
    SendPath path;
    // One untimed send proves that the message arrives, since the timed loop does not look at the
    // status. The null test comes first and spares the send when there is no handler.
    if (path.m_handler == nullptr || path.m_leaf->SendMessage(path.m_ping, nullptr, true, true, false) !=
                                         kZRExecStatusNormal) {
        state.SkipWithError("the message is not handled");
        return;
    }
    for (auto _ : state) {
        for (int send = 0; send < kSends; ++send)
            benchmark::DoNotOptimize(path.m_leaf->SendMessage(path.m_ping, nullptr, true, true, false));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSends);
}

void BM_Send_DirectExecute(benchmark::State& state)
{
    SendPath path;
    if (path.m_handler == nullptr) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state) {
        for (int send = 0; send < kSends; ++send) {
            // Built anew for each run, so the time measured here includes making and destroying
            // the context, but no lookup by name and no walk through owners.
            ZRExecContext ctxt(path.m_owner, path.m_handler->GetHandlerList(), path.m_handler);
            benchmark::DoNotOptimize(path.m_handler->Execute(ctxt, nullptr));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSends);
}

BENCHMARK(BM_Send_TwoOwnersUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Send_DirectExecute)->Unit(benchmark::kMillisecond);

}  // namespace
