// The image's side of painting: editing begins at a paint tool's press on the image, when the
// pixels it shows become an editable rep, and ends when the stored data is wanted again (reading
// the text, saving, closing) or the pointer takes the image, when the edited pixels are stored by
// the paintcompression setting. While a paint tool is the tool, presses, moves and releases go to
// the editable rep instead of the control's own handling.
#include "controls/image.h"
#include "controls/image_paint.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "objects/rectangle.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"
#include "runtime/clipboard.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Moves an image into and out of a mutable rep and routes work to that rep while it is in place.
// BeginEditing installs it and EndEditing merges any pending action or selection, then stores its
// bitmap; between the two, GetEditingRep is non-null, and that test is what the other methods
// branch on. The mouse handlers first choose by tool between the control's handling and painting,
// and share the pressed state and the last position in m_paintMouse. Selection commands work
// through the same rep, while the selection outline is animated by a delayed message that the
// image sends to itself.
constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolImage = 11;
constexpr uint32_t kToolPointer = 16;
constexpr uint16_t kModifierControl = 2;

}  // namespace

uint32_t ZRImage::GetPaintTool()
{
    return GetEffectiveTool();
}

bool ZRImage::IsEditing() const
{
    return m_rep != nullptr && m_rep->GetType() == kZRImageRepTypeMutable;
}

ZRMutableImageRep* ZRImage::GetEditingRep() const
{
    return IsEditing() ? static_cast<ZRMutableImageRep*>(m_rep) : nullptr;
}

bool ZRImage::BeginEditing()
{
    // Content that refers to a file is never made editable, so a press with a paint tool on such
    // an image changes nothing.
    if (m_kind == kZRImageContentFile || !ZRStringIsEmpty(m_fileName.Get()))
        return false;
    // Calling this while already editing is harmless: the current rep and its unsaved pixels are
    // kept.
    if (IsEditing())
        return true;
    ZRImageBitmap* bitmap = CopyDisplayedBitmap();
    // With no pixels to copy, painting starts on a cleared canvas of the control's size. Each side
    // is at least 1, so a control of 0 by 20 gets a bitmap of 1 by 20.
    if (bitmap == nullptr) {
        const ZRRectangle& rect = GetRect();
        if (!ZRImageBitmapCreateCleared(rect.width < 1 ? 1 : rect.width, rect.height < 1 ? 1 : rect.height, &bitmap)) {
            ZRErrorReset();
            return false;
        }
        bitmap->hasMask = true;
    }
    ZRMutableImageRep* rep = nullptr;
    const bool made = ZRMutableImageRep::Create(this, bitmap, &rep);
    // Freed whether or not the rep was made, so the rep must not depend on this pointer.
    ZRImageBitmapFree(bitmap);
    if (!made) {
        ZRErrorReset();
        return false;
    }
    SetRep(rep);
    // Gives up the reference from Create; the image's own hold through SetRep keeps the rep alive
    // from here on.
    rep->Release();
    // The copied pixels are the ones displayed, so rotation and flips are already in them. Leaving
    // these values set would apply them a second time.
    m_angle = 0;
    m_flips = 0;
    SetFlag(false, kZRImageFlagAngle);
    return true;
}

// Turns the painted pixels back into stored content, and does nothing when no editing is under
// way. The order matters: the action and the selection must be finished before the bitmap is read,
// and the globals and undo records that point at this editing session go before the rep does.
void ZRImage::EndEditing()
{
    ZRMutableImageRep* rep = GetEditingRep();
    if (rep == nullptr)
        return;
    rep->EndAction();
    rep->DropSelection();
    if (ZRpaintedimage.Refers(this))
        ZRpaintedimage.Clear();
    if (ZReditedimage.Refers(this))
        ZReditedimage.Clear();
    // A paint record can be undone only through the editing rep. Clearing happens before
    // SetBitmap, while GetEditingRep still finds the rep that FreeUndo passes the call to.
    if (ZRUndoRecord* record = ZRundos.PeekFirst(this); record != nullptr && record->kind == ZRUndoKind::kImagePaint)
        ZRundos.Clear();
    // The rep stays alive through the store, which replaces it.
    rep->Retain();
    if (!SetBitmap(rep->GetBitmap(), false))
        ZRErrorReset();
    rep->Release();
}

