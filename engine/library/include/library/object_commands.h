// The bodies of commands acting on whole objects named by chunks.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_target.h"

class ZRExecContext;
class ZRStack;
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

// "create stack": a copy of the template stack joins the main stacks (told "newStack"), becomes
// the default stack and opens, then the stack that was the default one is again; with a main
// stack given it becomes that stack's substack (131 when it cannot). Named when a name is given;
// its long id goes into "it".
void ZRInterfaceExecCreateStack(ZRExecContext& ctxt, ZRStack* mainStack, ZRStringRef name, bool invisible);
// "create script only stack": an empty, invisible main stack without a window.
void ZRInterfaceExecCreateScriptOnlyStack(ZRExecContext& ctxt, ZRStringRef name);
// "clone": a copy of a stack (named "Copy of ..." unless a name is given, then the default stack,
// opened) or of a card (into the default stack; 105 when a stack that changes cannot be modified,
// 104 when a protected stack's card would cross into another stack); the copy's long id goes into
// "it". Controls cannot be copied onto cards yet: 104, as for anything else.
void ZRInterfaceExecClone(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name, bool invisible);
