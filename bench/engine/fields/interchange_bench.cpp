// Styled text of about 1 MB (paragraphs of words, every third word bold and every seventh a link)
// written as HTML and RTF and read back. Beside them, the plain text of the same paragraphs
// joined into one buffer, so one run gives the cost of the formats over touching the text; one
// paragraph of many runs at two sizes, whose times should scale with the runs; and RTF and HTML
// whose cost must follow their length, however much they hold open or declare.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "fields/html_text.h"
#include "fields/paragraph.h"
#include "fields/rtf_text.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/text_style.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

ZRParagraphList MakeParagraphs()
{
    std::mt19937 random(5);
    ZRAutoRef<ZRStringRef> link;
    ZRStringCreateWithCString("http://example/", link.Out());
    ZRParagraphList paragraphs;
    size_t total = 0;
    while (total < kTextBytes) {
        auto paragraph = std::make_unique<ZRParagraph>();
        for (int word = 0; word < 40; ++word) {
            std::u16string text;
            const size_t length = 2 + random() % 9;
            for (size_t i = 0; i < length; ++i)
                text.push_back(char16_t('a' + random() % 26));
            text.push_back(u' ');
            ZRBlock* block = paragraph->AppendRun(text.data(), text.size());
            if (word % 3 == 0)
                block->SetTextStyle(kZRTextStyleBold);
            if (word % 7 == 0)
                block->SetLinkText(link.Get());
            total += text.size();
        }
        paragraph->MergeBlocks();
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

ZRFieldExportDefaults Defaults()
{
    ZRFieldExportDefaults defaults;
    defaults.runStyle.present = kZRRunStyleTextFont | kZRRunStyleTextSize | kZRRunStyleTextStyle;
    defaults.runStyle.textFont = ZRNAME("Helvetica");
    defaults.runStyle.textSize = 14;
    defaults.runStyle.textStyle = kZRTextStylePlain;
    return defaults;
}

void BM_ExportHTML(benchmark::State& state)
{
    ZRParagraphList paragraphs = MakeParagraphs();
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> html;
        benchmark::DoNotOptimize(ZRFieldExportHTML(paragraphs, 0, UINT32_MAX, nullptr, html.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_ImportHTML(benchmark::State& state)
{
    ZRParagraphList paragraphs = MakeParagraphs();
    ZRAutoRef<ZRStringRef> html;
    ZRFieldExportHTML(paragraphs, 0, UINT32_MAX, nullptr, html.Out());
    for (auto _ : state) {
        ZRParagraphList read;
        benchmark::DoNotOptimize(ZRFieldImportHTML(nullptr, html.Get(), &read));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_ExportRTF(benchmark::State& state)
{
    ZRParagraphList paragraphs = MakeParagraphs();
    const ZRFieldExportDefaults defaults = Defaults();
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> rtf;
        benchmark::DoNotOptimize(ZRFieldExportRTF(paragraphs, 0, UINT32_MAX, &defaults, rtf.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_ImportRTF(benchmark::State& state)
{
    ZRParagraphList paragraphs = MakeParagraphs();
    const ZRFieldExportDefaults defaults = Defaults();
    ZRAutoRef<ZRStringRef> rtf;
    ZRFieldExportRTF(paragraphs, 0, UINT32_MAX, &defaults, rtf.Out());
    for (auto _ : state) {
        ZRParagraphList read;
        benchmark::DoNotOptimize(ZRFieldImportRTF(nullptr, rtf.Get(), &read));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_PlainTextBaseline(benchmark::State& state)
{
    ZRParagraphList paragraphs = MakeParagraphs();
    for (auto _ : state) {
        std::u16string text;
        for (const auto& paragraph : paragraphs) {
            text += paragraph->GetText();
            text.push_back(u'\n');
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

// The timed loops of the import benchmarks below, over a text made outside them.
void TimeImportHTML(benchmark::State& state, const std::string& text)
{
    ZRAutoRef<ZRStringRef> html;
    ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), html.Out());
    for (auto _ : state) {
        ZRParagraphList read;
        benchmark::DoNotOptimize(ZRFieldImportHTML(nullptr, html.Get(), &read));
    }
}

void TimeImportRTF(benchmark::State& state, const std::string& rtf)
{
    for (auto _ : state) {
        ZRParagraphList read;
        benchmark::DoNotOptimize(
            ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &read));
    }
}

// One paragraph of state.range(0) runs, bold and plain by turns: reading it back must cost in
// proportion to the runs, so 10 times the runs should take about 10 times as long.
void BM_ImportHTMLManyRuns(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0) / 2; ++i)
        text += "<b>ab</b>cd";
    TimeImportHTML(state, text);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Input whose cost must follow its length, not its length times what is open: state.range(0)
// one-character groups inside a link of 64 KB; 4000 nested groups inside a link of state.range(0)
// bytes (each group inherits the link); and state.range(0) end tags that close nothing after as
// many open ones.
void BM_ImportRTFGroupsInLink(benchmark::State& state)
{
    std::string rtf = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + std::string(1 << 16, 'a') + "\"}{\\fldrslt ";
    for (int64_t i = 0; i < state.range(0); ++i)
        rtf += "{x}";
    rtf += "}}}";
    TimeImportRTF(state, rtf);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ImportRTFNestedGroupsInLink(benchmark::State& state)
{
    std::string rtf = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + std::string(size_t(state.range(0)), 'a') +
                      "\"}{\\fldrslt " + std::string(4000, '{') + "x" + std::string(4000, '}') + "}}}";
    TimeImportRTF(state, rtf);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}

// state.range(0) fonts, each chosen once, and as many list overrides, each used by a paragraph:
// the cost should follow the count, not its square.
void BM_ImportRTFManyFontsAndLists(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::string rtf = "{\\rtf1{\\fonttbl";
    for (int64_t i = 0; i < count; ++i)
        rtf += "{\\f" + std::to_string(i) + " F" + std::to_string(i) + ";}";
    rtf += "}{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0}}}{\\*\\listoverridetable";
    for (int64_t i = 0; i < count; ++i)
        rtf += "{\\listoverride\\listid1\\ls" + std::to_string(i + 1) + "}";
    rtf += "}";
    for (int64_t i = 0; i < count; ++i)
        rtf += "\\pard\\ls" + std::to_string(count - i) + "\\f" + std::to_string(count - 1 - i) + " x\\par";
    rtf += "}";
    TimeImportRTF(state, rtf);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// One paragraph of state.range(0) runs, each in a colour and a font of its own: the RTF tables
// grow with the runs, and writing should cost in proportion to them.
void BM_ExportRTFManyColoursAndFonts(benchmark::State& state)
{
    ZRParagraphList paragraphs;
    auto paragraph = std::make_unique<ZRParagraph>();
    for (int64_t i = 0; i < state.range(0); ++i) {
        const std::u16string text = u"x";
        ZRBlock* block = paragraph->AppendRun(text.data(), text.size());
        const ZRColor color{uint16_t(i * 257), uint16_t((i >> 8) * 257), 0};
        block->SetForeColor(&color);
        const std::string font = "F" + std::to_string(i);
        ZRAutoRef<ZRNameRef> name;
        ZRNameCreateWithNativeChars(font.data(), uint32_t(font.size()), name.Out());
        block->SetFontName(name.Get());
    }
    paragraphs.push_back(std::move(paragraph));
    const ZRFieldExportDefaults defaults = Defaults();
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> rtf;
        benchmark::DoNotOptimize(ZRFieldExportRTF(paragraphs, 0, UINT32_MAX, &defaults, rtf.Out()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ImportHTMLUnmatchedEndTags(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "<b>";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "</i>x";
    TimeImportHTML(state, text);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_ExportHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHTMLManyRuns)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRTFGroupsInLink)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRTFNestedGroupsInLink)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportRTFManyFontsAndLists)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportRTFManyColoursAndFonts)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHTMLUnmatchedEndTags)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
