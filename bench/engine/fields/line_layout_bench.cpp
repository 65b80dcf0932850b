// Laying out a paragraph of 10,000 characters of words at a wrap width, whole and after one typed
// character in its middle (what a keystroke costs). Beside each, measuring the same text in one
// call through the same font: the measuring alone, with no breaking, so one run gives the ratio.
// Then paragraphs of many runs at two sizes, whose times should grow with the runs.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "objects/text_style.h"
#include "runtime/font.h"

namespace {

constexpr size_t kLength = 10000;

std::u16string MakeWords()
{
    std::mt19937 random(5);
    std::u16string text;
    while (text.size() < kLength) {
        const size_t length = 1 + random() % 9;
        for (size_t i = 0; i < length; ++i)
            text.push_back(char16_t('a' + random() % 26));
        text.push_back(u' ');
    }
    text.resize(kLength);
    return text;
}

// The platform text layer and a font name, for the length of one benchmark.
struct Fonts {
    Fonts()
    {
        ZRGInitialize();
        ZRAutoRef<ZRStringRef> text;
        ZRStringCreateWithCString("DejaVu Sans", text.Out());
        ZRNameCreate(text.Get(), name.Out());
    }
    ~Fonts()
    {
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }
    ZRParagraphLayoutSettings Settings() const
    {
        ZRParagraphLayoutSettings settings;
        settings.fontName = name.Get();
        settings.fontSize = 14;
        settings.firstWidth = settings.otherWidth = 400;
        return settings;
    }
    ZRAutoRef<ZRNameRef> name;
};

void BM_LayoutParagraph_Ours(benchmark::State& state)
{
    Fonts fonts;
    ZRParagraph paragraph(MakeWords());
    const ZRParagraphLayoutSettings settings = fonts.Settings();
    for (auto _ : state)
        benchmark::DoNotOptimize(paragraph.Layout(settings, true));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLength * sizeof(char16_t)));
}

void BM_LayoutParagraph_MeasureBaseline(benchmark::State& state)
{
    Fonts fonts;
    const std::u16string words = MakeWords();
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithChars(words.data(), uint32_t(words.size()), text.Out());
    ZRFont* font = nullptr;
    ZRFontCreate(fonts.name.Get(), 0, 14, &font);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZRFontMeasureTextSubstringFloat(font, text.Get(), ZRRange{0, uint32_t(words.size())}));
    ZRFontRelease(font);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLength * sizeof(char16_t)));
}

void BM_Keystroke_Ours(benchmark::State& state)
{
    Fonts fonts;
    ZRParagraph paragraph(MakeWords());
    const ZRParagraphLayoutSettings settings = fonts.Settings();
    paragraph.Layout(settings, true);
    for (auto _ : state) {
        paragraph.InsertChars(int32_t(kLength / 2), u"x", 1);
        benchmark::DoNotOptimize(paragraph.Layout(settings, false));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Keystroke_MeasureBaseline(benchmark::State& state)
{
    Fonts fonts;
    std::u16string words = MakeWords();
    ZRFont* font = nullptr;
    ZRFontCreate(fonts.name.Get(), 0, 14, &font);
    for (auto _ : state) {
        words.insert(words.size() / 2, 1, u'x');
        ZRAutoRef<ZRStringRef> text;
        ZRStringCreateWithChars(words.data(), uint32_t(words.size()), text.Out());
        benchmark::DoNotOptimize(ZRFontMeasureTextSubstringFloat(font, text.Get(), ZRRange{0, uint32_t(words.size())}));
    }
    ZRFontRelease(font);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One paragraph of state.range(0) runs of a few words each, bold and plain by turns, and one of
// as many words of left-to-right and right-to-left text by turns (a run each): lines break inside
// runs, splitting them, and the time should grow with the runs, 10 times the runs about 10 times.
void BM_LayoutManyRuns(benchmark::State& state)
{
    Fonts fonts;
    ZRParagraph paragraph;
    const std::u16string words = u"some words in one run ";
    for (int64_t i = 0; i < state.range(0); ++i) {
        ZRBlock* block = paragraph.AppendRun(words.data(), words.size());
        if (i % 2 != 0)
            block->SetTextStyle(kZRTextStyleBold);
    }
    const ZRParagraphLayoutSettings settings = fonts.Settings();
    for (auto _ : state)
        benchmark::DoNotOptimize(paragraph.Layout(settings, true));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_LayoutMixedDirections(benchmark::State& state)
{
    Fonts fonts;
    std::u16string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += i % 2 != 0 ? u"\u05e9\u05dc\u05d5\u05dd " : u"hello ";
    ZRParagraph paragraph(text);
    const ZRParagraphLayoutSettings settings = fonts.Settings();
    for (auto _ : state)
        benchmark::DoNotOptimize(paragraph.Layout(settings, true));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_LayoutParagraph_Ours);
BENCHMARK(BM_LayoutParagraph_MeasureBaseline);
BENCHMARK(BM_Keystroke_Ours);
BENCHMARK(BM_Keystroke_MeasureBaseline);
BENCHMARK(BM_LayoutManyRuns)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutMixedDirections)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
