// Making 100,000 names and looking each up caselessly by its text in other case, beside a
// std::unordered_map<std::string, int> with a caseless hash and equality on the same texts.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Times creating names from text and then finding each through a differently cased spelling,
// against a hash map with caseless functors. MakeTexts gives both spellings in the same order, so
// entry i of the probes always matches entry i of the texts. Each iteration fills, searches and
// then empties its container with the clock stopped, so the next starts afresh.
constexpr size_t kNames = 100000;

// Upper case changes only the letters: for i = 1 the pair is "Field654435747" and
// "FIELD654435747". The multiplier spreads the digits while keeping the texts distinct for all i
// below kNames.
std::vector<std::string> MakeTexts(bool upper)
{
    std::vector<std::string> texts;
    texts.reserve(kNames);
    for (size_t i = 0; i < kNames; ++i) {
        std::string text = "Field" + std::to_string(i * 2654435761u % 1000000007u);
        if (upper)
            for (char& c : text)
                c = char(std::toupper(uint8_t(c)));
        texts.push_back(std::move(text));
    }
    return texts;
}

// Lowers each character before mixing it in, so texts that CaselessEqual treats as equal hash
// alike. The map would miss matches otherwise. The cast to uint8_t keeps std::tolower within its
// valid range.
struct CaselessHash {
    size_t operator()(const std::string& text) const
    {
        uint32_t hash = 0x811C9DC5u;
        for (char c : text)
            hash = (hash ^ uint8_t(std::tolower(uint8_t(c)))) * 16777619u;
        return hash;
    }
};

struct CaselessEqual {
    bool operator()(const std::string& a, const std::string& b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i])))
                return false;
        return true;
    }
};

void BM_NameCreateAndLookup_Ours(benchmark::State& state)
{
    std::vector<std::string> texts = MakeTexts(false), probes = MakeTexts(true);
    // The probes are turned into strings ahead of the loop, so only the lookup itself is timed.
    std::vector<ZRAutoRef<ZRStringRef>> probeStrings(kNames);
    for (size_t i = 0; i < kNames; ++i)
        ZRStringCreateWithNativeChars(probes[i].data(), uint32_t(probes[i].size()), probeStrings[i].Out());
    // Holds a reference to each name, keeping it alive until the lookups are done.
    std::vector<ZRAutoRef<ZRNameRef>> names(kNames);
    for (auto _ : state) {
        for (size_t i = 0; i < kNames; ++i)
            ZRNameCreateWithNativeChars(texts[i].data(), uint32_t(texts[i].size()), names[i].Out());
        for (size_t i = 0; i < kNames; ++i)
            benchmark::DoNotOptimize(ZRNameLookupCaseless(probeStrings[i].Get()));
        state.PauseTiming();
        // Drops the names untimed and leaves each holder empty for the next round of Out().
        for (ZRAutoRef<ZRNameRef>& name : names)
            name.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNames * 2);
}

void BM_NameCreateAndLookup_Baseline(benchmark::State& state)
{
    std::vector<std::string> texts = MakeTexts(false), probes = MakeTexts(true);
    for (auto _ : state) {
        std::unordered_map<std::string, int, CaselessHash, CaselessEqual> map;
        for (size_t i = 0; i < kNames; ++i)
            map.emplace(texts[i], int(i));
        for (size_t i = 0; i < kNames; ++i)
            benchmark::DoNotOptimize(map.find(probes[i]));
        state.PauseTiming();
        // Frees the entries while the clock is stopped, as the other benchmark does with its
        // names. Left to the end of the scope, that work would be timed.
        map = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNames * 2);
}

BENCHMARK(BM_NameCreateAndLookup_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameCreateAndLookup_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
