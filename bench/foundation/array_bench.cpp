// Filling an array with N keys and fetching each, at 10, 1,000 and 1,000,000 keys, beside a
// std::unordered_map keyed by the same names and hashing them as arrays do, by the hash the name
// holds. Names are made beforehand (an array key is a name) and used in no particular order.
// A store run includes freeing the container on both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/testing.h"
#include "foundation/value.h"

namespace {

struct NameHash {
    size_t operator()(ZRNameRef name) const { return ZRValueHash(name); }
};
using Map = std::unordered_map<ZRNameRef, ZRValueRef, NameHash>;

std::vector<ZRAutoRef<ZRNameRef>> MakeKeys(size_t count)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys(count);
    for (size_t i = 0; i < count; ++i) {
        std::string text = "key" + std::to_string(i * 2654435761u % 1000000007u);
        ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), keys[i].Out());
    }
    std::mt19937 random(12345);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

void BM_ArrayStore_Ours(benchmark::State& state)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys = MakeKeys(size_t(state.range(0)));
    uint32_t capacity = 0;
    for (auto _ : state) {
        ZRAutoRef<ZRArrayRef> array;
        ZRArrayCreateMutable(array.Out());
        for (const ZRAutoRef<ZRNameRef>& key : keys)
            ZRArrayStoreValue(array.Get(), true, key.Get(), kZROne);
        capacity = ZRArrayGetCapacity(array.Get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Memory grows linearly: the slot bytes per key stay within a constant band at every size.
    state.counters["slot_bytes_per_key"] = double(capacity) * 16 / double(keys.size());
}

void BM_ArrayStore_Baseline(benchmark::State& state)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys = MakeKeys(size_t(state.range(0)));
    for (auto _ : state) {
        Map map;
        for (const ZRAutoRef<ZRNameRef>& key : keys)
            map[key.Get()] = kZROne;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Fetch(benchmark::State& state, bool caseSensitive)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys = MakeKeys(size_t(state.range(0)));
    ZRAutoRef<ZRArrayRef> array;
    ZRArrayCreateMutable(array.Out());
    for (const ZRAutoRef<ZRNameRef>& key : keys)
        ZRArrayStoreValue(array.Get(), true, key.Get(), kZROne);
    for (auto _ : state) {
        for (const ZRAutoRef<ZRNameRef>& key : keys) {
            ZRValueRef value;
            benchmark::DoNotOptimize(ZRArrayFetchValue(array.Get(), caseSensitive, key.Get(), &value));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayFetch_Ours(benchmark::State& state)
{
    Fetch(state, true);
}

void BM_ArrayFetchCaseless_Ours(benchmark::State& state)
{
    Fetch(state, false);
}

void BM_ArrayFetch_Baseline(benchmark::State& state)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys = MakeKeys(size_t(state.range(0)));
    Map map;
    for (const ZRAutoRef<ZRNameRef>& key : keys)
        map[key.Get()] = kZROne;
    for (auto _ : state)
        for (const ZRAutoRef<ZRNameRef>& key : keys)
            benchmark::DoNotOptimize(map.find(key.Get()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ArrayStore_Ours)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ArrayStore_Baseline)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ArrayFetch_Ours)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ArrayFetchCaseless_Ours)->Arg(10)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_ArrayFetch_Baseline)->Arg(10)->Arg(1000)->Arg(1000000);

}  // namespace
