// Drag and drop inside the engine, over the drag board. Every message may run a handler that
// deletes the source or the destination, so each is looked at again through its handle after each
// message.
#include "library/drag_and_drop.h"

#include <algorithm>
#include <cstdlib>

#include "controls/control.h"
#include "controls/field.h"
#include "controls/image.h"
#include "exec/exec_context.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/object_target.h"
#include "objects/stack.h"
#include "runtime/clipboard.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"

ZRObjectHandle ZRdragsource;
ZRObjectHandle ZRdragdestination;
ZRObjectHandle ZRdropfield;

namespace {

uint32_t s_action = kZRDragActionNone;
uint32_t s_allowable = 1u << 0;  // move
bool s_running = false;
// The running drag comes from another program, over this stack's window.
bool s_external = false;
ZRObjectHandle s_externalStack;
int16_t s_externalX = INT16_MIN;
int16_t s_externalY = INT16_MIN;
uint16_t s_externalModifiers = 0;
bool s_attempted = false;
bool s_sourceDragsText = false;
bool s_destinationTakesText = false;
int16_t s_pressX = 0;
int16_t s_pressY = 0;
// The engine's drag is over another program's window, which answered s_action.
bool s_outside = false;
// The engine's drag is over the window of another of its stacks, at this point of that stack.
ZRObjectHandle s_overStack;
int16_t s_overX = 0;
int16_t s_overY = 0;
uint32_t s_image = 0;
ZRPoint s_imageOffset = {0, 0};
// The drag image as it was when the drag started, shown by the screen while the drag runs.
ZRImageBitmap* s_imageBitmap = nullptr;

constexpr uint16_t kControlKey = 2;
constexpr uint16_t kAltKey = 4;

ZRField* AsField(ZRObject* object)
{
    return object != nullptr && object->GetType() == kZRObjectTypeField ? static_cast<ZRField*>(object) : nullptr;
}

bool IsHandled(ZRExecStatus status)
{
    return status == kZRExecStatusNormal;
}

// The index of the text on display nearest to a card point.
uint32_t IndexAtPoint(ZRField* field, int16_t x, int16_t y)
{
    ZRParagraphList* paragraphs = field->GetParagraphs(0);
    if (paragraphs == nullptr || paragraphs->empty() || !field->LayoutAll(false)) {
        ZRErrorReset();
        return 0;
    }
    const uint16_t fixed = field->GetFixedLineHeight();
    const float localY = float(y - field->GetTextOriginY());
    uint32_t base = 0;
    for (size_t i = 0; i < paragraphs->size(); ++i) {
        const ZRParagraph& paragraph = *(*paragraphs)[i];
        const int32_t top = field->GetParagraphY(i);
        const bool last = i + 1 == paragraphs->size();
        if (!last && localY >= float(top + paragraph.GetHeight(fixed))) {
            base += uint32_t(paragraph.GetLength()) + 1;
            continue;
        }
        if (paragraph.GetLines().empty())
            return base;
        const size_t line = paragraph.GetLineAtY(std::max(0.0f, localY - float(top)), fixed);
        const float lineX = float(x - field->GetTextOriginX()) - paragraph.GetLineOffset(line);
        return base + uint32_t(std::clamp(paragraph.IndexAtX(line, lineX, false), 0, paragraph.GetLength()));
    }
    return base;
}

// Asks the pressed control to start a drag. A field drags its selection when the press was in
// it, and a locked field or a control of another kind lets its "dragStart" handler fill the
// board.
void StartDrag(ZRObject* control)
{
    ZRObjectHandle held(control);
    ZRField* field = AsField(control);
    bool inSelection = false;
    uint32_t start = 0, end = 0;
    if (field != nullptr && ZRactivefield.Get() == field && field->GetSelectedRange(&start, &end) && start < end) {
        const uint32_t index = IndexAtPoint(field, s_pressX, s_pressY);
        inSelection = index >= start && index < end;
    }
    if (field != nullptr && !field->GetFlag(kZRFieldFlagLockText) && !inSelection)
        return;
    ZRdragsource.Assign(control);
    const ZRExecStatus status = control->SendMessage(ZREngineName<"dragStart">());
    if (IsHandled(status) || !inSelection || !held.IsValid())
        return;
    ZRAutoRef<ZRDataRef> pickle;
    const bool stored =
        field->CopyRangeAsStyledText(start, end, pickle.Out()) && ZRClipboard::Drag().AddStyledText(pickle.Get());
    ZRErrorReset();
    s_allowable = stored ? (1u << 0) | (1u << 1) : 0;
    s_sourceDragsText = stored;
}

void ClearState()
{
    if (s_running && !s_external && ZRscreen != nullptr)
        ZRscreen->EndDrag();
    s_running = false;
    s_outside = false;
    s_overStack.Clear();
    s_sourceDragsText = false;
    s_destinationTakesText = false;
    ZRImageBitmapFree(s_imageBitmap);
    s_imageBitmap = nullptr;
    ZRdragsource.Clear();
    ZRdragdestination.Clear();
    // The drop caret goes with the drag.
    ZRObjectHandle dropField(ZRdropfield);
    ZRdropfield.Clear();
    ZRdropindex = 0;
    if (ZRField* field = AsField(dropField.Get()))
        field->Redraw();
    ZRClipboard::Drag().Clear();
}

// The action a drop of text on a field takes with the keys held: the engine's own drags copy
// with Control and move when they may; drags from other programs copy unless Alt is held.
uint32_t TextDropAction()
{
    if (s_external && (ZRmodifierstate & kAltKey) == 0)
        return kZRDragActionCopy;
    const bool controlHeld = (ZRmodifierstate & kControlKey) != 0;
    return !controlHeld && (s_allowable & 1) != 0 ? kZRDragActionMove : kZRDragActionCopy;
}

// The drag image of the source, or none: an image control named by dragImage, at its size.
ZRImageBitmap* CopyDragImage()
{
    ZRObject* source = ZRdragsource.Get();
    if (s_image == 0 || source == nullptr)
        return nullptr;
    ZRObject* object = source->ResolveImageById(s_image);
    auto* image =
        object != nullptr && object->GetType() == kZRObjectTypeImage ? static_cast<ZRImage*>(object) : nullptr;
    ZRImageBitmap* bitmap = image != nullptr ? image->CopyDisplayedBitmap() : nullptr;
    ZRErrorReset();
    return bitmap;
}

// Inserts the drag board's text into the field at the index and selects it.
void DropTextInto(ZRField* field, uint32_t index)
{
    ZRParagraphList paragraphs;
    uint32_t length = 0;
    if (!field->CanEditText() || !ZRClipboard::Drag().CopyAsParagraphs(field, &paragraphs) ||
        !field->InsertParagraphsAt(index, index, std::move(paragraphs), &length)) {
        ZRErrorReset();
        return;
    }
    ZRObjectHandle held(field);
    field->SelectRange(index, index + length);
    if (held.IsValid())
        field->SignalTextChanged();
}

void DeleteRange(ZRField* field, uint32_t start, uint32_t end)
{
    if (!field->CanEditText())
        return;
    field->SetSelectedRange(start, end);
    ZRObjectHandle held(field);
    if (!field->DeleteSelection(true) || !held.IsValid())
        return;
    field->ScrollToInsertion();
    if (held.IsValid())
        field->SignalTextChanged();
}

// The drop on another program's window: its action is the drag's, and text it moved away leaves
// the source unless "dragEnd" is handled.
void DropOutside(uint32_t action)
{
    ZRObjectHandle source(ZRdragsource);
    s_action = action;
    ZRField* field = s_sourceDragsText ? AsField(source.Get()) : nullptr;
    uint32_t start = 0, end = 0;
    if (field != nullptr)
        field->GetSelectedRange(&start, &end);
    bool endHandled = false;
    if (ZRObject* object = source.Get())
        endHandled = IsHandled(object->SendMessage(ZREngineName<"dragEnd">()));
    if (field != nullptr && !endHandled && source.IsValid() && action == kZRDragActionMove && start < end)
        DeleteRange(AsField(source.Get()), start, end);
}

// The drop inside the field the text came from: outside the selection the text moves (or is
// copied) there; inside it nothing changes.
void DropWithinField(ZRField* field)
{
    ZRObjectHandle held(field);
    uint32_t start = 0, end = 0;
    field->GetSelectedRange(&start, &end);
    const uint32_t index = ZRdropindex;
    if (index >= start && index < end) {
        field->SendMessage(ZREngineName<"dragDrop">());
        if (held.IsValid())
            field->SendMessage(ZREngineName<"dragEnd">());
        return;
    }
    if (IsHandled(field->SendMessage(ZREngineName<"dragDrop">())) || !held.IsValid())
        return;
    if (!field->CanEditText())
        return;
    ZRParagraphList paragraphs;
    if (!ZRClipboard::Drag().CopyAsParagraphs(field, &paragraphs)) {
        ZRErrorReset();
        return;
    }
    uint32_t length = 0;
    if (s_action == kZRDragActionMove) {
        uint32_t at = 0;
        if (field->MoveSelectedText(index, std::move(paragraphs), &at, &length))
            field->SelectRange(at, at + length);
    } else if (field->InsertParagraphsAt(index, index, std::move(paragraphs), &length)) {
        field->SelectRange(index, index + length);
    }
    ZRErrorReset();
    if (held.IsValid())
        field->SignalTextChanged();
}

void Drop()
{
    ZRObjectHandle source(ZRdragsource);
    ZRObjectHandle destination(ZRdragdestination);
    if (!destination.IsValid() || s_action == kZRDragActionNone) {
        if (ZRObject* object = source.Get())
            object->SendMessage(ZREngineName<"dragEnd">());
        return;
    }
    ZRField* destinationField = AsField(destination.Get());
    ZRdropfield.Clear();
    ZRdropindex = 0;
    if (destinationField != nullptr) {
        ZRdropfield.Assign(destinationField);
        if (s_destinationTakesText)
            ZRdropindex = IndexAtPoint(destinationField, ZRmousex, ZRmousey);
    }
    const bool sourceDragsText = s_sourceDragsText && AsField(source.Get()) != nullptr;
    const bool destinationTakesText = s_destinationTakesText && destinationField != nullptr;
    if (sourceDragsText && destinationTakesText && source.Get() == destination.Get()) {
        DropWithinField(destinationField);
        return;
    }
    uint32_t start = 0, end = 0;
    if (sourceDragsText)
        AsField(source.Get())->GetSelectedRange(&start, &end);
    const bool dropHandled = IsHandled(destination.Get()->SendMessage(ZREngineName<"dragDrop">()));
    if (!dropHandled && destinationTakesText && destination.IsValid())
        DropTextInto(destinationField, ZRdropindex);
    bool endHandled = false;
    if (ZRObject* object = source.Get())
        endHandled = IsHandled(object->SendMessage(ZREngineName<"dragEnd">()));
    if (sourceDragsText && !endHandled && source.IsValid() && s_action == kZRDragActionMove)
        DeleteRange(AsField(source.Get()), start, end);
}

// The stack other than stack whose window is in front at window point (x, y) of stack's window,
// with the point in it; null over stack's own window, or none of the engine's.
ZRStack* OtherStackAt(ZRStack* stack, int16_t x, int16_t y, ZRPoint* local)
{
    ZRRectangle from, to;
    if (!ZRscreen->GetWindowContentRect(stack->GetWindow(), &from))
        return nullptr;
    const int32_t screenX = int32_t(from.x) + x, screenY = int32_t(from.y) + y;
    if (screenX < INT16_MIN || screenX > INT16_MAX || screenY < INT16_MIN || screenY > INT16_MAX)
        return nullptr;
    auto* found = dynamic_cast<ZRStack*>(ZRscreen->FindStackAtPoint(int16_t(screenX), int16_t(screenY)));
    if (found == nullptr || found == stack || !ZRscreen->GetWindowContentRect(found->GetWindow(), &to))
        return nullptr;
    *local = ZRPoint{int16_t(screenX - to.x), int16_t(screenY - to.y)};
    if (ZRrunloopservices.windowToStackPoint != nullptr)
        *local = ZRrunloopservices.windowToStackPoint(found, *local);
    return found;
}

// At the end of a drag, the control under the pointer was entered as a drop target only. With the
// pointer over it, it is entered as the mouse control now; elsewhere it is forgotten without a
// word. Either way a "mouseLeave" never comes without its "mouseEnter".
void EnterMouseControl(bool pointerOver)
{
    if (!pointerOver) {
        ZRmousecontrol.Clear();
        return;
    }
    if (ZRObject* control = ZRmousecontrol.Get())
        control->SendMessage(ZREngineName<"mouseEnter">());
}

// The drag leaves the other stack's window it was over: its controls get "dragLeave".
void LeaveOtherStack()
{
    ZRObjectHandle over(s_overStack);
    s_overStack.Clear();
    if (auto* stack = static_cast<ZRStack*>(over.Get()))
        stack->MouseLeave();
    s_action = kZRDragActionNone;
}

}  // namespace

