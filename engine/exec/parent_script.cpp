// The behavior registry: a power-of-two bucket array (never below 1024) of entries chained by
// their kept hash. It doubles when the entries fill it and halves only below about 30 percent
// load, so a table near one size does not oscillate. Chains stop at an object already on them,
// so a behavior loop never makes an endless chain.
#include "exec/parent_script.h"

#include <new>
#include <utility>

#include "exec/handler_list.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "syntax/property_code.h"

// Records which objects use which behaviors, and gives each use its own copies of the behavior's
// script locals. An entry stands for one behavior, known by object id and stack name, and heads a
// linked list of uses. ZRParentScriptLookup finds or makes the entry and returns a new use;
// RefreshChain then hangs further uses on it for the behavior's own behaviors. Release undoes a
// use with its chain, and the entry is freed when its last use goes.
struct ZRParentScriptTable {
    // Has to be a power of two, since a bucket is picked by masking the hash with length - 1.
    static constexpr uint32_t kMinimumLength = 1024;

    ZRParentScript** buckets = nullptr;
    uint32_t count = 0;
    uint32_t length = 0;

    bool EnsureAllocated();
    void Insert(ZRParentScript* entry);
    void Remove(ZRParentScript* entry);
    void Grow();
    void Shrink();
    template <typename Visit>
    void ForEach(Visit visit);
};

namespace {

ZRParentScriptTable table;

ZRParentScript** NewBuckets(uint32_t length)
{
    void* block;
    // The callers read the buckets as list heads without filling them first, so the block has to
    // come back zeroed.
    if (!ZRMemoryNew(size_t(length) * sizeof(ZRParentScript*), &block))
        return nullptr;
    return static_cast<ZRParentScript**>(block);
}

// Records come from the foundation's allocator, so that running out of memory is the pending
// error like everywhere else.
template <typename T, typename... Args>
T* NewRecord(Args&&... args)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(T), &block))
        return nullptr;
    return new (block) T(std::forward<Args>(args)...);
}

template <typename T>
void DeleteRecord(T* record)
{
    // Mirrors NewRecord: the destructor is called by hand and the block goes back to the allocator
    // it came from.
    record->~T();
    ZRMemoryDeallocate(record);
}

// One level of a chain being built: the objects already on it, innermost first, and how many of
// them are behaviors (the referring object is not).
struct PathNode {
    const ZRObject* object;
    const PathNode* outer;
    uint32_t behaviors;
};

bool IsOnPath(const PathNode* path, const ZRObject* object)
{
    // The nodes live in the stack frames of RefreshChainAvoiding, so walking outwards needs no
    // allocation.
    for (; path != nullptr; path = path->outer)
        if (path->object == object)
            return true;
    return false;
}

}  // namespace

// --- The table.

bool ZRParentScriptTable::EnsureAllocated()
{
    if (buckets != nullptr)
        return true;
    buckets = NewBuckets(kMinimumLength);
    if (buckets == nullptr)
        return false;
    length = kMinimumLength;
    count = 0;
    return true;
}

void ZRParentScriptTable::Insert(ZRParentScript* entry)
{
    // Growing comes before the bucket is picked, because it changes length. With 1024 entries in
    // 1024 buckets, the next insert first doubles the array to 2048. The array must exist by now,
    // which Lookup ensures.
    if (count == length)
        Grow();
    ZRParentScript*& head = buckets[entry->m_hash & (length - 1)];
    entry->m_next = head;
    head = entry;
    ++count;
}

void ZRParentScriptTable::Remove(ZRParentScript* entry)
{
    // Walks the links rather than the entries, so removing the head needs no special case. The
    // entry must be in the table, as the loop has no test for the end of the chain.
    ZRParentScript** link = &buckets[entry->m_hash & (length - 1)];
    while (*link != entry)
        link = &(*link)->m_next;
    *link = entry->m_next;
    --count;
    // Integer division makes the limit slightly under 5/16. At length 2048 a count of 640 gives 5
    // and stays, while 639 gives 4 and halves the array, which is then about 62 percent full.
    if (length > kMinimumLength && (count * 16) / length <= 4)
        Shrink();
}

