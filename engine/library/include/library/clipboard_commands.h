// The bodies of "copy", "cut" and "paste": objects go to the clipboard as an object pickle and
// come back from it as new objects. Without field text or paint images, the selection that is
// copied is always the object selection.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;
struct ZRObjectTarget;

// "copy" and "cut" with no target: the selected objects whose stacks let scripts at their content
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

// dragSource, dragDestination and dropChunk: what a running drag-and-drop operation drags, where
// to and where its text would land. Without a screen no such operation runs, so each is empty.
void ZRPasteboardEvalNoDragAndDrop(ZRExecContext& ctxt, ZRStringRef& r);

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
