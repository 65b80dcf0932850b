// The bodies of commands acting on whole objects named by chunks.
#pragma once
#include <cstdint>

#include "objects/object_target.h"

class ZRExecContext;
struct ZRObjectChunkTarget;

// Execution error of an object that cannot be deleted.
constexpr uint16_t kZRErrorCannotDeleteObject = 76;

// "delete" of objects, in order: each must agree to go (its Delete), else error 76 and the rest
// stay; a deleted object is then queued for deletion. Only stacks and cards leave their owners
// when deleted; any other kind is refused with 76 until it can.
void ZRInterfaceExecDeleteObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);

// "delete" of ranges of text of objects, as marked (the whole-chunk form): each range leaves its
// button's or field's text; other objects, and targets without a range, are passed over. The
// ranges of one object go from the last to the first, so each removes the text it marked
// whatever the others removed before it.
void ZRInterfaceExecDeleteObjectChunks(ZRExecContext& ctxt, ZRObjectChunkTarget* targets, uint32_t count);

// "delete" with no target: the selected text of the active field, if it has one. Nothing else
// can be selected without windows.
void ZRInterfaceExecDeleteSelection(ZRExecContext& ctxt);