bool ZRDragAndDropIsRunning()
{
    return s_running;
}

bool ZRDragAndDropIsOwnDrag()
{
    return s_running && !s_external;
}

uint32_t ZRDragAndDropGetImage()
{
    return s_image;
}
void ZRDragAndDropSetImage(uint32_t id)
{
    s_image = id;
}
ZRPoint ZRDragAndDropGetImageOffset()
{
    return s_imageOffset;
}
void ZRDragAndDropSetImageOffset(ZRPoint offset)
{
    s_imageOffset = offset;
}

uint32_t ZRDragAndDropGetAction()
{
    return s_action;
}
void ZRDragAndDropSetAction(uint32_t action)
{
    s_action = action;
}
uint32_t ZRDragAndDropGetAllowableActions()
{
    return s_allowable;
}
void ZRDragAndDropSetAllowableActions(uint32_t actions)
{
    s_allowable = actions;
}

void ZRDragAndDropResetForPress(int16_t x, int16_t y)
{
    if (s_running)
        return;
    s_action = kZRDragActionNone;
    s_allowable = 1u << 1;
    s_image = 0;
    s_attempted = false;
    s_pressX = x;
    s_pressY = y;
    ZRClipboard::Drag().Clear();
}

void ZRDragAndDropGetPressPoint(int16_t* x, int16_t* y)
{
    *x = s_pressX;
    *y = s_pressY;
}

