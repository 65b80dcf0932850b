// A with-loop of a million passes and an empty body, beside a plain C++ loop making the same store
// of each counter value into the same variable, so that one run gives the loop's own overhead.
#include <benchmark/benchmark.h>

#include <new>

#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/number.h"
#include "syntax/control_structures.h"
#include "syntax/literal.h"

namespace {

constexpr double kPasses = 1e6;

ZRExpression* Number(double value)
{
    ZRNumberRef number = nullptr;
    ZRNumberCreateWithReal(value, &number);
    return new (std::nothrow) ZRLiteral(number);
}

void WithLoop(benchmark::State& state)
{
    ZRVariable variable;
    ZRRepeatStatement repeat;
    repeat.m_form = kZRRepeatFormWith;
    repeat.m_start = Number(1);
    repeat.m_main = Number(kPasses);
    repeat.m_variable = new (std::nothrow) ZRVarRef(&variable);
    ZRExecContext ctxt;
    for (auto _ : state) {
        repeat.Exec(ctxt);
        benchmark::DoNotOptimize(ctxt.GetStatus());
    }
}
BENCHMARK(WithLoop)->Unit(benchmark::kMillisecond);

void CppLoopSameStore(benchmark::State& state)
{
    ZRVariable variable;
    ZRVarRef reference(&variable);
    ZRExecContext ctxt;
    for (auto _ : state) {
        for (double counter = 1; counter <= kPasses; counter += 1) {
            ZRExecValue value;
            ZRExecValueSetDouble(value, counter);
            reference.SetExecValue(ctxt, value, kZRPutInto);
        }
        benchmark::DoNotOptimize(variable.IsClear());
    }
}
BENCHMARK(CppLoopSameStore)->Unit(benchmark::kMillisecond);

}  // namespace
