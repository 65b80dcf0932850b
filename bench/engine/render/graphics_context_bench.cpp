// Control drawing in engine units through the engine's drawing context (outlines with the stroke
// inset, fills, rounded rectangles on the half-pixel grid, one-pixel lines), each beside the same
// shapes drawn straight on the graphics layer, so one run gives the drawing context's overhead.
#include <benchmark/benchmark.h>

#include <memory>

#include "graphics/context.h"
#include "graphics/graphics.h"
#include "render/graphics_context.h"

namespace {

// Shapes of one size are drawn at changing places on a 512 x 512 surface, either through a
// ZRGraphicsContext or by adding a path to the raw context beneath it and painting that. Both
// kinds start from the same Surface setup and take shape i from Control, so a pair draws the same
// sequence. The layer versions do the half-pixel shifts and the corner halving themselves.
constexpr int kSize = 512;

struct Surface {
    ZRGContextRef g = nullptr;
    std::unique_ptr<ZRGraphicsContext> context;
    Surface()
    {
        ZRGInitialize();
        ZRGContextCreate(kSize, kSize, true, &g);
        context = std::make_unique<ZRGraphicsContext>(g);
        context->SetForeground(ZRColor{0x3333, 0x6666, 0x9999});
        context->SetQuality(0);
        // Comes last, so antialiasing ends up off whatever the calls above do to the surface.
        ZRGContextSetShouldAntialias(g, false);
    }
    ~Surface()
    {
        // The drawing context was built on g and must go first; left to the member destructor, it
        // would be destroyed after g had been released.
        context.reset();
        ZRGContextRelease(g);
    }
};

// The control at index i: 40 x 20 somewhere on the surface.
ZRRectangle Control(int64_t i)
{
    // The remainders keep the control inside the surface: x is at most 471 and y at most 491, so
    // the far edges reach 511. For i = 13, 481 % 472 gives x = 9 and 689 % 492 gives y = 197.
    return ZRRectangle{int16_t((i * 37) % (kSize - 40)), int16_t((i * 53) % (kSize - 20)), 40, 20};
}

ZRGRectangle Inset(const ZRRectangle& r, float inset)
{
    // With inset 0.5, x = 37 and width 40 become 37.5 and 39, so a stroke one unit wide covers
    // exactly the columns 37 and 76 at the sides.
    return ZRGRectangle{{r.x + inset, r.y + inset}, {r.width - 2 * inset, r.height - 2 * inset}};
}

void BM_Outline_Context(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state)
        surface.context->DrawRect(Control(i++), false);
    state.SetItemsProcessed(state.iterations());
}

void BM_Outline_Layer(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state) {
        ZRGContextAddRectangle(surface.g, Inset(Control(i++), 0.5f));
        ZRGContextStroke(surface.g);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Fill_Context(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state)
        surface.context->FillRect(Control(i++), false);
    state.SetItemsProcessed(state.iterations());
}

void BM_Fill_Layer(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state) {
        ZRGContextAddRectangle(surface.g, Inset(Control(i++), 0));
        ZRGContextFill(surface.g);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundRect_Context(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state)
        surface.context->FillRoundRect(Control(i++), 12, false);
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundRect_Layer(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state) {
        // The corner size is 6 by 6 here, half of the 12 passed to the drawing context.
        ZRGContextAddRoundedRectangle(surface.g, Inset(Control(i++), 0), ZRGSize{6, 6});
        ZRGContextFill(surface.g);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Line_Context(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state) {
        ZRRectangle r = Control(i++);
        surface.context->DrawLine(r.x, r.y, int16_t(r.x + r.width), r.y);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Line_Layer(benchmark::State& state)
{
    Surface surface;
    int64_t i = 0;
    for (auto _ : state) {
        ZRRectangle r = Control(i++);
        // The half-pixel shift centres the line on a pixel row: y = 53 becomes 53.5, and a stroke
        // one unit wide fills row 53 alone.
        ZRGContextAddLine(surface.g, ZRGPoint{r.x + 0.5f, r.y + 0.5f}, ZRGPoint{r.x + r.width + 0.5f, r.y + 0.5f});
        ZRGContextStroke(surface.g);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Outline_Context);
BENCHMARK(BM_Outline_Layer);
BENCHMARK(BM_Fill_Context);
BENCHMARK(BM_Fill_Layer);
BENCHMARK(BM_RoundRect_Context);
BENCHMARK(BM_RoundRect_Layer);
BENCHMARK(BM_Line_Context);
BENCHMARK(BM_Line_Layer);

}  // namespace
