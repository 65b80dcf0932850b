// Evaluating operators and numeric functions beside plain C++ doing the same work on the same
// data: scalar arithmetic and comparison chains, "a + 1" over a 100,000-element array beside a
// std::unordered_map loop, and the median of a 100,000-item text beside strtod and std::sort.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "syntax/expression.h"
#include "syntax/literal.h"
#include "syntax/operators.h"
#include "syntax/script_point.h"

namespace {

// Compares evaluating parsed expression trees with plain C++ on equal data. ParseText turns each
// expression into a tree before the timed loop, so the loops measure Eval alone, not parsing; each
// benchmark deletes its tree at the end. The array and median pairs count kElements items per
// iteration, the scalar pair one whole expression.
constexpr int kElements = 100000;

// Returns a tree the caller must delete, or null if the text does not parse. The string and script
// point end with this call, while the tree goes on being used.
ZRExpression* ParseText(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithCString(text.c_str(), string.Out());
    ZRScriptPoint sp;
    ZRScriptPointInitForObject(sp, nullptr, nullptr, string.Get());
    ZRExpression* root = nullptr;
    if (sp.ParseExpression(false, false, &root) != kZRParseNormal) {
        // A failed parse may leave a partial tree in root; if it left none, deleting null does
        // nothing.
        delete root;
        return nullptr;
    }
    return root;
}

void BM_ScalarArithmetic_Ours(benchmark::State& state)
{
    // Works out as 14 - 2.5 = 11.5, which is greater than 11, and 7 mod 3 is 1, so both sides of
    // the "and" are evaluated and the result is true.
    ZRExpression* root = ParseText("(3 + 4) * 2 - 10 / 4 > 11 and 7 mod 3 = 1");
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRExecValue value;
        root->Eval(ctxt, value);
        benchmark::DoNotOptimize(value.m_bool);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    delete root;
}

void BM_ScalarArithmetic_Baseline(benchmark::State& state)
{
    // The literals go through memory as the script's do.
    volatile double three = 3, four = 4, two = 2, ten = 10, seven = 7, eleven = 11;
    for (auto _ : state) {
        const double left = (three + four) * two - ten / 4;
        const bool r = left > eleven && std::fmod(seven, 3) == 1;
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ArrayPlusNumber_Ours(benchmark::State& state)
{
    ZRArrayRef array;
    ZRArrayCreateMutable(&array);
    // Fills the array with "k0" to "k99999", each holding half its index, the same content as the
    // baseline's map.
    for (int i = 0; i < kElements; ++i) {
        ZRAutoRef<ZRNameRef> key;
        ZRAutoRef<ZRNumberRef> number;
        const std::string text = "k" + std::to_string(i);
        ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), key.Out());
        ZRNumberCreateWithReal(i * 0.5, number.Out());
        ZRArrayStoreValue(array, false, key.Get(), number.Get());
    }
    ZRAutoRef<ZRArrayRef> frozen;
    // Takes over the mutable array, which must not be used after this; frozen holds the result.
    ZRArrayCopyAndRelease(array, frozen.Out());
    // The array cannot be written as script text, so "a + 1" is parsed for its plus node and the
    // operand "a" is then replaced by a literal holding the array. The old operand is deleted
    // first, since nothing else would free it once m_left is overwritten.
    ZRExpression* root = ParseText("a + 1");
    delete root->m_left;
    root->m_left = ZRLiteralCreate(frozen.Get());
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRExecValue value;
        root->Eval(ctxt, value);
        benchmark::DoNotOptimize(value.m_arrayRef);
        // Each evaluation yields an array of its own, so it is released within the loop; the
        // baseline likewise destroys its map in every iteration.
        ZRExecValueRelease(value);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
    delete root;
}

void BM_ArrayPlusNumber_Baseline(benchmark::State& state)
{
    std::unordered_map<std::string, double> array;
    for (int i = 0; i < kElements; ++i)
        array["k" + std::to_string(i)] = i * 0.5;
    for (auto _ : state) {
        std::unordered_map<std::string, double> result;
        // Sizes the table once, so the baseline does not pay for rehashing as it grows.
        result.reserve(array.size());
        for (const auto& [key, value] : array)
            result.emplace(key, value + 1);
        benchmark::DoNotOptimize(result.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

std::string NumberListText()
{
    // A fixed seed, so both median benchmarks, which each call this function, get the same text.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> numbers(0, 100000);
    std::string text;
    for (int i = 0; i < kElements; ++i) {
        if (i != 0)
            text += ',';
        text += std::to_string(numbers(random));
    }
    return text;
}

void BM_MedianOfText_Ours(benchmark::State& state)
{
    const std::string text = NumberListText();
    // The list holds only digits, points and commas, so it can stand inside a quoted literal
    // without ending it early.
    ZRExpression* root = ParseText("median(\"" + text + "\")");
    ZRExecContext ctxt;
    for (auto _ : state) {
        ZRExecValue value;
        root->Eval(ctxt, value);
        benchmark::DoNotOptimize(value.m_double);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
    delete root;
}

void BM_MedianOfText_Baseline(benchmark::State& state)
{
    const std::string text = NumberListText();
    for (auto _ : state) {
        std::vector<double> values;
        const char* p = text.c_str();
        while (*p != 0) {
            char* end;
            values.push_back(std::strtod(p, &end));
            // strtod stops at the comma, which is stepped over; after the last number it stops at
            // the terminator, which ends the loop. Every comma is followed by a number, so each
            // round moves p forward.
            p = *end == ',' ? end + 1 : end;
        }
        std::sort(values.begin(), values.end());
        // With 100,000 values the count is even, so the median is the mean of the sorted elements
        // 49,999 and 50,000, counted from zero.
        const size_t middle = values.size() / 2;
        const double median =
            values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5;
        benchmark::DoNotOptimize(median);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

BENCHMARK(BM_ScalarArithmetic_Ours);
BENCHMARK(BM_ScalarArithmetic_Baseline);
BENCHMARK(BM_ArrayPlusNumber_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayPlusNumber_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianOfText_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianOfText_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
