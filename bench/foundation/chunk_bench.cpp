// Walking the lines, items and words of 10 MiB of native text with the chunk iterators, beside a
// plain loop over the same bytes (memchr for lines and items, std::isspace for words); and
// converting 1,000,000 numeric strings to reals, beside strtod on the same characters. Each loop
// counts its chunks and adds up their lengths, so both sides do the same work.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/chunk_iterator.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"

namespace {

// Times chunk iteration and number parsing against plain C loops over the same generated input.
// Text() and NumberTexts() each build their data once, from a fixed seed, and hand out the same
// object afterwards, so paired benchmarks see identical bytes. IterateOurs and SplitMemchr hold
// the loops for lines and items, the word baseline has its own, and all of them finish in Report,
// whose chunk counter lets the two sides be compared. The number benchmarks keep a sum instead, so
// that no conversion can be dropped as unused.
constexpr size_t kTextBytes = 10 << 20;
constexpr size_t kNumberCount = 1000000;

// Lines of 2 to 16 words, a comma after some of them.
const std::string& Text()
{
    // Built on the first call only. Callers that fetch the text before their timed loop keep this
    // work out of the result.
    static const std::string text = [] {
        static const char* const kWords[] = {"card",   "stack", "field", "button", "the",   "of",  "repeat",
                                             "for",    "each",  "line",  "put",    "into",  "42",  "3.14",
                                             "caf\xE9", "item",  "word",  "x",    "end", "mouseUp"};
        std::mt19937 random(5);
        std::string made;
        made.reserve(kTextBytes + 64);
        while (made.size() < kTextBytes) {
            int words = 2 + int(random() % 15);
            for (int w = 0; w < words; ++w) {
                made += kWords[random() % std::size(kWords)];
                if (random() % 4 == 0)
                    made += ',';
                // Spaces go between words but not after the last, so a line may end in a word or
                // in a comma directly before the newline.
                if (w + 1 < words)
                    made += ' ';
            }
            made += '\n';
        }
        // The loop stops at or past the target, so this cuts the text to exactly kTextBytes. The
        // last line may lose its newline, and the splitters must cope with a final chunk that has
        // no delimiter.
        made.resize(kTextBytes);
        return made;
    }();
    return text;
}

ZRAutoRef<ZRStringRef> TextString()
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithNativeChars(Text().data(), uint32_t(Text().size()), string.Out());
    return string;
}

// Takes the counts of a single pass, not a sum over iterations, while the byte figure covers them
// all. Passing total to DoNotOptimize keeps the length additions from being removed.
void Report(benchmark::State& state, size_t chunks, size_t total)
{
    state.SetBytesProcessed(int64_t(state.iterations() * Text().size()));
    state.counters["chunks"] = double(chunks);
    benchmark::DoNotOptimize(total);
}

// Hands over both delimiters whatever the type, so one function serves lines, items and words.
void IterateOurs(benchmark::State& state, ZRChunkType type)
{
    ZRAutoRef<ZRStringRef> string = TextString();
    ZRAutoRef<ZRStringRef> line, item;
    ZRStringCreateWithCString("\n", line.Out());
    ZRStringCreateWithCString(",", item.Out());
    size_t chunks = 0, total = 0;
    for (auto _ : state) {
        // A new iterator is made and deleted in every iteration, so its set-up is part of the
        // measured time.
        ZRTextChunkIterator* iterator;
        if (!ZRChunkCreateTextChunkIterator(string.Get(), nullptr, type, line.Get(), item.Get(),
                                            kZRStringOptionFolded, &iterator)) {
            state.SkipWithError("no iterator");
            return;
        }
        // Cleared for each pass, so that Report receives the counts of one walk over the text.
        chunks = total = 0;
        while (iterator->Next()) {
            ++chunks;
            total += iterator->GetChunk().length;
        }
        delete iterator;
    }
    Report(state, chunks, total);
}

// Each chunk ends at the next delimiter or at the end of the text. For "a,b," the chunks are "a"
// and "b": after the second comma p equals end, so a trailing delimiter adds no empty chunk. Two
// delimiters in a row do give one of length 0.
void SplitMemchr(benchmark::State& state, char delimiter)
{
    const std::string& text = Text();
    size_t chunks = 0, total = 0;
    for (auto _ : state) {
        chunks = total = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* hit = static_cast<const char*>(std::memchr(p, delimiter, size_t(end - p)));
            const char* chunkEnd = hit != nullptr ? hit : end;
            ++chunks;
            total += size_t(chunkEnd - p);
            p = hit != nullptr ? hit + 1 : end;
        }
    }
    Report(state, chunks, total);
}

