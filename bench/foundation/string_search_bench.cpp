// Searching 10 MiB of native text, exactly and caselessly, beside memmem and beside ICU's search
// over the same text in UTF-16 (with ICU's case folding of both texts for the caseless search);
// and replacing every occurrence of a word in it beside a loop over std::string.
// Replacing under the default script options (caseless, normalising) compares native text with
// the same text held in UTF-16 because of one character beyond the native set, at two sizes.
// The text is English-like words in mixed case, with many near misses of the pattern; the
// pattern occurs once, at the very end, so every search reads the whole text. The same searches
// over the text in UTF-16 storage show the cost of the text filters.
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>
#include <random>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"

namespace {

constexpr size_t kTextBytes = 10 << 20;
constexpr const char* kPattern = "zebra crossing";
constexpr const char* kPatternUpper = "ZEBRA CROSSING";

const std::string& HaystackText()
{
    static const std::string text = [] {
        static const char* const kWords[] = {
            "the ", "The ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog, ", "zebras ", "Crossing ",
            "string ", "search ", "SEARCH ", "needle ", "haystack. ", "and ", "of ", "in ", "to ", "a ", "is ",
            "crossings ", "zebu ", "cross ", "road ", "Zero ", "cost ", "abstractions; ", "caf\xE9 ", "na\xEFve ",
        };
        std::mt19937 random(11);
        std::string result;
        result.reserve(kTextBytes + 64);
        while (result.size() < kTextBytes - 64)
            result += kWords[random() % std::size(kWords)];
        result += kPattern;
        return result;
    }();
    return text;
}

ZRAutoRef<ZRStringRef> NativeString(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out());
    return string;
}

std::u16string Widened(const std::string& text)
{
    std::u16string units(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        units[i] = char16_t(uint8_t(text[i]));  // the text has no upper-range bytes
    return units;
}

void Report(benchmark::State& state, bool found)
{
    if (!found)
        state.SkipWithError("the pattern was not found");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(HaystackText().size()));
}

void SearchOurs(benchmark::State& state, bool wide, const char* pattern, ZRStringOptions options)
{
    ZRAutoRef<ZRStringRef> text = NativeString(HaystackText()), needle = NativeString(pattern);
    if (wide)
        ZRStringUnicodeCopy(NativeString(HaystackText()).Get(), text.Out());
    uint32_t offset = 0;
    bool found = false;
    for (auto _ : state) {
        found = ZRStringFirstIndexOf(text.Get(), needle.Get(), 0, options, &offset);
        benchmark::DoNotOptimize(offset);
    }
    Report(state, found);
}

void BM_SearchExact_Ours(benchmark::State& state)
{
    SearchOurs(state, false, kPattern, kZRStringOptionExact);
}

void BM_SearchExact_Memmem(benchmark::State& state)
{
    const std::string& text = HaystackText();
    const void* hit = nullptr;
    for (auto _ : state) {
        hit = memmem(text.data(), text.size(), kPattern, std::strlen(kPattern));
        benchmark::DoNotOptimize(hit);
    }
    Report(state, hit != nullptr);
}

void BM_SearchExact_ICU(benchmark::State& state)
{
    const std::u16string text = Widened(HaystackText()), pattern = Widened(kPattern);
    const UChar* hit = nullptr;
    for (auto _ : state) {
        hit = u_strFindFirst(text.data(), int32_t(text.size()), pattern.data(), int32_t(pattern.size()));
        benchmark::DoNotOptimize(hit);
    }
    Report(state, hit != nullptr);
}

void BM_SearchCaseless_Ours(benchmark::State& state)
{
    SearchOurs(state, false, kPatternUpper, kZRStringOptionCaseless);
}

// ICU has no caseless search of its own outside collation: fold both texts, then search.
void BM_SearchCaseless_ICUFold(benchmark::State& state)
{
    const std::u16string text = Widened(HaystackText()), pattern = Widened(kPatternUpper);
    std::u16string foldedText(text.size() + 16, u'\0'), foldedPattern(pattern.size() + 16, u'\0');
    const UChar* hit = nullptr;
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t textLength = u_strFoldCase(foldedText.data(), int32_t(foldedText.size()), text.data(),
                                           int32_t(text.size()), U_FOLD_CASE_DEFAULT, &status);
        int32_t patternLength = u_strFoldCase(foldedPattern.data(), int32_t(foldedPattern.size()), pattern.data(),
                                              int32_t(pattern.size()), U_FOLD_CASE_DEFAULT, &status);
        hit = u_strFindFirst(foldedText.data(), textLength, foldedPattern.data(), patternLength);
        benchmark::DoNotOptimize(hit);
    }
    Report(state, hit != nullptr);
}

