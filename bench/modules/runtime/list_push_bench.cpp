// Pushing N elements onto a list through the library's push statement, as a module loop does:
// with the target held by its slot alone (changed in place), and with the target also held
// elsewhere (copied at every push, so the loop is quadratic), beside the foundation's own push onto
// a mutable list. Each run builds the list from empty and frees it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "modules/standard_library.h"
#include "list_push_baseline.h"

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
    PushOntoMutableList(state);
}

// Appending three bytes N times to data that only its slot holds, as a module loop building data
// does, beside appending to mutable data.
void BM_DataAppend_Ours(benchmark::State& state)
{
    const uint8_t bytes[] = {1, 2, 3};
    ZRAutoRef<ZRDataRef> piece;
    ZRDataCreateWithBytes(bytes, 3, piece.Out());
    for (auto _ : state) {
        ZRDataRef target = ZRRetain(kZREmptyData);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRBinaryExecPutBytesAfter(piece.Get(), &target);
        benchmark::DoNotOptimize(target);
        ZRValueRelease(target);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 3);
}

void BM_DataAppend_Baseline(benchmark::State& state)
{
    const uint8_t bytes[] = {1, 2, 3};
    for (auto _ : state) {
        ZRDataRef data;
        ZRDataCreateMutable(0, &data);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRDataAppendBytes(data, bytes, 3);
        benchmark::DoNotOptimize(data);
        ZRValueRelease(data);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 3);
}

// Putting three characters N times after a string that only its slot holds, as a module loop
// building text does, beside appending to a mutable string.
void BM_StringAppend_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> piece;
    ZRStringCreateWithCString("abc", piece.Out());
    for (auto _ : state) {
        ZRStringRef target = ZRRetain(kZREmptyString);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRStringExecPutStringAfter(piece.Get(), &target);
        benchmark::DoNotOptimize(target);
        ZRValueRelease(target);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 3);
}

void BM_StringAppend_Baseline(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> piece;
    ZRStringCreateWithCString("abc", piece.Out());
    for (auto _ : state) {
        ZRStringRef text;
        ZRStringCreateMutable(0, &text);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRStringAppend(text, piece.Get());
        benchmark::DoNotOptimize(text);
        ZRValueRelease(text);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 3);
}

// Storing N keys into an array that only its slot holds, beside storing them into a mutable array.
std::vector<ZRAutoRef<ZRStringRef>> Keys(int64_t count)
{
    std::vector<ZRAutoRef<ZRStringRef>> keys;
    for (int64_t i = 0; i < count; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "key%lld", static_cast<long long>(i));
        ZRAutoRef<ZRStringRef> key;
        ZRStringCreateWithCString(text, key.Out());
        keys.push_back(std::move(key));
    }
    return keys;
}

void BM_ArrayStore_Ours(benchmark::State& state)
{
    auto keys = Keys(state.range(0));
    for (auto _ : state) {
        ZRArrayRef target = ZRRetain(kZREmptyArray);
        for (const auto& key : keys)
            ZRArrayStoreElementOfCaseless(key.Get(), &target, key.Get());
        benchmark::DoNotOptimize(target);
        ZRValueRelease(target);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayStore_Baseline(benchmark::State& state)
{
    auto keys = Keys(state.range(0));
    for (auto _ : state) {
        ZRArrayRef array;
        ZRArrayCreateMutable(&array);
        for (const auto& key : keys) {
            ZRAutoRef<ZRNameRef> name;
            ZRNameCreate(key.Get(), name.Out());
            ZRArrayStoreValue(array, false, name.Get(), key.Get());
        }
        benchmark::DoNotOptimize(array);
        ZRValueRelease(array);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ListPush_Ours)->Arg(10000)->Arg(200000);
BENCHMARK(BM_ListPush_Shared)->Arg(10000);
BENCHMARK(BM_ListPush_Baseline)->Arg(10000)->Arg(200000);
BENCHMARK(BM_DataAppend_Ours)->Arg(20000);
BENCHMARK(BM_DataAppend_Baseline)->Arg(20000);
BENCHMARK(BM_StringAppend_Ours)->Arg(20000);
BENCHMARK(BM_StringAppend_Baseline)->Arg(20000);
BENCHMARK(BM_ArrayStore_Ours)->Arg(10000);
BENCHMARK(BM_ArrayStore_Baseline)->Arg(10000);
