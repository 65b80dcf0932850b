// Finding a handler by kind and name among 1,000 handlers, beside std::unordered_map over the same
// names' caseless keys; parsing scripts of 10,000 and 100,000 handlers, whose times should grow
// tenfold, not a hundredfold.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "runtime/engine_names.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

constexpr int kHandlerCount = 1000;

std::string HandlerText(int index)
{
    return "handler" + std::to_string(index * 7919 % 100003);
}

// The names looked up, in an order unrelated to the sorted one; each holds one reference.
std::vector<ZRNameRef> MakeNames()
{
    std::vector<ZRNameRef> names;
    for (int index = 0; index < kHandlerCount; ++index) {
        ZRNameRef name = nullptr;
        std::string text = HandlerText(index);
        ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), &name);
        names.push_back(name);
    }
    return names;
}

void ReleaseNames(std::vector<ZRNameRef>& names)
{
    for (ZRNameRef name : names)
        ZRValueRelease(name);
}

void BM_FindHandler_Ours(benchmark::State& state)
{
    std::vector<ZRNameRef> names = MakeNames();
    {
        ZRScriptHandlerList list;
        for (ZRNameRef name : names) {
            ZRScriptHandler* handler = new ZRScriptHandler(kZRScriptHandlerTypeCommand, false);
            handler->SetName(name);
            list.AddHandler(handler);
        }
        list.SortHandlers();
        size_t next = 0;
        for (auto _ : state) {
            ZRScriptHandler* handler = nullptr;
            benchmark::DoNotOptimize(list.FindHandler(kZRScriptHandlerTypeCommand, names[next], &handler));
            benchmark::DoNotOptimize(handler);
            next = next + 1 == names.size() ? 0 : next + 1;
        }
        state.SetItemsProcessed(state.iterations());
    }
    ReleaseNames(names);
}

void BM_FindHandler_Baseline(benchmark::State& state)
{
    std::vector<ZRNameRef> names = MakeNames();
    std::vector<ZRScriptHandler*> handlers;
    {
        // Keyed as the list is, so that "Name" and "name" find the same handler.
        std::unordered_map<uintptr_t, ZRScriptHandler*> map;
        for (ZRNameRef name : names) {
            ZRScriptHandler* handler = new ZRScriptHandler(kZRScriptHandlerTypeCommand, false);
            handler->SetName(name);
            handlers.push_back(handler);
            map.emplace(ZRNameGetCaselessSearchKey(name), handler);
        }
        size_t next = 0;
        for (auto _ : state) {
            auto found = map.find(ZRNameGetCaselessSearchKey(names[next]));
            benchmark::DoNotOptimize(found);
            next = next + 1 == names.size() ? 0 : next + 1;
        }
        state.SetItemsProcessed(state.iterations());
    }
    for (ZRScriptHandler* handler : handlers)
        delete handler;
    ReleaseNames(names);
}

// Each handler is checked against those before it for a second one of its name.
void BM_ParseHandlers(benchmark::State& state)
{
    if (!ZREngineCreateNames()) {
        state.SkipWithError("no engine names");
        return;
    }
    std::string script;
    for (int64_t index = 0; index < state.range(0); ++index)
        script += "function f" + std::to_string(index) + "\n  return " + std::to_string(index) + "\nend f" +
                  std::to_string(index) + "\n";
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithNativeChars(script.data(), uint32_t(script.size()), text.Out());
    for (auto _ : state) {
        ZRScriptHandlerList list;
        benchmark::DoNotOptimize(list.ParseScriptText(nullptr, text.Get()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ZREngineReleaseNames();
}

BENCHMARK(BM_FindHandler_Ours);
BENCHMARK(BM_FindHandler_Baseline);
BENCHMARK(BM_ParseHandlers)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
