// The foundation's own push of N elements onto a mutable list, built from empty and freed each
// round: the baseline of every list-building benchmark here.
#pragma once
#include <benchmark/benchmark.h>

#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"

inline void PushOntoMutableList(benchmark::State& state)
{
    ZRAutoRef<ZRNumberRef> element;
    ZRNumberCreateWithInteger(7, element.Out());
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
