// The kept chunks of object references read from text: a table of 64 entries found by the text's
// hash, each entry replacing whatever held its place. The last entry found is asked first, by the
// text's address, so that a loop using one variable's reference does not hash it at every use.
#include "reference_cache_private.h"

#include <new>
#include <utility>

#include "exec/chunk.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

struct ZRKeptReferenceEntry {
    ZRAutoRef<ZRStringRef> text;
    uint32_t hash = 0;
    uint32_t holds = 0;  // the table's, while it lists the entry, and each ZRKeptReference's
    ZRChunk* chunk = nullptr;
};

namespace {

constexpr size_t kEntries = 64;  // a power of two
ZRKeptReferenceEntry* gEntries[kEntries];
ZRKeptReferenceEntry* gLastFound;

void Release(ZRKeptReferenceEntry* entry)
{
    if (--entry->holds > 0)
        return;
    delete entry->chunk;
    delete entry;
}

ZRKeptReferenceEntry*& EntryFor(uint32_t hash)
{
    return gEntries[hash & (kEntries - 1)];
}

}  // namespace

ZRKeptReference::~ZRKeptReference()
{
    if (m_entry != nullptr)
        Release(m_entry);
}

ZRChunk* ZRKeptReference::Find(ZRStringRef text)
{
    ZRKeptReferenceEntry* entry = gLastFound;
    if (entry == nullptr || entry->text.Get() != text) {
        const uint32_t hash = ZRStringHash(text, kZRStringOptionExact);
        entry = EntryFor(hash);
        if (entry == nullptr || entry->hash != hash ||
            (entry->text.Get() != text && !ZRStringIsEqualTo(entry->text.Get(), text, kZRStringOptionExact)))
            return nullptr;
        gLastFound = entry;
    }
    ++entry->holds;
    m_entry = entry;
    return entry->chunk;
}

bool ZRKeptReference::Keep(ZRStringRef text, ZRChunk* chunk)
{
    auto* entry = new (std::nothrow) ZRKeptReferenceEntry;
    if (entry == nullptr)
        return false;
    entry->text.Reset(ZRRetain(text));
    entry->hash = ZRStringHash(text, kZRStringOptionExact);
    entry->holds = 2;
    entry->chunk = chunk;
    ZRKeptReferenceEntry*& place = EntryFor(entry->hash);
    if (place != nullptr) {
        if (place == gLastFound)
            gLastFound = nullptr;
        Release(place);
    }
    place = entry;
    m_entry = entry;
    return true;
}

void ZRKeptReferencesClear()
{
    gLastFound = nullptr;
    for (ZRKeptReferenceEntry*& entry : gEntries)
        if (entry != nullptr)
            Release(std::exchange(entry, nullptr));
}
