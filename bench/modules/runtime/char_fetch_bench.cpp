// Fetching char i of a 100,000-char string for i running through the string, as a module loop
// over "char i of tText" does: over native text (one code unit per char, no walk) and over text
// of accented letters written as a base letter and a combining mark (two code units per char,
// mapped through the grapheme walk), beside copying the same code units directly.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "modules/standard_library.h"

namespace {

constexpr int32_t kChars = 100000;

ZRAutoRef<ZRStringRef> MakeText(bool accented)
{
    std::u16string units;
    for (int32_t i = 0; i < kChars; ++i) {
        units += char16_t(u'a' + i % 26);
        if (accented)
            units += u'\x0301';
    }
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithChars(units.data(), uint32_t(units.size()), text.Out());
    return text;
}

void FetchChars(benchmark::State& state, bool accented)
{
    ZRAutoRef<ZRStringRef> text = MakeText(accented);
    int32_t index = 0;
    for (auto _ : state) {
        index = index % kChars + 1;
        ZRStringRef character = nullptr;
        ZRCharFetchCharOf(index, text.Get(), &character);
        benchmark::DoNotOptimize(character);
        ZRValueRelease(character);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CharFetch_Native(benchmark::State& state)
{
    FetchChars(state, false);
}

void BM_CharFetch_Accented(benchmark::State& state)
{
    FetchChars(state, true);
}

void BM_CharFetch_Baseline(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> text = MakeText(true);
    uint32_t index = 0;
    for (auto _ : state) {
        index = (index + 1) % kChars;
        ZRStringRef character = nullptr;
        ZRStringCopySubstring(text.Get(), {index * 2, 2}, &character);
        benchmark::DoNotOptimize(character);
        ZRValueRelease(character);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_CharFetch_Native);
BENCHMARK(BM_CharFetch_Accented);
BENCHMARK(BM_CharFetch_Baseline);