void ZRImage::FlushEditing()
{
    if (IsEditing())
        EndEditing();
}

// Finishes the stroke and the selection but leaves the mutable rep in place, so painting can go on
// without storing and reopening the pixels.
void ZRImage::EndPaintAction()
{
    if (ZRMutableImageRep* rep = GetEditingRep()) {
        rep->EndAction();
        rep->DropSelection();
    }
}

// Without a selection the whole picture is rotated instead. FlipSelection differs: it returns
// false and leaves that case to its caller.
bool ZRImage::RotateSelection(int32_t degrees)
{
    if (ZRMutableImageRep* rep = GetEditingRep(); rep != nullptr && rep->HasSelection()) {
        rep->RotateSelection(degrees);
        return true;
    }
    return RotatePixels(degrees);
}

bool ZRImage::FlipSelection(bool horizontal)
{
    ZRMutableImageRep* rep = GetEditingRep();
    if (rep == nullptr || !rep->HasSelection())
        return false;
    rep->FlipSelection(horizontal);
    return true;
}

void ZRImage::StartSelectionOutline(uint32_t delay)
{
    if (ZRscreen == nullptr)
        return;
    // Any pending step is cancelled first, so that repeated starts leave one timer running rather
    // than several, which would advance the outline too fast.
    ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
    if (!ZRscreen->DelayMessage(this, ZREngineName<"internal">(), delay))
        ZRErrorReset();
}

void ZRImage::StopSelectionOutline()
{
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
}

// Handles one tick of the outline. False means the image is not being edited; true with no
// selection means the tick was taken but no further one is asked for, so the animation ends by
// itself.
bool ZRImage::StepSelectionOutline()
{
    ZRMutableImageRep* rep = GetEditingRep();
    if (rep == nullptr)
        return false;
    if (!rep->HasSelection())
        return true;
    // The phase runs through 0 to 7 and wraps, so 7 is followed by 0.
    ZRoutlinephase = uint8_t((ZRoutlinephase + 1) % 8);
    const ZRRectangle& rect = GetRect();
    // The selection rectangle is relative to the image, while redrawing needs card coordinates, so
    // the image's origin is added.
    const ZRRectangle card = ZRRectangleOffset(rep->GetSelectionRect(), rect.x, rect.y);
    LayerRedrawRect(card);
    if (m_magnified)
        RedrawMagnifierRect(card);
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(this, ZREngineName<"internal">(), ZRmovespeed))
        ZRErrorReset();
    return true;
}

ZRImage* ZRImage::GetPaintSelectionImage()
{
    auto* image = dynamic_cast<ZRImage*>(ZReditedimage.Get());
    ZRMutableImageRep* rep = image != nullptr ? image->GetEditingRep() : nullptr;
    return rep != nullptr && rep->HasSelection() ? image : nullptr;
}

// The edited image is tried before the painted one. Either counts only while it still has its
// mutable rep and a paint tool is in effect.
ZRImage* ZRImage::GetPaintTarget()
{
    for (ZRObjectHandle* held : {&ZReditedimage, &ZRpaintedimage})
        if (auto* image = dynamic_cast<ZRImage*>(held->Get());
            image != nullptr && image->IsEditing() && ZRPaintIsPaintTool(image->GetPaintTool()))
            return image;
    return nullptr;
}

