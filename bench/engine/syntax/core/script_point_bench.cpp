// The reader over a large script beside a loop that only classifies the same units through a byte
// table, and the factor-table lookup of every factor word beside a hash map over the same rows.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// About size units of handlers in the style of an object's script.
std::u16string MakeScript(size_t size)
{
    // All characters here are below 256, so the baseline's byte table covers the whole script.
    const std::u16string kHandler =
        u"on mouseUp pTarget\n"
        u"  -- react to the click\n"
        u"  put the date && the long time into field \"status\" of card 1\n"
        u"  repeat with i = 1 to the number of lines of tList\n"
        u"    if line i of tList contains \"x\" then add 1 to tCount\n"
        u"  end repeat\n"
        u"  set the textFont of button \"OK\" to \"Arial\"; beep\n"
        u"  answer max(tCount, 3.5e2) * 2 with \"Cancel\" or \"OK\"\n"
        u"end mouseUp\n\n";
    std::u16string script;
    // Whole handlers are added until the size is reached, so the script may run past it by less
    // than one handler and does not stop in the middle of a line. A size of 0 gives an empty
    // script.
    while (script.size() < size)
        script += kHandler;
    return script;
}

ZRAutoRef<ZRStringRef> Text(const std::u16string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out());
    return string;
}

void BM_ReadScript_Ours(benchmark::State& state)
{
    std::u16string script = MakeScript(size_t(state.range(0)));
    ZRAutoRef<ZRDataRef> data;
    // The one extra unit is the terminating zero that c_str guarantees, so the data handed to the
    // reader ends in it.
    ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(script.c_str()),
                          uint32_t((script.size() + 1) * sizeof(char16_t)), data.Out());
    for (auto _ : state) {
        // A new reader for each pass starts again at the beginning of the script.
        ZRScriptPoint point;
        ZRScriptPointInitForScript(point, data.Get(), nullptr, nullptr);
        uint32_t found = 0;
        for (;;) {
            ZRScriptSymbol symbol;
            ZRParseStatus status = ZRScriptPointNext(point, &symbol);
            if (status == kZRParseNormal) {
                const ZRKeywordRow* row;
                // Lookup works on the symbol the reader has just moved to, so it must follow Next.
                // The comparison yields 0 or 1, which makes found the number of symbols that are
                // factor words.
                found += point.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal;
            } else if (status != kZRParseEndOfLine || point.SkipToEndOfLine() != kZRParseNormal) {
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    // The terminating zero is not counted, here or in the baseline, so both rates are over the
    // same number of bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size() * sizeof(char16_t)));
}

void BM_ReadScript_Baseline(benchmark::State& state)
{
    std::u16string script = MakeScript(size_t(state.range(0)));
    std::array<uint8_t, 256> classes;
    // The table is filled before timing, so the loop below pays for a load per unit and not for
    // the classifying call.
    for (char32_t c = 0; c < 256; ++c)
        classes[c] = uint8_t(ZRScriptSymbolOfCodepoint(c));
    for (auto _ : state) {
        uint32_t changes = 0;
        uint8_t previous = 0;
        for (char16_t unit : script) {
            uint8_t symbol = unit < 256 ? classes[unit] : 0;
            // Adds 1 where the class differs from that of the unit before, so a run of units of
            // one class counts at most once. The count keeps the loop's result in use.
            changes += symbol != previous;
            previous = symbol;
        }
        benchmark::DoNotOptimize(changes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(script.size() * sizeof(char16_t)));
}

BENCHMARK(BM_ReadScript_Ours)->Arg(1 << 20);
BENCHMARK(BM_ReadScript_Baseline)->Arg(1 << 20);

// One reader standing on each factor word.
std::vector<ZRScriptPoint> FactorWordPoints()
{
    std::vector<ZRScriptPoint> points;
    for (const ZRKeywordRow& row : ZRKeywordTableGetRows(kZRKeywordTableFactors)) {
        std::u16string word;
        // Going through uint8_t keeps a byte above 127 from being sign-extended into a unit such
        // as 0xFFxx.
        for (const char* c = row.token; *c != 0; ++c)
            word += char16_t(uint8_t(*c));
        // This reference holds only until the next emplace_back, which may move the vector's
        // elements.
        ZRScriptPoint& point = points.emplace_back();
        ZRScriptPointInitWithText(point, Text(word).Get());
        ZRScriptSymbol symbol;
        // A fresh reader has not read a symbol yet; this step puts it on the word, as
        // LookupKeyword needs.
        ZRScriptPointNext(point, &symbol);
    }
    return points;
}

void BM_LookupFactorWords_Ours(benchmark::State& state)
{
    std::vector<ZRScriptPoint> points = FactorWordPoints();
    for (auto _ : state) {
        // LookupKeyword is const, so the readers stay on their words and serve every iteration.
        for (const ZRScriptPoint& point : points) {
            const ZRKeywordRow* row = nullptr;
            point.LookupKeyword(kZRKeywordTableFactors, &row);
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}

void BM_LookupFactorWords_Baseline(benchmark::State& state)
{
    std::unordered_map<std::string_view, const ZRKeywordRow*> map;
    std::vector<std::string_view> words;
    for (const ZRKeywordRow& row : ZRKeywordTableGetRows(kZRKeywordTableFactors)) {
        // The keys are views of the rows' own tokens, not copies. If a token occurs twice, emplace
        // keeps the first row, while words still gets both, so the number of lookups equals the
        // number of rows.
        map.emplace(row.token, &row);
        words.push_back(row.token);
    }
    for (auto _ : state) {
        for (std::string_view word : words) {
            auto found = map.find(word);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(words.size()));
}

BENCHMARK(BM_LookupFactorWords_Ours);
BENCHMARK(BM_LookupFactorWords_Baseline);

}  // namespace
