// The interpreter's hot paths: a counted loop of module code (the builtin loop native and the
// arithmetic module's number add, both through their shims, per turn), and calls from the engine into a module
// handler by name. Each runs beside a plain C++ baseline doing the same work, in items/s.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "list_push_baseline.h"
#include "modules/script_assembler.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"

namespace {

// Assembles this module text, loads it, and times its handlers against C++ loops. Runtime takes
// the text to a live instance, and CallEveryRound passes the benchmark's argument to Loop or Build
// as the number of turns. Loop adds 1 to a total that starts at 0, so 3 turns return 3; Build
// pushes 7 onto a list that starts empty. Target returns its argument, and the eight empty
// handlers beside it give a lookup by name more to search through.
constexpr const char* kModule = R"(
module bench.loop
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
import type uint from __builtin__
import handler RepeatCounted from __builtin__
use com.quorvane.arithmetic
import handler ExecAddNumberToNumber from com.quorvane.arithmetic
use com.quorvane.foreign
use com.quorvane.list
import type list from __builtin__
import handler ExecPushSingleElementOnto from com.quorvane.list
handler Loop(in times as number) returns number public
  local count as uint
  local total as number
  assign count, times
  assignconst total, 0
  assignconst t1, 1
again:
  invoke RepeatCounted, t0, count
  jumpiffalse t0, done
  invoke ExecAddNumberToNumber, t2, t1, total
  jump again
done:
  return total
end handler
handler Build(in times as number) returns list public
  local count as uint
  local items as list
  assign count, times
  list items
  assignconst t1, 7
  assignconst t3, false
again:
  invoke RepeatCounted, t0, count
  jumpiffalse t0, done
  invoke ExecPushSingleElementOnto, t2, t1, t3, items
  jump again
done:
  return items
end handler
handler Handler0() returns any public
  return
end handler
handler Handler1() returns any public
  return
end handler
handler Handler2() returns any public
  return
end handler
handler Handler3() returns any public
  return
end handler
handler Handler4() returns any public
  return
end handler
handler Handler5() returns any public
  return
end handler
handler Handler6() returns any public
  return
end handler
handler Handler7() returns any public
  return
end handler
handler Target(in value as any) returns any public
  return value
end handler
)";

// The runtime with the module read, linked and instantiated, for the length of one benchmark.
class Runtime {
public:
    // Each step feeds the next: the text becomes container bytes, the bytes a data value, the data
    // a module, and the module an instance. The module has to be made usable before an instance of
    // it is created.
    Runtime()
    {
        ZRScriptInitialize();
        ZRScriptAssembler assembler(false);
        std::vector<uint8_t> container;
        std::string error;
        assembler.Assemble(kModule, &container, &error);
        ZRAutoRef<ZRDataRef> data;
        ZRDataCreateWithBytes(container.data(), uint32_t(container.size()), data.Out());
        ZRScriptCreateModuleFromData(data.Get(), &m_module);
        ZRScriptEnsureModuleIsUsable(m_module);
        ZRScriptCreateInstanceOfModule(m_module, &m_instance);
    }
    // Releases in reverse: the instance before its module, and both before the script system shuts
    // down.
    ~Runtime()
    {
        ZRScriptReleaseInstance(m_instance);
        ZRScriptReleaseModule(m_module);
        ZRScriptFinalize();
    }
    // Lends the reference; Runtime still owns it and releases it.
    ZRScriptInstanceRef Instance() const { return m_instance; }

private:
    ZRScriptModuleRef m_module = nullptr;
    ZRScriptInstanceRef m_instance = nullptr;
};

// Calls the module's handler with the benchmark's argument as its count, once a round.
void CallEveryRound(benchmark::State& state, ZRNameRef handler)
{
    // Declared first, so it is destroyed last and the number below is released while the script
    // system is still up.
    Runtime runtime;
    ZRAutoRef<ZRNumberRef> times;
    ZRNumberCreateWithInteger(int32_t(state.range(0)), times.Out());
    for (auto _ : state) {
        // The argument's slot is passed by address, so it gets a reference of its own each round,
        // and what it holds after the call is what is released.
        ZRValueRef argument = ZRValueRetain(times.Get());
        ZRValueRef result = nullptr;
        if (!ZRScriptCallHandlerOfInstance(runtime.Instance(), handler, &argument, 1, &result))
            state.SkipWithError("the loop failed");
        ZRValueRelease(result);
        ZRValueRelease(argument);
    }
    // An item is one turn of the module's loop, not one call.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ModuleLoop_Ours(benchmark::State& state)
{
    CallEveryRound(state, ZRNAME("Loop"));
}

// Makes a new number one above the given one and hands the caller its reference. The argument is
// cast without a check, so it must be a number. Keeping it out of line leaves a real call in each
// turn of the baseline.
[[gnu::noinline]] ZRValueRef Next(ZRValueRef value)
{
    ZRNumberRef sum;
    ZRNumberCreateWithReal(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(value)) + 1, &sum);
    return sum;
}

