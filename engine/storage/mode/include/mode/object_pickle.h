// Object pickles: objects in stack-file form inside one data value, for the clipboard and for
// copies within the engine. A pickle is a run of groups, one per object: a stack-file header, a
// 32-bit big-endian payload length, then the payload. A "WEXM2700" group holds three copies of
// an object the 7000 format can hold (at 2700, 5500 and 7000), so that older readers find one
// they read; a reader keeps the newest copy it reads. A "WEXM8100" group holds one copy. Each
// copy: a charset byte, the font table, the object's record, a card's controls (with what they
// keep for that card as kept for card id 0), a zero byte.
// Pickles come from outside (clipboard data): their reader checks every length against the
// bytes there are and leaves nothing behind when it fails.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

class ZRObject;
struct ZRObjectPickle;

// A writer; multiVersion asks for three copies of the objects the 7000 format can hold. Null,
// with out-of-memory pending, when memory runs out.
ZRObjectPickle* ZRObjectPickleBegin(bool multiVersion);
// Appends one group for the object's record for the part (a card id, 0 for all). A failure marks
// the pickle failed. A null context does nothing.
void ZRObjectPickleAppend(ZRObjectPickle* context, ZRObject* object, uint32_t part);
// Frees the writer and gives its bytes in *out (a new data value), or null when any append
// failed or memory ran out (nothing pending then). A null context gives null.
void ZRObjectPickleEnd(ZRObjectPickle* context, ZRDataRef* out);
// One object as a single "WEXM8100" group; *out null when it fails.
void ZRObjectPickleCreate(ZRObject* object, uint32_t part, ZRDataRef* out);

// Writes one copy of the object at the version.
ZRIOStatus ZRObjectPickleWriteCopy(ZRIOHandle* handle, uint32_t version, ZRObject* object, uint32_t part);
// Reads one copy at the version into *out (a new object the caller owns). Per-card data of a
// pasted control kept for card id 0 moves to the current card of target's stack. False when the
// copy cannot be read; no object is left then.
bool ZRObjectPickleReadRecord(ZRIOHandle* handle, uint32_t version, ZRObject* target, ZRObject** out);
// The objects of a pickle, in order, as a ring (the head; the caller owns them), or null when the
// data is empty or any group cannot be read (no object is left then). target is where they go.
ZRObject* ZRObjectUnpickle(ZRDataRef data, ZRObject* target);
// Moves the per-card data that the pasted object's buttons and fields (it and everything under
// it) keep for card id 0 to the current card of target's stack.
void ZRObjectPickleMovePastedCardData(ZRObject* object, ZRObject* target);
// The same, to the card of that id.
void ZRObjectPickleMoveCardData(ZRObject* object, uint32_t cardId);
// Deletes the objects of a ring that ZRObjectUnpickle gave.
void ZRObjectPickleDeleteObjects(ZRObject* objects);
