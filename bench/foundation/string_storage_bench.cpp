// Narrowing 1 MiB of UTF-16 text to native storage in place, beside a plain loop that truncates
// each unit to a byte (the least any narrowing can do). The text is all native, or holds one unit
// without a native form at its start, middle or end, where narrowing has to give up. Lending the C
// string of text that does not narrow is asked again and again of one string, as a script's loop
// over an unchanged value does.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

constexpr size_t kLength = 1 << 20;

// Argument 0: every unit native; 1, 2, 3: one omega at the start, the middle, the end.
std::u16string Text(int64_t kind)
{
    std::u16string text(kLength, u'\u00E9');
    for (size_t i = 0; i < kLength; i += 7)
        text[i] = u'\u20AC';
    if (kind == 1)
        text.front() = u'\u03A9';
    else if (kind == 2)
        text[kLength / 2] = u'\u03A9';
    else if (kind == 3)
        text.back() = u'\u03A9';
    return text;
}

void BM_NarrowInPlace_Ours(benchmark::State& state)
{
    std::u16string text = Text(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ZRAutoRef<ZRStringRef> string;
        if (!ZRStringCreateUnicodeWithChars(text.data(), uint32_t(text.size()), string.Out())) {
            state.SkipWithError("creation failed");
            return;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(ZRStringNativize(string.Get()));
        state.PauseTiming();
        string.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size() * sizeof(char16_t)));
}

void BM_NarrowInPlace_Baseline(benchmark::State& state)
{
    std::u16string text = Text(state.range(0));
    std::string bytes(text.size(), '\0');
    for (auto _ : state) {
        for (size_t i = 0; i < text.size(); ++i)
            bytes[i] = char(text[i]);
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size() * sizeof(char16_t)));
}

void BM_CStringOfWideText_Ours(benchmark::State& state)
{
    std::u16string text = Text(state.range(0));
    ZRAutoRef<ZRStringRef> string;
    if (!ZRStringCreateUnicodeWithChars(text.data(), uint32_t(text.size()), string.Out())) {
        state.SkipWithError("creation failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ZRStringGetCString(string.Get()));
    state.SetBytesProcessed(int64_t(state.iterations() * text.size() * sizeof(char16_t)));
}

BENCHMARK(BM_NarrowInPlace_Ours)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NarrowInPlace_Baseline)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CStringOfWideText_Ours)->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
