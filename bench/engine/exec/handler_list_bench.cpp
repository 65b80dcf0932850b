// Finding a handler by kind and name among 1,000 handlers, beside std::unordered_map over the same
// names' caseless keys.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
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

BENCHMARK(BM_FindHandler_Ours);
BENCHMARK(BM_FindHandler_Baseline);

}  // namespace
