// Measuring through an object, which resolves its font for each measurement and releases it
// after, beside measuring with a font held across calls; both go through the text-measure table.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_control.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "objects/deletion_pool.h"
#include "objects/property_table.h"
#include "runtime/font.h"

namespace {

// A false result means the run is already marked as skipped, and the caller returns without
// calling Teardown.
bool Setup(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZRGInitialize()) {
        state.SkipWithError("no engine");
        return false;
    }
    return true;
}

void Teardown()
{
    ZRFontFreePlatformFonts();
    ZRGFinalize();
    ZRDeletionPoolsFinalize();
}

// Repeats a phrase of 17 units until it is long enough, then cuts it to the exact length: 5 gives
// "measu", and 200 is cut from twelve repeats, 204 units.
ZRAutoRef<ZRStringRef> Sample(int64_t length)
{
    std::u16string units;
    while (int64_t(units.size()) < length)
        units += u"measure the text ";
    units.resize(size_t(length));
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithChars(units.data(), uint32_t(units.size()), text.Out());
    return text;
}

void BM_ObjectMeasureText(benchmark::State& state)
{
    if (!Setup(state))
        return;
    {
        // The control and the text live in this inner block so that they are gone before Teardown
        // frees the fonts.
        BenchControl control;
        control.SetTextFont(ZRNAME("DejaVu Sans"));
        control.SetTextSize(14);
        ZRAutoRef<ZRStringRef> text = Sample(state.range(0));
        ZRRectangle32 box;
        for (auto _ : state) {
            control.MeasureText(text.Get(), false, &box);
            benchmark::DoNotOptimize(box);
        }
    }
    Teardown();
}
BENCHMARK(BM_ObjectMeasureText)->Arg(5)->Arg(200);

void BM_HeldFontMeasureText(benchmark::State& state)
{
    if (!Setup(state))
        return;
    ZRFont* font = nullptr;
    // Same font name and size as the object benchmark, so the two differ in how the font is
    // reached, not in what is measured.
    if (ZRFontCreate(ZRNAME("DejaVu Sans"), 0, 14, &font)) {
        ZRAutoRef<ZRStringRef> text = Sample(state.range(0));
        for (auto _ : state)
            benchmark::DoNotOptimize(ZRFontMeasureText(font, text.Get()));
        // The held reference has to go back before Teardown frees the platform fonts.
        ZRFontRelease(font);
    }
    Teardown();
}
// The same two lengths as the object benchmark, so the results pair up. With the short text, the
// cost of resolving a font weighs more against the measuring.
BENCHMARK(BM_HeldFontMeasureText)->Arg(5)->Arg(200);

}  // namespace
