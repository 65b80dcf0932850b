// Controls edited on the card under the pointer tool: selected by a click, moved by a drag (the
// whole selection moves, ZRSelectedList::DragTo), resized by one of the eight handles, and drawn
// out with a creation tool. The edit bits of the state (kZRControlStateEditing) live from the
// press to its release. Every message may run a handler that deletes the control, so the steps
// after one look at the control's handle first.
#include <algorithm>
#include <cmath>

#include "controls/control.h"
#include "controls/control_edit.h"
#include "controls/group.h"
#include "controls/image_paint.h"
#include "exec/exec_context.h"
#include "objects/card.h"
#include "objects/grid.h"
#include "objects/object_pointer.h"
#include "objects/rectangle.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "render/context.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "widgets/widget.h"

uint16_t ZRhandlesize = 8;
double ZRresizeaspect = 1.0;
bool ZRdragcommandrunning = false;

namespace {

constexpr uint16_t kModifierShift = 1;
constexpr uint16_t kModifierControl = 2;
constexpr uint16_t kModifierOption = 4;
constexpr uint16_t kLookMacintosh = 4;
// The change kinds reported to change listeners as a resize starts and ends.
constexpr uint8_t kChangeResizeStarted = 2;
constexpr uint8_t kChangeResizeEnded = 4;

int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t ClampSize(int32_t value)
{
    return uint16_t(std::clamp<int32_t>(value, 0, UINT16_MAX));
}

// The index of the handle at the point, the highest index first (each grown by a pixel), or -1.
int HandleIndexAt(const ZRRectangle& rect, int16_t x, int16_t y)
{
    const std::array<ZRRectangle, 8> handles = ZRControl::GetSelectionHandles(rect);
    for (int i = 7; i >= 0; --i)
        if (ZRRectangleContainsPoint(ZRRectangleInset(handles[size_t(i)], -1), x, y))
            return i;
    return -1;
}

// The child of owner that holds control (the control itself, or a group it lies in); null when
// control does not lie in owner.
ZRObject* ChildHolding(ZRObject* owner, ZRObject* control)
{
    for (ZRObject* at = control; at != nullptr && at->GetType() >= kZRObjectTypeGroup; at = at->GetParent())
        if (at->GetParent() == owner)
            return at;
    return nullptr;
}

// Puts a deleted control's copy back into owner (on the card) at the layer it had: just above the
// control now one layer below, as the bottom member of a group when that control is the group,
// and on top when the layer lies past the owner's controls.
void PutBack(ZRControl* control, ZRObject* owner, ZRCard* card, uint32_t layer)
{
    ZRObject* below = layer >= 2 ? card->GetNthControl(layer - 1) : nullptr;
    ZRObject* before = nullptr;
    if (layer < 2 || below == owner)
        before = ZRLayerBottom(owner);
    else if (ZRObject* sibling = ChildHolding(owner, below))
        before = ZRLayerAbove(owner, sibling);
    control->SetParent(owner);
    owner->InsertChild(control, before);
    control->RedrawIfOpen();
    control->ResizeParentGroup();
}

// Undoing a deletion: the kept control comes back where it was, selected.
void PutBackDeleted(ZRControl* kept, ZRUndoRecord* record)
{
    // A deleted control's parent is its stack (its card, when that card was closed), or nothing
    // once the stack went too.
    ZRObject* parent = kept->GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeCard)
        parent = parent->GetParent();
    auto* stack = dynamic_cast<ZRStack*>(parent);
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card == nullptr)
        return;
    // Back in the group it left when that group is still on the card, else on the card.
    ZRObject* owner = record->owner.Get();
    if (owner == nullptr || owner->GetType() != kZRObjectTypeGroup ||
        ZRControlCardOf(static_cast<ZRGroup*>(owner)) != card)
        owner = card;
    // Deletion took the control's handle away for good, so a copy with its id and everything it
    // holds takes its place.
    ZRControl* copy = kept->Clone();
    if (copy == nullptr) {
        ZRErrorReset();
        return;
    }
    copy->SetState(false, kZRObjectStateSelected | kZRControlStateEditing | kZRControlStatePressed);
    const ZRObjectHandle made(copy);
    PutBack(copy, owner, card, record->layer);
    if (!made.IsValid())
        return;
    {
        const bool locked = ZRlockmessages;
        ZRlockmessages = true;
        if (!ZRselected.Add(copy, false))
            ZRErrorReset();
        ZRlockmessages = locked;
    }
    // Heard once the running handler waits: undo may be putting back more controls.
    if (ZRscreen != nullptr &&
        !ZRscreen->PostPendingMessage(copy, ZREngineName<"selectedObjectChanged">(), nullptr, nullptr))
        ZRErrorReset();
    record->kind = ZRUndoKind::kCreatedControl;
    record->kept = nullptr;
    record->restored = made;
}

}  // namespace

