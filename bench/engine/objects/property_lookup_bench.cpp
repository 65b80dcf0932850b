// Property lookup through a class chain: the first and the last row of a 157-row base table
// reached through a 104-row derived table, and a typed boolean read of a row, beside a direct
// read of an object's flag word in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "exec/exec_context.h"
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/property_table.h"

namespace {

// Two static property tables are chained, and each benchmark asks the derived one for a code that
// only the base one holds, so a search has to go on to the parent table. Two benchmarks call the
// table lookup directly, while the typed read goes through a BenchObject, whose table is the same
// derived one, and ends in GetVisible. Benchmarks that make an object need the deletion pools set
// up first, and they flush the pools before finalizing them.
constexpr uint32_t kFirstBaseCode = 1;
constexpr uint32_t kBaseRows = 157;
constexpr uint32_t kFirstDerivedCode = 400;
// The derived codes run from 400 to 503 and the base codes from 1 to 157; the ranges must not
// overlap, or a base code could be found in the derived table.
constexpr uint32_t kDerivedRows = 104;

void GetVisible(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& out)
{
    out = target.GetObject()->GetFlag(kZRObjectFlagVisible);
}
void SetVisible(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    target.GetObject()->SetFlag(value, kZRObjectFlagVisible);
}

std::vector<ZRPropertyInfo> Rows(uint32_t first, uint32_t count)
{
    std::vector<ZRPropertyInfo> rows;
    for (uint32_t i = 0; i < count; ++i)
        rows.push_back({ZRPropertyCode(first + i), false, kZRPropertyTypeBool, {}, GetVisible, SetVisible});
    return rows;
}

// The tables below keep raw pointers into these vectors, so the vectors must be defined first and
// never resized.
const std::vector<ZRPropertyInfo> kBase = Rows(kFirstBaseCode, kBaseRows);
const std::vector<ZRPropertyInfo> kDerived = Rows(kFirstDerivedCode, kDerivedRows);
const ZRPropertyTable kBaseTable = {nullptr, kBaseRows, kBase.data()};
const ZRPropertyTable kDerivedTable = {&kBaseTable, kDerivedRows, kDerived.data()};

class BenchObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    const ZRPropertyTable* GetPropertyTable() const override { return &kDerivedTable; }
};

void Lookup(benchmark::State& state, uint32_t number)
{
    const ZRPropertyTable* table = &kDerivedTable;
    auto code = ZRPropertyCode(number);
    for (auto _ : state) {
        // Hides the pointer's value from the compiler, so the lookup is not worked out once for a
        // known table.
        benchmark::DoNotOptimize(table);
        benchmark::DoNotOptimize(ZRPropertyTableLookup(table, code, false, false, kZRPropertyChunkScopeObject));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PropertyLookup_FirstBaseRow(benchmark::State& state)
{
    Lookup(state, kFirstBaseCode);
}

void BM_PropertyLookup_LastBaseRow(benchmark::State& state)
{
    // 1 + 157 - 1 = 157, the code of the last base row.
    Lookup(state, kFirstBaseCode + kBaseRows - 1);
}

void BM_GetBooleanProp(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize()) {
        state.SkipWithError("no pools");
        return;
    }
    {
        BenchObject* object = new BenchObject;
        // The inner block destroys the context before the pools are finalized.
        ZRExecContext context;
        bool visible = false;
        for (auto _ : state) {
            object->GetBooleanProp(context, 0, ZRPropertyCode(kFirstBaseCode + kBaseRows - 1), false, &visible);
            benchmark::DoNotOptimize(visible);
        }
        object->DetachPool(false);
        ZRDeletionPoolsFlush();
    }
    ZRDeletionPoolsFinalize();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_MemberRead_Baseline(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize()) {
        state.SkipWithError("no pools");
        return;
    }
    {
        BenchObject* object = new BenchObject;
        for (auto _ : state) {
            benchmark::DoNotOptimize(object->GetFlags());
            // Makes the compiler assume that memory has changed, so the flag word is loaded again
            // in each round.
            benchmark::ClobberMemory();
        }
        object->DetachPool(false);
        ZRDeletionPoolsFlush();
    }
    ZRDeletionPoolsFinalize();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_PropertyLookup_FirstBaseRow);
BENCHMARK(BM_PropertyLookup_LastBaseRow);
BENCHMARK(BM_GetBooleanProp);
BENCHMARK(BM_MemberRead_Baseline);

}  // namespace
