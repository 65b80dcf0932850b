// Comparing two equal containers built apart, mutable and immutable: flat lists and arrays of N
// numbers, and lists of N/4 lists of 4 numbers, beside std::vector and std::unordered_map of the
// same numbers as doubles. Every element pair is compared, since the containers are equal, so a run
// shows the cost per element and, at N = 4, what one comparison costs around its elements; at
// N = 100,000 a list of lists holds more pairs of containers than a comparison follows unnoted.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"

namespace {

// The container as built when isMutable, else an immutable copy that takes it over.
template <typename Ref, bool (*CopyAndRelease)(Ref, Ref*)>
ZRAutoRef<ZRValueRef> Finish(ZRAutoRef<Ref>& built, bool isMutable)
{
    ZRAutoRef<ZRValueRef> out;
    if (isMutable)
        out.Reset(built.Take());
    else
        CopyAndRelease(built.Take(), reinterpret_cast<Ref*>(out.Out()));
    return out;
}

ZRAutoRef<ZRValueRef> Number(int64_t i)
{
    ZRAutoRef<ZRValueRef> number;
    ZRNumberCreateWithReal(double(i) + 0.5, reinterpret_cast<ZRNumberRef*>(number.Out()));
    return number;
}

// A list of count numbers from first on, mutable or frozen.
ZRAutoRef<ZRValueRef> List(int64_t first, int64_t count, bool isMutable)
{
    ZRAutoRef<ZRProperListRef> list;
    ZRProperListCreateMutable(list.Out());
    for (int64_t i = 0; i < count; ++i)
        ZRProperListPushElementOntoBack(list.Get(), Number(first + i).Get());
    return Finish<ZRProperListRef, ZRProperListCopyAndRelease>(list, isMutable);
}

// A list of count / 4 lists of four numbers each.
ZRAutoRef<ZRValueRef> NestedList(int64_t count, bool isMutable)
{
    ZRAutoRef<ZRProperListRef> list;
    ZRProperListCreateMutable(list.Out());
    for (int64_t i = 0; i < count; i += 4)
        ZRProperListPushElementOntoBack(list.Get(), List(i, 4, isMutable).Get());
    return Finish<ZRProperListRef, ZRProperListCopyAndRelease>(list, isMutable);
}

std::vector<ZRAutoRef<ZRNameRef>> Keys(int64_t count)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        std::string text = "key" + std::to_string(i);
        ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), keys[size_t(i)].Out());
    }
    return keys;
}

ZRAutoRef<ZRValueRef> Array(const std::vector<ZRAutoRef<ZRNameRef>>& keys, bool isMutable)
{
    ZRAutoRef<ZRArrayRef> array;
    ZRArrayCreateMutable(array.Out());
    for (size_t i = 0; i < keys.size(); ++i)
        ZRArrayStoreValue(array.Get(), true, keys[i].Get(), Number(int64_t(i)).Get());
    return Finish<ZRArrayRef, ZRArrayCopyAndRelease>(array, isMutable);
}

void Compare(benchmark::State& state, ZRValueRef a, ZRValueRef b)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ZRValueIsEqualTo(a, b));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same for two standard containers: the first is touched each time round, so that the
// comparison is not taken out of the loop.
template <typename Container>
void CompareBaseline(benchmark::State& state, Container& a, const Container& b)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a == b);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CompareList_Ours(benchmark::State& state)
{
    const bool isMutable = state.range(1) != 0;
    ZRAutoRef<ZRValueRef> a = List(0, state.range(0), isMutable), b = List(0, state.range(0), isMutable);
    Compare(state, a.Get(), b.Get());
}

void BM_CompareList_Baseline(benchmark::State& state)
{
    std::vector<double> a, b;
    for (int64_t i = 0; i < state.range(0); ++i) {
        a.push_back(double(i) + 0.5);
        b.push_back(double(i) + 0.5);
    }
    CompareBaseline(state, a, b);
}

void BM_CompareNestedList_Ours(benchmark::State& state)
{
    const bool isMutable = state.range(1) != 0;
    ZRAutoRef<ZRValueRef> a = NestedList(state.range(0), isMutable), b = NestedList(state.range(0), isMutable);
    Compare(state, a.Get(), b.Get());
}

void BM_CompareNestedList_Baseline(benchmark::State& state)
{
    std::vector<std::vector<double>> a, b;
    for (int64_t i = 0; i < state.range(0); i += 4) {
        a.push_back({double(i) + 0.5, double(i) + 1.5, double(i) + 2.5, double(i) + 3.5});
        b.push_back(a.back());
    }
    CompareBaseline(state, a, b);
}

void BM_CompareArray_Ours(benchmark::State& state)
{
    const bool isMutable = state.range(1) != 0;
    std::vector<ZRAutoRef<ZRNameRef>> keys = Keys(state.range(0));
    ZRAutoRef<ZRValueRef> a = Array(keys, isMutable), b = Array(keys, isMutable);
    Compare(state, a.Get(), b.Get());
}

struct NameHash {
    size_t operator()(ZRNameRef name) const { return ZRValueHash(name); }
};

void BM_CompareArray_Baseline(benchmark::State& state)
{
    std::vector<ZRAutoRef<ZRNameRef>> keys = Keys(state.range(0));
    std::unordered_map<ZRNameRef, double, NameHash> a, b;
    for (size_t i = 0; i < keys.size(); ++i)
        a[keys[i].Get()] = b[keys[i].Get()] = double(i) + 0.5;
    CompareBaseline(state, a, b);
}

// {N, mutable}
void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int64_t count : {4, 1000, 100000})
        for (int64_t isMutable : {0, 1})
            bench->Args({count, isMutable});
}

}  // namespace

BENCHMARK(BM_CompareList_Ours)->Apply(Sizes);
BENCHMARK(BM_CompareList_Baseline)->Arg(4)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CompareNestedList_Ours)->Apply(Sizes);
BENCHMARK(BM_CompareNestedList_Baseline)->Arg(4)->Arg(1000)->Arg(100000);
BENCHMARK(BM_CompareArray_Ours)->Apply(Sizes);
BENCHMARK(BM_CompareArray_Baseline)->Arg(4)->Arg(1000)->Arg(100000);
