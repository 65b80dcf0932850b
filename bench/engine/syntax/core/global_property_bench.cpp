// Reading global properties through the property node beside reading the same C++ values
// directly into a script value ("the itemDelimiter" is the context's string, retained as the node
// hands it out; "the idleRate" an engine global), and a
// row late in the table ("the grid") beside an early one ("the allowInterrupts"), both booleans:
// the table's index makes the two cost the same.
#include <benchmark/benchmark.h>

#include <string>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/globals.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

namespace {

ZRExpression* ParseText(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithCString(text.c_str(), string.Out());
    ZRScriptPoint sp;
    ZRScriptPointInitForObject(sp, nullptr, nullptr, string.Get());
    ZRExpression* root = nullptr;
    if (sp.ParseExpression(false, false, &root) != kZRParseNormal) {
        delete root;
        return nullptr;
    }
    return root;
}

void ReadThroughNode(benchmark::State& state, const char* reference)
{
    ZRExpression* root = ParseText(reference);
    if (root == nullptr) {
        state.SkipWithError("the reference does not parse");
        return;
    }
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRExecValue value;
        root->Eval(ctxt, value);
        benchmark::DoNotOptimize(value.m_valueRef);
        ZRExecValueRelease(value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    delete root;
}

void BM_ItemDelimiter_Node(benchmark::State& state)
{
    ReadThroughNode(state, "the itemDelimiter");
}

void BM_ItemDelimiter_Direct(benchmark::State& state)
{
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRExecValue value;
        ZRExecValueSetWithValueRef(value, ZRValueRetain(ctxt.GetItemDelimiter()));
        benchmark::DoNotOptimize(value.m_valueRef);
        ZRExecValueRelease(value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_IdleRate_Node(benchmark::State& state)
{
    ReadThroughNode(state, "the idleRate");
}

void BM_IdleRate_Direct(benchmark::State& state)
{
    for (auto _ : state) {
        ZRExecValue value;
        ZRExecValueSetUInt(value, ZRidlerate);
        benchmark::DoNotOptimize(value.m_valueRef);
        ZRExecValueRelease(value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_EarlyRow_AllowInterrupts(benchmark::State& state)
{
    ReadThroughNode(state, "the allowInterrupts");
}

void BM_LateRow_Grid(benchmark::State& state)
{
    ReadThroughNode(state, "the grid");
}

}  // namespace

BENCHMARK(BM_ItemDelimiter_Node);
BENCHMARK(BM_ItemDelimiter_Direct);
BENCHMARK(BM_IdleRate_Node);
BENCHMARK(BM_IdleRate_Direct);
BENCHMARK(BM_EarlyRow_AllowInterrupts);
BENCHMARK(BM_LateRow_Grid);
