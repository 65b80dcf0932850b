// The behavior registry. An object may take the script of another object (a button, or a stack)
// as its behavior, named by that object's id and its stack's name and resolved lazily. The
// registry keeps one entry per distinct reference (id, stack name caselessly) in an engine-wide
// hash table, and one use per object that refers to it; a use owns the use of the next level of
// the chain (the behavior object's own behavior) for the same referring object. An entry lives
// while it has uses. It holds its resolved object by weak handle, so a deleted behavior object
// reads as unresolved-by-name again. A use also owns the referring object's own copies of the
// behavior script's script locals, made on first use, so each object sees its own values. Main
// thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRObject;
class ZRParentScriptUse;
class ZRVariable;

// How many behaviors one object's chain holds at most, its own behavior included. Each object
// keeps a use of every level, so a longer chain (a damaged or hostile stack file can make one of
// thousands of buttons) would cost memory and time by the square of its length; it ends at this
// limit as it ends before a loop.
constexpr uint32_t kZRBehaviorChainLimit = 64;

class ZRParentScript {
public:
    // Entries and uses are made and freed by the registry alone (ZRParentScriptLookup, Release).
    ZRParentScript(uint32_t hash, uint32_t objectId, ZRNameRef stackName);
    ~ZRParentScript();
    ZRParentScript(const ZRParentScript&) = delete;
    ZRParentScript& operator=(const ZRParentScript&) = delete;

    uint32_t GetObjectId() const { return m_objectId; }
    // The stack name (borrowed).
    ZRNameRef GetStackName() const { return m_stackName; }
    // The resolved behavior object, or null while unresolved or once it is gone.
    ZRObject* GetObject() const { return m_object.Get(); }
    // Records the resolved behavior object: it and its stack (and a substack's main stack) are
    // marked as serving as behavior; the unresolved mark is cleared.
    void SetObject(ZRObject* object);
    // A lookup found nothing: no further lookup is tried until the entry gets an object.
    void MarkUnresolved() { m_unresolved = true; }
    bool IsUnresolved() const { return m_unresolved; }

    // Unlinks a use (which the caller then frees); the last use removes and frees the entry.
    void RemoveUse(ZRParentScriptUse* use);
    // Rebuilds the chained uses of every use, after the behavior object's own behavior changed.
    // False with out-of-memory pending.
    bool RefreshChains();
    // The long ids of the referring objects in use-list order, as a new array keyed 1 to n. False
    // with an error pending.
    bool ListUses(ZRArrayRef* out) const;
    ZRParentScriptUse* GetFirstUse() const { return m_firstUse; }

private:
    friend class ZRParentScriptUse;
    friend ZRParentScriptUse* ZRParentScriptLookup(ZRObject*, uint32_t, ZRNameRef);
    friend struct ZRParentScriptTable;

    ZRParentScript* m_next = nullptr;
    uint32_t m_hash;
    uint32_t m_objectId;
    ZRNameRef m_stackName;
    ZRObjectHandle m_object;
    bool m_unresolved = false;
    ZRParentScriptUse* m_firstUse = nullptr;
    ZRParentScriptUse* m_lastUse = nullptr;
};

class ZRParentScriptUse {
public:
    ZRParentScriptUse(ZRParentScript* entry, ZRObject* referringObject);
    ~ZRParentScriptUse() { ClearVariables(); }
    ZRParentScriptUse(const ZRParentScriptUse&) = delete;
    ZRParentScriptUse& operator=(const ZRParentScriptUse&) = delete;

    ZRParentScript* GetParentScript() const { return m_entry; }
    // The use of the next level of the chain, or null.
    ZRParentScriptUse* GetChainedUse() const { return m_chainedUse; }
    ZRObject* GetReferringObject() const { return m_referringObject; }
    ZRParentScriptUse* GetNextUse() const { return m_next; }

    // Drops the chained use and builds it again from the current behavior of the entry's object.
    // The chain stops before an object that is already on it (a behavior loop), at an unresolved
    // object, and at kZRBehaviorChainLimit behaviors. False with out-of-memory pending (the use is
    // then left without a chain).
    bool RefreshChain();
    // A new use of the same entry, with a copy of the chain, for another referring object; null
    // with out-of-memory pending.
    ZRParentScriptUse* Clone(ZRObject* referringObject) const;
    // Removes the use from its entry, releases its chained uses and its variables, and frees it.
    void Release();

