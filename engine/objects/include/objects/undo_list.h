// The undo records of the last change that can be undone, each with the object it changed. The
// object applies a record (ZRObject::Undo) and turns it into its inverse, so undoing twice
// redoes the change. Entries hold weak handles: a record of an object that is gone is dropped.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/object_handle.h"
#include "objects/rectangle.h"

class ZRObject;
class ZRParagraph;

enum class ZRUndoKind : uint32_t {
    kMove = 0,            // the object moved by dx, dy
    kRectangle = 1,       // the object's rectangle was swapped
    kDeletedControl = 2,  // the control was deleted from layer `layer` of its card (kept: `kept`)
    kCreatedControl = 3,  // the deleted control was put back (undo deletes it again)
    kFieldDeleted = 4,    // text of a field was deleted (undo puts it back)
    kFieldRestored = 5,   // deleted text put back (undo deletes it again)
    kFieldInserted = 6,   // text was typed in place of what the record holds
    kFieldMoved = 7,      // text moved within a field from `sourceIndex` to `index`
    kImagePaint = 8,      // an image's pixels were painted (undo swaps them with the copy before)
};

struct ZRUndoRecord {
    ZRUndoKind kind = ZRUndoKind::kMove;
    int16_t dx = 0;
    int16_t dy = 0;
    uint32_t layer = 0;
    // A deleted control: the card or group that held it, and the control itself, kept out of
    // every deletion pool while the list holds the record (the list queues it for deletion when
    // the record goes). Putting it back leaves its new self in `restored`.
    ZRObjectHandle owner;
    ZRObject* kept = nullptr;
    ZRObjectHandle restored;
    // A rectangle record: the rectangle the object had before the change.
    ZRRectangle rect{0, 0, 0, 0};
    // Field records: the text index of the change (and where moved text came from), the length
    // typed or moved, whether the text deleted was a line break, and the text the change took away
    // (copies of the record share it).
    int32_t index = 0;
    int32_t sourceIndex = 0;
    int32_t length = 0;
    bool lineBreak = false;
    // A typing record that has been undone: typing after it starts a record of its own.
    bool undone = false;
    // Set by the object's Undo when what the record describes changed before it could be applied
    // (a handler the undo ran changed it): the list drops the record unapplied.
    bool stale = false;
    std::shared_ptr<std::u16string> text;
    // The same text as the field's paragraphs with their styles, when a copy could be made.
    std::shared_ptr<const std::vector<std::unique_ptr<ZRParagraph>>> paragraphs;
};

class ZRUndoList {
public:
    ZRUndoList() = default;
    ZRUndoList(const ZRUndoList&) = delete;
    ZRUndoList& operator=(const ZRUndoList&) = delete;
    ~ZRUndoList() { Clear(); }

    // Records a change of the object; the current card of the default stack, when there is one,
    // is told "undoChanged". An object a handler of that deletes stays in memory until the caller's
    // message level ends. A record that keeps a deleted control gives it to the list, which
    // queues it for deletion itself when it cannot take it. False with out-of-memory pending.
    bool Add(ZRObject* object, const ZRUndoRecord& record);
    // Forgets every record (each object frees what its record holds).
    void Clear();
    // An object being destroyed loses its records (with those of objects already gone); what
    // they hold is dropped without asking the object.
    void Forget(const ZRObject* object);
    // Whether any record is kept.
    bool IsEmpty() const { return m_entries.empty(); }
    // The first record when it belongs to the object; null otherwise.
    ZRUndoRecord* PeekFirst(const ZRObject* object);
    // Applies the records, the first first, and keeps them in the opposite order, so that the
    // next Undo reverses this one; a record its object found stale goes. False when there is
    // nothing to undo.
    bool Undo();

private:
    struct Entry {
        ZRObjectHandle object;
        ZRUndoRecord record;
    };
    std::vector<Entry> m_entries;
};

extern ZRUndoList ZRundos;