void BM_SearchExactUnicode_Ours(benchmark::State& state)
{
    SearchOurs(state, true, kPattern, kZRStringOptionExact);
}

void BM_SearchCaselessUnicode_Ours(benchmark::State& state)
{
    SearchOurs(state, true, kPatternUpper, kZRStringOptionCaseless);
}

void BM_SearchFoldedUnicode_Ours(benchmark::State& state)
{
    SearchOurs(state, true, kPatternUpper, kZRStringOptionFolded);
}

// Each round replaces in a fresh mutable copy of the text, as a script changing a variable would.
void ReplaceOurs(benchmark::State& state, bool wide, ZRStringOptions options)
{
    ZRAutoRef<ZRStringRef> text = NativeString(HaystackText());
    if (wide)
        ZRStringUnicodeCopy(NativeString(HaystackText()).Get(), text.Out());
    ZRAutoRef<ZRStringRef> pattern = NativeString("search"), replacement = NativeString("find");
    uint32_t length = 0;
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> copy;
        ZRStringMutableCopy(text.Get(), copy.Out());
        ZRStringFindAndReplace(copy.Get(), pattern.Get(), replacement.Get(), options);
        length = ZRStringGetLength(copy.Get());
        benchmark::DoNotOptimize(length);
    }
    if (length == HaystackText().size())
        state.SkipWithError("nothing was replaced");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(HaystackText().size()));
}

void BM_FindAndReplace_Ours(benchmark::State& state)
{
    ReplaceOurs(state, false, kZRStringOptionExact);
}

void BM_FindAndReplace_StdString(benchmark::State& state)
{
    const std::string& text = HaystackText();
    const std::string pattern = "search", replacement = "find";
    size_t length = 0;
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size());
        size_t from = 0;
        for (size_t at; (at = text.find(pattern, from)) != std::string::npos; from = at + pattern.size()) {
            out.append(text, from, at - from);
            out.append(replacement);
        }
        out.append(text, from, std::string::npos);
        length = out.size();
        benchmark::DoNotOptimize(length);
    }
    if (length == text.size())
        state.SkipWithError("nothing was replaced");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_FindAndReplaceCaseless_Ours(benchmark::State& state)
{
    ReplaceOurs(state, false, kZRStringOptionCaseless);
}

void BM_FindAndReplaceUnicode_Ours(benchmark::State& state)
{
    ReplaceOurs(state, true, kZRStringOptionExact);
}

// The first range(0) bytes of the text, native or, with a character beyond the native set at the
// end, in UTF-16: an arrow, an emoji, or a combining mark, which leaves the search to the filter
// chains. "search" occurs about once in 90 bytes.
void ReplaceFolded(benchmark::State& state, const char16_t* wide)
{
    const std::string prefix = HaystackText().substr(0, size_t(state.range(0)));
    ZRAutoRef<ZRStringRef> text;
    if (wide) {
        const std::u16string units = Widened(prefix) + wide;
        ZRStringCreateWithChars(units.data(), uint32_t(units.size()), text.Out());
    } else {
        text = NativeString(prefix);
    }
    ZRAutoRef<ZRStringRef> pattern = NativeString("search"), replacement = NativeString("find");
    uint32_t length = 0;
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> copy;
        ZRStringMutableCopy(text.Get(), copy.Out());
        ZRStringFindAndReplace(copy.Get(), pattern.Get(), replacement.Get(), kZRStringOptionFolded);
        length = ZRStringGetLength(copy.Get());
        benchmark::DoNotOptimize(length);
    }
    if (length == ZRStringGetLength(text.Get()))
        state.SkipWithError("nothing was replaced");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_FindAndReplaceFolded_Native(benchmark::State& state)
{
    ReplaceFolded(state, nullptr);
}

void BM_FindAndReplaceFolded_Unicode(benchmark::State& state)
{
    ReplaceFolded(state, u"\u2192");
}

void BM_FindAndReplaceFolded_UnicodeEmoji(benchmark::State& state)
{
    ReplaceFolded(state, u"\U0001F600");
}

void BM_FindAndReplaceFolded_UnicodeMark(benchmark::State& state)
{
    ReplaceFolded(state, u"e\u0301");
}

BENCHMARK(BM_SearchExact_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchExact_Memmem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchExact_ICU)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCaseless_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCaseless_ICUFold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchExactUnicode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCaselessUnicode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFoldedUnicode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplace_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplace_StdString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplaceCaseless_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplaceUnicode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplaceFolded_Native)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplaceFolded_Unicode)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplaceFolded_UnicodeEmoji)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndReplaceFolded_UnicodeMark)->Arg(100 << 10)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
