// The paint tools' hot paths on a 2000 x 2000 image: a brush stroke step, which composites the
// whole stroke mask every time the pointer moves (in the brush colour, and tiling an 8 x 8 brush
// pattern), beside premultiplying and unpremultiplying the
// bitmap once (the floor of any step that draws through the graphics layer); the bucket fill
// of an open area and of a comb of one-pixel teeth, beside clearing the mask it fills; and the
// magnifier's redraw of its 32 x 32 area at eight times, beside drawing a ready 256 x 256 image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "controls/image.h"
#include "controls/image_cursor.h"
#include "controls/image_paint.h"
#include "controls/magnifier.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_pattern.h"
#include "images/paint_fill.h"
#include "objects/deletion_pool.h"
#include "render/graphics_context.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

// The brush and magnifier benchmarks start the engine's pools and names, put a white bitmap into
// an image control and call its methods directly; the others work on bare bitmaps, masks and pixel
// buffers. Set-up stays outside the timed loops. In the two control benchmarks an inner block
// destroys the control before the names and then the pools are taken down, the reverse of their
// start.
constexpr uint32_t kSide = 2000;

// Returns a new opaque white bitmap on each call, which the caller must free.
ZRImageBitmap* White()
{
    ZRImageBitmap* bitmap;
    ZRImageBitmapCreate(kSide, kSide, &bitmap);
    ZRImageBitmapFill(bitmap, 0xFFFFFFFF);
    bitmap->hasMask = bitmap->hasAlpha = false;
    return bitmap;
}

