// Control drawing through a context (rectangles, rounded rectangles, one-pixel lines, 32 x 32
// icons drawn at their size), each beside the same drawing made straight on Cairo, so one run
// gives the context's overhead.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <vector>

#include "graphics/context.h"
#include "graphics/graphics.h"
#include "graphics/image.h"

namespace {

// Draws the same small shapes through a context and directly on a Cairo image surface of the same
// size. The context benchmarks share the setup in Shapes, while the Cairo ones create and destroy
// their own surface. A counter feeds X and Y in both, so draw number i lands at the same place on
// either side, and setup and teardown stay outside the timed loops.
constexpr int kSize = 512;

// Initialisation comes before the context is created. The fill and stroke colours are set once
// here, and the drawing loops rely on them staying in force.
struct Shapes {
    ZRGContextRef context = nullptr;
    Shapes()
    {
        ZRGInitialize();
        ZRGContextCreate(kSize, kSize, true, &context);
        ZRGContextSetFillRGBAColor(context, 0.2f, 0.4f, 0.6f, 1);
        ZRGContextSetStrokeRGBAColor(context, 0, 0, 0, 1);
    }
    ~Shapes() { ZRGContextRelease(context); }
};

// The shape at index i: a 40 x 20 control somewhere on the surface.
float X(int64_t i)
{
    // The remainder is at most 471, so a 40-wide shape ends at 511 at the latest, inside the
    // surface. Steps of 37 wrap round: i = 12 gives 444 and i = 13 gives 481 - 472 = 9.
    return static_cast<float>((i * 37) % (kSize - 40));
}

float Y(int64_t i)
{
    // The same scheme for a height of 20: i = 9 gives 477 and i = 10 gives 530 - 492 = 38, with
    // 491 the largest result.
    return static_cast<float>((i * 53) % (kSize - 20));
}

void BM_Rect_Context(benchmark::State& state)
{
    Shapes shapes;
    int64_t i = 0;
    for (auto _ : state) {
        ZRGContextAddRectangle(shapes.context, {{X(i), Y(i)}, {40, 20}});
        ZRGContextFill(shapes.context);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Rect_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    // The rectangles have whole-number corners, so their edges fall between pixels and need no
    // antialiasing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    int64_t i = 0;
    for (auto _ : state) {
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1);
        cairo_rectangle(cr, X(i), Y(i), 40, 20);
        // Filling also clears the current path, so the next rectangle starts a new one instead of
        // adding to those before it.
        cairo_fill(cr);
        i++;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundRect_Context(benchmark::State& state)
{
    Shapes shapes;
    // Rounded corners cross pixels, so antialiasing is asked for here; the Cairo counterpart
    // leaves its default setting in place.
    ZRGContextSetShouldAntialias(shapes.context, true);
    int64_t i = 0;
    for (auto _ : state) {
        ZRGContextAddRoundedRectangle(shapes.context, {{X(i), Y(i)}, {40, 20}}, {6, 6});
        ZRGContextFill(shapes.context);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundRect_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    int64_t i = 0;
    for (auto _ : state) {
        double x = X(i), y = Y(i), r = 6;
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, 1);
        // The arcs run clockwise from the top right corner. Cairo joins an arc to the current
        // point with a straight line, which supplies the right, bottom and left sides, and closing
        // the path adds the top. Starting a sub-path without a current point keeps a stray line
        // from leading into the first arc.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + 40 - r, y + r, r, -1.5707963, 0);
        cairo_arc(cr, x + 40 - r, y + 20 - r, r, 0, 1.5707963);
        cairo_arc(cr, x + r, y + 20 - r, r, 1.5707963, 3.1415927);
        cairo_arc(cr, x + r, y + r, r, 3.1415927, 4.712389);
        cairo_close_path(cr);
        cairo_fill(cr);
        i++;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}

void BM_Hairline_Context(benchmark::State& state)
{
    Shapes shapes;
    int64_t i = 0;
    for (auto _ : state) {
        ZRGContextAddLine(shapes.context, {X(i), Y(i) + 0.5f}, {X(i) + 40, Y(i) + 0.5f});
        ZRGContextStroke(shapes.context);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Hairline_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Cairo's default line width is 2, so one pixel has to be set explicitly.
    cairo_set_line_width(cr, 1);
    int64_t i = 0;
    for (auto _ : state) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        // A line of width 1 is centred on its path, so the half-pixel offset makes it cover
        // exactly one row: at Y = 38 it runs along 38.5 and fills 38 to 39.
        cairo_move_to(cr, X(i), Y(i) + 0.5);
        cairo_line_to(cr, X(i) + 40, Y(i) + 0.5);
        cairo_stroke(cr);
        i++;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}

// A 32 x 32 icon with soft edges.
std::vector<uint32_t> IconPixels()
{
    std::vector<uint32_t> pixels(32 * 32);
    for (uint32_t y = 0; y < 32; y++) {
        for (uint32_t x = 0; x < 32; x++) {
            // The mask wraps the sum, giving diagonal bands: x = 31, y = 0 yields 248, and one row
            // further down yields 0. The colour parts are fractions of a, so they never exceed
            // alpha, as premultiplied pixels require; 248 gives 0xF87C523E.
            uint32_t a = (x * 8 + y * 8) & 0xFF;
            pixels[y * 32 + x] = a << 24 | (a / 2) << 16 | (a / 3) << 8 | (a / 4);
        }
    }
    return pixels;
}

void BM_Icon_Context(benchmark::State& state)
{
    Shapes shapes;
    std::vector<uint32_t> pixels = IconPixels();
    ZRGRaster raster = {kZRGRasterFormatPremultiplied, 32, 32, 32 * 4, pixels.data()};
    ZRGImageRef icon;
    // The image is made over the vector's own pixels, so the vector has to stay alive and
    // unresized until the icon is released.
    ZRGImageCreateWithRasterNoCopy(&raster, &icon);
    int64_t i = 0;
    for (auto _ : state) {
        // Positions allow for shapes 20 high, so an icon with Y above 480 runs past the bottom
        // edge and is clipped; the Cairo loop uses the same positions.
        ZRGContextDrawImage(shapes.context, icon, {{X(i), Y(i)}, {32, 32}}, kZRGImageFilterMedium);
        i++;
    }
    ZRGImageRelease(icon);
    state.SetItemsProcessed(state.iterations());
}

void BM_Icon_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    std::vector<uint32_t> pixels = IconPixels();
    // Cairo also uses the caller's pixels without copying them. Its ARGB32 format is
    // premultiplied, so the same pixel words suit both sides.
    cairo_surface_t* icon = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                CAIRO_FORMAT_ARGB32, 32, 32, 32 * 4);
    int64_t i = 0;
    for (auto _ : state) {
        cairo_set_source_surface(cr, icon, X(i), Y(i));
        // Painting covers the whole surface, but the source is transparent outside the icon, so
        // only the icon's area changes.
        cairo_paint(cr);
        i++;
    }
    // The context still holds the icon as its source, so the icon surface goes away only when cr
    // is destroyed next; pixels outlives both.
    cairo_surface_destroy(icon);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Rect_Context);
BENCHMARK(BM_Rect_Cairo);
BENCHMARK(BM_RoundRect_Context);
BENCHMARK(BM_RoundRect_Cairo);
BENCHMARK(BM_Hairline_Context);
BENCHMARK(BM_Hairline_Cairo);
BENCHMARK(BM_Icon_Context);
BENCHMARK(BM_Icon_Cairo);

}  // namespace
