// The objects selected in edit mode, in selection order: the first is the primary selection.
// Entries hold weak handles, so an object that is deleted simply drops out; every operation
// first forgets such entries. Selecting an object sets its selected state, and an entry that
// leaves the list clears it again while the object lives.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRObject;

class ZRSelectedList {
public:
    ZRSelectedList() = default;
    ZRSelectedList(const ZRSelectedList&) = delete;
    ZRSelectedList& operator=(const ZRSelectedList&) = delete;

    // Number of live selected objects.
    uint32_t Count();
    // The primary selected object, or null when nothing is selected.
    ZRObject* GetFirst();
    // The long ids of the selected objects, one a line, in selection order; *out is a new
    // string. False with out-of-memory pending.
    bool GetNames(ZRStringRef* out);
    // Selects the object after the ones already selected. A selection of another stack, or one
    // whose primary object is a card or a stack, is replaced. With sendMessage the object is told
    // "selectedObjectChanged". An object already selected keeps its place. False with
    // out-of-memory pending (nothing changes then).
    bool Add(ZRObject* object, bool sendMessage);
    // Takes the object out of the selection (nothing when it is not selected); with sendMessage it
    // is told "selectedObjectChanged" first.
    void Remove(ZRObject* object, bool sendMessage);
    // Deselects everything, unless a paste is filling the selection; with sendMessage the last
    // object deselected is told "selectedObjectChanged" when it still exists.
    void Clear(bool sendMessage);
    // An object being destroyed leaves the selection at once, unannounced, so that no entry
    // outlives it (with the entries of objects already gone).
    void Forget(const ZRObject* object);
    // While busy (a paste fills the selection), Clear does nothing.
    void SetBusy(bool busy) { m_busy = busy; }
    // The live selected objects, primary first; valid until the list next changes.
    const std::vector<ZRObjectHandle>& GetObjects();

private:
    void Purge();

    std::vector<ZRObjectHandle> m_objects;
    bool m_busy = false;
};

extern ZRSelectedList ZRselected;
