// The script functions that name objects (the field or stack of the last click, the stack under
// the mouse, the top stack, the focused object, the lists of stacks), the object tests behind
// "there is" and exists, and intersect and within. The reference texts are the ones scripts pass
// back into object expressions: a field by number ("field 2"), a control by layer ("control 3"),
// stacks by name, anything else by long id. A remembered object that has gone gives empty.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_target.h"
#include "objects/rectangle.h"

class ZRChunk;
class ZRExecContext;

// Execution error of an intersect threshold that is neither a number nor a known word.
constexpr uint16_t kZRErrorIntersectThreshold = 748;

// Reference texts; *out is a new string. False with the context's status at error when a
// property read or the formatting fails.
bool ZRInterfaceEvalClickField(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalFoundField(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalSelectedField(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalSelectedImage(ZRExecContext& ctxt, ZRStringRef* out);
// Nothing answers a hit test yet: no control is under the mouse.
bool ZRInterfaceEvalMouseControl(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalClickStack(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalMouseStack(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalTopStack(ZRExecContext& ctxt, ZRStringRef* out);
// The n-th open stack window (1-based, window order); empty past the end.
bool ZRInterfaceEvalTopStackOf(ZRExecContext& ctxt, uint32_t n, ZRStringRef* out);
bool ZRInterfaceEvalFocusedObject(ZRExecContext& ctxt, ZRStringRef* out);
// The selected objects' long ids; nothing is selected while no selection list exists.
bool ZRInterfaceEvalSelectedGraphic(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalMainStacks(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalOpenStacks(ZRExecContext& ctxt, ZRStringRef* out);
bool ZRInterfaceEvalStacks(ZRExecContext& ctxt, ZRStringRef* out);

// Whether the chunk names an object; never fails and leaves no error behind.
bool ZRInterfaceEvalThereIsAnObject(ZRExecContext& ctxt, ZRChunk& chunk);
bool ZRInterfaceEvalThereIsNotAnObject(ZRExecContext& ctxt, ZRChunk& chunk);

// Whether the two objects overlap: threshold 0 compares their bounds. The threshold value is a
// number, or "bounds" (0), "pixels" (1), "opaque pixels" (255) in any case; another word is 748.
bool ZRInterfaceEvalIntersect(ZRExecContext& ctxt, const ZRObjectTarget& a, const ZRObjectTarget& b, bool* out);
bool ZRInterfaceEvalIntersectWithThreshold(ZRExecContext& ctxt, const ZRObjectTarget& a, const ZRObjectTarget& b,
                                           ZRValueRef threshold, bool* out);
// Whether the point lies within the object's rectangle.
bool ZRInterfaceEvalWithin(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRPoint point, bool* out);

// controlAtLoc(point): "control <layer>" of the topmost visible control of the default stack's
// current card whose rectangle holds the point (stack coordinates); empty over the card itself.
bool ZRInterfaceEvalControlAtLoc(ZRExecContext& ctxt, ZRPoint point, ZRStringRef* out);
// controlAtScreenLoc(point): the long id of the topmost control, or of the card, at the point of
// the stack whose window lies under that screen point; empty when no stack window is there.
bool ZRInterfaceEvalControlAtScreenLoc(ZRExecContext& ctxt, ZRPoint point, ZRStringRef* out);

// me: the text of the running object when it is a field or a button, else its name.
bool ZRRuntimeEvalMe(ZRExecContext& ctxt, ZRStringRef* out);
// owner of an object: its owner property.
bool ZRRuntimeEvalOwner(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRStringRef* out);