// Without memory for a larger array the table simply stays fuller.
void ZRParentScriptTable::Grow()
{
    uint32_t newLength = length * 2;
    ZRParentScript** grown = NewBuckets(newLength);
    if (grown == nullptr) {
        // The insert can still go ahead, so the failed allocation must not remain as a pending
        // error.
        ZRErrorReset();
        return;
    }
    for (uint32_t index = 0; index < length; ++index) {
        ZRParentScript* entry = buckets[index];
        while (entry != nullptr) {
            // Saved first, since relinking overwrites m_next. The kept hash spares hashing the
            // name again: hash 1029 sits in bucket 5 of 1024 and moves to bucket 1029 of 2048.
            ZRParentScript* next = entry->m_next;
            ZRParentScript*& head = grown[entry->m_hash & (newLength - 1)];
            entry->m_next = head;
            head = entry;
            entry = next;
        }
    }
    ZRMemoryDelete(buckets);
    buckets = grown;
    length = newLength;
}

void ZRParentScriptTable::Shrink()
{
    uint32_t newLength = length / 2;
    ZRParentScript** shrunk = NewBuckets(newLength);
    if (shrunk == nullptr) {
        ZRErrorReset();  // the larger array serves as well
        return;
    }
    // Two old buckets fold into one here: with 2048 going to 1024, buckets 5 and 1029 both end up
    // in bucket 5.
    for (uint32_t index = 0; index < length; ++index) {
        ZRParentScript* entry = buckets[index];
        while (entry != nullptr) {
            ZRParentScript* next = entry->m_next;
            ZRParentScript*& head = shrunk[entry->m_hash & (newLength - 1)];
            entry->m_next = head;
            head = entry;
            entry = next;
        }
    }
    ZRMemoryDelete(buckets);
    buckets = shrunk;
    length = newLength;
}

// The visitor returns false to stop the walk. It must not free or unlink the entry it is given,
// because m_next is read after the visit.
template <typename Visit>
void ZRParentScriptTable::ForEach(Visit visit)
{
    for (uint32_t index = 0; index < length; ++index)
        for (ZRParentScript* entry = buckets[index]; entry != nullptr; entry = entry->m_next)
            if (!visit(entry))
                return;
}

uint32_t ZRParentScriptHash(uint32_t objectId, ZRNameRef stackName)
{
    // The caseless key gives names that differ just in case the same hash, as the caseless
    // comparison in Lookup requires.
    uint64_t key = ZRNameGetCaselessSearchKey(stackName);
    uint8_t bytes[12];
    // Bytes are laid out lowest first whatever the machine's order, so id 0x0102 becomes 02 01 00
    // 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(objectId >> (8 * i));
    for (int i = 0; i < 8; ++i)
        bytes[4 + i] = uint8_t(key >> (8 * i));
    uint32_t hash = 0;
    for (uint8_t byte : bytes) {
        // The byte is sign-extended before it is added: 0xFF counts as -1, not 255. Changing this
        // changes the hash of names and ids with high bytes.
        hash += uint32_t(int32_t(int8_t(byte)));
        // Multiplying by 1025 equals adding the hash shifted left by 10. In the same way the final
        // 9 and 32769 stand for shifts by 3 and 15.
        hash *= 1025;
        hash ^= hash >> 6;
    }
    hash *= 9;
    hash ^= hash >> 11;
    hash *= 32769;
    return hash;
}

// --- Entries.

ZRParentScript::ZRParentScript(uint32_t hash, uint32_t objectId, ZRNameRef stackName)
    : m_hash(hash), m_objectId(objectId), m_stackName(ZRRetain(stackName))
{
}

ZRParentScript::~ZRParentScript()
{
    ZRValueRelease(m_stackName);
}

void ZRParentScript::SetObject(ZRObject* object)
{
    // Nothing to do when the object is already the one held, or when clearing a reference that is
    // no longer valid.
    if (m_object.Refers(object) || (object == nullptr && !m_object.IsValid()))
        return;
    m_object.Assign(object);
    // Clearing ends here; m_unresolved is reset just when a real object arrives.
    if (object == nullptr)
        return;
    m_unresolved = false;
    object->SetInternalFlags(object->GetInternalFlags() | kZRObjectInternalServesAsBehavior);
}

