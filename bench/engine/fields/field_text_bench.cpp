// Reading and putting into line i of a 10,000-line field, as a script's "line i of field 1" does:
// the field's plain text (kept between reads, made again after a put), the line found in it, and
// for a put the range replaced in the field's paragraphs. Beside each, the same work on a plain
// std::u16string, so one run gives the ratio. And the plainText of the field as a numbered list,
// beside the same text without labels.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "controls/field.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "objects/deletion_pool.h"

namespace {

constexpr uint32_t kLines = 10000;
constexpr int kOperations = 1000;

std::u16string MakeText()
{
    std::mt19937 random(7);
    std::u16string text;
    for (uint32_t line = 0; line < kLines; ++line) {
        for (char c : "line " + std::to_string(line) + " ")
            if (c != '\0')
                text.push_back(char16_t(c));
        const size_t length = 8 + random() % 64;
        for (size_t i = 0; i < length; ++i)
            text.push_back(char16_t('a' + random() % 26));
        if (line + 1 < kLines)
            text.push_back(u'\n');
    }
    return text;
}

std::vector<uint32_t> RandomLines()
{
    std::mt19937 random(11);
    std::vector<uint32_t> lines(kOperations);
    for (uint32_t& line : lines)
        line = 1 + random() % kLines;
    return lines;
}

// The range [start, end) of line k (1-based) in the units.
void LineRange(const char16_t* units, size_t length, uint32_t line, size_t* start, size_t* end)
{
    size_t at = 0;
    for (uint32_t i = 1; i < line && at < length; ++i) {
        while (at < length && units[at] != u'\n')
            ++at;
        ++at;
    }
    *start = std::min(at, length);
    while (at < length && units[at] != u'\n')
        ++at;
    *end = at;
}

// A field holding the text, with the deletion pools it is made in.
struct FieldWithText {
    FieldWithText()
    {
        ZRDeletionPoolsInitialize();
        field = new ZRField;
        const std::u16string text = MakeText();
        ZRAutoRef<ZRStringRef> string;
        ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out());
        field->SetText(0, string.Get());
    }
    ~FieldWithText()
    {
        delete field;
        ZRDeletionPoolsFinalize();
    }
    ZRField* field;
};

void BM_FieldLineReads_Ours(benchmark::State& state)
{
    FieldWithText holder;
    const std::vector<uint32_t> lines = RandomLines();
    for (auto _ : state) {
        for (uint32_t line : lines) {
            ZRAutoRef<ZRStringRef> text, copy;
            holder.field->CopyText(0, text.Out());
            size_t start, end;
            LineRange(ZRStringGetCharPtr(text.Get()), ZRStringGetLength(text.Get()), line, &start, &end);
            ZRStringCopySubstring(text.Get(), ZRRange{uint32_t(start), uint32_t(end - start)}, copy.Out());
            benchmark::DoNotOptimize(copy.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}

void BM_FieldLineReads_Baseline(benchmark::State& state)
{
    const std::u16string text = MakeText();
    const std::vector<uint32_t> lines = RandomLines();
    for (auto _ : state) {
        for (uint32_t line : lines) {
            size_t start, end;
            LineRange(text.data(), text.size(), line, &start, &end);
            std::u16string copy = text.substr(start, end - start);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}

void BM_FieldLinePuts_Ours(benchmark::State& state)
{
    FieldWithText holder;
    const std::vector<uint32_t> lines = RandomLines();
    ZRStringRef value = ZRSTR("put here");
    for (auto _ : state) {
        for (uint32_t line : lines) {
            ZRAutoRef<ZRStringRef> text;
            holder.field->CopyText(0, text.Out());
            size_t start, end;
            LineRange(ZRStringGetCharPtr(text.Get()), ZRStringGetLength(text.Get()), line, &start, &end);
            holder.field->SetTextRange(0, uint32_t(start), uint32_t(end), value);
        }
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}

void BM_FieldLinePuts_Baseline(benchmark::State& state)
{
    std::u16string text = MakeText();
    const std::vector<uint32_t> lines = RandomLines();
    for (auto _ : state) {
        for (uint32_t line : lines) {
            size_t start, end;
            LineRange(text.data(), text.size(), line, &start, &end);
            text.replace(start, end - start, u"put here");
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kOperations);
}

// The plainText of the field with every line a decimal list item: each label's number must not
// cost a walk back over the items before it, so the labels should add little to reading the text.
void BM_FieldListPlainText_Ours(benchmark::State& state)
{
    FieldWithText holder;
    for (auto& paragraph : *holder.field->GetParagraphs(0))
        paragraph->SetListStyle(kZRListStyleDecimal);
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> text;
        benchmark::DoNotOptimize(holder.field->CopyPlainText(0, 0, UINT32_MAX, text.Out()));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_FieldListPlainText_Baseline(benchmark::State& state)
{
    FieldWithText holder;
    for (auto _ : state) {
        ZRAutoRef<ZRStringRef> text;
        benchmark::DoNotOptimize(holder.field->CopyPlainText(0, 0, UINT32_MAX, text.Out()));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace

BENCHMARK(BM_FieldListPlainText_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldListPlainText_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldLineReads_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldLineReads_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldLinePuts_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldLinePuts_Baseline)->Unit(benchmark::kMillisecond);