bool ZRDragAndDropFollowPress(ZRStack* stack, uint16_t button, int16_t x, int16_t y)
{
    if (s_running)
        return true;
    if (s_attempted || std::max(std::abs(x - s_pressX), std::abs(y - s_pressY)) < ZRdragdelta)
        return false;
    s_attempted = true;
    ZRCard* card = stack->GetCurrentCard();
    ZRObject* pressed = ZRmousecontrol.Get();
    if (card == nullptr || pressed == nullptr)
        return false;
    ZRObjectHandle cardHeld(card);
    StartDrag(pressed);
    if (ZRClipboard::Drag().IsEmpty() || !ZRdragsource.IsValid()) {
        ZRdragsource.Clear();
        ZRClipboard::Drag().Clear();
        return false;
    }
    // The drag takes the mouse from the source: the card forgets the press and the control under
    // the mouse, which is entered again as a drop target.
    if (cardHeld.IsValid())
        card->MouseUp(button, true);
    if (cardHeld.IsValid())
        card->MouseLeave();
    s_running = true;
    s_outside = false;
    s_imageBitmap = CopyDragImage();
    return true;
}

bool ZRDragAndDropRelease(ZRStack*)
{
    if (!s_running)
        return false;
    ZRObjectHandle over(s_overStack);
    const bool outside = s_outside && !s_external;
    if (outside && ZRscreen != nullptr) {
        DropOutside(ZRscreen->DropDrag());
    } else {
        if (over.IsValid()) {
            ZRmousex = s_overX;
            ZRmousey = s_overY;
        }
        Drop();
    }
    ClearState();
    // The pointer stays over the stack the drag dropped on, which has it from now on.
    if (auto* stack = static_cast<ZRStack*>(over.Get()); stack != nullptr && ZRmousestack.Get() != stack) {
        ZRmousestack.Assign(stack);
        stack->SendMouseEnter();
    }
    EnterMouseControl(!outside);
    return true;
}