void ZRParentScript::RemoveUse(ZRParentScriptUse* use)
{
    (use->m_previous != nullptr ? use->m_previous->m_next : m_firstUse) = use->m_next;
    (use->m_next != nullptr ? use->m_next->m_previous : m_lastUse) = use->m_previous;
    use->m_next = use->m_previous = nullptr;
    // While other uses remain the entry stays. After the last one it leaves the table and is
    // freed, so a caller must not touch the entry after this call.
    if (m_firstUse != nullptr)
        return;
    table.Remove(this);
    if (ZRObject* object = m_object.Get())
        object->SetInternalFlags(object->GetInternalFlags() & ~kZRObjectInternalServesAsBehavior);
    DeleteRecord(this);
}

bool ZRParentScript::RefreshChains()
{
    // The list holds chained uses as well as direct ones, and each rebuilds what lies below it.
    for (ZRParentScriptUse* use = m_firstUse; use != nullptr; use = use->m_next)
        if (!use->RefreshChain())
            return false;
    return true;
}

bool ZRParentScript::ListUses(ZRArrayRef* out) const
{
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    int32_t index = 0;
    // The newest use comes first, as uses are linked in at the front. Objects that reach this
    // behavior through another one are listed too, because their chained uses are in the same
    // list.
    for (ZRParentScriptUse* use = m_firstUse; use != nullptr; use = use->m_next) {
        ZRAutoRef<ZRStringRef> longId;
        // Array indexes start at 1, hence the increment before the store.
        if (!use->m_referringObject->GetNameProperty(kZRPropertyLongId, 0, longId.Out()) ||
            !ZRArrayStoreValueAtIndex(array.Get(), ++index, longId.Get()))
            return false;
    }
    *out = array.Take();
    return true;
}

// --- Uses.

ZRParentScriptUse::ZRParentScriptUse(ZRParentScript* entry, ZRObject* referringObject)
    : m_entry(entry), m_referringObject(referringObject)
{
    // The use puts itself at the front of the entry's list; in an empty list it becomes the last
    // use as well.
    m_next = entry->m_firstUse;
    (m_next != nullptr ? m_next->m_previous : entry->m_lastUse) = this;
    entry->m_firstUse = this;
}

ZRParentScript* ZRParentScriptFindForObject(const ZRObject* behavior)
{
    ZRParentScript* found = nullptr;
    // The hash covers id and name, not the object, so finding an entry by object takes a walk over
    // the table.
    table.ForEach([&](ZRParentScript* entry) {
        if (entry->GetObject() == behavior)
            found = entry;
        return found == nullptr;
    });
    return found;
}

ZRParentScriptUse* ZRParentScriptLookup(ZRObject* referringObject, uint32_t objectId, ZRNameRef stackName)
{
    // A successful call makes a new use even if the object already has one for this behavior. The
    // caller frees it with Release and builds its chain with RefreshChain.
    if (!table.EnsureAllocated())
        return nullptr;
    uint32_t hash = ZRParentScriptHash(objectId, stackName);
    ZRParentScript* entry = table.buckets[hash & (table.length - 1)];
    // The full hash is compared first, so most entries that merely share the bucket are passed
    // over without comparing names.
    while (entry != nullptr && !(entry->m_hash == hash && entry->m_objectId == objectId &&
                                 ZRNameIsEqualToCaseless(entry->m_stackName, stackName)))
        entry = entry->m_next;
    if (entry == nullptr) {
        entry = NewRecord<ZRParentScript>(hash, objectId, stackName);
        if (entry == nullptr)
            return nullptr;
        table.Insert(entry);
    }
    ZRParentScriptUse* use = NewRecord<ZRParentScriptUse>(entry, referringObject);
    if (use == nullptr) {
        // An entry without uses was made just above. It is removed here because entries are
        // otherwise freed by losing their last use, which this one would not have.
        if (entry->m_firstUse == nullptr) {
            table.Remove(entry);
            DeleteRecord(entry);
        }
        return nullptr;
    }
    return use;
}

void ZRParentScriptUse::DropChain()
{
    // The field is emptied before the release, and Release drops the next link in turn, so the
    // whole chain goes.
    if (ZRParentScriptUse* chained = std::exchange(m_chainedUse, nullptr))
        chained->Release();
}

bool ZRParentScriptUse::RefreshChain()
{
    // A use further down a chain counts the behaviors before it.
    PathNode referring = {m_referringObject, nullptr, m_level};
    return RefreshChainAvoiding(&referring);
}

