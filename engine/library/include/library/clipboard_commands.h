// The bodies of "copy", "cut" and "paste": field text goes to the clipboard as styled text, objects
// as an object pickle, and both come back from it (text into the focused field, objects and
// pictures onto the current card).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;
struct ZRObjectTarget;

// "copy" and "cut" with no target: the selection of the active field when it has one; else the
// selected objects whose stacks let scripts at their content
// (each with the current card of its stack); the others leave "can't cut object (stack is
// password protected)" in the result. Cut then deletes what it copied, and the selection ends.
// Nothing selected: nothing happens.
void ZRPasteboardExecCopySelection(ZRExecContext& ctxt);
void ZRPasteboardExecCutSelection(ZRExecContext& ctxt);
// "copy" and "cut" of objects, each seen on its part: one pickle of them all replaces what the
// clipboard held (error 1 when it cannot be made). Cut then deletes them in order as "delete"
// does (76 at the first that refuses; the rest stay).
void ZRPasteboardExecCopyObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);
void ZRPasteboardExecCutObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);
// "paste": the clipboard's objects are made anew for the default stack; "it" gets the long id of
// the last one that found a place. Nothing to paste leaves "can't paste (empty clipboard or
// locked destination)" in the result.
void ZRPasteboardExecPaste(ZRExecContext& ctxt);

// "copy" and "cut" of a character range of a field: only for an open field and a chunk of its
// stack's current card (part 0: any); the range is selected, then copied or cut as the selection.
void ZRPasteboardExecCopyTextChunk(ZRExecContext& ctxt, ZRObject* field, uint32_t partId, uint32_t start, uint32_t end,
                                   bool cut);

// "copy" and "cut" "to" a container: a card goes into a stack (after that stack's current card),
// and cut then deletes the original as "delete" does. Every object is checked against the
// destination first (124: a card needs a stack, a control a stack, card or group); an object of
// a protected stack is passed over with "can't cut object (stack is password protected)" in the
// result. Controls cannot be copied onto cards yet: 126, as for any kind that cannot be copied.
// "it" gets the long id of the last copy.
void ZRInterfaceExecCopyObjectsToContainer(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count,
                                           ZRObject* destination);
void ZRInterfaceExecCutObjectsToContainer(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count,
                                          ZRObject* destination);
