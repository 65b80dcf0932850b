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
class ZRObject;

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
// The selected objects' long ids, one a line, the primary selection first.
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

// selectedButton(family [, of card or stack]): "card button N" or "bkgnd button N" (background) for
// the hilited button of the family on the card given, the current card of a stack given, or the
// default stack's current card; empty when none is hilited. 527 for another kind of object.
bool ZRInterfaceEvalSelectedButton(ZRExecContext& ctxt, bool background, int32_t family, ZRStringRef* out);
bool ZRInterfaceEvalSelectedButtonOf(ZRExecContext& ctxt, bool background, int32_t family, ZRObject* object,
                                     ZRStringRef* out);

// textHeightSum(object): the object's formattedHeight as an integer.
bool ZRInterfaceEvalTextHeightSum(ZRExecContext& ctxt, const ZRObjectTarget& object, int32_t* out);

// the menuObject (also menuButton): the name of the object that opened the current menu, empty
// when none; the menus: always empty (menubars are menu buttons, not a list of their own).
void ZRInterfaceEvalMenuButton(ZRExecContext& ctxt, ZRStringRef& r);
void ZRInterfaceEvalMenus(ZRExecContext& ctxt, ZRStringRef& r);

// me: the text of the running object when it is a field or a button, else its name.
bool ZRRuntimeEvalMe(ZRExecContext& ctxt, ZRStringRef* out);
// owner of an object: its owner property.
bool ZRRuntimeEvalOwner(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRStringRef* out);