bool ZRParentScriptUse::RefreshChainAvoiding(const void* outerPath)
{
    // PathNode is local to this file, which is why the path arrives as an untyped pointer.
    const PathNode* outer = static_cast<const PathNode*>(outerPath);
    // The old chain goes first, so the early returns below leave a chain that simply ends here.
    // They return true; false means that a record could not be allocated.
    DropChain();
    ZRObject* object = m_entry->GetObject();
    if (object == nullptr || IsOnPath(outer, object))
        return true;
    ZRParentScriptUse* own = object->GetParentScript();
    if (own == nullptr)
        return true;
    // The direct use counts as one: at its level of 0 this gives 1, the next use gets level 1, and
    // so on. At most kZRBehaviorChainLimit uses stand in a row, the direct one included.
    PathNode here = {object, outer, outer->behaviors + 1};
    if (here.behaviors >= kZRBehaviorChainLimit)
        return true;
    ZRObject* next = own->m_entry->GetObject();
    if (next != nullptr && IsOnPath(&here, next))
        return true;  // a behavior loop: the chain ends before it repeats
    // The chained use refers to the original object, not to the behavior in between, so that
    // object gets its own locals for each behavior down the chain.
    ZRParentScriptUse* chained = NewRecord<ZRParentScriptUse>(own->m_entry, m_referringObject);
    if (chained == nullptr)
        return false;
    chained->m_level = here.behaviors;
    // Linked before the recursion, so that after a failure further down, Release still reaches
    // this use.
    m_chainedUse = chained;
    return chained->RefreshChainAvoiding(&here);
}

