// Printing a card of 1000 marks: recording them in a meta context and replaying them onto a PDF
// page, beside the same shapes drawn straight onto the page through the drawing context, so one
// run gives the cost of recording and replay over drawing itself.
#include <benchmark/benchmark.h>

#include "graphics/document.h"
#include "graphics/graphics.h"
#include "printing/meta_context.h"
#include "render/graphics_context.h"

namespace {

constexpr int kMarks = 1000;

void DrawCard(ZRContext& context)
{
    for (int i = 0; i < kMarks; i++) {
        const int16_t x = int16_t(i % 40 * 10), y = int16_t(i / 40 * 10);
        context.SetForeground(ZRColor{uint16_t(i * 64), 0x6666, 0x9999});
        if (i % 2 == 0)
            context.FillRect(ZRRectangle{x, y, 8, 8}, false);
        else
            context.DrawLine(x, y, int16_t(x + 8), int16_t(y + 8));
    }
}

template <typename Draw>
void OnPages(benchmark::State& state, Draw draw)
{
    ZRGInitialize();
    ZRGDocumentRef document;
    if (!ZRGDocumentCreate(kZRGDocumentKindPDF, "/dev/null", 612, 792, nullptr, &document)) {
        state.SkipWithError("no document");
        return;
    }
    for (auto _ : state) {
        ZRGContextRef page;
        ZRGDocumentBeginPage(document, 612, 792, &page);
        {
            ZRGraphicsContext context(page);
            draw(context);
        }
        ZRGDocumentEndPage(document);
    }
    ZRGDocumentRelease(document);
    state.SetItemsProcessed(state.iterations() * kMarks);
}

void BM_ReplayToPDF(benchmark::State& state)
{
    OnPages(state, [](ZRContext& page) {
        ZRMetaContext recorded(ZRRectangle{0, 0, 400, 260});
        DrawCard(recorded);
        recorded.Replay(page);
    });
}
BENCHMARK(BM_ReplayToPDF);

void BM_DrawStraightToPDF(benchmark::State& state)
{
    OnPages(state, [](ZRContext& page) { DrawCard(page); });
}
BENCHMARK(BM_DrawStraightToPDF);

}  // namespace