bool ZRImage::CopySelection()
{
    ZRMutableImageRep* rep = GetEditingRep();
    if (rep == nullptr)
        return false;
    ZRImageBitmap* pixels = nullptr;
    ZRAutoRef<ZRDataRef> png;
    if (!rep->CopySelection(&pixels)) {
        ZRErrorReset();
        return false;
    }
    // Encoding comes before the clipboard is locked, so a failure here leaves the clipboard's
    // present contents alone.
    const bool encoded = ZRImageBitmapEncodePNG(pixels, png.Out());
    ZRImageBitmapFree(pixels);
    if (!encoded) {
        ZRErrorReset();
        return false;
    }
    ZRClipboard& board = ZRClipboard::System();
    if (!board.LockForReplace())
        return false;
    const bool added = board.AddImage(png.Get());
    // Unlock runs even when adding failed, since the lock must not outlive this call; success
    // needs both results.
    const bool pushed = board.Unlock();
    ZRErrorReset();
    return added && pushed;
}

bool ZRImage::CutSelection()
{
    // Pixels are deleted only once the copy has succeeded, so a failed cut loses nothing.
    if (!CopySelection())
        return false;
    if (ZRMutableImageRep* rep = GetEditingRep())
        rep->DeleteSelection();
    Redraw();
    return true;
}

bool ZRImage::PasteImage(ZRDataRef picture)
{
    // A temporary image decodes the data, which lets any picture that SetText accepts be pasted.
    // Sizes above 65535 are refused because the rectangle's sides are 16-bit: 65536 would become
    // 0.
    ZRImage source;
    uint32_t width = 0, height = 0;
    if (!source.SetText(picture) || !source.GetContentSize(&width, &height) || width == 0 || height == 0 ||
        width > 65535 || height > 65535) {
        ZRErrorReset();
        return false;
    }
    source.SetRect(ZRRectangle{0, 0, uint16_t(width), uint16_t(height)});
    ZRImageBitmap* pixels = source.CopyDisplayedBitmap();
    // The picture is decoded before editing begins, so unreadable data does not turn this image
    // into an editable one.
    if (pixels == nullptr || !BeginEditing()) {
        ZRImageBitmapFree(pixels);
        ZRErrorReset();
        return false;
    }
    const bool pasted = GetEditingRep()->PasteAsSelection(pixels);
    ZRImageBitmapFree(pixels);
    if (!pasted)
        ZRErrorReset();
    return pasted;
}

void ZRImage::Undo(ZRUndoRecord* record)
{
    if (record->kind != ZRUndoKind::kImagePaint) {
        ZRControl::Undo(record);
        return;
    }
    if (ZRMutableImageRep* rep = GetEditingRep())
        rep->Undo();
}

void ZRImage::FreeUndo(ZRUndoRecord* record)
{
    if (record->kind != ZRUndoKind::kImagePaint) {
        ZRControl::FreeUndo(record);
        return;
    }
    if (ZRMutableImageRep* rep = GetEditingRep())
        rep->FreeUndo();
}

bool ZRImage::MouseMove(int16_t x, int16_t y)
{
    const uint32_t tool = GetPaintTool();
    // Over a transparent pixel the control's own hit test finds the mouse outside the image.
    if (!ZRPaintIsPaintTool(tool))
        return ZRControl::MouseMove(x, y);
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    // Kept before anything can return early, because MouseDown receives no coordinates and takes
    // the press position from here.
    m_paintMouse = ZRPoint{x, y};
    if (MagnifyAreaMouseMove())
        return true;
    if (ZRMutableImageRep* rep = GetEditingRep(); rep != nullptr && rep->MouseMove(x, y))
        return true;
    if (GetState(kZRControlStatePressed))
        return true;
    if (!ZRRectangleContainsPoint(GetRect(), x, y) || !ZRStringIsEmpty(m_fileName.Get()))
        return false;
    SendPointMessage(ZREngineName<"mouseMove">(), x, y);
    return true;
}

