// The bodies of commands acting on whole objects named by chunks.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_target.h"

class ZRControl;
class ZRExecContext;
class ZRGroup;
class ZRStack;
struct ZRObjectChunkTarget;

// Execution error of an object that cannot be deleted.
constexpr uint16_t kZRErrorCannotDeleteObject = 76;

// "delete" of objects, in order: each must agree to go (its Delete), else error 76 and the rest
// stay; a deleted object is then queued for deletion. Stacks, cards and controls leave their
// owners when deleted; clips are refused with 76 until they can.
void ZRInterfaceExecDeleteObjects(ZRExecContext& ctxt, const ZRObjectTarget* objects, uint32_t count);

// "delete" of ranges of text of objects, as marked (the whole-chunk form): each range leaves its
// button's or field's text; other objects, and targets without a range, are passed over. The
// ranges of one object go from the last to the first, so each removes the text it marked
// whatever the others removed before it.
void ZRInterfaceExecDeleteObjectChunks(ZRExecContext& ctxt, ZRObjectChunkTarget* targets, uint32_t count);

// "replace" with a style word in a field: every occurrence of the pattern (under the context's
// string options) within the marked range, or the whole text, is replaced in place, so the text
// around each keeps its paragraphs and styles. Preserving, a replacement takes the style of the
// first character it replaces; replacing, the style of the text before it.
void ZRInterfaceExecReplaceInField(ZRExecContext& ctxt, ZRStringRef pattern, ZRStringRef replacement,
                                   const ZRObjectChunkTarget& target, bool preserving);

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
// "create stack with group": a new stack as above, of the size of the group's stack, holding a copy
// of the group (with new ids) on its card.
void ZRInterfaceExecCreateStackWithGroup(ZRExecContext& ctxt, ZRGroup* group, ZRStringRef name, bool invisible);
// "clone": a copy of a stack (named "Copy of ..." unless a name is given, then the default stack,
// opened), of a card (into the default stack; 105 when a stack that changes cannot be modified,
// 104 when a protected stack's card would cross into another stack) or of a control (beside it,
// 32 right and down, with new ids; 105 in a stack that cannot be modified, 104 for the group
// edited in place); the copy's long id goes into "it". Anything else is 104.
void ZRInterfaceExecClone(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name, bool invisible);

// The template of a kind of "create" (a chunk-term code: 45 and 48 the group, 50 and 51 the
// button, 60 the field), or null for kinds without one. For a menu (51) *owner becomes the menu
// bar group, when there is one.
ZRControl* ZRInterfaceGetTemplateForKind(ZRExecContext& ctxt, uint32_t kind, ZRObject** owner);
// "create" of a control: a copy of the kind's template on the owner (a group or card; none: the
// default stack's current card), centred on the card when the template has no place, told its
// "new" message; named when a name is given; its long id goes into "it". 134 in a stack that
// cannot be modified; a kind without a template makes nothing.
void ZRInterfaceExecCreateControl(ZRExecContext& ctxt, ZRStringRef name, uint32_t kind, ZRObject* owner,
                                  bool invisible);
// "create widget": a widget of the kind on the owner (the current card without one), bound to the
// loaded module of that name or else an unbound placeholder that keeps the kind; named and placed
// as the other controls are, its long id in "it". 134 in a stack that cannot be modified.
void ZRInterfaceExecCreateWidget(ZRExecContext& ctxt, ZRStringRef name, ZRNameRef kind, ZRObject* owner,
                                 bool invisible);
// "import widget from array": a widget made as "create widget" makes one, of the array's "$kind"
// and loaded with its "$state" (an array); 873 when either is missing or unusable, 134 in a stack
// that cannot be modified.
void ZRInterfaceExecImportWidget(ZRExecContext& ctxt, ZRArrayRef array, ZRObject* owner);
// "export widget to array": {"$kind", "$state"} of a widget, the empty array for any other object;
// false with the error in the context.
bool ZRInterfaceExecExportWidgetToArray(ZRExecContext& ctxt, ZRObject* object, ZRArrayRef* out);
