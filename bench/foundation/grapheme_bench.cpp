// Walking 10 MiB of mixed-script UTF-16 text character by character (grapheme clusters), beside
// ICU's character break iterator over the same text. The text cycles through Latin with
// combining marks, Greek, Cyrillic, Hebrew, Arabic, Devanagari, Thai, CJK, Hangul syllables and
// jamo, and emoji with modifiers, joiners and flags.
#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>

#include <random>
#include <string>

#include "foundation/unicode.h"

namespace {

// Counts the grapheme clusters in one block of UTF-16 text, once by asking
// ZRUnicodeNextGraphemeBoundary for each next index and once by stepping an ICU break iterator.
// Both draw on MixedText(), which is built on first use from a fixed seed and then shared. The
// size is given in bytes, so the text holds half as many code units: 5,242,880.
constexpr size_t kTextBytes = 10 << 20;

const std::u16string& MixedText()
{
    static const std::u16string text = [] {
        static const char16_t* const kPieces[] = {
            u"The quick brown fox jumps over the lazy dog. ",
            u"Caf\u00E9 na\u0308ive re\u0301sume\u0301 \u00C5ngstr\u00F6m, ",
            u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03BA\u03CC\u03C3\u03BC\u03B5. ",
            u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440! ",
            u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u05E2\u05D5\u05B9\u05DC\u05B8\u05DD ",
            u"\u0645\u0631\u062D\u0628\u064B\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ",
            u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E ",
            u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E0A\u0E32\u0E27\u0E42\u0E25\u0E01 ",
            u"\u4F60\u597D\u4E16\u754C\uFF0C\u65E5\u672C\u8A9E\u3067\u3059\u3002",
            u"\uC548\uB155\uD558\uC138\uC694 \u1100\u1161\u11A8 ",
            u"\U0001F44D\U0001F3FD \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1E9\U0001F1EA ",
            u"line one\r\nline two\n",
        };
        std::mt19937 random(7);
        std::u16string result;
        result.reserve(kTextBytes / 2 + 64);
        while (result.size() * 2 < kTextBytes)
            result += kPieces[random() % std::size(kPieces)];
        // Trims the overshoot of the last piece. The cut may fall inside a cluster or a surrogate
        // pair, but both benchmarks meet the same ending.
        result.resize(kTextBytes / 2);
        return result;
    }();
    return text;
}

void BM_GraphemeWalk_Ours(benchmark::State& state)
{
    const std::u16string& text = MixedText();
    const uint32_t count = uint32_t(text.size());
    for (auto _ : state) {
        uint32_t characters = 0;
        // Each returned boundary is the start of the next character, and the walk ends once it
        // reaches count.
        for (uint32_t index = 0; index < count; index = ZRUnicodeNextGraphemeBoundary(text.data(), count, index))
            ++characters;
        benchmark::DoNotOptimize(characters);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_GraphemeWalk_ICUBreakIterator(benchmark::State& state)
{
    const std::u16string& text = MixedText();
    // ICU calls do nothing when handed a status that already holds a failure, so it must start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    // The iterator refers to the caller's text without copying it, which holds here because the
    // string is static. Opening is done once, outside the timing.
    UBreakIterator* iterator = ubrk_open(UBRK_CHARACTER, "en_US", text.data(), int32_t(text.size()), &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("ICU could not make a character break iterator");
        return;
    }
    for (auto _ : state) {
        uint32_t characters = 0;
        // Rewinds to the start. Without it every pass after the first would begin at the end and
        // count nothing.
        ubrk_first(iterator);
        // ubrk_first has already given boundary 0, so each later boundary closes one character,
        // and the one at the end of the text closes the last.
        while (ubrk_next(iterator) != UBRK_DONE)
            ++characters;
        benchmark::DoNotOptimize(characters);
    }
    ubrk_close(iterator);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

BENCHMARK(BM_GraphemeWalk_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphemeWalk_ICUBreakIterator)->Unit(benchmark::kMillisecond);

}  // namespace
