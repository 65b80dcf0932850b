// Routing mouse moves through a group of 1000 members, top layer first, with the pointer on
// members spread from the top layer to the bottom one, beside a plain search of the same
// rectangles from the back of a vector, in one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_control.h"
#include "controls/group.h"
#include "objects/deletion_pool.h"
#include "objects/rectangle.h"
#include "runtime/engine_names.h"

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kCell = 12;

ZRRectangle CellRect(int index)
{
    return ZRRectangle{int16_t(index % kColumns * kCell), int16_t(index / kColumns * kCell), kCell - 2, kCell - 2};
}

// Points on members 0, 7, 14 ... across the layers.
std::vector<ZRPoint> Points()
{
    std::vector<ZRPoint> points;
    for (int i = 0; i < kColumns * kRows; i += 7) {
        const ZRRectangle r = CellRect(i);
        points.push_back(ZRPoint{int16_t(r.x + 3), int16_t(r.y + 3)});
    }
    return points;
}

void BM_GroupRouteMouseMove(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZREngineCreateNames()) {
        state.SkipWithError("no engine");
        return;
    }
    {
        ZRGroup group;
        for (int i = 0; i < kColumns * kRows; ++i) {
            auto* member = new BenchControl();
            member->SetRect(CellRect(i));
            group.AddControl(member);
        }
        group.Open();
        const std::vector<ZRPoint> points = Points();
        for (auto _ : state)
            for (ZRPoint p : points)
                benchmark::DoNotOptimize(group.MouseMove(p.x, p.y));
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
        group.MouseLeave();
        group.Close();
    }
    ZRmousecontrol.Clear();
    ZREngineReleaseNames();
    ZRDeletionPoolsFinalize();
}

void BM_GroupRouteMouseMove_VectorBaseline(benchmark::State& state)
{
    std::vector<ZRRectangle> rects;
    for (int i = 0; i < kColumns * kRows; ++i)
        rects.push_back(CellRect(i));
    const std::vector<ZRPoint> points = Points();
    for (auto _ : state)
        for (ZRPoint p : points) {
            size_t hit = rects.size();
            for (size_t i = rects.size(); i-- > 0;)
                if (ZRRectangleContainsPoint(rects[i], p.x, p.y)) {
                    hit = i;
                    break;
                }
            benchmark::DoNotOptimize(hit);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}

}  // namespace

BENCHMARK(BM_GroupRouteMouseMove);
BENCHMARK(BM_GroupRouteMouseMove_VectorBaseline);
