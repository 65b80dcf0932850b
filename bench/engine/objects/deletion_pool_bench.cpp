// Draining a deletion pool of 100,000 queued objects, beside destroying the same number of
// objects of the same size held in a std::vector. Both sides make their objects outside the timed
// part; the pool side times queuing and draining, the baseline the destruction.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "objects/deletion_pool.h"
#include "objects/object.h"

namespace {

class Plain : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
};

// An object of the same size that belongs to no pool.
struct Baseline {
    virtual ~Baseline() = default;
    unsigned char bytes[sizeof(Plain) - sizeof(void*)];
};

void BM_DrainPool_Ours(benchmark::State& state)
{
    const auto count = size_t(state.range(0));
    if (!ZRDeletionPoolsInitialize()) {
        state.SkipWithError("no pools");
        return;
    }
    std::vector<Plain*> objects(count);
    for (auto _ : state) {
        state.PauseTiming();
        for (Plain*& object : objects)
            object = new Plain;
        state.ResumeTiming();
        for (Plain* object : objects)
            object->DetachPool(false);
        ZRDeletionPoolsFlush();
    }
    ZRDeletionPoolsFinalize();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void BM_DrainPool_Baseline(benchmark::State& state)
{
    const auto count = size_t(state.range(0));
    std::vector<std::unique_ptr<Baseline>> objects(count);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& object : objects)
            object = std::make_unique<Baseline>();
        state.ResumeTiming();
        for (auto& object : objects)
            object.reset();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

BENCHMARK(BM_DrainPool_Ours)->Arg(100000);
BENCHMARK(BM_DrainPool_Baseline)->Arg(100000);

}  // namespace