void BM_Lines_Ours(benchmark::State& state)
{
    IterateOurs(state, kZRChunkTypeLine);
}

void BM_Lines_Memchr(benchmark::State& state)
{
    SplitMemchr(state, '\n');
}

void BM_Items_Ours(benchmark::State& state)
{
    IterateOurs(state, kZRChunkTypeItem);
}

void BM_Items_Memchr(benchmark::State& state)
{
    SplitMemchr(state, ',');
}

void BM_Words_Ours(benchmark::State& state)
{
    IterateOurs(state, kZRChunkTypeWord);
}

// Skips a run of white space, then measures the run of other bytes after it. Commas count as part
// of a word: "card, of" gives lengths 5 and 2.
void BM_Words_IsSpace(benchmark::State& state)
{
    const std::string& text = Text();
    // std::isspace requires a value that fits unsigned char. The text holds the byte 0xE9, which
    // would be negative where plain char is signed.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    size_t chunks = 0, total = 0;
    for (auto _ : state) {
        chunks = total = 0;
        size_t i = 0;
        for (;;) {
            while (i < length && std::isspace(bytes[i]))
                ++i;
            // Leaves here when only white space remained, so trailing spaces or a final newline
            // add no empty word.
            if (i >= length)
                break;
            size_t start = i;
            while (i < length && !std::isspace(bytes[i]))
                ++i;
            ++chunks;
            total += i - start;
        }
    }
    Report(state, chunks, total);
}

// Integers, signed integers, reals with fractions and exponents, some with white space around.
const std::vector<std::string>& NumberTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(9);
        std::vector<std::string> made;
        made.reserve(kNumberCount);
        char text[64];
        for (size_t i = 0; i < kNumberCount; ++i) {
            // Both are drawn before the switch even where b goes unused, so every string takes the
            // same number of draws up to that point.
            unsigned a = unsigned(random()), b = unsigned(random());
            switch (random() % 5) {
            case 0:
                std::snprintf(text, sizeof(text), "%u", a % 100000);
                break;
            case 1:
                std::snprintf(text, sizeof(text), "-%u", a % 1000000000);
                break;
            case 2:
                std::snprintf(text, sizeof(text), "%u.%u", a % 1000, b % 100000);
                break;
            case 3:
                // The cast comes before the subtraction so that it is done in int: random() % 40
                // is 0 to 39, giving exponents from -20 to 19. With a = 7, b = 42 and a draw of 5
                // the text is "7.42e-15".
                std::snprintf(text, sizeof(text), "%u.%ue%d", a % 10, b % 1000, int(random() % 40) - 20);
                break;
            default:
                std::snprintf(text, sizeof(text), " %u.5 ", a % 100);
                break;
            }
            made.emplace_back(text);
        }
        return made;
    }();
    return texts;
}

void BM_NumberTexts_Ours(benchmark::State& state)
{
    // The strings are made before timing starts, so the loop measures conversion alone.
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    strings.reserve(kNumberCount);
    for (const std::string& text : NumberTexts()) {
        strings.emplace_back();
        ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), strings.back().Out());
    }
    for (auto _ : state) {
        double sum = 0;
        for (const ZRAutoRef<ZRStringRef>& string : strings) {
            double value;
            // value has no initial value and is read only after a successful conversion.
            if (ZRTypeConvertStringToReal(string.Get(), &value, false))
                sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kNumberCount));
}

void BM_NumberTexts_Strtod(benchmark::State& state)
{
    const std::vector<std::string>& texts = NumberTexts();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& text : texts) {
            char* end;
            double value = std::strtod(text.c_str(), &end);
            // strtod skips leading white space itself but stops right after the number. For " 42.5
            // " this loop steps over the last space to the terminator.
            while (*end == ' ')
                ++end;
            // Accepts a text only if something was parsed and nothing but spaces followed.
            if (end != text.c_str() && *end == '\0')
                sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kNumberCount));
}

BENCHMARK(BM_Lines_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lines_Memchr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Items_Memchr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Words_IsSpace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberTexts_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberTexts_Strtod)->Unit(benchmark::kMillisecond);

}  // namespace
