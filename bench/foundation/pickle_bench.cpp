// Writing and reading a pickled record tree of about 10 MB, in bytes of pickle per second, beside
// copying the same bytes with memcpy as the baseline.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/pickle.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// Builds a tree of records by hand, pickles it once, then times writing that tree, reading those
// bytes back and copying them. The field tables tell the pickler where the members lie, and the
// same kTreeInfo drives writing, reading and releasing, so a change to Item or Tree has to be
// matched in its table. A Fixture owns the source tree and the finished bytes, whose size also
// turns iterations into bytes per second.
struct Item {
    ZRNameRef name;
    uint32_t index;
    ZRValueRef value;
    uint8_t* bytes;
    uint32_t byteCount;
    uint32_t* words;
    uint32_t wordCount;
};

struct Tree {
    Item* items;
    uint32_t itemCount;
};

// An entry gives the kind, the key and the member's offset. The pointer kinds also give the offset
// of their count, which the other kinds leave at 0. The table carries no length of its own and
// stops at the end entry.
constexpr ZRPickleField kItemFields[] = {
    {kZRPickleFieldKindName, "name", offsetof(Item, name), 0, {}},
    {kZRPickleFieldKindUIndex, "index", offsetof(Item, index), 0, {}},
    {kZRPickleFieldKindValue, "value", offsetof(Item, value), 0, {}},
    {kZRPickleFieldKindBytes, "bytes", offsetof(Item, bytes), offsetof(Item, byteCount), {}},
    {kZRPickleFieldKindUIndexArray, "words", offsetof(Item, words), offsetof(Item, wordCount), {}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
constexpr ZRPickleInfo kItemInfo = {sizeof(Item), kItemFields};

// The record array names kItemInfo as its element description, so the pickler can step through
// items by sizeof(Item) and use the item table on them.
constexpr ZRPickleField kTreeFields[] = {
    {kZRPickleFieldKindRecordArray, "items", offsetof(Tree, items), offsetof(Tree, itemCount), {.record = &kItemInfo}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
constexpr ZRPickleInfo kTreeInfo = {sizeof(Tree), kTreeFields};

constexpr uint32_t kItems = 32000;  // about 310 bytes each on the wire: 10 MB in all

// The tree and its pickle. Each benchmark makes its own, since nothing may outlive the
// foundation, which finishes before static objects are destroyed.
struct Fixture {
    Tree m_tree = {};
    std::vector<uint8_t> m_pickle;

    Fixture()
    {
        // This is raw storage with no constructors run. The loop below assigns all seven members
        // of an item, so none is left unset when the tree is written.
        ZRMemoryNew(kItems * sizeof(Item), reinterpret_cast<void**>(&m_tree.items));
        m_tree.itemCount = kItems;
        for (uint32_t i = 0; i < kItems; ++i) {
            Item& item = m_tree.items[i];
            // Names repeat after 500 items, so 32000 items share 500 names, 64 items to a name:
            // items 0 and 500 are both "item0".
            std::string name = "item" + std::to_string(i % 500);
            ZRNameCreateWithNativeChars(name.data(), uint32_t(name.size()), &item.name);
            // The unsigned product wraps modulo 2^32, which spreads the indexes over the 32-bit
            // range: i = 1 gives 2654435761 and i = 2 gives 1013904226.
            item.index = i * 2654435761u;
            if (i % 2 == 0) {
                std::string text(120, char('a' + i % 26));
                ZRStringRef string;
                ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), &string);
                item.value = string;
            } else {
                ZRNumberRef number;
                // Only odd i comes here, so the number always has a fraction: 0.25, 0.75, 1.25 and
                // so on.
                ZRNumberCreateWithReal(i * 0.25, &number);
                item.value = number;
            }
            item.byteCount = 200;
            ZRMemoryNew(item.byteCount, reinterpret_cast<void**>(&item.bytes));
            for (uint32_t b = 0; b < item.byteCount; ++b)
                item.bytes[b] = uint8_t(i + b);
            item.wordCount = 16;
            ZRMemoryNew(item.wordCount * sizeof(uint32_t), reinterpret_cast<void**>(&item.words));
            for (uint32_t w = 0; w < item.wordCount; ++w)
                item.words[w] = (i << w) ^ w;
        }
        ZRAutoRef<ZRStreamRef> stream;
        ZRMemoryOutputStreamCreate(stream.Out());
        ZRPickleWrite(stream.Get(), &kTreeInfo, &m_tree);
        void* bytes;
        uint64_t size;
        // The finished buffer is the caller's to free, so its bytes are copied into m_pickle
        // before it is deallocated.
        ZRMemoryOutputStreamFinish(stream.Get(), &bytes, &size);
        m_pickle.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
        ZRMemoryDeallocate(bytes);
    }
    ~Fixture() { ZRPickleRelease(&kTreeInfo, &m_tree); }
};

void BM_PickleWrite(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        // A new stream per pass starts the output empty; creating and destroying it is part of the
        // measured time.
        ZRAutoRef<ZRStreamRef> stream;
        ZRMemoryOutputStreamCreate(stream.Out());
        benchmark::DoNotOptimize(ZRPickleWrite(stream.Get(), &kTreeInfo, &fixture.m_tree));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.m_pickle.size()));
}

void BM_PickleRead(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        ZRAutoRef<ZRStreamRef> stream;
        ZRMemoryInputStreamCreate(fixture.m_pickle.data(), fixture.m_pickle.size(), stream.Out());
        // Reading builds a second tree, separate from the fixture's. Releasing it inside the loop
        // keeps memory from growing with the iterations, and its cost counts towards the read
        // figure.
        Tree tree = {};
        benchmark::DoNotOptimize(ZRPickleRead(stream.Get(), &kTreeInfo, &tree));
        ZRPickleRelease(&kTreeInfo, &tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.m_pickle.size()));
}

void BM_PickleBaselineMemcpy(benchmark::State& state)
{
    Fixture fixture;
    // The destination is allocated once, before timing, so the baseline measures the copy alone.
    std::vector<uint8_t> copy(fixture.m_pickle.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), fixture.m_pickle.data(), copy.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.m_pickle.size()));
}

BENCHMARK(BM_PickleWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickleRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickleBaselineMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
