// Scheduling and delivering timed messages with random due times, 10,000 and then 100,000 in one
// run, beside a std::multimap of the same due times as the baseline. Items per second should stay
// about level from the smaller run to the larger one: insertion and delivery must not turn
// quadratic.
#include <benchmark/benchmark.h>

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

BENCHMARK(BM_TimedMessages_ScheduleAndDeliver)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimedMessages_Baseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