bool ZRDragAndDropCancel()
{
    if (!s_running || s_external)
        return false;
    ZRObjectHandle source(ZRdragsource);
    LeaveOtherStack();
    if (ZRObject* destination = ZRdragdestination.Get())
        ZRDragAndDropLeave(destination);
    s_action = kZRDragActionNone;
    if (ZRObject* object = source.Get())
        object->SendMessage(ZREngineName<"dragEnd">());
    const bool outside = s_outside;
    ClearState();
    EnterMouseControl(!outside);
    return true;
}

bool ZRDragAndDropTrackPointer(ZRStack* stack, int16_t x, int16_t y)
{
    if (!s_running || s_external || ZRscreen == nullptr || stack == nullptr)
        return false;
    uint32_t action = kZRDragActionNone;
    const bool outside =
        ZRscreen->TrackDrag(stack->GetWindow(), x, y, s_allowable, s_imageBitmap, s_imageOffset, &action);
    ZRPoint local{0, 0};
    ZRStack* over = outside ? nullptr : OtherStackAt(stack, x, y, &local);
    if (over != s_overStack.Get() && s_overStack.IsValid())
        LeaveOtherStack();
    if (over != nullptr) {
        // Another of the engine's windows takes the drag as one from another program, with the
        // engine's own board: its controls get the drag messages, and the source's window lets go.
        if (!s_overStack.IsValid()) {
            if (ZRmousestack.Get() == stack)
                stack->MouseLeave();
            if (ZRObject* destination = ZRdragdestination.Get())
                ZRDragAndDropLeave(destination);
            s_overStack.Assign(over);
            s_action = kZRDragActionNone;
        }
        s_outside = false;
        s_overX = local.x;
        s_overY = local.y;
        ZRmousex = local.x;
        ZRmousey = local.y;
        over->MouseMove(local.x, local.y);
        return true;
    }
    if (outside) {
        // Another program's window: no control of the engine is the destination.
        if (!s_outside && ZRdragdestination.IsValid())
            ZRDragAndDropLeave(ZRdragdestination.Get());
        s_action = action;
    } else if (s_outside) {
        s_action = kZRDragActionNone;
    }
    s_outside = outside;
    return outside;
}

