// Saving and reading whole stacks of 1,000 and 10,000 cards in memory, in cards per second, beside
// copying the same file's bytes; the ratio of the two sizes shows how the work grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "exec/result.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

namespace {

// The engine parts a stack needs, made once for the whole run.
bool EnsureEngine()
{
    // The static runs this chain once and remembers the outcome, so after a failure every later
    // call returns false too. The && stops at the first failure, so the dispatcher is made only
    // once the pools and the exec variables are ready; the comma expression ends in true.
    static bool ready = ZRDeletionPoolsInitialize() && ZRExecVariablesInitialize() &&
                        (ZRdispatcher = new ZRDispatcher, ZRswapbytes = true, true);
    return ready;
}

ZRStack* MakeStack(uint32_t cards)
{
    auto* stack = new ZRStack;
    stack->SetNameFromCString("bench");
    stack->SetParent(ZRdispatcher);
    for (uint32_t i = 0; i < cards; ++i) {
        auto* card = new ZRCard;
        card->SetParent(stack);
        // Ids are consecutive and unique: 10,000 cards get 2000 to 11999.
        card->SetId(2000 + i);
        stack->AddCard(card);
    }
    return stack;
}

std::vector<uint8_t> SaveToMemory(ZRStack* stack)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    // The header and the stack are written with the same version number, 8100; change both
    // together.
    ZRStackFileWriteHeader(writer, 8100);
    stack->Save(writer, 0, false, 8100);
    ZRIOWriteUInt8(0, writer);
    void* bytes = nullptr;
    uint64_t length = 0;
    ZRIOHandleTakeBufferAndClose(writer, &bytes, &length);
    // The writer has handed its buffer over, so the bytes are copied into the vector and then
    // freed here.
    std::vector<uint8_t> file(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
    ZRMemoryDeallocate(bytes);
    ZRLogicalFontTableClear();
    return file;
}

void BM_StackFileSaveAndRead_Ours(benchmark::State& state)
{
    if (!EnsureEngine()) {
        state.SkipWithError("no engine");
        return;
    }
    ZRStack* stack = MakeStack(uint32_t(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> file = SaveToMemory(stack);
        // The file vector outlives the reader, which is released before the round ends.
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(file.data(), file.size());
        // Stays null unless the read delivers a stack, which is how a failure is noticed below.
        ZRStack* loaded = nullptr;
        const char* error = nullptr;
        ZRdispatcher->ReadStack(kZREmptyString, reader, ZRdispatcher, &loaded, &error);
        ZRIOHandleRelease(&reader);
        ZRLogicalFontTableClear();
        if (loaded == nullptr) {
            state.SkipWithError("not read back");
            // Leaves only the loop, so the source stack is still deleted and the pools flushed.
            break;
        }
        // Done in every round, and within the timed part, so that loaded stacks do not pile up.
        ZRdispatcher->DestroyStack(loaded, true);
        ZRDeletionPoolsFlush();
    }
    delete stack;
    ZRDeletionPoolsFlush();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StackFileSaveAndRead_Baseline(benchmark::State& state)
{
    if (!EnsureEngine()) {
        state.SkipWithError("no engine");
        return;
    }
    ZRStack* stack = MakeStack(uint32_t(state.range(0)));
    // Saved once before the loop, so only the copy is timed.
    std::vector<uint8_t> file = SaveToMemory(stack);
    std::vector<uint8_t> copy(file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    }
    delete stack;
    ZRDeletionPoolsFlush();
    // Counts cards, not bytes, to give the same unit as the benchmark above.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_StackFileSaveAndRead_Ours)->Arg(1000)->Arg(10000);
BENCHMARK(BM_StackFileSaveAndRead_Baseline)->Arg(1000)->Arg(10000);
