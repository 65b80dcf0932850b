// A card's first opening over many references on a fresh stack (each id resolved once, so the
// time grows with the count, not its square), and finding a control on a card by id beside a
// std::unordered_map lookup of the same ids, on an open card.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "bench_control.h"
#include "objects/card.h"
#include "objects/deletion_pool.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

namespace {

bool Setup(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZREngineCreateNames()) {
        state.SkipWithError("no engine");
        return false;
    }
    return true;
}

void Teardown()
{
    ZREngineReleaseNames();
    ZRDeletionPoolsFinalize();
}

// A stack whose card shows count controls; none is in the id cache yet.
ZRStack* NewStack(uint32_t count, ZRCard** card)
{
    auto* stack = new ZRStack();
    stack->EnsureCard();
    *card = stack->GetCurrentCard();
    for (uint32_t i = 0; i < count; ++i) {
        auto* control = new BenchControl();
        control->SetId(stack->NewId());
        control->SetParent(stack);
        stack->AddControl(control);
        (*card)->AddObject(control);
    }
    stack->FreeIdCache();
    return stack;
}

void BM_CardFirstOpen(benchmark::State& state)
{
    if (!Setup(state))
        return;
    const auto count = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ZRCard* card = nullptr;
        ZRStack* stack = NewStack(count, &card);
        state.ResumeTiming();
        card->Open();
        state.PauseTiming();
        card->Close();
        delete stack;
        ZRDeletionPoolsFlush();
        state.ResumeTiming();
    }
    Teardown();
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_GetChildById_Ours(benchmark::State& state)
{
    if (!Setup(state))
        return;
    ZRCard* card = nullptr;
    ZRStack* stack = NewStack(200, &card);
    std::vector<uint32_t> ids = card->GetObjectIds();
    card->Open();  // the card on screen: its references are resolved and tidy
    for (auto _ : state)
        for (uint32_t id : ids)
            benchmark::DoNotOptimize(card->GetChildById(id, kZRObjectTypeButton, kZRObjectTypeNone));
    card->Close();
    delete stack;
    ZRDeletionPoolsFlush();
    Teardown();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}

void BM_GetChildById_Baseline(benchmark::State& state)
{
    std::unordered_map<uint32_t, void*> map;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 200; ++i) {
        ids.push_back(1002 + i);
        map[1002 + i] = &map;
    }
    for (auto _ : state)
        for (uint32_t id : ids)
            benchmark::DoNotOptimize(map.find(id));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}

}  // namespace

BENCHMARK(BM_CardFirstOpen)->Arg(1000)->Arg(10000)->Iterations(1);
BENCHMARK(BM_GetChildById_Ours);
BENCHMARK(BM_GetChildById_Baseline);
