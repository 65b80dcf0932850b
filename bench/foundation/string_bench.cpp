// Making 1,000,000 short strings from UTF-8 and converting each back to UTF-8, beside ICU's
// UnicodeString::fromUTF8 and toUTF8String on the same input. The native-range set holds words of
// Western text (ASCII, accented letters, the euro sign), which the string library keeps as 8-bit
// characters; the wide set holds Greek and CJK words, which need UTF-16 storage.
#include <benchmark/benchmark.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string_encoding.h"

namespace {

// Times a round trip from UTF-8 to a string object and back, once through the string library and
// once through ICU. Both benchmarks take their words from WordsFor, which returns a list built on
// first use and then shared, so they work on identical input and generation stays outside the
// timed loops. Creating and freeing the strings is timed on both sides.
constexpr size_t kStringCount = 1000000;

// The fixed seed gives the same words on each run. About half are two pieces joined by a space,
// such as "card stack". The list of pieces must not be empty, since its size is the divisor.
std::vector<std::string> MakeWords(const std::vector<std::string>& pieces)
{
    std::mt19937 random(11);
    std::vector<std::string> words;
    words.reserve(kStringCount);
    for (size_t i = 0; i < kStringCount; ++i) {
        std::string word = pieces[random() % pieces.size()];
        if (random() % 2 == 0)
            word += " " + pieces[random() % pieces.size()];
        words.push_back(std::move(word));
    }
    return words;
}

const std::vector<std::string>& NativeRangeWords()
{
    // Two literals below are split after a hex escape because the escape takes in as many hex
    // digits as follow: without the break, the "12" of "12,50" and the "e" after the sharp s would
    // become part of it.
    static const std::vector<std::string> words = MakeWords({
        "card", "field 42", "caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "12,50", "Stra\xC3\x9F" "e",
        "button", "\xC3\x85ngstr\xC3\xB6m", "the quick fox", "r\xC3\xA9sum\xC3\xA9", "stack", "\xC2\xA9 2024",
    });
    return words;
}

const std::vector<std::string>& WideWords()
{
    static const std::vector<std::string> words = MakeWords({
        "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1",
        "\xE4\xBD\xA0\xE5\xA5\xBD",
        "\xCE\xA9 ohm",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    });
    return words;
}

const std::vector<std::string>& WordsFor(int64_t set)
{
    return set == 0 ? NativeRangeWords() : WideWords();
}

void BM_UTF8RoundTrip_Ours(benchmark::State& state)
{
    const std::vector<std::string>& words = WordsFor(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& word : words) {
            ZRStringRef string;
            // A failure marks the benchmark as skipped and returns at once, so no rate is reported
            // from a partial run.
            if (!ZRStringCreateWithBytes(word.data(), word.size(), kZRStringEncodingUTF8, false, &string)) {
                state.SkipWithError("creation failed");
                return;
            }
            char* utf8;
            size_t count;
            if (!ZRStringConvertToUTF8(string, &utf8, &count)) {
                state.SkipWithError("conversion failed");
                return;
            }
            bytes += count;
            benchmark::DoNotOptimize(utf8);
            // Both the converted buffer and the string belong to this loop and are freed per word,
            // as the ICU loop's destructors do for its objects.
            ZRMemoryDeallocate(utf8);
            ZRValueRelease(string);
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations() * words.size()));
}

void BM_UTF8RoundTrip_ICU(benchmark::State& state)
{
    const std::vector<std::string>& words = WordsFor(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& word : words) {
            icu::UnicodeString string = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), int32_t(word.size())));
            std::string utf8;
            // toUTF8String appends to its argument, so utf8 is declared afresh for each word.
            string.toUTF8String(utf8);
            bytes += utf8.size();
            benchmark::DoNotOptimize(utf8.data());
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations() * words.size()));
}

// Argument 0: native-range words; 1: words that need UTF-16.
BENCHMARK(BM_UTF8RoundTrip_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTF8RoundTrip_ICU)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
