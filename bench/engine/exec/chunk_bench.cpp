// Text chunks over 1 MiB and 10 MiB of lines, each beside a plain C++ loop (memchr, std::string)
// doing the same work on the same text: a walk over every line with each line copied out (what
// "repeat for each line" does), 1,000 reads of and puts into random lines through chunk nodes
// ("line k of v"), every line read in order through such nodes (a loop reading "line i"), a line
// offset that skips half the lines, and the first three characters of every line of UTF-16 text
// read one at a time ("char c of line i", over 256 KiB and 1 MiB). One run gives both the ratio to
// the baseline and how the walk grows from 1 MiB to 10 MiB.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/chunk_iterator.h"
#include "foundation/string.h"
#include "syntax/script_point.h"

namespace {

constexpr int kRandomLines = 1000;

// Numbered lines of 8 to 71 letters up to about size bytes; *lineCount receives their number.
std::string MakeText(size_t size, uint32_t* lineCount)
{
    std::mt19937 random(7);
    std::string text;
    text.reserve(size + 80);
    uint32_t lines = 0;
    while (text.size() < size) {
        const size_t length = 8 + random() % 64;
        text += "line " + std::to_string(lines) + " ";
        for (size_t i = 0; i < length; ++i)
            text += char('a' + random() % 26);
        text += '\n';
        ++lines;
    }
    *lineCount = lines;
    return text;
}

ZRAutoRef<ZRStringRef> NativeString(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out());
    return string;
}

// Random line numbers, 1-based, the same for ours and the baseline.
std::vector<uint32_t> RandomLines(uint32_t lineCount)
{
    std::mt19937 random(11);
    std::vector<uint32_t> lines(kRandomLines);
    for (uint32_t& line : lines)
        line = 1 + random() % lineCount;
    return lines;
}

// Destination chunks "line k of v", or other chunks of v, over one script local v, parsed once
// before timing.
struct LineChunks {
    ZRScriptHandlerList script;
    std::vector<std::unique_ptr<ZRChunk>> chunks;
    ZRVarRef* variable = nullptr;

    explicit LineChunks(const std::vector<uint32_t>& lines)
    {
        std::vector<std::string> texts;
        for (uint32_t line : lines)
            texts.push_back("line " + std::to_string(line) + " of v");
        Parse(texts);
    }

    explicit LineChunks(const std::vector<std::string>& texts) { Parse(texts); }

    void Parse(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts) {
            ZRScriptPoint sp;
            ZRScriptPointInitForObject(sp, nullptr, &script, NativeString(text).Get());
            chunks.emplace_back(new (std::nothrow) ZRChunk(true));
            chunks.back()->Parse(sp, false);
        }
        variable = chunks.front()->GetVariableReference();
    }
};

