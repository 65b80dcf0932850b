// The undo records of the last change that can be undone, each with the object it changed. The
// object applies a record (ZRObject::Undo) and turns it into its inverse, so undoing twice
// redoes the change. Entries hold weak handles: a record of an object that is gone is dropped.
#pragma once
#include <cstdint>
#include <vector>

#include "objects/object_handle.h"

class ZRObject;

enum class ZRUndoKind : uint32_t {
    kMove = 0,            // the object moved by dx, dy
    kRectangle = 1,       // the object's rectangle was swapped
    kDeletedControl = 2,  // the control was deleted from layer `layer` of its card
    kCreatedControl = 3,
};

struct ZRUndoRecord {
    ZRUndoKind kind = ZRUndoKind::kMove;
    int16_t dx = 0;
    int16_t dy = 0;
    uint32_t layer = 0;
};

class ZRUndoList {
public:
    ZRUndoList() = default;
    ZRUndoList(const ZRUndoList&) = delete;
    ZRUndoList& operator=(const ZRUndoList&) = delete;
    ~ZRUndoList() { Clear(); }

    // Records a change of the object; the current card of the default stack, when there is one,
    // is told "undoChanged". False with out-of-memory pending.
    bool Add(ZRObject* object, const ZRUndoRecord& record);
    // Forgets every record (each object frees what its record holds).
    void Clear();
    // Applies the records, the first first, and keeps them in the opposite order, so that the
    // next Undo reverses this one. False when there is nothing to undo.
    bool Undo();

private:
    struct Entry {
        ZRObjectHandle object;
        ZRUndoRecord record;
    };
    std::vector<Entry> m_entries;
};

extern ZRUndoList ZRundos;