void ZRDragAndDropWindowEnter(ZRStack* stack)
{
    // The engine's own drag keeps its board; a drag from outside brings its forms.
    if (s_running && !s_external)
        return;
    if (s_external && s_externalStack.Get() != stack)
        ZRDragAndDropWindowLeave(static_cast<ZRStack*>(s_externalStack.Get()));
    ZRClipboard::Drag().PullUpdates();
    ZRdragsource.Clear();
    s_action = kZRDragActionNone;
    s_allowable = (1u << 0) | (1u << 1) | (1u << 2);
    s_sourceDragsText = false;
    s_running = true;
    s_external = true;
    s_externalStack.Assign(stack);
    s_externalX = s_externalY = INT16_MIN;
    s_externalModifiers = ZRmodifierstate;
}

uint32_t ZRDragAndDropWindowMove(ZRStack* stack, int16_t x, int16_t y)
{
    if (!s_external || s_externalStack.Get() != stack)
        return kZRDragActionNone;
    // Keys pressed or released over the same point may change what the controls offer.
    if (x != s_externalX || y != s_externalY || ZRmodifierstate != s_externalModifiers) {
        s_externalX = x;
        s_externalY = y;
        s_externalModifiers = ZRmodifierstate;
        ZRmousex = x;
        ZRmousey = y;
        stack->MouseMove(x, y);
    }
    return s_externalStack.IsValid() ? s_action : kZRDragActionNone;
}

void ZRDragAndDropWindowLeave(ZRStack* stack)
{
    if (!s_external || s_externalStack.Get() != stack)
        return;
    if (stack != nullptr)
        stack->MouseLeave();
    s_external = false;
    s_externalStack.Clear();
    ClearState();
    s_action = kZRDragActionNone;
}

uint32_t ZRDragAndDropWindowDrop(ZRStack* stack)
{
    if (!s_external || s_externalStack.Get() != stack)
        return kZRDragActionNone;
    Drop();
    const uint32_t action = ZRdragdestination.IsValid() ? s_action : kZRDragActionNone;
    ZRObjectHandle held(stack);
    s_external = false;
    s_externalStack.Clear();
    ClearState();
    // The pointer was the dragging program's: the stack has it again only when it comes back.
    EnterMouseControl(false);
    if (held.IsValid())
        stack->MouseLeave();
    return action;
}

