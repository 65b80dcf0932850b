// A script stepping through a text by sentenceOffset (and tokenOffset) with a growing skip, as
// a loop that adds each answer to its skip does: a long text walked once beside a short text
// walked over and over for the same number of steps. A step that costs the same in both does not
// depend on the text's length, so the walk of the long text is linear. The long texts come in
// native and in UTF-16 storage (an emoji in every sentence).
#include <benchmark/benchmark.h>

#include <string>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/string_offsets.h"

namespace {

using OffsetBody = void (*)(ZRExecContext&, ZRStringRef, ZRStringRef, uint32_t, uint32_t&);

constexpr int64_t kShortSentences = 8;

ZRAutoRef<ZRStringRef> Sentences(int64_t count, bool unicode)
{
    ZRAutoRef<ZRStringRef> string;
    if (unicode) {
        std::u16string text;
        for (int64_t i = 0; i < count; ++i)
            text += u"Ab x cd\U0001F600. ";
        ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out());
    } else {
        std::string text;
        for (int64_t i = 0; i < count; ++i)
            text += "Ab x cd. ";
        ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out());
    }
    return string;
}

// Finds every chunk holding "x", each search skipping the chunks the ones before passed.
int64_t Walk(ZRExecContext& ctxt, OffsetBody body, ZRStringRef text)
{
    int64_t found = 0;
    uint32_t skip = 0;
    for (;;) {
        uint32_t r = 0;
        body(ctxt, ZRSTR("x"), text, skip, r);
        if (r == 0)
            return found;
        skip += r;
        ++found;
    }
}

void WalkLong(benchmark::State& state, OffsetBody body)
{
    const int64_t count = state.range(0);
    ZRAutoRef<ZRStringRef> text = Sentences(count, state.range(1) != 0);
    ZRExecContext ctxt;
    for (auto _ : state) {
        const int64_t found = Walk(ctxt, body, text.Get());
        if (found != count)
            state.SkipWithError("the walk missed chunks");
        ZRStringsClearOffsetMark();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void WalkShort(benchmark::State& state, OffsetBody body)
{
    const int64_t count = state.range(0);
    ZRAutoRef<ZRStringRef> text = Sentences(kShortSentences, state.range(1) != 0);
    ZRExecContext ctxt;
    for (auto _ : state) {
        for (int64_t walked = 0; walked < count; walked += kShortSentences) {
            benchmark::DoNotOptimize(Walk(ctxt, body, text.Get()));
            ZRStringsClearOffsetMark();
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_SentenceOffsetWalk_LongText(benchmark::State& state)
{
    WalkLong(state, ZRStringsEvalSentenceOffset);
}

void BM_SentenceOffsetWalk_ShortText(benchmark::State& state)
{
    WalkShort(state, ZRStringsEvalSentenceOffset);
}

void BM_TokenOffsetWalk_LongText(benchmark::State& state)
{
    WalkLong(state, ZRStringsEvalTokenOffset);
}

void BM_TokenOffsetWalk_ShortText(benchmark::State& state)
{
    WalkShort(state, ZRStringsEvalTokenOffset);
}

// Steps of the walk, and whether the text is held in UTF-16.
void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int unicode : {0, 1})
        for (int64_t steps : {1000, 8000, 32000})
            bench->Args({steps, unicode});
    bench->ArgNames({"steps", "utf16"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_SentenceOffsetWalk_LongText)->Apply(Sizes);
BENCHMARK(BM_SentenceOffsetWalk_ShortText)->Apply(Sizes);
BENCHMARK(BM_TokenOffsetWalk_LongText)->Apply(Sizes);
BENCHMARK(BM_TokenOffsetWalk_ShortText)->Apply(Sizes);
