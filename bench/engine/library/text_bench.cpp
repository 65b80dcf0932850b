// The script library's text paths beside their baselines: the regex filter of many lines and
// repeated matchText calls against pcre2_match run per line, and the sort of many lines (text,
// numeric, international keys) against std::stable_sort on keys the baseline computes itself.
#include <benchmark/benchmark.h>

// pcre2.h needs this defined before it is included. With 16, the plain names such as pcre2_compile
// and pcre2_match stand for the 16-bit functions, which take the same code units a std::u16string
// holds.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/regex.h"
#include "library/sorting.h"
#include "library/string_matching.h"

namespace {

constexpr int kLines = 100000;

std::vector<std::string> MakeLines()
{
    std::mt19937 random(3);
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back("line " + std::to_string(random() % 100000) + " item" + std::to_string(i % 97));
    return lines;
}

// Puts an LF after each line, then drops the last one, so the text does not end in an extra empty
// line. The list must not be empty, as pop_back on an empty string is undefined.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    text.pop_back();
    return text;
}

ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out());
    return string;
}

// Widens char by char, one unit for each byte, which is right for ASCII. The lines and patterns
// here are ASCII.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A pattern compiled straight with PCRE2, with room for fifty ranges as the wrapper keeps.
struct Compiled {
    explicit Compiled(const std::u16string& pattern)
    {
        int error;
        PCRE2_SIZE offset;
        // Option bits of 0 mean a case-sensitive match on plain code units. The error and offset
        // arguments are required by the call, but their values are not used here.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), 0, &error, &offset,
                             nullptr);
        data = pcre2_match_data_create(50, nullptr);
    }
    // Frees both PCRE2 handles, so an instance must stay their single owner. A copy would share
    // the pointers and free them a second time.
    ~Compiled()
    {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    // Gives back the result of pcre2_match: negative for no match or an error, otherwise zero or
    // more. Each call overwrites the offsets in data, so read them before the next Match, and do
    // not share one instance between threads.
    int Match(const std::u16string& subject) const
    {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR16>(subject.data()), subject.size(), 0, 0, data, nullptr);
    }

    pcre2_code* code;
    pcre2_match_data* data;
};

// The "$" keeps "item1" but not "item12". With item numbers running from 0 to 96 over 100000
// lines, 1, 2 and 3 come up 1031 times each, so 3093 lines pass the filter.
void BM_RegexFilter_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> source = Text(Joined(MakeLines()));
    ZRAutoRef<ZRStringRef> pattern = Text("item[1-3]$");
    ZRExecContext ctxt;
    ctxt.SetStringOptions(kZRStringOptionExact);
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> out;
        ZRStringsExecFilterRegex(ctxt, source.Get(), false, false, pattern.Get(), out.Out());
        benchmark::DoNotOptimize(out.Get());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    // Done after the loop, so the iterations share whatever the regex cache holds, and the next
    // benchmark does not inherit it.
    ZRRegexCacheClear();
}

// Lines are split and widened before timing starts, so the loop pays for matching and for joining
// the kept lines, not for finding line ends in one long text.
void BM_RegexFilter_Baseline(benchmark::State& state)
{
    const std::vector<std::string> lines = MakeLines();
    std::vector<std::u16string> wide;
    for (const std::string& line : lines)
        wide.push_back(Wide(line));
    const Compiled pattern(u"item[1-3]$");
    for (auto _ : state) {
        std::u16string kept;
        // Zero counts as a match too: PCRE2 returns it when the pattern matched but had more
        // groups than the match data has room for.
        for (const std::u16string& line : wide)
            if (pattern.Match(line) >= 0)
                kept += line + u"\n";
        benchmark::DoNotOptimize(kept.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_MatchText_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> subject = Text("order 2017-03-14 shipped");
    ZRAutoRef<ZRStringRef> pattern = Text("(\\d+)-(\\d+)");
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRValueRef results[2];
        bool r;
        ZRStringsEvalMatchText(ctxt, subject.Get(), pattern.Get(), results, 2, r);
        // The two captures come back as plain references, not in a ZRAutoRef, so they are released
        // by hand in each iteration.
        ZRValueRelease(results[0]);
        ZRValueRelease(results[1]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
    ZRRegexCacheClear();
}

void BM_MatchText_Baseline(benchmark::State& state)
{
    const std::u16string subject = u"order 2017-03-14 shipped";
    const Compiled pattern(u"(\\d+)-(\\d+)");
    for (auto _ : state) {
        const int rc = pattern.Match(subject);
        // The offsets come in pairs, with the whole match in v[0] and v[1] and the groups after
        // it. Here the first group is 6 to 10, "2017", and the second 11 to 13, "03".
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(pattern.data);
        // Copying out both groups makes the baseline pay for creating the captured strings, as the
        // engine's side does.
        std::u16string first = subject.substr(v[2], v[3] - v[2]);
        std::u16string second = subject.substr(v[4], v[5] - v[4]);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sort_Ours(benchmark::State& state)
{
    const std::vector<std::string> lines = MakeLines();
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    std::vector<ZRValueRef> values;
    for (const std::string& line : lines) {
        // Dropping the five characters of "line " leaves a key such as "40213 item7". The strings
        // vector owns the keys while values holds bare pointers to them, so strings has to outlive
        // the loop. Its growth moves the owners, not the strings they point to.
        strings.push_back(Text(line.substr(5)));
        values.push_back(strings.back().Get());
    }
    ZRExecContext ctxt;
    std::vector<ZRValueRef> out(values.size());
    for (auto _ : state) {
        ZRStringsSortValues(ctxt, values.data(), uint32_t(values.size()), nullptr, uint32_t(state.range(0)),
                            kZRSortAscending, out.data());
        // The sorted values in out carry references of their own. They are released before the
        // next iteration overwrites the array, and this time is part of the measurement.
        for (ZRValueRef value : out)
            ZRValueRelease(value);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The keys are computed inside the timed loop. One of the two vectors is filled according to the
// argument, and sorting the other, empty one costs next to nothing.
void BM_Sort_Baseline(benchmark::State& state)
{
    const std::vector<std::string> lines = MakeLines();
    for (auto _ : state) {
        std::vector<std::pair<std::string, uint32_t>> keyed;
        std::vector<std::pair<double, uint32_t>> numbers;
        for (uint32_t i = 0; i < lines.size(); ++i) {
            std::string key = lines[i].substr(5);
            if (state.range(0) == kZRSortNumeric) {
                // strtod stops at the first character that cannot belong to a number, so "40213
                // item7" gives 40213.
                numbers.push_back({std::strtod(key.c_str(), nullptr), i});
            } else {
                std::transform(key.begin(), key.end(), key.begin(), [](char c) { return char(std::tolower(c)); });
                keyed.push_back({key, i});
            }
        }
        // Comparing just the key, not the index beside it, leaves the order of equal keys to the
        // stable sort, which keeps them as they came in.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::stable_sort(numbers.begin(), numbers.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        benchmark::DoNotOptimize(keyed.data());
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

BENCHMARK(BM_RegexFilter_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexFilter_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchText_Ours);
BENCHMARK(BM_MatchText_Baseline);
BENCHMARK(BM_Sort_Ours)->Arg(kZRSortText)->Arg(kZRSortNumeric)->Arg(kZRSortInternational)->Unit(benchmark::kMillisecond);
// The international sort has no baseline. Its argument would fall into the lower-case text branch
// above and be timed as a text sort.
BENCHMARK(BM_Sort_Baseline)->Arg(kZRSortText)->Arg(kZRSortNumeric)->Unit(benchmark::kMillisecond);
