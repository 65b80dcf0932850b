// Dates beside the C library: short dates read to seconds against strptime and mktime on the same
// texts, seconds written as long dates against localtime_r and strftime, and a sort of many lines
// by date against keys the baseline reads with strptime and mktime.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/date_time.h"
#include "library/sorting.h"

namespace {

// Each of the three pairs runs the engine and the C library over the same kCount inputs, which
// fixed random seeds make repeatable. Every benchmark pins the time zone first, because
// conversions to and from local time depend on it. Sums and lengths are gathered only to keep the
// results in use; the two sides' answers are not compared.
constexpr int kCount = 100000;

void PinZone()
{
    // The rule is spelled out in full, so no zone database is needed: one hour ahead of UTC, with
    // summer time from the last Sunday of March to the last Sunday of October. The C library and
    // then the engine read the zone again, which must come after the variable is set.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    setenv("LC_ALL", "C", 1);
    tzset();
    ZRDateTimeReadZone();
}

std::vector<int64_t> MakeSeconds()
{
    std::mt19937_64 random(36);
    // The range runs from one day after the epoch to March 2030.
    std::uniform_int_distribution<int64_t> moments(86400, 1900000000);
    std::vector<int64_t> seconds;
    for (int i = 0; i < kCount; ++i)
        seconds.push_back(moments(random));
    return seconds;
}

// Short dates ("3/14/17") of years 1971 to 2030.
std::vector<std::string> MakeShortDates()
{
    std::mt19937 random(14);
    std::vector<std::string> dates;
    for (int i = 0; i < kCount; ++i) {
        // Years count from 1900, so 71 to 130: 99 is written "99", 105 becomes "05" with its zero,
        // and 130 becomes "30". Days stop at 28, which keeps every date valid in February too.
        const int year = 71 + int(random() % 60);
        dates.push_back(std::to_string(1 + random() % 12) + "/" + std::to_string(1 + random() % 28) + "/" +
                        (year >= 100 ? (year - 100 < 10 ? "0" : "") + std::to_string(year - 100)
                                     : std::to_string(year)));
    }
    return dates;
}

// The returned vector owns the strings; pointers taken from it last only as long as it does.
std::vector<ZRAutoRef<ZRStringRef>> Strings(const std::vector<std::string>& texts)
{
    std::vector<ZRAutoRef<ZRStringRef>> strings(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ZRStringCreateWithNativeChars(texts[i].data(), uint32_t(texts[i].size()), strings[i].Out());
    return strings;
}

double BaselineSeconds(const std::string& text)
{
    // Zeroed because strptime fills only the date fields; the time of day stays at midnight. Its
    // two-digit years 69 to 99 fall in the 1900s and the rest in the 2000s, which suits the
    // generated range.
    struct tm fields {};
    if (strptime(text.c_str(), "%m/%d/%y", &fields) == nullptr)
        return -1;
    // A negative value lets mktime work out whether summer time applies. With 0, a July date would
    // be read as winter time and come out an hour late.
    fields.tm_isdst = -1;
    return double(mktime(&fields));
}

void BM_ShortDatesToSeconds_Ours(benchmark::State& state)
{
    PinZone();
    const std::vector<ZRAutoRef<ZRStringRef>> dates = Strings(MakeShortDates());
    const ZRDateTimeSettings settings;
    for (auto _ : state) {
        double sum = 0;
        for (const ZRAutoRef<ZRStringRef>& date : dates) {
            ZRDateTimeRecord record;
            double seconds = 0;
            // A date counts only if both parsing and conversion succeed; a failure adds nothing to
            // the sum.
            if (ZRDateTimeParseString(settings, date.Get(), 0, 0, &record) &&
                ZRDateTimeRecordToSeconds(record, &seconds))
                sum += seconds;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ShortDatesToSeconds_Baseline(benchmark::State& state)
{
    PinZone();
    const std::vector<std::string> dates = MakeShortDates();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& date : dates)
            sum += BaselineSeconds(date);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SecondsToLongDates_Ours(benchmark::State& state)
{
    PinZone();
    const std::vector<int64_t> seconds = MakeSeconds();
    const ZRDateTimeSettings settings;
    // One string serves all rounds, each formatted date replacing the one before.
    std::string text;
    for (auto _ : state) {
        size_t length = 0;
        for (int64_t s : seconds) {
            ZRDateTimeRecord record;
            double unused;
            bool isSeconds;
            if (ZRDateTimeSecondsToUniversal(double(s), &record) &&
                ZRDateTimeFormatRecord(settings, record, kZRDateFormLongDate, 0, &text, &unused, &isSeconds))
                length += text.size();
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SecondsToLongDates_Baseline(benchmark::State& state)
{
    PinZone();
    const std::vector<int64_t> seconds = MakeSeconds();
    for (auto _ : state) {
        size_t length = 0;
        for (int64_t s : seconds) {
            const time_t whole = time_t(s);
            struct tm fields {};
            // The longest English result, such as "Wednesday, September 30, 2026", has 29
            // characters; strftime would return 0 if the text did not fit.
            char buffer[64];
            localtime_r(&whole, &fields);
            length += strftime(buffer, sizeof buffer, "%A, %B %e, %Y", &fields);
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SortByDate_Ours(benchmark::State& state)
{
    PinZone();
    const std::vector<ZRAutoRef<ZRStringRef>> dates = Strings(MakeShortDates());
    // These are borrowed pointers, so dates must stay alive for as long as values is used.
    std::vector<ZRValueRef> values;
    for (const ZRAutoRef<ZRStringRef>& date : dates)
        values.push_back(date.Get());
    std::vector<ZRValueRef> out(values.size());
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRStringsSortValues(ctxt, values.data(), uint32_t(values.size()), nullptr, kZRSortDateTime,
                            kZRSortAscending, out.data());
        // Each sorted value comes with a reference the caller must give back, so the releases are
        // part of every timed round.
        for (ZRValueRef value : out)
            ZRValueRelease(value);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SortByDate_Baseline(benchmark::State& state)
{
    PinZone();
    const std::vector<std::string> dates = MakeShortDates();
    std::vector<uint32_t> order(dates.size());
    for (auto _ : state) {
        // Keys are read anew in every round so that parsing is timed along with the sort.
        std::vector<double> keys(dates.size());
        for (size_t i = 0; i < dates.size(); ++i)
            keys[i] = BaselineSeconds(dates[i]);
        // Back to input order each round, or later rounds would sort an already sorted list. Only
        // 60 * 12 * 28 = 20160 different dates are possible among 100000 lines, so ties are
        // common, and the stable sort keeps them in input order.
        for (uint32_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

BENCHMARK(BM_ShortDatesToSeconds_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortDatesToSeconds_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondsToLongDates_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondsToLongDates_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDate_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDate_Baseline)->Unit(benchmark::kMillisecond);
