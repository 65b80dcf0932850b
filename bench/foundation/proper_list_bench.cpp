// Pushing N elements one at a time onto a mutable proper list, past the size from which its array
// takes large pages, beside a std::vector of the same references. Each run builds from empty and
// frees the list; a run that copied the whole array at each push would fall behind the vector
// more and more as N grows, so the two sizes show whether pushes stay linear.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"

namespace {

void BM_ProperListPush_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRNumberRef> element;
    ZRNumberCreateWithInteger(7, element.Out());
    for (auto _ : state) {
        ZRAutoRef<ZRProperListRef> list;
        ZRProperListCreateMutable(list.Out());
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRProperListPushElementOntoBack(list.Get(), element.Get());
        benchmark::DoNotOptimize(list.Get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ProperListPush_Baseline(benchmark::State& state)
{
    ZRAutoRef<ZRNumberRef> element;
    ZRNumberCreateWithInteger(7, element.Out());
    for (auto _ : state) {
        std::vector<ZRValueRef> list;
        for (int64_t i = 0; i < state.range(0); ++i)
            list.push_back(ZRValueRetain(element.Get()));
        benchmark::DoNotOptimize(list.data());
        for (ZRValueRef value : list)
            ZRValueRelease(value);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ProperListPush_Ours)->Arg(20000)->Arg(200000);
BENCHMARK(BM_ProperListPush_Baseline)->Arg(20000)->Arg(200000);
