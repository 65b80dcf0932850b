// Scheduling and delivering timed messages with random due times, 10,000 and then 100,000 in one
// run, beside a std::multimap of the same due times as the baseline. Items per second should stay
// about level from the smaller run to the larger one: insertion and delivery must not turn
// quadratic. Then one pass of a wait that does not dispatch over many due script messages with
// "idle" messages among them, beside a stable partition of the same entries: the pass pushes every
// "idle" back and must look at each message once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "foundation/name.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"

namespace {

std::vector<double> RandomDueTimes(size_t count)
{
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> dueTime(0.0, 1000.0);
    std::vector<double> times(count);
    for (double& time : times)
        time = dueTime(random);
    return times;
}

void BM_TimedMessages_ScheduleAndDeliver(benchmark::State& state)
{
    std::vector<double> times = RandomDueTimes(size_t(state.range(0)));
    if (!ZREngineCreateNames()) {
        state.SkipWithError("no engine names");
        return;
    }
    ZRNameRef message = ZRNAME("bench");
    {
        ZRUIContext screen;
        for (auto _ : state) {
            for (double time : times)
                screen.AddMessage(nullptr, message, time, 0, nullptr);
            double now = 2000.0;
            double next = now;
            size_t delivered = 0;
            while (screen.HandlePendingMessages(&now, &next, true)) {
                now = 2000.0;
                ++delivered;
            }
            benchmark::DoNotOptimize(delivered);
        }
    }
    ZREngineReleaseNames();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TimedMessages_Baseline(benchmark::State& state)
{
    std::vector<double> times = RandomDueTimes(size_t(state.range(0)));
    for (auto _ : state) {
        std::multimap<double, int> pending;
        for (double time : times)
            pending.emplace(time, 0);
        size_t delivered = 0;
        while (!pending.empty()) {
            pending.erase(pending.begin());
            ++delivered;
        }
        benchmark::DoNotOptimize(delivered);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Script messages with an "idle" after every thirteenth, all due.
constexpr uint32_t kIdleEvery = 13;

void BM_TimedMessages_IdlePushBack(benchmark::State& state)
{
    if (!ZREngineCreateNames()) {
        state.SkipWithError("no engine names");
        return;
    }
    ZRNameRef scripted = ZRNAME("scripted");
    ZRNameRef idle = ZRNAME("idle");
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            ZRUIContext screen;
            for (uint32_t i = 0; i < count; ++i) {
                bool isIdle = i % kIdleEvery == 0;
                screen.AddMessage(nullptr, isIdle ? idle : scripted, 1.0, isIdle ? 0 : i + 1, nullptr);
            }
            state.ResumeTiming();
            double now = 2.0, next = 1000.0;
            benchmark::DoNotOptimize(screen.HandlePendingMessages(&now, &next, false));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    ZREngineReleaseNames();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TimedMessages_IdlePushBackBaseline(benchmark::State& state)
{
    struct Entry { double dueTime; uint32_t id; };
    const uint32_t count = uint32_t(state.range(0));
    std::vector<Entry> entries(count);
    for (auto _ : state) {
        state.PauseTiming();
        for (uint32_t i = 0; i < count; ++i)
            entries[i] = {1.0, i % kIdleEvery == 0 ? 0 : i + 1};
        state.ResumeTiming();
        std::stable_partition(entries.begin(), entries.end(), [](const Entry& entry) { return entry.id != 0; });
        for (Entry& entry : entries)
            if (entry.id == 0)
                entry.dueTime = 2.2;
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_TimedMessages_IdlePushBack)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimedMessages_IdlePushBackBaseline)->Arg(7000)->Arg(70000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimedMessages_ScheduleAndDeliver)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimedMessages_Baseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