bool ZRImage::MouseDown(uint16_t button)
{
    const uint32_t tool = GetPaintTool();
    if (!ZRPaintIsPaintTool(tool)) {
        const bool pointer = (tool == kToolPointer || tool == kToolImage) && button == 1;
        if (pointer) {
            if (m_magnified)
                CloseMagnifier(true);
            EndEditing();
        }
        // The control's handler may run code that deletes this image. The handle is tested before
        // any member is read again.
        const ZRObjectHandle self(this);
        const bool handled = ZRControl::MouseDown(button);
        // Control on a handle crops: the pixels of a picture the image holds keep their size.
        if (pointer && self.IsValid() && GetState(kZRControlStateEdges) && (ZRmodifierstate & kModifierControl) != 0 &&
            m_kind == kZRImageContentStored && m_rep != nullptr && m_rep->GetType() != kZRImageRepTypeVector) {
            // The size is noted at the press, before dragging changes the rectangle.
            m_cropResizing = true;
            m_preResizeWidth = GetRect().width;
            m_preResizeHeight = GetRect().height;
        }
        return handled;
    }
    if (GetState(kZRControlStatePressed))
        return false;
    SetState(true, kZRControlStatePressed);
    // Button 2 only sends its message and never paints. The pressed state is already set, so the
    // matching release is still accepted.
    if (button == 2) {
        SendNumberMessage(ZREngineName<"mouseDown">(), button);
        return true;
    }
    if (MagnifyAreaMouseDown())
        return true;
    // Control-click with a drawing tool opens the magnifier on the point, or closes it.
    const bool drawing = tool == kZRPaintToolBrush || tool == kZRPaintToolEraser || tool == kZRPaintToolPencil ||
                         tool == kZRPaintToolSpray;
    if (drawing && (ZRmodifierstate & kModifierControl) != 0) {
        if (m_magnified)
            CloseMagnifier(true);
        else
            OpenMagnifier(m_paintMouse.x - GetRect().x, m_paintMouse.y - GetRect().y);
        return true;
    }
    if (ZRMutableImageRep* rep = GetEditingRep(); rep != nullptr && rep->MouseDown(button))
        return true;
    // A press that cannot start editing is still reported as handled.
    if (!BeginEditing())
        return true;
    ZRMutableImageRep* rep = GetEditingRep();
    // A new rep has seen no mouse movement, so the last position is passed on before the press;
    // otherwise the action would not start under the pointer.
    rep->MouseMove(m_paintMouse.x, m_paintMouse.y);
    rep->MouseDown(button);
    return true;
}

bool ZRImage::MouseUp(uint16_t button, bool release)
{
    if (!ZRPaintIsPaintTool(GetPaintTool())) {
        // The crop is kept before the control's release reports the resize.
        if (button == 1 && GetState(kZRControlStatePressed))
            EndCropResize();
        // A release over a transparent pixel is not on the image.
        const ZRPoint at = GetMousePosition();
        return ZRControl::MouseUp(button, release || !IntersectsRect(ZRRectangle{at.x, at.y, 1, 1}));
    }
    if (!GetState(kZRControlStatePressed))
        return false;
    // Cleared before the magnifier or the rep sees the release, so an early return cannot leave
    // the image stuck in the pressed state.
    SetState(false, kZRControlStatePressed);
    if (MagnifyAreaMouseUp())
        return true;
    if (ZRMutableImageRep* rep = GetEditingRep())
        rep->MouseUp(button);
    return true;
}

bool ZRImage::MouseDoubleDown(uint16_t button)
{
    // No tool test here: an editing rep is offered the double click first, and the control gets it
    // only if the rep declines.
    if (ZRMutableImageRep* rep = GetEditingRep(); rep != nullptr && rep->MouseDoubleDown(button))
        return true;
    return ZRControl::MouseDoubleDown(button);
}

bool ZRImage::MouseDoubleUp(uint16_t button)
{
    if (ZRMutableImageRep* rep = GetEditingRep(); rep != nullptr && rep->MouseDoubleUp(button))
        return true;
    return ZRControl::MouseDoubleUp(button);
}