void BrushStep(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZREngineCreateNames()) {
        state.SkipWithError("no engine");
        return;
    }
    ZREngineInitGlobals();
    std::vector<uint32_t> dot(16 * 16, 0xFF000000);
    // The brush is an opaque black square with rows of 16 * 4 = 64 bytes, and its hot spot is set
    // at the centre, 8, 8.
    ZRGRaster raster{kZRGRasterFormatPremultiplied, 16, 16, 64, dot.data()};
    ZRGImageCreateWithRasterMutableCopy(&raster, &ZRbrushcursor.image);
    ZRbrushcursor.xHot = ZRbrushcursor.yHot = 8;
    if (state.range(0) != 0) {
        std::vector<uint32_t> checker(8 * 8);
        // Row plus column decides the colour: i = 1 is 0 + 1, odd, so black; i = 9 is 1 + 1, even,
        // so red.
        for (uint32_t i = 0; i < checker.size(); ++i)
            checker[i] = (i / 8 + i % 8) % 2 == 0 ? 0xFFFF0000 : 0xFF000000;
        ZRGRaster tile{kZRGRasterFormatPremultiplied, 8, 8, 32, checker.data()};
        ZRPatternCreate(tile, 1.0f, kZRGImageFilterNone, &ZRbrushpaintpattern);
    }
    {
        ZRImage image;
        image.SetRect({0, 0, uint16_t(kSide), uint16_t(kSide)});
        ZRImageBitmap* white = White();
        image.SetBitmap(white, true);
        // The local bitmap is given up right after it is handed to the image, so later steps reach
        // the pixels through the image alone.
        ZRImageBitmapFree(white);
        image.BeginEditing();
        ZRMutableImageRep* rep = image.GetEditingRep();
        ZRtool = kZRPaintToolBrush;
        // The pointer is placed before the press so that the stroke starts at 100, 100.
        rep->MouseMove(100, 100);
        rep->MouseDown(1);
        int16_t x = 100;
        for (auto _ : state) {
            // Steps of ten run from 100 to 1900 and jump back to 100, with y at half of x: the
            // first round moves to 110, 55. The button stays down, so all rounds extend one
            // stroke, and after 181 rounds the positions repeat.
            x = int16_t(x >= 1900 ? 100 : x + 10);
            rep->MouseMove(x, int16_t(x / 2));
        }
        rep->MouseUp(1);
        ZRImageCursorsFinalize();
    }
    ZRPatternRelease(ZRbrushpaintpattern);
    // The pattern is global and this function runs again for other arguments and round counts, so
    // the pointer is cleared to keep a later run from painting with a released pattern.
    ZRbrushpaintpattern = nullptr;
    ZREngineReleaseNames();
    ZRDeletionPoolsFinalize();
}
BENCHMARK(BrushStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PremultiplyRoundTrip(benchmark::State& state)
{
    ZRImageBitmap* bitmap = White();
    for (auto _ : state) {
        // White() leaves this flag off; raising it here makes every round start from a bitmap
        // marked as masked, whatever the conversions did to it.
        bitmap->hasMask = true;
        ZRImageBitmapPremultiply(bitmap);
        ZRImageBitmapUnpremultiply(bitmap);
        benchmark::DoNotOptimize(bitmap->pixels);
    }
    ZRImageBitmapFree(bitmap);
}
BENCHMARK(PremultiplyRoundTrip)->Unit(benchmark::kMillisecond);

void BucketFill(benchmark::State& state)
{
    ZRImageBitmap* bitmap = White();
    // With the comb, the 1000 white even columns meet only in the bottom row, so a fill from the
    // top left corner must go down one gap and climb each of the others.
    if (state.range(0) != 0) {
        // Teeth one pixel wide from the top to one row above the bottom.
        for (uint32_t y = 0; y + 1 < kSide; ++y)
            for (uint32_t x = 1; x < kSide; x += 2)
                ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000;
    }
    std::vector<uint8_t> mask(size_t(kSide) * kSide);
    for (auto _ : state) {
        // Each fill needs an empty mask, so clearing is timed too; MaskClear shows its share.
        std::memset(mask.data(), 0, mask.size());
        ZRPaintFillSpans(bitmap, 0xFFFFFFFF, mask.data(), kSide, 0, 0);
        benchmark::DoNotOptimize(mask.data());
    }
    ZRImageBitmapFree(bitmap);
}
BENCHMARK(BucketFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void MaskClear(benchmark::State& state)
{
    std::vector<uint8_t> mask(size_t(kSide) * kSide);
    for (auto _ : state) {
        std::memset(mask.data(), 0, mask.size());
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(MaskClear)->Unit(benchmark::kMillisecond);

void MagnifierDraw(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZREngineCreateNames()) {
        state.SkipWithError("no engine");
        return;
    }
    ZREngineInitGlobals();
    std::vector<uint32_t> pixels(256 * 256);
    {
        // The context draws into pixels, whose rows are 256 * 4 = 1024 bytes; the vector is
        // declared outside the block so that it outlives the context.
        std::unique_ptr<ZRGraphicsContext> context(
            ZRGraphicsContext::CreateWithPixels(256, 256, 1024, pixels.data(), true));
        ZRImage image;
        image.SetRect({0, 0, uint16_t(kSide), uint16_t(kSide)});
        ZRImageBitmap* white = White();
        image.SetBitmap(white, true);
        ZRImageBitmapFree(white);
        image.BeginEditing();
        image.OpenMagnifier(1000, 1000);
        for (auto _ : state) {
            image.DrawMagnifier(*context, ZRRectangle{0, 0, 256, 256});
            benchmark::DoNotOptimize(pixels.data());
        }
        image.CloseMagnifier(false);
    }
    ZREngineReleaseNames();
    ZRDeletionPoolsFinalize();
}
BENCHMARK(MagnifierDraw)->Unit(benchmark::kMicrosecond);

void MagnifiedImageDraw(benchmark::State& state)
{
    // The source is already at its final size, so each round draws 256 x 256 pixels one to one
    // with no filter.
    std::vector<uint32_t> pixels(256 * 256), enlarged(256 * 256, 0xFFFFFFFF);
    std::unique_ptr<ZRGraphicsContext> context(
        ZRGraphicsContext::CreateWithPixels(256, 256, 1024, pixels.data(), true));
    ZRGRaster raster{kZRGRasterFormatPremultiplied, 256, 256, 1024, enlarged.data()};
    ZRGImageRef image = nullptr;
    ZRGImageCreateWithRasterMutableCopy(&raster, &image);
    ZRImageDrawInfo info{};
    info.filter = kZRGImageFilterNone;
    info.image = image;
    for (auto _ : state) {
        context->DrawImage(info, 0, 0, 256, 256, 0, 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    ZRGImageRelease(image);
}
BENCHMARK(MagnifiedImageDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
