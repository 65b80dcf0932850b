// Whole-field work on big styled text: a megabyte of paragraphs exported as a styled-text array,
// beside copying the same paragraphs' text and runs into plain vectors; and the labels of a
// 5,000-item numbered list, each item counting back over the items before it, beside a running
// counter that numbers them in one pass.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "fields/list_labels.h"
#include "fields/styled_text_array.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;
constexpr size_t kListItems = 5000;

// About a megabyte of paragraphs of 40 to 120 characters, every third word bold.
ZRParagraphList MakeParagraphs()
{
    // A fixed seed gives the same paragraphs on each call, so the export and its baseline work on
    // equal text and runs.
    std::mt19937 random(3);
    ZRParagraphList paragraphs;
    size_t total = 0;
    while (total < kTextBytes) {
        std::u16string text;
        const size_t length = 40 + random() % 80;
        while (text.size() < length)
            text.push_back(random() % 6 == 0 ? u' ' : char16_t('a' + random() % 26));
        auto paragraph = std::make_unique<ZRParagraph>(text);
        // GetBlocks hands back a reference, so edits here change the paragraph itself. Whatever
        // blocks the constructor left are cleared first, or they would overlap the ones pushed
        // below.
        std::vector<ZRBlock>& blocks = paragraph->GetBlocks();
        blocks.clear();
        // The blocks must cover the text once, with no gap or overlap. A length of 45 gives blocks
        // at 0, 10, 20 and 30 of 10 characters and one at 40 of 5, the minimum keeping the last
        // inside the text.
        for (int32_t at = 0; at < int32_t(length); at += 10) {
            ZRBlock block(at, std::min<int32_t>(10, int32_t(length) - at));
            // at / 10 is the block's number, so the blocks at 0, 30, 60 and so on are styled, with
            // two unstyled ones after each.
            if ((at / 10) % 3 == 0)
                block.SetTextStyle(0x57);
            blocks.push_back(std::move(block));
        }
        // The extra 1 counts a line break that the paragraph's text does not hold. The total is in
        // characters and is tested only between paragraphs, so the last one may carry it past the
        // limit.
        total += length + 1;
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

void BM_ExportStyledText_Ours(benchmark::State& state)
{
    const ZRParagraphList paragraphs = MakeParagraphs();
    for (auto _ : state) {
        // Declared inside the loop, as the baseline's vectors are, so that destroying each round's
        // result is timed in both.
        ZRAutoRef<ZRArrayRef> array;
        benchmark::DoNotOptimize(ZRStyledTextExport(paragraphs, 0, UINT32_MAX, false, false, array.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

void BM_ExportStyledText_Baseline(benchmark::State& state)
{
    const ZRParagraphList paragraphs = MakeParagraphs();
    for (auto _ : state) {
        std::vector<std::vector<std::pair<std::u16string, uint16_t>>> copy;
        copy.reserve(paragraphs.size());
        for (const auto& paragraph : paragraphs) {
            // The reference is used only until the next emplace_back, and the reserve above keeps
            // the outer vector from moving meanwhile.
            auto& runs = copy.emplace_back();
            for (const ZRBlock& block : paragraph->GetBlocks()) {
                // Starts at 0 so that the pair holds a defined value even if the block has no
                // style to give.
                uint16_t style = 0;
                block.GetTextStyle(&style);
                runs.emplace_back(paragraph->GetText().substr(size_t(block.GetIndex()), size_t(block.GetSize())),
                                  style);
            }
        }
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextBytes));
}

ZRParagraphList MakeList()
{
    ZRParagraphList paragraphs;
    for (size_t i = 0; i < kListItems; ++i) {
        auto paragraph = std::make_unique<ZRParagraph>(u"item");
        paragraph->SetListStyle(kZRListStyleDecimal);
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

void BM_ListLabels_Ours(benchmark::State& state)
{
    const ZRParagraphList paragraphs = MakeList();
    // Each label is asked for by index alone, with no number carried between calls. Counting back
    // over all earlier items would take 5000 * 4999 / 2 = 12,497,500 steps a round.
    for (auto _ : state)
        for (size_t i = 0; i < paragraphs.size(); ++i)
            benchmark::DoNotOptimize(ZRParagraphFormatListLabel(paragraphs, i));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kListItems));
}

void BM_ListLabels_Baseline(benchmark::State& state)
{
    const ZRParagraphList paragraphs = MakeList();
    for (auto _ : state) {
        uint32_t number = 0;
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            // A decimal item takes the next number, and any other paragraph would reset the count
            // so that the next item starts at 1. Here every item is decimal, so the numbers run
            // from 1 to 5000.
            number = paragraphs[i]->GetListStyle() == kZRListStyleDecimal ? number + 1 : 0;
            benchmark::DoNotOptimize(ZRListFormatLabel(kZRListStyleDecimal, number));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kListItems));
}

BENCHMARK(BM_ExportStyledText_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportStyledText_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLabels_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLabels_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