void BM_EachLine_Ours(benchmark::State& state)
{
    uint32_t lineCount;
    ZRAutoRef<ZRStringRef> text = NativeString(MakeText(size_t(state.range(0)), &lineCount));
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRTextChunkIterator* iterator = nullptr;
        ctxt.CreateTextChunkIterator(text.Get(), kZRChunkTermLine, &iterator);
        while (ctxt.StepTextChunkIterator(iterator)) {
            ZRAutoRef<ZRStringRef> line;
            ZRStringCopySubstring(text.Get(), iterator->GetChunk(), line.Out());
            benchmark::DoNotOptimize(line.Get());
        }
        delete iterator;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EachLine_Baseline(benchmark::State& state)
{
    uint32_t lineCount;
    const std::string text = MakeText(size_t(state.range(0)), &lineCount);
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = lf != nullptr ? lf : end;
            std::string line(p, stop);
            benchmark::DoNotOptimize(line.data());
            p = stop + 1;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Puts the text into the chunks' variable, then reads every chunk in turn, each timed pass.
void ReadEveryChunk(benchmark::State& state, LineChunks& lines, ZRStringRef text)
{
    ZRExecContext ctxt;
    lines.variable->Set(ctxt, text, kZRPutInto);
    for (auto _ : state) {
        for (const auto& chunk : lines.chunks) {
            ZRExecValue value;
            chunk->Eval(ctxt, value);
            benchmark::DoNotOptimize(value.m_valueRef);
            ZRExecValueRelease(value);
        }
    }
}

void BM_RandomLineReads_Ours(benchmark::State& state)
{
    ZRExecVariablesInitialize();
    uint32_t lineCount;
    ZRAutoRef<ZRStringRef> text = NativeString(MakeText(size_t(state.range(0)), &lineCount));
    {
        LineChunks lines(RandomLines(lineCount));
        ReadEveryChunk(state, lines, text.Get());
    }
    ZRExecVariablesFinalize();
    state.SetItemsProcessed(state.iterations() * kRandomLines);
}

// The start of line k (1-based) of the text, found from the start.
size_t LineStart(const std::string& text, uint32_t line)
{
    const char* base = text.data();
    const char* p = base;
    const char* end = base + text.size();
    for (uint32_t i = 1; i < line && p < end; ++i) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        p = lf != nullptr ? lf + 1 : end;
    }
    return size_t(p - base);
}

size_t LineEnd(const std::string& text, size_t start)
{
    const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
    return lf != nullptr ? size_t(static_cast<const char*>(lf) - text.data()) : text.size();
}

void BM_RandomLineReads_Baseline(benchmark::State& state)
{
    uint32_t lineCount;
    const std::string text = MakeText(size_t(state.range(0)), &lineCount);
    const std::vector<uint32_t> lines = RandomLines(lineCount);
    for (auto _ : state) {
        for (uint32_t line : lines) {
            const size_t start = LineStart(text, line);
            std::string copy = text.substr(start, LineEnd(text, start) - start);
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRandomLines);
}

void BM_LinesInOrder_Ours(benchmark::State& state)
{
    ZRExecVariablesInitialize();
    uint32_t lineCount;
    ZRAutoRef<ZRStringRef> text = NativeString(MakeText(size_t(state.range(0)), &lineCount));
    {
        std::vector<uint32_t> order(lineCount);
        for (uint32_t i = 0; i < lineCount; ++i)
            order[i] = i + 1;
        LineChunks lines(order);
        ReadEveryChunk(state, lines, text.Get());
        state.SetItemsProcessed(state.iterations() * lineCount);
    }
    ZRExecVariablesFinalize();
}

void BM_LinesInOrder_Baseline(benchmark::State& state)
{
    uint32_t lineCount;
    const std::string text = MakeText(size_t(state.range(0)), &lineCount);
    for (auto _ : state) {
        size_t start = 0;
        for (uint32_t line = 0; line < lineCount; ++line) {
            const size_t end = LineEnd(text, start);
            std::string copy = text.substr(start, end - start);
            benchmark::DoNotOptimize(copy.data());
            start = end + 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * lineCount);
}

void BM_RandomLinePuts_Ours(benchmark::State& state)
{
    ZRExecVariablesInitialize();
    uint32_t lineCount;
    ZRAutoRef<ZRStringRef> text = NativeString(MakeText(size_t(state.range(0)), &lineCount));
    ZRStringRef value = ZRSTR("put here");
    {
        LineChunks lines(RandomLines(lineCount));
        ZRExecContext ctxt;
        lines.variable->Set(ctxt, text.Get(), kZRPutInto);
        for (auto _ : state)
            for (const auto& chunk : lines.chunks)
                chunk->Put(ctxt, kZRChunkPrepositionInto, value, false);
    }
    ZRExecVariablesFinalize();
    state.SetItemsProcessed(state.iterations() * kRandomLines);
}

void BM_RandomLinePuts_Baseline(benchmark::State& state)
{
    uint32_t lineCount;
    std::string text = MakeText(size_t(state.range(0)), &lineCount);
    const std::vector<uint32_t> lines = RandomLines(lineCount);
    for (auto _ : state) {
        for (uint32_t line : lines) {
            const size_t start = LineStart(text, line);
            text.replace(start, LineEnd(text, start) - start, "put here");
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kRandomLines);
}

// The needle: a line three quarters of the way through, found after skipping half the lines.
std::string NeedleLine(const std::string& text, uint32_t lineCount)
{
    const size_t start = LineStart(text, lineCount / 4 * 3);
    return text.substr(start, LineEnd(text, start) - start);
}

// The text of MakeText in UTF-16 with an emoji (a surrogate pair) opening each line, so that
// characters are no longer code units.
std::u16string WideText(size_t size, uint32_t* lineCount)
{
    const std::string text = MakeText(size, lineCount);
    std::u16string wide;
    wide.reserve(text.size() + 2 * *lineCount);
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart)
            wide += u"\U0001F600";
        wide += char16_t(c);
        lineStart = c == '\n';
    }
    return wide;
}

// "char 1 of line i" to "char 3 of line i" for every line in turn: each read finds its
// character from the line's start, not by counting the characters of the text before it.
void BM_FirstCharsOfLines_Ours(benchmark::State& state)
{
    ZRExecVariablesInitialize();
    uint32_t lineCount;
    const std::u16string wide = WideText(size_t(state.range(0)), &lineCount);
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithChars(wide.data(), uint32_t(wide.size()), text.Out());
    {
        std::vector<std::string> texts;
        for (uint32_t line = 1; line <= lineCount; ++line)
            for (int c = 1; c <= 3; ++c)
                texts.push_back("char " + std::to_string(c) + " of line " + std::to_string(line) + " of v");
        LineChunks lines(texts);
        ReadEveryChunk(state, lines, text.Get());
        state.SetItemsProcessed(state.iterations() * 3 * lineCount);
    }
    ZRExecVariablesFinalize();
}

void BM_FirstCharsOfLines_Baseline(benchmark::State& state)
{
    uint32_t lineCount;
    const std::u16string text = WideText(size_t(state.range(0)), &lineCount);
    for (auto _ : state) {
        size_t start = 0;
        for (uint32_t line = 0; line < lineCount; ++line) {
            size_t end = text.find(u'\n', start);
            if (end == std::u16string::npos)
                end = text.size();
            for (size_t k = 0, p = start; k < 3 && p < end; ++k) {
                const size_t length = text[p] >= 0xD800 && text[p] < 0xDC00 && p + 1 < end ? 2 : 1;
                std::u16string copy = text.substr(p, length);
                benchmark::DoNotOptimize(copy.data());
                p += length;
            }
            start = end + 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * 3 * lineCount);
}

void BM_LineOffset_Ours(benchmark::State& state)
{
    uint32_t lineCount;
    const std::string plain = MakeText(size_t(state.range(0)), &lineCount);
    ZRAutoRef<ZRStringRef> text = NativeString(plain);
    ZRAutoRef<ZRStringRef> needle = NativeString(NeedleLine(plain, lineCount));
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRTextChunkIterator* iterator = nullptr;
        ctxt.CreateTextChunkIterator(text.Get(), kZRChunkTermLine, &iterator);
        benchmark::DoNotOptimize(iterator->ChunkOffset(needle.Get(), lineCount / 2, false));
        delete iterator;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_LineOffset_Baseline(benchmark::State& state)
{
    uint32_t lineCount;
    const std::string text = MakeText(size_t(state.range(0)), &lineCount);
    const std::string needle = NeedleLine(text, lineCount);
    for (auto _ : state) {
        size_t start = LineStart(text, lineCount / 2 + 1);
        uint32_t found = 0;
        for (uint32_t n = 1; start < text.size(); ++n) {
            const size_t end = LineEnd(text, start);
            if (std::string_view(text.data() + start, end - start).find(needle) != std::string_view::npos) {
                found = n;
                break;
            }
            start = end + 1;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_EachLine_Ours)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EachLine_Baseline)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomLineReads_Ours)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomLineReads_Baseline)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesInOrder_Ours)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesInOrder_Baseline)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomLinePuts_Ours)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomLinePuts_Baseline)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCharsOfLines_Ours)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstCharsOfLines_Baseline)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineOffset_Ours)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineOffset_Baseline)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