ZRCard* ZRControlCardOf(ZRControl* control)
{
    ZRObject* at = control->GetParent();
    while (at != nullptr && at->GetType() == kZRObjectTypeGroup)
        at = at->GetParent();
    return at != nullptr && at->GetType() == kZRObjectTypeCard ? static_cast<ZRCard*>(at) : nullptr;
}

bool ZRControlDeleteForUndo(ZRControl* control, ZRUndoRecord* record)
{
    uint32_t layer = 0;
    if (ZRCard* card = ZRControlCardOf(control);
        card == nullptr || !card->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, control, &layer, false))
        layer = 0;
    ZRObjectHandle owner(control->GetParent());
    control->Deselect();
    const bool deleted = control->GetType() == kZRObjectTypeWidget
                             ? static_cast<ZRWidget*>(control)->DeleteKeepingState(true)
                             : control->Delete(true);
    // Refused, or deleted for good by a handler of its deletion message.
    if (!deleted)
        return false;
    record->kind = ZRUndoKind::kDeletedControl;
    record->layer = layer;
    record->owner = std::move(owner);
    record->kept = control;
    return true;
}

ZRDragCommandScope::ZRDragCommandScope() : m_saved(ZRdragcommandrunning)
{
    ZRdragcommandrunning = true;
    ZRselected.Redraw();
}

ZRDragCommandScope::~ZRDragCommandScope()
{
    ZRdragcommandrunning = m_saved;
    ZRselected.Redraw();
}

void ZRControl::RedrawSelectionArea()
{
    if (GetOpenCount() == 0)
        return;
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    if (ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr)
        card->InvalidateRect(GetRect());
}

void ZRControl::Select()
{
    ZRObject::Select();
    FocusOut();
    RedrawSelectionArea();
}

void ZRControl::Deselect()
{
    if (!GetState(kZRObjectStateSelected))
        return;
    RedrawSelectionArea();
    SetState(false, kZRObjectStateSelected | kZRControlStateEditing);
}

std::array<ZRRectangle, 8> ZRControl::GetSelectionHandles(const ZRRectangle& rect)
{
    const int32_t size = ZRhandlesize, half = size / 2;
    // Rounded down, so that a control narrower than a handle has its centre handle start left of it.
    auto centre = [size](int32_t start, int32_t extent) { return start + int32_t(std::floor((extent - size) / 2.0)); };
    const int32_t columns[3] = {rect.x - half, centre(rect.x, rect.width), rect.x + rect.width - half};
    const int32_t rows[3] = {rect.y - half, centre(rect.y, rect.height), rect.y + rect.height - half};
    auto at = [&](int column, int row) {
        return ZRRectangle{Clamp16(columns[column]), Clamp16(rows[row]), uint16_t(size), uint16_t(size)};
    };
    return {at(0, 0), at(1, 0), at(2, 0), at(0, 1), at(2, 1), at(0, 2), at(1, 2), at(2, 2)};
}

