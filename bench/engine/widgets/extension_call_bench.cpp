// A script command answered by a library extension at the end of the message path: the handler
// table lookup, the parameters converted to the handler's types and the result converted back,
// beside calling the same module handler directly with values already of its types.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "modules/script_assembler.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"
#include "widgets/extension.h"

namespace {

// Adder starts the runtime, assembles this module text and loads it as an extension, and both
// benchmarks then add 2 and 40 through addNumbers. One goes through the engine's extension call
// with a parameter list, the other through an instance of the module that it creates itself. The
// module and handler names here must match those looked up below. The sum is what the invoke
// leaves in t1, its last operand.
constexpr const char* kExtension = R"(module bench.adder kind 2
use __builtin__
use com.quorvane.arithmetic
import type number from __builtin__
import handler EvalNumberPlusNumber from com.quorvane.arithmetic
handler addNumbers(in pLeft as number, in pRight as number) returns number public
  invoke EvalNumberPlusNumber, t0, pLeft, pRight, t1
  return t1
end handler
)";

// The runtime, the registry and the extension, for one benchmark's run.
class Adder {
public:
    Adder()
    {
        // The runtime and then the registry must be up before the module is loaded and the numbers
        // are made.
        ZRScriptInitialize();
        ZRExtensionsInitialize();
        ZRScriptAssembler assembler(false);
        std::vector<uint8_t> bytes;
        std::string error;
        assembler.Assemble(kExtension, &bytes, &error);
        ZRAutoRef<ZRDataRef> data;
        ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out());
        ZRExtensionLoadFromData(m_ctxt, data.Get(), nullptr);
        ZRNumberCreateWithInteger(2, m_left.Out());
        ZRNumberCreateWithInteger(40, m_right.Out());
    }
    ~Adder()
    {
        // Members are destroyed only after this body, when the runtime has been finalized, so the
        // numbers are released by hand first. The two finalize calls then undo the constructor's
        // order.
        m_left.Reset();
        m_right.Reset();
        ZRExtensionsFinalize();
        ZRScriptFinalize();
    }

    ZRExecContext m_ctxt{nullptr, nullptr, nullptr};
    ZRAutoRef<ZRNumberRef> m_left, m_right;
};

void BM_ExtensionHandlerFromMessagePath(benchmark::State& state)
{
    Adder adder;
    ZRValueRef values[] = {adder.m_left.Get(), adder.m_right.Get()};
    ZRParameter* parameters = nullptr;
    // One list serves all iterations, so building it is not timed.
    ZRParameterListCreateWithValues(values, &parameters);
    ZRNameRef name = ZRNAME("addNumbers");
    for (auto _ : state)
        benchmark::DoNotOptimize(ZREngineCallExtensionHandler(name, parameters));
    // Deleted while adder is still alive, so the runtime is still up.
    ZRParameterListDelete(parameters);
    state.SetItemsProcessed(state.iterations());
}

void BM_ExtensionHandlerDirect_Baseline(benchmark::State& state)
{
    Adder adder;
    ZRScriptModuleRef module = nullptr;
    ZRScriptLookupModule(ZRNAME("bench.adder"), &module);
    ZRScriptInstanceRef instance = nullptr;
    ZRScriptCreateInstanceOfModule(module, &instance);
    ZRNameRef name = ZRNAME("addNumbers");
    for (auto _ : state) {
        // Each pass takes its own reference to both arguments and gives them back after the call,
        // together with the result; this counting is part of the measured time.
        ZRValueRef arguments[] = {ZRValueRetain(adder.m_left.Get()), ZRValueRetain(adder.m_right.Get())};
        ZRValueRef result = nullptr;
        benchmark::DoNotOptimize(ZRScriptCallHandlerOfInstance(instance, name, arguments, 2, &result));
        ZRValueRelease(arguments[0]);
        ZRValueRelease(arguments[1]);
        ZRValueRelease(result);
    }
    // The instance must go before adder's destructor finalizes the runtime.
    ZRScriptReleaseInstance(instance);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ExtensionHandlerFromMessagePath);
BENCHMARK(BM_ExtensionHandlerDirect_Baseline);

}  // namespace
