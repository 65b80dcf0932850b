// Drag and drop inside the engine. A press followed by a move of at least dragDelta pixels asks
// the pressed control to start a drag ("dragStart"); when that leaves data on the drag board, the
// drag runs: controls the mouse enters, moves over and leaves get "dragEnter", "dragMove" and
// "dragLeave", a script accepts the drop by setting acceptDrop or dragAction, and the release
// sends "dragDrop" to the destination and "dragEnd" to the source. Editable fields take dropped
// text by themselves, and a field's selection drags out as styled text.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"

class ZRExecContext;
class ZRObject;
class ZRStack;
struct ZRObjectTarget;

// The drag actions: none 0, move 1, copy 2, link 4; the allowable actions are a set of them.
constexpr uint32_t kZRDragActionNone = 0;
constexpr uint32_t kZRDragActionMove = 1;
constexpr uint32_t kZRDragActionCopy = 2;

// The object that started the drag, the control under the mouse during it, and the field where
// dropped text would go (the index there is ZRdropindex of the object lookups).
extern ZRObjectHandle ZRdragsource;
extern ZRObjectHandle ZRdragdestination;
extern ZRObjectHandle ZRdropfield;

// Whether a drag is running (the engine's own, or another program's over a stack window).
bool ZRDragAndDropIsRunning();
// Whether the running drag is the engine's own.
bool ZRDragAndDropIsOwnDrag();

// The drag action, the allowable actions and the drag image as scripts set them.
uint32_t ZRDragAndDropGetAction();
void ZRDragAndDropSetAction(uint32_t action);
uint32_t ZRDragAndDropGetAllowableActions();
void ZRDragAndDropSetAllowableActions(uint32_t actions);
// The id of the image shown under the pointer during the drag (0 for none), and where the pointer
// is in it.
uint32_t ZRDragAndDropGetImage();
void ZRDragAndDropSetImage(uint32_t id);
ZRPoint ZRDragAndDropGetImageOffset();
void ZRDragAndDropSetImageOffset(ZRPoint offset);

// A new press: the drag state starts again (no action, copy only allowed, no image, the drag board
// empty), remembering where the press was.
void ZRDragAndDropResetForPress(int16_t x, int16_t y);
// Where the press of the current gesture was.
void ZRDragAndDropGetPressPoint(int16_t* x, int16_t* y);
// The mouse moved to (x, y) with the button held since the press: starts a drag once the move
// reaches dragDelta. True while a drag runs (the caller then hands the move to the stack as usual,
// which sends the drag messages).
bool ZRDragAndDropFollowPress(ZRStack* stack, uint16_t button, int16_t x, int16_t y);
// The release: drops on the destination and ends the drag. False when no drag was running.
bool ZRDragAndDropRelease(ZRStack* stack);
// Escape during the engine's drag: the destination is left, nothing is dropped, and the source
// gets "dragEnd" with the action none. False when none of the engine's drags was running.
bool ZRDragAndDropCancel();

// The pointer of the engine's drag is at window point (x, y) of the stack's window: the screen
// shows the drag image there and carries the drag to another program's window under the pointer,
// whose answer becomes the drag action. Over the window of another of the engine's stacks, that
// stack takes the drag as a drop target: its controls get the drag messages, and the release drops
// there. True while the pointer is over either (the stack then takes no move: the pointer is not
// over its card).
bool ZRDragAndDropTrackPointer(ZRStack* stack, int16_t x, int16_t y);

// A drag from another program over a stack window. Entering takes the dragged program's forms
// onto the drag board and runs the drag as one of the engine's without a source; each move
// gives the stack the mouse at the point (so controls get the drag messages) and answers the
// drag action in force; leaving ends it; a drop delivers it as a release would and answers the
// action taken. The board is empty again after leaving or dropping.
void ZRDragAndDropWindowEnter(ZRStack* stack);
uint32_t ZRDragAndDropWindowMove(ZRStack* stack, int16_t x, int16_t y);
void ZRDragAndDropWindowLeave(ZRStack* stack);
uint32_t ZRDragAndDropWindowDrop(ZRStack* stack);

// A control the mouse enters during a drag becomes the destination and gets "dragEnter"; an
// editable field that does not handle it accepts text from the drag board. A control the mouse
// leaves gets "dragLeave".
void ZRDragAndDropEnter(ZRObject* control);
void ZRDragAndDropLeave(ZRObject* control);
// The mouse moved to (x, y) over the destination: a field that takes the text shows the drop
// caret there (the dropChunk follows it) and the action follows the keys held.
void ZRDragAndDropMove(ZRObject* control, int16_t x, int16_t y);
// Where the field shows the drop caret: false when text is not being dragged over it.
bool ZRDragAndDropGetDropCaret(const ZRObject* field, uint32_t* index);

// A closing or destroyed object stops being the drag source, the destination and the drop field:
// a drag that loses its source ends without "dragEnd", one that loses its destination drops
// nowhere.
void ZRDragAndDropForgetObject(const ZRObject* object);

// dragSource, dragDestination and dropChunk as functions (empty outside a drag).
void ZRPasteboardEvalDragSource(ZRExecContext& ctxt, ZRStringRef& r);
void ZRPasteboardEvalDragDestination(ZRExecContext& ctxt, ZRStringRef& r);
void ZRPasteboardEvalDropChunk(ZRExecContext& ctxt, ZRStringRef& r);
// The dragSource, dragDestination and dropChunk words naming objects in chunk expressions: the
// source, the destination and the drop field (part 0); error 92 without a source (for the first)
// or a destination (for the others).
bool ZRPasteboardResolveDragSource(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRPasteboardResolveDragDestination(ZRExecContext& ctxt, ZRObjectTarget& out);
bool ZRPasteboardResolveDropField(ZRExecContext& ctxt, ZRObjectTarget& out);