uint32_t ZRControl::HitSelectionHandle(int16_t x, int16_t y)
{
    if (GetFlag(kZRObjectFlagLockLocation))
        return 0;
    const ZRRectangle rect = GetRect();
    const int index = HandleIndexAt(rect, x, y);
    if (index < 0)
        return 0;
    uint32_t sides = 0;
    if (index <= 2) {
        sides |= kZRControlStateTopEdge;
        ZRgraboffsety = Clamp16(int32_t(y) - rect.y);
    } else if (index >= 5) {
        sides |= kZRControlStateBottomEdge;
        ZRgraboffsety = Clamp16(int32_t(rect.y) + rect.height - y);
    }
    if (index == 0 || index == 3 || index == 5) {
        sides |= kZRControlStateLeftEdge;
        ZRgraboffsetx = Clamp16(int32_t(x) - rect.x);
    } else if (index == 2 || index == 4 || index == 7) {
        sides |= kZRControlStateRightEdge;
        ZRgraboffsetx = Clamp16(int32_t(rect.x) + rect.width - x);
    }
    return sides;
}

bool ZRControl::IntersectsRect(const ZRRectangle& test)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    return !ZRRectangleIsEmpty(ZRRectangleIntersect(GetRect(), test));
}

void ZRControl::DrawSelection(ZRContext& context, const ZRRectangle&)
{
    if (!GetState(kZRObjectStateSelected) || ZRdragcommandrunning)
        return;
    const ZRRectangle rect = GetRect();
    context.SetOpacity(255);
    context.SetQuality(1);
    context.SetInk(kZRInkSrcCopy);
    ZRDrawSelectionMarquee(context, rect);
    const bool locked = GetFlag(kZRObjectFlagLockLocation);
    if (locked)
        context.SetFillStyle(kZRFillStyleStippled, nullptr, 0, 0);
    context.SetForeground(ZRselectionhandlecolor);
    for (const ZRRectangle& handle : GetSelectionHandles(rect))
        context.FillArc(handle, 0, 360, true);
    if (locked)
        context.SetFillStyle(kZRFillStyleSolid, nullptr, 0, 0);
    context.SetQuality(0);
}

void ZRControl::PointerMouseDown(bool dragAllowed)
{
    const ZRObjectHandle self(this);
    const ZRExecStatus status = SendNumberMessage(ZREngineName<"mouseDown">(), 1);
    if (!self.IsValid())
        return;
    // A handler that took the press keeps the selection as it is.
    if (status == kZRExecStatusNormal && !ZRexittotop)
        return;
    ZRexittotop = false;
    if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get())) {
        stack->SetFocus(nullptr);
        if (!self.IsValid())
            return;
    }
    FocusOut();
    if (!self.IsValid())
        return;
    const uint32_t sides = HitSelectionHandle(m_mouse.x, m_mouse.y);
    SetState(true, sides);
    const bool shift = (ZRmodifierstate & kModifierShift) != 0;
    if (!GetState(kZRObjectStateSelected)) {
        if (shift)
            ZRselected.Add(this, true);
        else
            ZRselected.SelectOnly(this);
    } else if (shift && sides == 0) {
        ZRselected.Remove(this, true);
        return;
    }
    if (!self.IsValid())
        return;
    if (ZRbuttonstate == 0) {
        SetState(false, kZRControlStateEditing);
    } else if (dragAllowed) {
        const ZRRectangle rect = GetRect();
        if (GetState(kZRControlStateEdges)) {
            ZRUndoRecord record;
            record.kind = ZRUndoKind::kRectangle;
            record.rect = rect;
            ZRundos.Clear();
            ZRundos.Add(this, record);
            // A control without width counts as one pixel wide, so that the ratio stays finite.
            ZRresizeaspect = double(rect.height) / std::max<uint16_t>(rect.width, 1);
            SendMessage(ZREngineName<"resizeControlStarted">());
            if (!self.IsValid())
                return;
        } else {
            SetState(true, kZRControlStateMoving);
            const uint16_t modifiers = ZRmodifierstate;
            const bool duplicate =
                ZRlookandfeel == kLookMacintosh
                    ? (modifiers & kModifierOption) != 0 && (modifiers & (kModifierShift | kModifierControl)) == 0
                    : (modifiers & kModifierControl) != 0 && (modifiers & (kModifierShift | kModifierOption)) == 0;
            ZRselected.SetStartPoint(m_mouse.x, m_mouse.y, duplicate);
        }
    }
    if (GetState(kZRControlStateEdges))
        MarkChanged(kChangeResizeStarted);
}

