// The id cache: finding 10,000 cached ids beside std::unordered_map::find over the same ids in
// one run, and inserting 10,000 and 100,000 objects (growth included) to compare how insertion
// scales. The objects are made outside the timed part.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/object_id_cache.h"

namespace {

class Plain : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
};

// Objects with ids 1001 on, kept for the whole run.
std::vector<Plain*>& Objects(size_t count)
{
    static std::vector<Plain*> objects;
    if (objects.empty() && !ZRDeletionPoolsInitialize())
        return objects;
    while (objects.size() < count) {
        auto* object = new Plain;
        object->SetId(uint32_t(1001 + objects.size()));
        objects.push_back(object);
    }
    return objects;
}

void BM_FindCachedObject_Ours(benchmark::State& state)
{
    const auto count = size_t(state.range(0));
    std::vector<Plain*>& objects = Objects(count);
    ZRObjectIdCache cache;
    for (size_t i = 0; i < count; ++i)
        cache.Insert(objects[i]);
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(cache.Find(uint32_t(1001 + i)));
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

void BM_FindCachedObject_Baseline(benchmark::State& state)
{
    const auto count = size_t(state.range(0));
    std::vector<Plain*>& objects = Objects(count);
    std::unordered_map<uint32_t, ZRObject*> map;
    for (size_t i = 0; i < count; ++i)
        map.emplace(objects[i]->GetId(), objects[i]);
    for (auto _ : state)
        for (size_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(map.find(uint32_t(1001 + i)));
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

void BM_InsertObjects_Ours(benchmark::State& state)
{
    const auto count = size_t(state.range(0));
    std::vector<Plain*>& objects = Objects(count);
    for (auto _ : state) {
        auto* cache = new ZRObjectIdCache;
        for (size_t i = 0; i < count; ++i)
            cache->Insert(objects[i]);
        state.PauseTiming();
        delete cache;  // clears the marks for the next round
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * count));
}

BENCHMARK(BM_FindCachedObject_Ours)->Arg(10000);
BENCHMARK(BM_FindCachedObject_Baseline)->Arg(10000);
BENCHMARK(BM_InsertObjects_Ours)->Arg(10000)->Arg(100000);

}  // namespace