void ZRDragAndDropEnter(ZRObject* control)
{
    s_action = kZRDragActionNone;
    s_destinationTakesText = false;
    ZRdragdestination.Assign(control);
    ZRObjectHandle held(control);
    const ZRExecStatus status = control->SendMessage(ZREngineName<"dragEnter">());
    ZRField* field = held.IsValid() ? AsField(control) : nullptr;
    if (IsHandled(status) || field == nullptr || !field->CanEditText() || !ZRClipboard::Drag().HasTextInAnyForm())
        return;
    s_destinationTakesText = true;
    s_action = TextDropAction();
}

void ZRDragAndDropMove(ZRObject* control, int16_t x, int16_t y)
{
    ZRField* field = AsField(control);
    if (!s_running || !s_destinationTakesText || field == nullptr || !ZRdragdestination.Refers(field))
        return;
    const uint32_t index = IndexAtPoint(field, x, y);
    if (!ZRdropfield.Refers(field) || ZRdropindex != index) {
        ZRdropfield.Assign(field);
        ZRdropindex = index;
        field->Redraw();
    }
    s_action = TextDropAction();
}

bool ZRDragAndDropGetDropCaret(const ZRObject* field, uint32_t* index)
{
    if (!s_running || !s_destinationTakesText || field == nullptr || !ZRdropfield.Refers(field) ||
        !ZRdragdestination.Refers(field))
        return false;
    *index = ZRdropindex;
    return true;
}

void ZRDragAndDropForgetObject(const ZRObject* object)
{
    if (ZRdragsource.Refers(object)) {
        ZRdragsource.Clear();
        s_sourceDragsText = false;
    }
    if (ZRdragdestination.Refers(object)) {
        ZRdragdestination.Clear();
        s_destinationTakesText = false;
    }
    if (ZRdropfield.Refers(object))
        ZRdropfield.Clear();
}

void ZRDragAndDropLeave(ZRObject* control)
{
    s_action = kZRDragActionNone;
    s_destinationTakesText = false;
    ZRdragdestination.Clear();
    if (ZRField* field = AsField(control); field != nullptr && ZRdropfield.Refers(field)) {
        ZRdropfield.Clear();
        field->Redraw();
    }
    if (control != nullptr)
        control->SendMessage(ZREngineName<"dragLeave">());
}

namespace {

void LongIdOf(ZRExecContext& ctxt, ZRObject* object, ZRStringRef& r)
{
    if (object == nullptr || !object->CopyLongId(&r)) {
        ZRErrorReset();
        r = ZRRetain(kZREmptyString);
    }
    (void)ctxt;
}

}  // namespace

void ZRPasteboardEvalDragSource(ZRExecContext& ctxt, ZRStringRef& r)
{
    LongIdOf(ctxt, ZRdragsource.Get(), r);
}

void ZRPasteboardEvalDragDestination(ZRExecContext& ctxt, ZRStringRef& r)
{
    LongIdOf(ctxt, ZRdragdestination.Get(), r);
}

void ZRPasteboardEvalDropChunk(ZRExecContext& ctxt, ZRStringRef& r)
{
    auto* field = AsField(ZRdropfield.Get());
    if (field == nullptr || !field->DescribeChunk(ctxt, false, ZRdropindex, ZRdropindex, &r)) {
        ZRErrorReset();
        r = ZRRetain(kZREmptyString);
    }
}

namespace {

bool Resolve(ZRExecContext& ctxt, const ZRObjectHandle& needed, ZRObject* object, ZRObjectTarget& out)
{
    constexpr ZRScriptErrorCode kErrorNoObject = 92;
    out.Clear();
    if (!needed.IsValid()) {
        ctxt.ThrowError(kErrorNoObject);
        return false;
    }
    if (object != nullptr)
        out = ZRObjectTarget(object, 0);
    return true;
}

}  // namespace

bool ZRPasteboardResolveDragSource(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return Resolve(ctxt, ZRdragsource, ZRdragsource.Get(), out);
}

bool ZRPasteboardResolveDragDestination(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return Resolve(ctxt, ZRdragdestination, ZRdragdestination.Get(), out);
}

bool ZRPasteboardResolveDropField(ZRExecContext& ctxt, ZRObjectTarget& out)
{
    return Resolve(ctxt, ZRdragdestination, ZRdropfield.Get(), out);
}