void ZRControl::PointerMouseUp(bool sendMessages, bool releasedOutside)
{
    const ZRObjectHandle self(this);
    const uint32_t old = GetState();
    SetState(false, kZRControlStateEditing);
    if ((old & kZRControlStateMoving) != 0) {
        // Recording the move tells the card undoChanged for each control moved, and a handler of
        // that may delete this one.
        if (ZRselected.EndDrag() && self.IsValid())
            SendMessage(ZREngineName<"moveControl">());
    } else if ((old & kZRControlStateCreating) != 0) {
        SendNewMessage();
    } else if ((old & kZRControlStateEdges) != 0) {
        SendMessage(ZREngineName<"resizeControl">());
        if (self.IsValid())
            SendMessage(ZREngineName<"resizeControlEnded">());
    }
    if (!self.IsValid())
        return;
    LayerRedrawAll();
    RedrawSelectionArea();
    if (sendMessages) {
        SendNumberMessage(releasedOutside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), 1);
        if (!self.IsValid())
            return;
    }
    if ((old & kZRControlStateEdges) != 0)
        MarkChanged(kChangeResizeEnded);
}

void ZRControl::ResizeByHandle(int16_t x, int16_t y)
{
    const ZRRectangle old = GetRect();
    int32_t left = old.x, top = old.y, width = old.width, height = old.height;
    if (GetState(kZRControlStateLeftEdge)) {
        const int32_t right = left + width;
        const int32_t newLeft = std::min<int32_t>(ZRAlignToGrid(Clamp16(int32_t(x) - ZRgraboffsetx)), right);
        width = right - newLeft;
        left = newLeft;
    } else if (GetState(kZRControlStateRightEdge)) {
        const int32_t newRight = ZRAlignToGrid(Clamp16(int32_t(x) + ZRgraboffsetx));
        width = newRight < left ? 0 : newRight - left;
    }
    if (GetState(kZRControlStateTopEdge)) {
        const int32_t bottom = top + height;
        const int32_t newTop = std::min<int32_t>(ZRAlignToGrid(Clamp16(int32_t(y) - ZRgraboffsety)), bottom);
        height = bottom - newTop;
        top = newTop;
    } else if (GetState(kZRControlStateBottomEdge)) {
        const int32_t newBottom = ZRAlignToGrid(Clamp16(int32_t(y) + ZRgraboffsety));
        height = newBottom < top ? 0 : newBottom - top;
    }

    const bool leftDragged = GetState(kZRControlStateLeftEdge), topDragged = GetState(kZRControlStateTopEdge);
    const double aspect = ZRresizeaspect;
    if ((ZRmodifierstate & kModifierShift) != 0 && aspect > 0 && std::isfinite(aspect)) {
        if (aspect < double(height) / std::max<int32_t>(width, 1)) {
            const int32_t kept = int32_t(std::min(width * aspect, double(UINT16_MAX)));
            if (topDragged)
                top += height - kept;
            height = kept;
        } else {
            const int32_t kept = int32_t(std::min(height / aspect, double(UINT16_MAX)));
            if (leftDragged)
                left += width - kept;
            width = kept;
        }
    } else if ((ZRmodifierstate & kModifierOption) != 0) {
        if (width < height) {
            if (topDragged)
                top += height - width;
            height = width;
        } else {
            if (leftDragged)
                left += width - height;
            width = height;
        }
    }
    m_mouse = ZRPoint{x, y};

    // Past the opposite edge the other edge is dragged from now on, and the content flips.
    const ZRObjectHandle self(this);
    if (GetState(kZRControlStateRightEdge) && x < left) {
        SetState(false, kZRControlStateRightEdge);
        SetState(true, kZRControlStateLeftEdge);
        FlipHorizontal();
    } else if (GetState(kZRControlStateLeftEdge) && x > left + width) {
        SetState(false, kZRControlStateLeftEdge);
        SetState(true, kZRControlStateRightEdge);
        FlipHorizontal();
    }
    if (GetState(kZRControlStateBottomEdge) && y < top) {
        SetState(false, kZRControlStateBottomEdge);
        SetState(true, kZRControlStateTopEdge);
        FlipVertical();
    } else if (GetState(kZRControlStateTopEdge) && y > top + height) {
        SetState(false, kZRControlStateTopEdge);
        SetState(true, kZRControlStateBottomEdge);
        FlipVertical();
    }

    if (ZRpaintsettings.centered) {
        if (left == old.x) {
            const int32_t newLeft = left + (int32_t(old.width) - width);
            width = width + old.x - newLeft;
            left = newLeft;
        }
        if (top == old.y) {
            const int32_t newTop = top + (int32_t(old.height) - height);
            height = height + old.y - newTop;
            top = newTop;
        }
    }
    SetRectWithHandles(ZRRectangle{Clamp16(left), Clamp16(top), ClampSize(width), ClampSize(height)});
}

