// Parsing a script of expressions beside only splitting it into tokens, over the same 1 MB text,
// so that one run gives the cost of building trees over the reader's own cost.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

namespace {

// Builds one script by cycling through five expression lines, then times two passes over it: one
// parsing each line into a tree, the other only reading symbols. The text grows by whole lines
// until it reaches 1 MiB, and its exact size goes back through bytes for the throughput figures.
// Both passes set up a new script point per iteration, so each starts at the beginning of the
// text, and both move from line to line with SkipToEndOfLine.
ZRAutoRef<ZRStringRef> ExpressionScript(size_t* bytes)
{
    static constexpr const char* kLines[] = {
        "(12 + 3.5) * 4 - 7 / 2 & \"abc\" && x ^ 2",
        "a = b and not c or d <> 0x1F",
        "-2 ^ 2 + (1, 2) & f(1, 2 * 3, \"four\")",
        "left bitand 255 bitor right bitxor 7 mod 3 wrap 4",
        "\"some text\" contains \"text\" and 10 >= 9 or empty is quote",
    };
    std::string text;
    for (size_t i = 0; text.size() < (1u << 20); ++i)
        text.append(kLines[i % std::size(kLines)]).push_back('\n');
    *bytes = text.size();
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithCString(text.c_str(), string.Out());
    return string;
}

void BM_ParseExpressions_Ours(benchmark::State& state)
{
    size_t bytes;
    ZRAutoRef<ZRStringRef> script = ExpressionScript(&bytes);
    for (auto _ : state) {
        ZRScriptPoint sp;
        ZRScriptPointInitForObject(sp, nullptr, nullptr, script.Get());
        for (;;) {
            ZRExpression* root = nullptr;
            ZRParseStatus status = sp.ParseExpression(false, false, &root);
            benchmark::DoNotOptimize(root);
            // The caller owns the tree, so freeing it is part of the timed cost. Deleting is
            // harmless when root is still null.
            delete root;
            // The skip runs only after a normal parse; any other status from either call ends the
            // pass.
            if (status != kZRParseNormal || sp.SkipToEndOfLine() != kZRParseNormal)
                break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void BM_ParseExpressions_TokensOnly(benchmark::State& state)
{
    size_t bytes;
    ZRAutoRef<ZRStringRef> script = ExpressionScript(&bytes);
    for (auto _ : state) {
        ZRScriptPoint sp;
        ZRScriptPointInitForObject(sp, nullptr, nullptr, script.Get());
        for (;;) {
            ZRScriptSymbol symbol;
            ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
            if (status == kZRParseNormal)
                continue;
            // The end of a line is expected here and leads on to the next one. Any other status
            // that is not normal ends the pass, without trying the skip.
            if (status != kZRParseEndOfLine || sp.SkipToEndOfLine() != kZRParseNormal)
                break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

BENCHMARK(BM_ParseExpressions_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseExpressions_TokensOnly)->Unit(benchmark::kMillisecond);

}  // namespace