    // The referring object's copy of the behavior script's script local of that index. The copies
    // are made on first use, named as declared and holding the declarations' values. Null when
    // the behavior object or the index is not there, or with out-of-memory pending.
    ZRVariable* GetVariable(uint32_t index);
    // Deletes the copies.
    void ClearVariables();
    // Deletes the copies, or, while a handler runs through the use, once the last such handler
    // has returned: the running handler reads them, and its calls may hold them by reference.
    void DropVariables();
    // Around a handler of the behavior run through the use (for the referring object).
    void BeginRun() { ++m_runs; }
    void EndRun()
    {
        if (--m_runs == 0 && m_dropWhenIdle) [[unlikely]]
            DropVariables();
    }
    // The behavior's script was parsed again: each copy moves to map[old index] (none for
    // UINT32_MAX, and it is deleted); new slots get unnamed variables of the new initial values
    // (null entries: empty). False with out-of-memory pending, the copies then dropped.
    bool RemapVariables(const uint32_t* map, uint32_t mapCount, const ZRValueRef* initialValues, uint32_t count);

private:
    friend class ZRParentScript;
    friend ZRParentScriptUse* ZRParentScriptLookup(ZRObject*, uint32_t, ZRNameRef);

    // Builds the chain, stopping before any object on the path of outer levels (a PathNode list).
    bool RefreshChainAvoiding(const void* outerPath);
    void DropChain();

    ZRParentScriptUse* m_next = nullptr;
    ZRParentScriptUse* m_previous = nullptr;
    ZRParentScriptUse* m_chainedUse = nullptr;
    ZRParentScript* m_entry;
    ZRObject* m_referringObject;
    uint32_t m_level = 0;                // behaviors before this one on the referring object's chain
    ZRVariable** m_variables = nullptr;  // from the foundation's memory functions
    uint32_t m_variableCount = 0;
    bool m_dropWhenIdle = false;  // DropVariables was asked while handlers ran
    uint32_t m_runs = 0;          // handlers running through the use
};

// Finds or makes the entry for (object id, stack name) and adds a use of it for the referring
// object, which the caller then owns (ZRObject::SetParentScript). Null with out-of-memory pending.
ZRParentScriptUse* ZRParentScriptLookup(ZRObject* referringObject, uint32_t objectId, ZRNameRef stackName);
// The entry whose resolved object is behavior, or null.
ZRParentScript* ZRParentScriptFindForObject(const ZRObject* behavior);
// The bucket hash of a reference: one-at-a-time over the id's four bytes and the eight bytes of
// the stack name's caseless search key, lowest first, each byte sign-extended.
uint32_t ZRParentScriptHash(uint32_t objectId, ZRNameRef stackName);
inline ZRObject* ZRParentScriptGetObject(const ZRParentScript* entry)
{
    return entry->GetObject();
}
inline ZRParentScript* ZRParentScriptUseGetParentScript(const ZRParentScriptUse* use)
{
    return use->GetParentScript();
}

// --- Registry-wide walks.

// The entry whose behavior object is the object, or null.
ZRParentScript* ZRParentScriptsFindForObject(const ZRObject* object);
// The behavior object is being deleted: the first entry that has it forgets it.
void ZRParentScriptsReleaseObject(const ZRObject* object);
// The stack is going away: every entry whose behavior object lies in it forgets its object.
void ZRParentScriptsFlushForObject(ZRObject* stack);
// The uses of the entry whose behavior object is the object drop their variable copies.
void ZRParentScriptsClearVariablesForObject(const ZRObject* object);
// The object's script was parsed again: every use of its entry remaps its copies
// (ZRParentScriptUse::RemapVariables); a use that runs out of memory drops them.
void ZRParentScriptsRemapVariables(const ZRObject* object, const uint32_t* map, uint32_t mapCount,
                                   const ZRValueRef* initialValues, uint32_t count);
// Frees the bucket array at shutdown (every use must be gone).
void ZRParentScriptsDestroy();
// The number of entries and the length of the bucket array (1024 or more; 0 before the first
// lookup).
uint32_t ZRParentScriptsGetCount();
uint32_t ZRParentScriptsGetBucketCount();