void ZRControl::SetRectWithHandles(const ZRRectangle& rect)
{
    // A selected control's redraw takes its handles along.
    LayerSetRect(rect);
    ResizeParentGroup();
}

void ZRControl::StartCreation(int16_t x, int16_t y)
{
    x = ZRAlignToGrid(x);
    y = ZRAlignToGrid(y);
    SetGeometry(ZRRectangle{x, y, ZRhandlesize, ZRhandlesize});
    m_mouse = ZRPoint{Clamp16(int32_t(x) + ZRhandlesize - 1), Clamp16(int32_t(y) + ZRhandlesize - 1)};
    SetState(true, kZRControlStatePressed | kZRControlStateCreating);
    const ZRObjectHandle self(this);
    PointerMouseDown(false);
    if (self.IsValid())
        MouseMove(x, y);
}

void ZRControl::Undo(ZRUndoRecord* record)
{
    ZRRectangle rect = GetRect();
    switch (record->kind) {
    case ZRUndoKind::kDeletedControl:
        if (record->kept == this)
            PutBackDeleted(this, record);
        return;
    case ZRUndoKind::kCreatedControl:
        if (ZRControlDeleteForUndo(this, record))
            record->restored.Clear();
        return;
    case ZRUndoKind::kMove:
        if (GetFlag(kZRObjectFlagLockLocation))
            return;
        rect = ZRRectangleOffset(rect, -int32_t(record->dx), -int32_t(record->dy));
        record->dx = int16_t(-record->dx);
        record->dy = int16_t(-record->dy);
        break;
    case ZRUndoKind::kRectangle:
        std::swap(rect, record->rect);
        break;
    default:
        break;
    }
    SetRectWithHandles(rect);
}

// The control just above child in owner (a card or a group), or null when child is on top.
ZRObject* ZRLayerAbove(ZRObject* owner, ZRObject* child)
{
    if (owner->GetType() == kZRObjectTypeGroup) {
        auto* next = static_cast<ZRControl*>(child)->Next<ZRControl>();
        return next != static_cast<ZRGroup*>(owner)->GetControls() ? next : nullptr;
    }
    auto* card = static_cast<ZRCard*>(owner);
    ZRObjectPointer* reference = card->FindObjectPointer(static_cast<ZRControl*>(child));
    if (reference == nullptr)
        return nullptr;
    auto* next = reference->Next<ZRObjectPointer>();
    return next != card->GetObjectPointers() ? next->GetObject() : nullptr;
}

// The bottom control of a card or group, or null.
ZRObject* ZRLayerBottom(ZRObject* owner)
{
    if (owner->GetType() == kZRObjectTypeGroup)
        return static_cast<ZRGroup*>(owner)->GetControls();
    ZRObjectPointer* head = static_cast<ZRCard*>(owner)->GetObjectPointers();
    return head != nullptr ? head->GetObject() : nullptr;
}