void BM_ModuleLoop_Baseline(benchmark::State& state)
{
    // Calling through std::function adds an indirect call to each turn, in place of the module's
    // call through a shim.
    std::function<ZRValueRef(ZRValueRef)> next = Next;
    ZRAutoRef<ZRNumberRef> zero;
    ZRNumberCreateWithInteger(0, zero.Out());
    for (auto _ : state) {
        // The loop releases the old total at every turn, so the shared zero needs a reference of
        // its own here, or the first turn would drop the one that later rounds rely on.
        ZRValueRef total = ZRValueRetain(zero.Get());
        for (uint32_t count = uint32_t(state.range(0)); count != 0; --count) {
            // The new number is made before the old one is released, because it is computed from
            // it.
            ZRValueRef made = next(total);
            ZRValueRelease(total);
            total = made;
        }
        benchmark::DoNotOptimize(total);
        ZRValueRelease(total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A module loop pushing onto a list that only its local holds, beside the foundation's own push
// onto a mutable list: a push that copied the list would make the loop quadratic.
void BM_ModuleListPush_Ours(benchmark::State& state)
{
    CallEveryRound(state, ZRNAME("Build"));
}

void BM_ModuleListPush_Baseline(benchmark::State& state)
{
    // Pushes the same element, 7, as Build does, with the count taken from the same argument.
    PushOntoMutableList(state);
}

void BM_HandlerCall_Ours(benchmark::State& state)
{
    Runtime runtime;
    // The handler is declared as Target but asked for as "target", so the call relies on names
    // matching whatever their case. The name is made once, outside the timing.
    ZRNameRef name = ZRNAME("target");
    for (auto _ : state) {
        ZRValueRef argument = ZRValueRetain(kZRTrue);
        ZRValueRef result = nullptr;
        if (!ZRScriptCallHandlerOfInstance(runtime.Instance(), name, &argument, 1, &result))
            state.SkipWithError("the call failed");
        ZRValueRelease(result);
        ZRValueRelease(argument);
    }
    state.SetItemsProcessed(state.iterations());
}

// Does what Target does: gives back its argument with a new reference, which the caller has to
// release. Without the retain, each round would take one reference too many from the shared
// kZRTrue.
[[gnu::noinline]] ZRValueRef Same(ZRValueRef value)
{
    return ZRValueRetain(value);
}

void BM_HandlerCall_Baseline(benchmark::State& state)
{
    std::unordered_map<std::string, std::function<ZRValueRef(ZRValueRef)>> handlers;
    // Eight other entries stand beside "target", matching Handler0 to Handler7 in the module.
    for (int i = 0; i < 8; ++i)
        handlers["handler" + std::to_string(i)] = Same;
    handlers["target"] = Same;
    for (auto _ : state) {
        // The lookup is part of each round, as it is when calling by name. The result of find is
        // used unchecked, which holds because "target" was stored above.
        ZRValueRef result = handlers.find("target")->second(kZRTrue);
        benchmark::DoNotOptimize(result);
        ZRValueRelease(result);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ModuleLoop_Ours)->Arg(1000000);
BENCHMARK(BM_ModuleLoop_Baseline)->Arg(1000000);
BENCHMARK(BM_ModuleListPush_Ours)->Arg(20000);
BENCHMARK(BM_ModuleListPush_Baseline)->Arg(20000);
// Both halves run exactly 100,000 rounds, instead of a count the library picks from the time
// taken.
BENCHMARK(BM_HandlerCall_Ours)->Iterations(100000);
BENCHMARK(BM_HandlerCall_Baseline)->Iterations(100000);

}  // namespace