ZRParentScriptUse* ZRParentScriptUse::Clone(ZRObject* referringObject) const
{
    ZRParentScriptUse* copy = NewRecord<ZRParentScriptUse>(m_entry, referringObject);
    if (copy == nullptr)
        return nullptr;
    // The chain is built anew rather than copied, because the new referring object may itself be
    // one of the behaviors on it and must end it earlier.
    if (!copy->RefreshChain()) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

void ZRParentScriptUse::Release()
{
    // The order matters: RemoveUse may free the entry, so the use must not read m_entry
    // afterwards.
    DropChain();
    m_entry->RemoveUse(this);
    DeleteRecord(this);
}

ZRVariable* ZRParentScriptUse::GetVariable(uint32_t index)
{
    // The copies are made together on the first request. Null is returned when the behavior has no
    // object or no locals, when memory runs out, or when index is past the end.
    if (m_variables == nullptr) {
        ZRObject* object = m_entry->GetObject();
        ZRScriptHandlerList* list = object != nullptr ? object->GetHandlerList() : nullptr;
        if (list == nullptr || list->GetScriptLocalCount() == 0)
            return nullptr;
        const uint32_t count = list->GetScriptLocalCount();
        void* block;
        if (!ZRMemoryNew(sizeof(ZRVariable*) * count, &block))
            return nullptr;
        m_variables = static_cast<ZRVariable**>(block);
        // Set before the loop so that ClearVariables can undo a partial fill; slots not reached
        // yet are null, and deleting null does nothing.
        m_variableCount = count;
        uint32_t slot = 0;
        for (ZRVariable* local = list->GetFirstScriptLocal(); local != nullptr && slot < count;
             local = local->GetNext(), ++slot) {
            ZRValueRef initial = list->GetScriptLocalInitialValue(slot);
            if (!ZRVariableCreateWithName(local->GetName(), &m_variables[slot]) ||
                (initial != nullptr && initial != kZRNull && !ZRVariableSetValue(m_variables[slot], initial))) {
                ClearVariables();
                return nullptr;
            }
            // A local made on first use reads as its name in each copy too, until put into.
            if (initial == nullptr)
                m_variables[slot]->SetValueOwnName(true);
        }
    }
    return index < m_variableCount ? m_variables[index] : nullptr;
}

void ZRParentScriptUse::DropVariables()
{
    // A use with runs in progress keeps its variables and is just marked, since a running handler
    // may still be using them.
    m_dropWhenIdle = m_runs != 0;
    if (!m_dropWhenIdle)
        ClearVariables();
}

void ZRParentScriptUse::ClearVariables()
{
    for (uint32_t index = 0; index < m_variableCount; ++index)
        delete m_variables[index];
    ZRMemoryDelete(m_variables);
    // Null tells GetVariable to make fresh copies.
    m_variables = nullptr;
    m_variableCount = 0;
}

bool ZRParentScriptUse::RemapVariables(const uint32_t* map, uint32_t mapCount, const ZRValueRef* initialValues,
                                       uint32_t count)
{
    if (m_variables == nullptr)
        return true;  // copies not made yet are made from the new script when first used
    if (count == 0) {
        ClearVariables();
        return true;
    }
    void* block;
    if (!ZRMemoryNew(sizeof(ZRVariable*) * count, &block)) {
        ClearVariables();
        return false;
    }
    ZRVariable** moved = static_cast<ZRVariable**>(block);
    // map gives the new slot of each old local. With map {1, UINT32_MAX, 0} and count 3, local 0
    // moves to slot 1, local 1 is dropped, local 2 moves to slot 0, and slot 2 gets a new variable
    // below.
    for (uint32_t old = 0; old < m_variableCount; ++old) {
        const uint32_t slot = old < mapCount ? map[old] : UINT32_MAX;
        // If two old locals map to one slot the first wins. The exchange nulls the old slot, so
        // ClearVariables deletes just what was not moved.
        if (slot < count && moved[slot] == nullptr)
            moved[slot] = std::exchange(m_variables[old], nullptr);
    }
    ClearVariables();
    m_variables = moved;
    m_variableCount = count;
    for (uint32_t slot = 0; slot < count; ++slot) {
        if (moved[slot] != nullptr)
            continue;
        ZRValueRef initial = initialValues[slot];
        if (!ZRVariableCreate(&moved[slot]) ||
            (initial != nullptr && initial != kZRNull && !ZRVariableSetValue(moved[slot], initial))) {
            // A half-filled set is thrown away whole; the next GetVariable starts again from the
            // script.
            ClearVariables();
            return false;
        }
    }
    return true;
}

// --- Registry-wide walks.

ZRParentScript* ZRParentScriptsFindForObject(const ZRObject* object)
{
    ZRParentScript* found = nullptr;
    table.ForEach([&](ZRParentScript* entry) {
        if (entry->GetObject() == object)
            found = entry;
        return found == nullptr;
    });
    return found;
}

namespace {

void ClearUsesVariables(ZRParentScript* entry)
{
    // DropVariables rather than ClearVariables, so that uses in the middle of a run are spared.
    for (ZRParentScriptUse* use = entry->GetFirstUse(); use != nullptr; use = use->GetNextUse())
        use->DropVariables();
}

}  // namespace

void ZRParentScriptsReleaseObject(const ZRObject* object)
{
    if (ZRParentScript* entry = ZRParentScriptsFindForObject(object)) {
        // The entry and its uses stay in the table, so SetObject can attach an object to them
        // again later.
        entry->SetObject(nullptr);
        ClearUsesVariables(entry);
    }
}

void ZRParentScriptsClearVariablesForObject(const ZRObject* object)
{
    if (ZRParentScript* entry = ZRParentScriptsFindForObject(object))
        ClearUsesVariables(entry);
}

void ZRParentScriptsRemapVariables(const ZRObject* object, const uint32_t* map, uint32_t mapCount,
                                   const ZRValueRef* initialValues, uint32_t count)
{
    ZRParentScript* entry = ZRParentScriptsFindForObject(object);
    if (entry == nullptr)
        return;
    for (ZRParentScriptUse* use = entry->GetFirstUse(); use != nullptr; use = use->GetNextUse())
        if (!use->RemapVariables(map, mapCount, initialValues, count))
            ZRErrorReset();  // that object's copies start afresh from the script
}

void ZRParentScriptsFlushForObject(ZRObject* stack)
{
    // Returning true visits the whole table, as several behaviors may share one stack. Dropping
    // objects and variables unlinks no entry, which ForEach depends on.
    table.ForEach([&](ZRParentScript* entry) {
        ZRObject* object = entry->GetObject();
        if (object != nullptr && object->GetStack().Refers(stack)) {
            entry->SetObject(nullptr);
            ClearUsesVariables(entry);
        }
        return true;
    });
}

void ZRParentScriptsDestroy()
{
    // Frees the bucket array but no entries. Uses have to be released before this, since removing
    // an entry needs the array; a later Lookup allocates a new one.
    ZRMemoryDelete(table.buckets);
    table = ZRParentScriptTable{};
}

uint32_t ZRParentScriptsGetCount()
{
    return table.count;
}

uint32_t ZRParentScriptsGetBucketCount()
{
    // Zero until the first Lookup allocates the array.
    return table.length;
}
