// Measuring a control label: a hit in the text-measure table beside a hash map of widths, and a
// miss (a whole layout) beside HarfBuzz shaping the same text in the same face with nothing else.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <string>
#include <unordered_map>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "graphics/platform_text.h"

namespace {

// Times measuring one short label in four ways: through the caching call, through a plain hash
// map, through the direct layout call, and through HarfBuzz alone. The first and third share a
// Label, which brings the text system up and down around the timed loop; the baselines need none
// of it.
const std::u16string kLabel = u"Cancel";

// Holds the text system, the measure table and one font for the length of a benchmark. The library
// may run a benchmark function several times to settle its round count, so this set-up and its
// undoing have to be repeatable.
struct Label {
    ZRGPlatformFontRef handle = nullptr;
    ZRGFont font{};
    Label()
    {
        ZRGPlatformTextInitialize();
        ZRGTextMeasureCacheStartup();
        ZRAutoRef<ZRStringRef> face;
        ZRStringCreateWithCString("DejaVu Sans", face.Out());
        ZRGPlatformFontCreate(face.Get(), 12, 400, false, false, &handle);
        font = {handle, 12, 0, 0, 0, 0, 0};
    }
    // Undoes the constructor in reverse, so the font goes while the text system is still up.
    ~Label()
    {
        ZRGPlatformFontDestroy(handle);
        ZRGTextMeasureCacheShutdown();
        ZRGPlatformTextFinalize();
    }
};

void BM_MeasureLabel_Hit(benchmark::State& state)
{
    Label label;
    // The length is in bytes, two per UTF-16 unit: 12 for "Cancel".
    const uint32_t bytes = uint32_t(kLabel.size() * 2);
    // Fills the table before timing starts, so the timed calls find the label there.
    ZRGContextMeasurePlatformText(nullptr, kLabel.data(), bytes, label.font);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZRGContextMeasurePlatformText(nullptr, kLabel.data(), bytes, label.font));
    state.SetItemsProcessed(state.iterations());
}

void BM_MeasureLabel_HitBaseline(benchmark::State& state)
{
    std::unordered_map<std::u16string, float> widths{{kLabel, 40.0f}};
    for (auto _ : state)
        benchmark::DoNotOptimize(widths.find(kLabel));
    state.SetItemsProcessed(state.iterations());
}

void BM_MeasureLabel_Miss(benchmark::State& state)
{
    Label label;
    const uint32_t bytes = uint32_t(kLabel.size() * 2);
    // Calls the layout directly rather than through the table, so no round gains from an earlier
    // one.
    for (auto _ : state)
        benchmark::DoNotOptimize(ZRGPlatformMeasureTextWidth(nullptr, kLabel.data(), bytes, label.font));
    state.SetItemsProcessed(state.iterations());
}

void BM_MeasureLabel_MissBaseline(benchmark::State& state)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    // Fontconfig needs both substitutions made on the pattern before FcFontMatch.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    // The path belongs to the match pattern: it must not be freed, and is valid only while the
    // pattern lives.
    FcPatternGetString(match, FC_FILE, 0, &file);
    hb_blob_t* blob = hb_blob_create_from_file(reinterpret_cast<const char*>(file));
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    // Sets 1024 units to a pixel at size 12, so an advance of 6144 means 6 pixels.
    hb_font_set_scale(font, 12 * 1024, 12 * 1024);
    for (auto _ : state) {
        // Shaping turns the buffer's text into glyphs, so each round needs a fresh one.
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(kLabel.data()), int(kLabel.size()), 0, -1);
        // Shaping needs a direction and script, which are guessed from the text here.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        int64_t width = 0;
        for (unsigned i = 0; i < count; ++i)
            width += positions[i].x_advance;
        benchmark::DoNotOptimize(width);
        hb_buffer_destroy(buffer);
    }
    state.SetItemsProcessed(state.iterations());
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
}

}  // namespace

BENCHMARK(BM_MeasureLabel_Hit);
BENCHMARK(BM_MeasureLabel_HitBaseline);
BENCHMARK(BM_MeasureLabel_Miss);
BENCHMARK(BM_MeasureLabel_MissBaseline);
