// The object lookups of chunk expressions: the chunk walk (ZRChunk::ResolveObject) asks one of
// these for each step, from the outermost object inward. Each takes the object found so far (the
// container) in its target and leaves the next object there, with the id of the card it is seen
// on as its part; a card found sets the part to its own id, controls and stacks keep the
// container's part. A failing lookup raises the step's error through the context, clears the
// target and answers false: 87 background, group or menubar, 88 card, 89 control or clip, 91
// stack, 92 an engine object that is not there. Engine objects that need no container answer with
// part 0. Also here: the text a text chunk of an object works on.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_handle.h"
#include "objects/object_target.h"
#include "objects/object_type.h"
#include "exec/chunk.h"

class ZRControl;
class ZRExecContext;
class ZRObject;
class ZRStack;

// Execution errors of the lookups.
constexpr uint16_t kZRErrorNoSuchGroup = 87;
constexpr uint16_t kZRErrorNoSuchCard = 88;
constexpr uint16_t kZRErrorNoSuchControl = 89;
constexpr uint16_t kZRErrorNoSuchStack = 91;
constexpr uint16_t kZRErrorNoSuchObject = 92;
constexpr uint16_t kZRErrorObjectHasNoText = 94;

// The remembered engine objects the lookups read (weak handles: empty once the object goes; the
// field of the last find is the fields' ZRfoundfield): the field of the last click, the field
// holding the selection, the image being painted, the stack holding the keyboard focus, the clip
// now playing, and the groups in use as menubar and as default menubar. The character index
// where dragged text would drop.
extern ZRObjectHandle ZRclickfield;
extern ZRObjectHandle ZRactivefield;
extern ZRObjectHandle ZRactiveimage;
extern ZRObjectHandle ZRfocusedstack;
extern ZRObjectHandle ZRplayingclip;
extern ZRObjectHandle ZRmenubar;
extern ZRObjectHandle ZRdefaultmenubar;
extern uint32_t ZRdropindex;
// The stack the focusedObject answers for: the one holding the keyboard focus, or, without a
// user interface, where no window is ever given the focus, the default stack. Null for none.
ZRStack* ZRInterfaceGetKeyboardStack();

// --- Engine objects, needing no container (92 when unset or gone, unless noted).
bool ZRInterfaceResolveDefaultStack(ZRExecContext& ctxt, ZRObjectTarget& out);  // 91
bool ZRInterfaceResolveTopStack(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRInterfaceResolveClickStack(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRInterfaceResolveMouseStack(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRInterfaceResolveClickField(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRInterfaceResolveFoundField(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRInterfaceResolveSelectedField(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRInterfaceResolveSelectedImage(ZRExecContext& ctxt, ZRObjectTarget& out);
// The primary selected object; 92 when nothing is selected.
bool ZRInterfaceResolveSelectedObject(ZRExecContext& ctxt, ZRObjectTarget& out);
// The control under the mouse on the mouse stack's current card (none when the mouse is over no
// control); 92 only without a mouse stack.
bool ZRInterfaceResolveMouseControl(ZRExecContext& ctxt, ZRObjectTarget& out);
// The control under the mouse on the mouse stack's current card; null without one.
ZRControl* ZRInterfaceGetMouseControl();
// The focused control of the default stack's current card, else that card; 92 without a card.
bool ZRInterfaceResolveFocusedObject(ZRExecContext& ctxt, ZRObjectTarget& out);
// The group in use as menubar, else the default menubar; 87 when neither exists.
bool ZRInterfaceResolveMenubar(ZRExecContext& ctxt, ZRObjectTarget& out);
// The object the running message was sent to, seen on its part.
bool ZRInterfaceResolveTarget(ZRExecContext& ctxt, ZRObjectTarget& out);
// The template object of a chunk origin (7 button ... 18 stack); 92 for a template not made.
bool ZRInterfaceResolveTemplate(ZRExecContext& ctxt, uint32_t origin, ZRObjectTarget& out);
// The owner of the object in out: a control's group or card, a card's stack, a substack's main
// stack; 92 when there is none.
bool ZRInterfaceResolveOwner(ZRExecContext& ctxt, ZRObjectTarget& io);

// --- Stacks (91).
// Whether the text is a stack's text: a stack file or a script-only stack.
bool ZRInterfaceIsStackText(ZRStringRef text);
// A stack loaded from the text (no file name, no path); null when it does not load.
ZRStack* ZRInterfaceBuildStackFromText(ZRStringRef text);
bool ZRInterfaceResolveStackFromData(ZRExecContext& ctxt, ZRStringRef data, ZRObjectTarget& out);
bool ZRInterfaceResolveStackByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);
bool ZRInterfaceResolveStackById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
bool ZRInterfaceResolveSubstackByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);
bool ZRInterfaceResolveSubstackById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
// The object itself when it is a stack, else the stack of its card; never fails.
void ZRInterfaceResolveStackOfObject(ZRObjectTarget& io);

// --- Clips of the stack in io (89).
bool ZRInterfaceResolveAudioClipByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector);
bool ZRInterfaceResolveAudioClipById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
// Also the clip now playing when its name is the name, caselessly.
bool ZRInterfaceResolveAudioClipByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);
bool ZRInterfaceResolveVideoClipByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector);
bool ZRInterfaceResolveVideoClipById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
// Also the first player of that name anywhere.
bool ZRInterfaceResolveVideoClipByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);

