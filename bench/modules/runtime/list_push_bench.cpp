// Pushing N elements onto a list through the library's push statement, as a module loop does:
// with the target held by its slot alone (changed in place), and with the target also held
// elsewhere (copied at every push, so the loop is quadratic), beside the foundation's own push onto
// a mutable list. Each run builds the list from empty and frees it.
#include <benchmark/benchmark.h>

#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "modules/standard_library.h"

namespace {

void BM_ListPush_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRNumberRef> element = [] {
        ZRAutoRef<ZRNumberRef> number;
        ZRNumberCreateWithInteger(7, number.Out());
        return number;
    }();
    for (auto _ : state) {
        ZRProperListRef target = ZRRetain(kZREmptyProperList);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRListExecPushSingleElementOnto(element.Get(), false, &target);
        benchmark::DoNotOptimize(target);
        ZRValueRelease(target);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListPush_Shared(benchmark::State& state)
{
    ZRAutoRef<ZRNumberRef> element = [] {
        ZRAutoRef<ZRNumberRef> number;
        ZRNumberCreateWithInteger(7, number.Out());
        return number;
    }();
    for (auto _ : state) {
        ZRProperListRef target = ZRRetain(kZREmptyProperList);
        for (int64_t i = 0; i < state.range(0); ++i) {
            ZRAutoRef<ZRProperListRef> held = ZRAutoRetain(target);
            ZRListExecPushSingleElementOnto(element.Get(), false, &target);
        }
        benchmark::DoNotOptimize(target);
        ZRValueRelease(target);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ListPush_Baseline(benchmark::State& state)
{
    ZRAutoRef<ZRNumberRef> element = [] {
        ZRAutoRef<ZRNumberRef> number;
        ZRNumberCreateWithInteger(7, number.Out());
        return number;
    }();
    for (auto _ : state) {
        ZRProperListRef list;
        ZRProperListCreateMutable(&list);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRProperListPushElementOntoBack(list, element.Get());
        benchmark::DoNotOptimize(list);
        ZRValueRelease(list);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ListPush_Ours)->Arg(10000);
BENCHMARK(BM_ListPush_Shared)->Arg(10000);
BENCHMARK(BM_ListPush_Baseline)->Arg(10000);
