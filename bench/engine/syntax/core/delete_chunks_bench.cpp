// The delete statement from a script loop over 4,000 lines joined by a two-character line
// delimiter: "delete item 2 of line i of t", and the same with a second chunk of the line deleted
// by the same statement, beside a C++ loop erasing the same items from a std::string. Each delete
// moves the text after it, as the C++ erase does; the line searches go on from where the last one
// stopped.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "script_object.h"

namespace {

constexpr int kLines = 4000;

// The delete loops as handlers. Each handler builds its text first, as the baseline does.
std::string DeleteScriptText()
{
    const std::string lines = std::to_string(kLines);
    std::string build = "  set the lineDelimiter to \"||\"\n  put empty into t\n";
    build += "  repeat with i = 1 to " + lines + "\n";
    build += "    put \"line \" & i & \" has words,item two,item three,four||\" after t\n";
    build += "  end repeat\n  repeat with i = 1 to " + lines + "\n";
    std::string text = "on deleteOne\n" + build;
    text += "    delete item 2 of line i of t\n  end repeat\nend deleteOne\n";
    text += "on deleteTwo\n" + build;
    text += "    delete item 2 of line i of t and item 4 of line i of t\n  end repeat\nend deleteTwo\n";
    return text;
}

void RunHandler(benchmark::State& state, const char* name)
{
    ZRBenchRunHandler(state, ZRBenchScript(DeleteScriptText().c_str()), name, kLines);
}

void BM_DeleteOneItemOfEachLine_Script(benchmark::State& state)
{
    RunHandler(state, "deleteOne");
}

void BM_DeleteTwoItemsOfEachLine_Script(benchmark::State& state)
{
    RunHandler(state, "deleteTwo");
}

// The position just past the comma that ends item n (1-based) of the line at start, or end.
size_t ItemEnd(const std::string& text, size_t start, size_t end, int n)
{
    for (int k = 0; k < n && start < end; ++k) {
        const size_t comma = text.find(',', start);
        start = comma < end ? comma + 1 : end;
    }
    return start;
}

void BM_DeleteTwoItemsOfEachLine_Baseline(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text;
        for (int i = 1; i <= kLines; ++i) {
            text += "line ";
            text += std::to_string(i);
            text += " has words,item two,item three,four||";
        }
        size_t start = 0;
        for (int i = 1; i <= kLines; ++i) {
            size_t end = text.find("||", start);
            // Item 4 is the last: it goes with the comma before it; item 2 with the comma after it.
            const size_t fourth = ItemEnd(text, start, end, 3);
            text.erase(fourth - 1, end - fourth + 1);
            const size_t second = ItemEnd(text, start, end, 1);
            text.erase(second, ItemEnd(text, start, end, 2) - second);
            end = text.find("||", start);
            start = end + 2;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

}  // namespace

BENCHMARK(BM_DeleteOneItemOfEachLine_Script)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteTwoItemsOfEachLine_Script)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteTwoItemsOfEachLine_Baseline)->Unit(benchmark::kMillisecond);
