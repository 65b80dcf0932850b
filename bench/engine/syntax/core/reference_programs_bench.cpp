// The bodies of the five reference programs of bench/scripts, compiled once and run in-process, so
// that a change in the interpreter's speed shows without the program's start-up. Each handler
// returns its answer, which is checked before its time counts.
#include <benchmark/benchmark.h>

#include <string>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "script_object.h"

namespace {

// Each benchmark names one handler of this script and the text it must answer. RunReference
// compiles the whole script once, ahead of its timed loop, then has ReferenceScript::Run execute
// the handler, take the value left in ZRresult and turn it into text. A run that fails gives empty
// text, which equals none of the expected answers, so failures and wrong answers end the benchmark
// on the same path. The repeat counts here and the expected strings belong together: a change to
// one means working out the other again.
constexpr const char* kScript = R"(on loop
  put 0 into x
  repeat with i = 1 to 10000000
    put x + i into x
  end repeat
  return x
end loop

on strbuild
  put empty into s
  repeat with i = 1 to 10000000
    put "x" after s
  end repeat
  return the number of chars of s
end strbuild

on lines
  put empty into t
  repeat with i = 0 to 199999
    put "line" && i && "with some words in it and foo" && i mod 7 && "end" & return after t
  end repeat
  put 0 into n
  put 0 into w
  repeat for each line l in t
    if l contains "foo 3" then put n + 1 into n
    put w + the number of words of l into w
  end repeat
  return n && w
end lines

on arrays
  repeat with i = 0 to 999999
    put i into a["k" & i]
  end repeat
  put 0 into s
  repeat with i = 0 to 999999
    put s + a["k" & i] into s
  end repeat
  return s
end arrays

on fibonacci
  return fib(30)
end fibonacci

function fib n
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
end fib
)";

class ReferenceScript {
public:
    // Runs the handler and answers the result as text; empty when it cannot run.
    std::string Run(const char* handlerName)
    {
        ZRBenchObject* object = m_script.Object();
        ZRScriptHandler* handler = m_script.Find(handlerName);
        // The null test comes first so that a missing handler is not executed, and ZRresult is
        // read further down only after a normal finish.
        if (handler == nullptr || object->ExecuteHandlerOfKind(handler, nullptr) != kZRExecStatusNormal)
            return std::string();
        ZRExecContext ctxt(object, handler->GetHandlerList(), handler);
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(ZRresult->GetValueRef(), text.Out()))
            return std::string();
        return ZRStringGetCString(text.Get());
    }

private:
    ZRBenchScript m_script{kScript};
};

void RunReference(benchmark::State& state, const char* handler, const char* expected)
{
    ReferenceScript script;
    for (auto _ : state) {
        std::string answer = script.Run(handler);
        if (answer != expected) {
            state.SkipWithError(("wrong answer: " + answer).c_str());
            // After SkipWithError the loop must be left, not run on.
            return;
        }
    }
}

void BM_Reference_Loop(benchmark::State& state)
{
    // 1 + 2 + ... + 10000000 is 10000000 * 10000001 / 2.
    RunReference(state, "loop", "50000005000000");
}

void BM_Reference_StrBuild(benchmark::State& state)
{
    RunReference(state, "strbuild", "10000000");
}

void BM_Reference_Lines(benchmark::State& state)
{
    // i mod 7 is 3 for 3, 10, ..., 199993, which is 28571 lines; each line has 11 words, so 200000
    // lines give 2200000.
    RunReference(state, "lines", "28571 2200000");
}

void BM_Reference_Arrays(benchmark::State& state)
{
    // The sum of 0 to 999999 is 999999 * 1000000 / 2.
    RunReference(state, "arrays", "499999500000");
}

void BM_Reference_Fib(benchmark::State& state)
{
    RunReference(state, "fibonacci", "832040");
}

BENCHMARK(BM_Reference_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_StrBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Lines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Arrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_Fib)->Unit(benchmark::kMillisecond);

}  // namespace