// --- Backgrounds of the stack in io (87).
bool ZRInterfaceResolveBackgroundByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector);
bool ZRInterfaceResolveBackgroundById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
bool ZRInterfaceResolveBackgroundByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);
// For "card ... of background ...": a background found restricts the stack's card navigation to
// it and the stack stays in io; none found sets nothing, raises nothing and empties io.
bool ZRInterfaceResolveBackgroundFilterByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector);
bool ZRInterfaceResolveBackgroundFilterById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
bool ZRInterfaceResolveBackgroundFilterByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);
// The card context of an object: a group gives the stack of its card, filtered to that group; a
// card gives its stack with part 0; anything else stays.
void ZRInterfaceResolveCardContainer(ZRObjectTarget& io);

// --- Cards of the stack in io (88); marked asks for marked cards only. The part becomes the
// card's id.
// Ordinal 9 ("recent") is the card one step back in the recent-card history.
bool ZRInterfaceResolveCardByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector, bool marked);
bool ZRInterfaceResolveCardById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id, bool marked);
// The exact name "window" is the current card.
bool ZRInterfaceResolveCardByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name, bool marked);
// A card or group stays; a stack gives its current card.
bool ZRInterfaceResolveThisCard(ZRExecContext& ctxt, ZRObjectTarget& io);
// With a background filter set on the stack: the card lookups above, then the filter is removed
// on every path.
bool ZRInterfaceResolveCardOfBackgroundByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector,
                                                 bool marked);
bool ZRInterfaceResolveCardOfBackgroundById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id, bool marked);
bool ZRInterfaceResolveCardOfBackgroundByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name,
                                              bool marked);

// --- Groups (87) and other controls (89) of the card or group in io. The kind is a control
// kind, 49 for any control, 51 a button used as a menu; parentKind 45 (background) or 46 (card)
// restricts a lookup on a card, 0 does not. The part stays the container's.
bool ZRInterfaceResolveGroupOfCardByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind,
                                            uint32_t selector);
bool ZRInterfaceResolveGroupOfCardById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind, uint32_t id);
bool ZRInterfaceResolveGroupOfCardByName(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind,
                                         ZRStringRef name);
// By id on the card, else the group of that id anywhere in the card's stack, then with part 0.
bool ZRInterfaceResolveGroupOfCardByIdAnywhere(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t parentKind,
                                               uint32_t id);
bool ZRInterfaceResolveGroupOfGroupByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t selector);
bool ZRInterfaceResolveGroupOfGroupById(ZRExecContext& ctxt, ZRObjectTarget& io, uint32_t id);
bool ZRInterfaceResolveGroupOfGroupByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRStringRef name);
bool ZRInterfaceResolveControlOfCardByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                              uint32_t parentKind, uint32_t selector);
bool ZRInterfaceResolveControlOfCardById(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                         uint32_t parentKind, uint32_t id);
bool ZRInterfaceResolveControlOfCardByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                           uint32_t parentKind, ZRStringRef name);
// By id on the card, else anywhere in its stack, then with part 0.
bool ZRInterfaceResolveControlOfCardByIdAnywhere(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                                 uint32_t parentKind, uint32_t id);
bool ZRInterfaceResolveControlOfGroupByOrdinal(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                               uint32_t selector);
bool ZRInterfaceResolveControlOfGroupById(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind, uint32_t id);
bool ZRInterfaceResolveControlOfGroupByName(ZRExecContext& ctxt, ZRObjectTarget& io, ZRObjectType kind,
                                            ZRStringRef name);

// --- Object references written as text.
// The object a text names, read as a chunk expression and resolved with errors suppressed; false,
// with nothing raised, when it names none.
bool ZRInterfaceResolveObjectFromText(ZRExecContext& ctxt, ZRStringRef text, ZRObjectTarget& out);
// As ZRInterfaceResolveObjectFromText, naming none when anything but line ends follows the reference.
bool ZRInterfaceResolveObjectFromWholeText(ZRExecContext& ctxt, ZRStringRef text, ZRObjectTarget& out);

// --- Text sources.
// A field's or button's text with the range of its whole text; other objects the empty text.
bool ZRInterfaceGetFieldOrButtonText(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRMarkedText& out);
// Clips and images as well; anything else the empty text and error 94.
bool ZRInterfaceGetChunkSourceText(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRMarkedText& out);
// The text a chunk of the object works on, marked whole (the chunk machinery's entry).
bool ZRInterfaceGetObjectText(ZRExecContext& ctxt, const ZRObjectTarget& object, bool whole, ZRMarkedText& out);

// --- Puts and counts.
// Stores the text into, after or before the target's marked range (all of a whole object's
// text) through the object's text property.
bool ZRObjectPutText(ZRExecContext& ctxt, ZRObjectChunkTarget& target, ZRStringRef value,
                     ZRChunkPreposition preposition);
// The number of objects of the kind (47: marked cards) in the container: a stack's substacks,
// clips, cards and backgrounds, and the controls of its current card; a card's controls (parentKind
// 45 or 46 restricting them); a group's controls, the group itself not counted. 0 for anything
// else. False with the context's status at error.
bool ZRInterfaceCountObjects(ZRExecContext& ctxt, const ZRObjectTarget& container, uint32_t kind,
                             uint32_t parentKind, uint32_t* out);
