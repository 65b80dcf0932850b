// Interning 100,000 distinct values and finding each again, beside std::unordered_set on the
// same keys. Keys are custom values holding the same text the set holds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/hash.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

// Measures interning of custom values whose payload is a short text, against a set of strings.
// MakeKeys gives the texts, MakeValues wraps them as values of a type whose callbacks are KeyEqual
// and KeyHash, and the timed part interns one batch and then a second, equal batch that should
// find the first. References are handed over at each intern and the results released by hand, so
// the order of those steps matters.
constexpr size_t kKeys = 100000;

// The text is stored without a terminator, so m_length must go with every read. MakeValues copies
// without a bounds check: the longest key is "key-" and 15 digits, 19 bytes of the 24. More or
// longer keys need a larger array.
struct KeyPayload {
    char m_text[24];
    uint32_t m_length;
};

KeyPayload* PayloadOf(ZRValueRef value)
{
    return static_cast<KeyPayload*>(ZRValueGetCustomPayload(static_cast<ZRCustomValueRef>(value)));
}

// Lengths are compared first, so memcmp never runs past the shorter text.
bool KeyEqual(ZRValueRef a, ZRValueRef b)
{
    KeyPayload *pa = PayloadOf(a), *pb = PayloadOf(b);
    return pa->m_length == pb->m_length && std::memcmp(pa->m_text, pb->m_text, pa->m_length) == 0;
}

// Hashes exactly the bytes KeyEqual compares, so equal keys get equal hashes, as interning needs.
uint32_t KeyHash(ZRValueRef value)
{
    KeyPayload* payload = PayloadOf(value);
    return ZRHashNativeChars(payload->m_text, payload->m_length);
}

std::vector<std::string> MakeKeys()
{
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    for (size_t i = 0; i < kKeys; ++i)
        keys.push_back("key-" + std::to_string(i * 2654435761u));
    return keys;
}

// Returns plain references with no owner object: each must be released or passed to a call that
// takes it over.
std::vector<ZRCustomValueRef> MakeValues(ZRTypeInfoRef type, const std::vector<std::string>& keys)
{
    std::vector<ZRCustomValueRef> values;
    values.reserve(keys.size());
    for (const std::string& key : keys) {
        ZRCustomValueRef value;
        ZRValueCreateCustom(type, sizeof(KeyPayload), &value);
        std::memcpy(PayloadOf(value)->m_text, key.data(), key.size());
        PayloadOf(value)->m_length = uint32_t(key.size());
        values.push_back(value);
    }
    return values;
}

// Each iteration interns fresh values (inserts), then looks each up with an equal, distinct value.
void BM_Intern_Ours(benchmark::State& state)
{
    std::vector<std::string> keys = MakeKeys();
    ZRValueCustomCallbacks callbacks{};
    callbacks.equal = KeyEqual;
    callbacks.hash = KeyHash;
    ZRAutoRef<ZRTypeInfoRef> type;
    if (!ZRCustomTypeInfoCreate(kZRNullTypeInfo, &callbacks, type.Out())) {
        state.SkipWithError("type");
        return;
    }
    std::vector<ZRValueRef> interned(keys.size());
    for (auto _ : state) {
        state.PauseTiming();
        // Both batches are built with the clock stopped, so creating 200,000 values is not
        // counted.
        std::vector<ZRCustomValueRef> originals = MakeValues(type.Get(), keys);
        std::vector<ZRCustomValueRef> probes = MakeValues(type.Get(), keys);
        state.ResumeTiming();
        for (size_t i = 0; i < keys.size(); ++i)
            ZRValueInterAndRelease(originals[i], &interned[i]);
        for (size_t i = 0; i < keys.size(); ++i) {
            ZRValueRef found;
            // The probe is given up here and found holds a reference of its own, released in the
            // same pass.
            ZRValueInterAndRelease(probes[i], &found);
            benchmark::DoNotOptimize(found);
            ZRValueRelease(found);
        }
        state.PauseTiming();
        // Gives up the references held since the first loop, so the next iteration inserts again
        // instead of finding old entries.
        for (ZRValueRef value : interned)
            ZRValueRelease(value);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kKeys * 2);
}

void BM_Intern_Baseline(benchmark::State& state)
{
    std::vector<std::string> keys = MakeKeys();
    for (auto _ : state) {
        // Declared inside the loop, so freeing the set is timed along with filling and searching
        // it.
        std::unordered_set<std::string> set;
        for (const std::string& key : keys)
            set.insert(key);
        for (const std::string& key : keys)
            benchmark::DoNotOptimize(set.find(key));
    }
    state.SetItemsProcessed(state.iterations() * kKeys * 2);
}

BENCHMARK(BM_Intern_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intern_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
