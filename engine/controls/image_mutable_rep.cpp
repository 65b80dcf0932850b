// The editable rep: the pixels an image shows while it is painted, the copy taken before the last
// action (undo swaps the two), the selection and its lifted pixels, and the mouse dispatch that
// starts, drags and ends the tools' actions. An action begins at a press and ends at the release,
// except a polygon's, which ends at a double click, a click on its first point or a click of the
// other button. The drawing tools themselves are in controls/image_paint_tools.cpp.
#include <algorithm>
#include <cmath>
#include <new>

#include "controls/control_edit.h"
#include "controls/image.h"
#include "controls/image_paint.h"
#include "foundation/error.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_graphics.h"
#include "images/image_bitmap_ops.h"
#include "images/image_transform.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "render/context.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// Mouse events arrive in card coordinates; MouseDown starts an action through BeginAction,
// MouseMove continues it through DragStep and EndAction closes it. RecordUndo runs before a tool
// changes pixels, and because it can run script that replaces this rep, a false result means its
// callers must stop. The state bits tell whether an action is under way, whether there is a
// selection, whether its pixels are lifted out of the bitmap and whether they are being moved.
// Lifted pixels live in their own bitmap until StampSelection draws them back. The globals hold
// what is shared between images: the tool to return to, the images last painted and selected in,
// and the phase of the outline.
ZRPaintSettings ZRpaintsettings;
// Set by a press of button 3 and kept until the action ends. For a polygon it also records which
// button started it, which is how MouseDown recognises a click of the other one.
bool ZRpainterase = false;
// The tool that was current before SelectAll or a paste switched to the select tool, or 0 when
// there is none to go back to.
uint32_t ZRpaintsavedtool = 0;
ZRRectangle ZRpaintshaperect = {0, 0, 0, 0};
// The image that holds the selection. BeginAction uses it to end the action in another image when
// the select tool is pressed here.
ZRObjectHandle ZReditedimage;
ZRObjectHandle ZRpaintedimage;
// Runs from 0 to 7 and serves both the selection's outline and the magnifier's.
uint8_t ZRoutlinephase = 0;
ZRPattern* ZRbrushpaintpattern = nullptr;
ZRPattern* ZRpenpaintpattern = nullptr;

namespace {

constexpr uint32_t kModifierControl = 2;
// Selections narrower or lower than this are dropped when the drag that made them ends.
constexpr uint16_t kSmallestSelection = 3;

}  // namespace

bool ZRPaintIsPaintTool(uint32_t tool)
{
    switch (tool) {
    case kZRPaintToolBrush:
    case kZRPaintToolBucket:
    case kZRPaintToolCurve:
    case kZRPaintToolDropper:
    case kZRPaintToolEraser:
    case kZRPaintToolLasso:
    case kZRPaintToolLine:
    case kZRPaintToolOval:
    case kZRPaintToolPencil:
    case kZRPaintToolPolygon:
    case kZRPaintToolRectangle:
    case kZRPaintToolRegularPolygon:
    case kZRPaintToolRoundRectangle:
    case kZRPaintToolSelect:
    case kZRPaintToolSpray:
        return true;
    default:
        return false;
    }
}

ZRMutableImageRep::ZRMutableImageRep(ZRImage* image) : m_image(image) {}

// Copies the caller's bitmap, which stays the caller's, and hands back a rep retained once on the
// caller's behalf. On failure outRep is left as it was.
bool ZRMutableImageRep::Create(ZRImage* image, const ZRImageBitmap* bitmap, ZRMutableImageRep** outRep)
{
    auto* rep = new (std::nothrow) ZRMutableImageRep(image);
    if (rep == nullptr)
        return ZRErrorThrowOutOfMemory();
    if (!ZRImageBitmapCopy(bitmap, &rep->m_bitmap)) {
        delete rep;
        return false;
    }
    rep->Retain();
    *outRep = rep;
    return true;
}

ZRMutableImageRep::~ZRMutableImageRep()
{
    // A lock holds a reference, so the locked copy is normally gone by the time the last reference
    // is released.
    for (ZRImageBitmap* bitmap : {m_locked, m_bitmap, m_selection, m_undo, m_beforeShape})
        ZRImageBitmapFree(bitmap);
}

bool ZRMutableImageRep::GetFrameDuration(uint32_t index, uint32_t* outDuration)
{
    if (index != 0)
        return false;
    *outDuration = 0;
    return true;
}

// Hands out a copy, so painting can go on without changing the frame under its reader. There is
// one slot for it: a second lock fails until the first is undone. The reference taken here keeps
// the rep alive until then.
bool ZRMutableImageRep::LockBitmapFrame(uint32_t index, float, ZRImageBitmap** outBitmap)
{
    if (index != 0 || m_locked != nullptr)
        return false;
    if (!ZRImageBitmapCopy(m_bitmap, &m_locked))
        return false;
    Retain();
    *outBitmap = m_locked;
    return true;
}

void ZRMutableImageRep::UnlockBitmapFrame(uint32_t, ZRImageBitmap* bitmap)
{
    if (bitmap == nullptr || bitmap != m_locked)
        return;
    ZRImageBitmapFree(m_locked);
    m_locked = nullptr;
    // Last, because it may give up the final reference and destroy this rep.
    Release();
}

// Unlike the bitmap lock this can be held several times at once, since each frame gets its own
// image and its own reference.
bool ZRMutableImageRep::LockImageFrame(uint32_t index, float, ZRImageGFrame* outFrame)
{
    if (index != 0 || !ZRImageBitmapCopyToGImage(m_bitmap, false, &outFrame->image))
        return false;
    outFrame->xScale = outFrame->yScale = 1.0f;
    Retain();
    return true;
}

void ZRMutableImageRep::UnlockImageFrame(uint32_t, ZRImageGFrame* frame)
{
    ZRGImageRelease(frame->image);
    frame->image = nullptr;
    Release();
}

bool ZRMutableImageRep::GetGeometry(uint32_t* outWidth, uint32_t* outHeight)
{
    *outWidth = m_bitmap->width;
    *outHeight = m_bitmap->height;
    return true;
}

bool ZRMutableImageRep::GetMetadata(ZRImageMetadata* outMetadata)
{
    *outMetadata = m_metadata;
    return true;
}

// --- Coordinates and redrawing

ZRImage* ZRMutableImageRep::Image() const
{
    // Null when the image no longer exists; the callers below test for it and go on without
    // redrawing or messages.
    return static_cast<ZRImage*>(m_image.Get());
}

ZRPoint ZRMutableImageRep::Origin() const
{
    const ZRImage* image = Image();
    if (image == nullptr)
        return {0, 0};
    return {image->GetRect().x, image->GetRect().y};
}

// The result may be negative or past the edge when the mouse is outside the image: with the image
// at x 100, card x 125 gives 25 and card x 90 gives -10. Callers that index pixels must check it.
ZRPoint ZRMutableImageRep::ToBitmap(ZRPoint card) const
{
    const ZRPoint origin = Origin();
    return {int16_t(card.x - origin.x), int16_t(card.y - origin.y)};
}

uint32_t ZRMutableImageRep::Tool() const
{
    ZRImage* image = Image();
    // The image's own choice of tool comes first; the global one stands in when the image is gone.
    return image != nullptr ? image->GetPaintTool() : ZRtool;
}

ZRRectangle ZRMutableImageRep::BitmapBounds() const
{
    return {0, 0, uint16_t(m_bitmap->width), uint16_t(m_bitmap->height)};
}

// Takes bitmap coordinates. An empty rectangle is ignored, which lets the action steps pass their
// zero rectangle when they drew nothing.
void ZRMutableImageRep::RedrawBitmapRect(const ZRRectangle& rect)
{
    ZRImage* image = Image();
    if (image == nullptr || ZRRectangleIsEmpty(rect))
        return;
    const ZRPoint origin = Origin();
    const ZRRectangle card = ZRRectangleOffset(rect, origin.x, origin.y);
    image->LayerRedrawRect(card);
    if (image->IsMagnified())
        image->RedrawMagnifierRect(card);
}

void ZRMutableImageRep::RedrawAll()
{
    RedrawBitmapRect(BitmapBounds());
}

// The slot is freed before the copy is made, so the source must not be the slot's own bitmap. A
// null source just empties the slot.
void ZRMutableImageRep::ReplaceBitmap(ZRImageBitmap*& slot, const ZRImageBitmap* source)
{
    ZRImageBitmapFree(slot);
    slot = nullptr;
    if (source != nullptr && !ZRImageBitmapCopy(source, &slot)) {
        // Without the copy the step goes on without it (no undo, no rubber band restore).
        ZRErrorReset();
        slot = nullptr;
    }
}

// --- Mouse

bool ZRMutableImageRep::MouseMove(int16_t x, int16_t y)
{
    // Stored before anything else, since DragStep and a later press both read the position from
    // here.
    m_current = {x, y};
    if ((m_state & (kStateActing | kStateMoving)) != 0) {
        DragStep();
        return true;
    }
    // A change of tool is noticed here, at the next mouse move outside an action: the selection is
    // stamped back and dropped.
    if (HasSelection() && Tool() != kZRPaintToolSelect)
        DropSelection();
    return false;
}

bool ZRMutableImageRep::MouseDown(uint16_t button)
{
    if (button != 1 && button != 3)
        return false;
    // Not while a polygon is under way, where the flag still has to tell which button began it.
    if (button == 3 && !IsActing())
        ZRpainterase = true;
    if (IsActing()) {
        // Only a polygon is still under way at a press: the click adds a vertex or closes it.
        const bool onFirst = !m_points.empty() && m_points.front() == m_current;
        // True when the button differs from the one that started the polygon. Begun with button 1
        // the flag is false, so button 3 compares false with false and ends it, while button 1
        // compares true with false and adds a point.
        const bool otherButton = (button == 1) == ZRpainterase;
        if (onFirst || otherButton) {
            // Repeating the first point closes the outline. Vertices stop one short of the limit
            // below, so there is room left for it.
            if (onFirst && m_points.size() < kZRPaintMostPoints)
                m_points.push_back(m_current);
            EndAction();
            ZRpainterase = false;
        } else if (m_points.size() < kZRPaintMostPoints - 1) {
            m_points.push_back(m_current);
            // The edge just finished becomes part of the copy that the rubber band is restored
            // from; without this the next drag would wipe it out. The new vertex is then the
            // anchor of the next edge.
            ReplaceBitmap(m_beforeShape, m_bitmap);
            m_anchor = m_current;
        }
        return true;
    }
    // The clicks that add a polygon's points may land outside the image, even outside the window.
    if (Tool() == kZRPaintToolPolygon && ZRscreen != nullptr)
        if (ZRImage* image = Image())
            if (auto* stack = dynamic_cast<ZRStack*>(image->GetStack().Get());
                stack != nullptr && stack->GetWindow() != nullptr)
                ZRscreen->GrabPointer(stack->GetWindow());
    BeginAction();
    return true;
}

bool ZRMutableImageRep::MouseUp(uint16_t)
{
    switch (Tool()) {
    case 1:   // browse
    case 10:  // help
    case 11:  // image
    case 16:  // pointer
        return false;
    default:
        break;
    }
    // A polygon lives on between clicks, so its release ends nothing and the erase flag stays set
    // for the test in MouseDown. The tool of the press is asked, as the current tool may have
    // changed since.
    if (m_actionTool == kZRPaintToolPolygon && IsActing())
        return true;
    if ((m_state & (kStateActing | kStateMoving)) != 0)
        EndAction();
    ZRpainterase = false;
    return true;
}

bool ZRMutableImageRep::MouseDoubleDown(uint16_t button)
{
    // Button 3 counts only for a polygon it started itself. No point is added here; the polygon
    // ends when the double click is released.
    return m_actionTool == kZRPaintToolPolygon && IsActing() && (button == 1 || (button == 3 && ZRpainterase));
}

bool ZRMutableImageRep::MouseDoubleUp(uint16_t button)
{
    if (!MouseDoubleDown(button))
        return false;
    EndAction();
    ZRpainterase = false;
    return true;
}

// Makes the undo copy and returns whether the caller may go on. After false this rep may already
// be destroyed, so the caller must return without touching a member.
bool ZRMutableImageRep::RecordUndo()
{
    m_state |= kStateChanged;
    ZRImage* image = Image();
    m_recordingUndo = true;
    // The list is emptied first, so painting leaves one step to undo.
    ZRundos.Clear();
    if (image != nullptr) {
        ZRUndoRecord record;
        record.kind = ZRUndoKind::kImagePaint;
        // The image outlasts the card's undoChanged, but a handler that flips, crops or sets its
        // pixels stores them and lets this rep go.
        Retain();
        if (!ZRundos.Add(image, record))
            ZRErrorReset();
        // The handler may have given the image another rep. The recording flag is then reset
        // before Release, because nothing of this object may be used after it.
        if (image->GetEditingRep() != this) {
            m_recordingUndo = false;
            Release();
            return false;
        }
        Release();
    }
    // If memory for the copy runs out the action still goes ahead, and Undo then finds no copy and
    // does nothing.
    ReplaceBitmap(m_undo, m_bitmap);
    m_recordingUndo = false;
    return true;
}

void ZRMutableImageRep::BeginAction()
{
    ZRImage* image = Image();
    ZRpaintedimage.Assign(image);
    m_anchor = m_current;
    const uint32_t tool = Tool();
    // Fixed for the length of the action: DragStep and EndAction go by this, so switching tools in
    // the middle of a drag still ends what was begun.
    m_actionTool = tool;
    if (tool == kZRPaintToolSelect) {
        ZRImage* holder = static_cast<ZRImage*>(ZReditedimage.Get());
        if (holder != nullptr && holder != image)
            holder->EndPaintAction();
    }
    // Picking a colour changes no pixels, so it leaves the undo copy alone and never sets the
    // acting state.
    if (tool == kZRPaintToolDropper) {
        PickColor();
        return;
    }
    if (!RecordUndo())
        return;
    ZRRectangle redraw = {0, 0, 0, 0};
    const ZRPoint point = ToBitmap(m_current);
    switch (tool) {
    case kZRPaintToolBrush:
    case kZRPaintToolEraser:
    case kZRPaintToolSpray:
        // The stroke needs its mask. Without one the acting state stays off, and the drags and the
        // release that follow do nothing.
        if (AllocateMask()) {
            redraw = StrokeStep();
            m_state |= kStateActing;
        }
        break;
    case kZRPaintToolBucket:
        // The fill is complete at the press, so no acting state is set, and it needs a starting
        // pixel inside the bitmap.
        if (ZRRectangleContainsPoint(BitmapBounds(), point.x, point.y))
            BucketFill();
        break;
    case kZRPaintToolLine:
    case kZRPaintToolOval:
    case kZRPaintToolRectangle:
    case kZRPaintToolRoundRectangle:
    case kZRPaintToolRegularPolygon:
        StartShape();
        redraw = DrawShape(tool, true);
        break;
    case kZRPaintToolPolygon:
        StartShape();
        redraw = DrawLine(true);
        // Assigning and not appending throws away points left from an earlier path.
        m_points.assign(1, m_current);
        break;
    case kZRPaintToolCurve:
        m_points.assign(1, m_current);
        m_state |= kStateActing;
        break;
    case kZRPaintToolPencil:
        m_state |= kStateActing;
        redraw = DrawPencil();
        break;
    case kZRPaintToolSelect:
    case kZRPaintToolLasso:
        // The selection redraws for itself or through its outline timer, so the rectangle for the
        // redraw below stays empty.
        SelectDown();
        break;
    default:
        break;
    }
    RedrawBitmapRect(redraw);
}

void ZRMutableImageRep::DragStep()
{
    ZRRectangle redraw = {0, 0, 0, 0};
    switch (m_actionTool) {
    case kZRPaintToolBrush:
    case kZRPaintToolEraser:
    case kZRPaintToolSpray:
        redraw = StrokeStep();
        break;
    case kZRPaintToolPencil:
        redraw = DrawPencil();
        break;
    case kZRPaintToolLine:
    case kZRPaintToolOval:
    case kZRPaintToolRectangle:
    case kZRPaintToolRoundRectangle:
    case kZRPaintToolRegularPolygon:
        redraw = DrawShape(m_actionTool, true);
        break;
    case kZRPaintToolPolygon:
        redraw = DrawLine(false);
        break;
    case kZRPaintToolCurve:
        redraw = CurveStep();
        break;
    case kZRPaintToolSelect:
    case kZRPaintToolLasso:
        // Draws its own union of old and new selection, so nothing is returned to redraw here.
        SelectDrag();
        break;
    default:
        break;
    }
    RedrawBitmapRect(redraw);
}

void ZRMutableImageRep::EndAction()
{
    // Read beforehand because a move counts as an action to end, too. The moving bit itself is
    // left for SelectEnd, which needs it to tell a move from a new selection.
    const bool moving = (m_state & kStateMoving) != 0;
    if (!IsActing() && !moving)
        return;
    m_state &= ~kStateActing;
    ZRRectangle redraw = {0, 0, 0, 0};
    switch (m_actionTool) {
    case kZRPaintToolBrush:
    case kZRPaintToolEraser:
    case kZRPaintToolSpray:
        FreeMask();
        break;
    case kZRPaintToolLine:
        if (!ZRpainterase)
            redraw = DrawLine(true);
        // The shape is final now, so the copy that the rubber band was restored from is no longer
        // needed. The slot is set to null so that the destructor doesn't free it again.
        ZRImageBitmapFree(m_beforeShape);
        m_beforeShape = nullptr;
        break;
    case kZRPaintToolOval:
    case kZRPaintToolRectangle:
    case kZRPaintToolRoundRectangle:
    case kZRPaintToolRegularPolygon:
        redraw = DrawShape(m_actionTool, true);
        ZRImageBitmapFree(m_beforeShape);
        m_beforeShape = nullptr;
        break;
    case kZRPaintToolPolygon:
    case kZRPaintToolCurve:
        // Gives back the pointer that MouseDown grabbed for a polygon; a curve grabs none.
        if (m_actionTool == kZRPaintToolPolygon && ZRscreen != nullptr)
            ZRscreen->UngrabPointer();
        FinishPath();
        break;
    case kZRPaintToolSelect:
    case kZRPaintToolLasso:
        SelectEnd();
        break;
    default:
        break;
    }
    RedrawBitmapRect(redraw);
}

// --- Undo

void ZRMutableImageRep::Undo()
{
    if (IsActing() || m_undo == nullptr)
        return;
    // Swapping keeps both versions, so calling this a second time brings the painting back. During
    // an action it does nothing, because the tool is still working on the bitmap.
    std::swap(m_bitmap, m_undo);
    RedrawAll();
}

void ZRMutableImageRep::FreeUndo()
{
    ZRImageBitmapFree(m_undo);
    // Undo then does nothing until RecordUndo makes a new copy.
    m_undo = nullptr;
}

// --- The select tool

void ZRMutableImageRep::SelectDown()
{
    // Moves and new selections both count from the aligned press.
    m_anchor = GridAligned(m_current);
    const ZRPoint point = ToBitmap(m_anchor);
    if (HasSelection()) {
        if (ZRRectangleContainsPoint(m_selectionRect, point.x, point.y)) {
            // The acting bit is set for a move as well, so that the release passes through
            // EndAction to SelectEnd.
            m_state |= kStateActing;
            StartMove();
            return;
        }
        // Copied first because DropSelection sets the global to 0. When there was a tool to go
        // back to, a click outside the selection restores it and starts no new selection.
        const uint32_t saved = ZRpaintsavedtool;
        DropSelection();
        if (saved != 0) {
            ZRtool = saved;
            return;
        }
    }
    // Starts at one pixel, cut to the bitmap, so a press outside the image gives an empty
    // rectangle that can still grow as the drag comes in.
    m_selectionRect = ZRRectangleIntersect(ZRRectangle{point.x, point.y, 1, 1}, BitmapBounds());
    m_state |= kStateSelection | kStateActing;
    ZReditedimage.Assign(Image());
    StartOutline(ZRmovespeed);
}

void ZRMutableImageRep::SelectDrag()
{
    const ZRPoint point = GridAligned(m_current);
    const ZRRectangle old = m_selectionRect;
    if ((m_state & kStateMoving) != 0) {
        ZRRectangle moved = ZRRectangleOffset(m_selectionRect, point.x - m_anchor.x, point.y - m_anchor.y);
        moved = ZRRectangleMoveInside(moved, 0, 0, m_bitmap->width, m_bitmap->height);
        // The anchor advances by what the selection really moved after being held inside the
        // bitmap. A selection at x 5 pulled 12 to the left moves 5, and the mouse must make up the
        // other 7 before it moves right again.
        m_anchor.x = int16_t(m_anchor.x + (moved.x - old.x));
        m_anchor.y = int16_t(m_anchor.y + (moved.y - old.y));
        m_selectionRect = moved;
        RedrawBitmapRect(ZRRectangleUnion(old, moved));
        return;
    }
    int32_t dx = point.x - m_anchor.x, dy = point.y - m_anchor.y;
    // With this modifier the selection is square, with the shorter side deciding and each
    // direction kept: a drag of -30 by 12 becomes -12 by 12.
    if ((ZRmodifierstate & 1) != 0) {
        const int32_t side = std::min(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -side : side;
        dy = dy < 0 ? -side : side;
    }
    ZRPoint start = m_anchor;
    // When drawing from the centre the anchor is the middle: an anchor at 50 and a drag of 10
    // spans 40 to 60.
    if (ZRpaintsettings.centered)
        start = {int16_t(m_anchor.x - dx), int16_t(m_anchor.y - dy)};
    const ZRPoint a = ToBitmap(start), b = ToBitmap({int16_t(m_anchor.x + dx), int16_t(m_anchor.y + dy)});
    const ZRRectangle spanned{int16_t(std::min(a.x, b.x)), int16_t(std::min(a.y, b.y)), uint16_t(std::abs(b.x - a.x)),
                              uint16_t(std::abs(b.y - a.y))};
    // Kept inside the bitmap, which is what lets Lift and the copies convert the position to
    // unsigned.
    m_selectionRect = ZRRectangleIntersectArea(spanned, 0, 0, m_bitmap->width, m_bitmap->height);
    RedrawBitmapRect(ZRRectangleUnion(old, m_selectionRect));
}

void ZRMutableImageRep::SelectEnd()
{
    if ((m_state & kStateMoving) != 0) {
        // The moved pixels stay lifted after the release, so they can be dragged again without
        // damaging what is below; DropSelection is what puts them down.
        m_state &= ~kStateMoving;
        return;
    }
    // One short side is enough, so a plain click, which leaves a single pixel, makes no selection.
    // There is nothing to stamp, as a selection just drawn has not been lifted.
    if (m_selectionRect.width < kSmallestSelection || m_selectionRect.height < kSmallestSelection) {
        const ZRRectangle old = m_selectionRect;
        m_state &= ~(kStateSelection | kStateLifted);
        ReleaseEdited();
        StopOutline();
        RedrawBitmapRect(old);
    }
}

// Copies the selected pixels into their own bitmap and, if clear is set, cuts them out of the
// image. When the copy fails the lifted bit stays off and the image is untouched, so no pixels are
// lost.
void ZRMutableImageRep::Lift(bool clear)
{
    ZRImageBitmapFree(m_selection);
    m_selection = nullptr;
    if (ZRRectangleIsEmpty(m_selectionRect) ||
        !ZRImageBitmapCopyRect(m_bitmap, uint32_t(m_selectionRect.x), uint32_t(m_selectionRect.y),
                               m_selectionRect.width, m_selectionRect.height, &m_selection)) {
        ZRErrorReset();
        m_selection = nullptr;
        return;
    }
    m_state |= kStateLifted;
    if (clear) {
        ZRImageBitmapClearRect(m_bitmap, m_selectionRect);
        // The hole may be the first transparency in the image, so the bitmap's flags are worked
        // out again.
        ZRImageBitmapCheckTransparency(m_bitmap);
    }
}

void ZRMutableImageRep::StartMove()
{
    m_state |= kStateMoving;
    // With control held the move leaves a duplicate behind. Pixels not yet lifted are copied
    // without cutting the hole; pixels already lifted are stamped where they are before the drag
    // carries them off.
    const bool copying = (ZRmodifierstate & kModifierControl) != 0;
    if (!IsSelectionLifted())
        Lift(!copying);
    else if (copying)
        StampSelection();
}

// Draws the lifted pixels into the image at the selection's place and keeps them lifted.
// DropSelection frees them afterwards, while a copying move goes on using them.
void ZRMutableImageRep::StampSelection()
{
    if (m_selection == nullptr)
        return;
    const bool hadMask = m_bitmap->hasMask;
    // The drawing context blends premultiplied pixels, whereas this rep keeps its bitmaps
    // unpremultiplied. The image is converted here and back again below, also when no context
    // could be made.
    ZRImageBitmapPremultiply(m_bitmap);
    ZRGContextRef context;
    if (ZRGContextCreateWithPixels(m_bitmap->width, m_bitmap->height, m_bitmap->stride, m_bitmap->pixels, true,
                                   &context)) {
        ZRGRaster raster;
        ZRImageBitmapGetRaster(m_selection, false, &raster);
        // The selection's pixels are stored unpremultiplied, so the raster has to say so;
        // otherwise pixels that are partly transparent would be blended too bright.
        if (raster.format == kZRGRasterFormatPremultiplied)
            raster.format = kZRGRasterFormatUnpremultiplied;
        ZRGContextDrawPixels(context, &raster,
                             ZRGRectangle{{float(m_selectionRect.x), float(m_selectionRect.y)},
                                          {float(m_selection->width), float(m_selection->height)}},
                             kZRGImageFilterNone);
        ZRGContextRelease(context);
    } else
        ZRErrorReset();
    m_bitmap->hasMask = hadMask || m_bitmap->hasMask;
    ZRImageBitmapUnpremultiply(m_bitmap);
    ZRImageBitmapCheckTransparency(m_bitmap);
    m_state |= kStateChanged;
}

void ZRMutableImageRep::ReleaseEdited()
{
    // Another image may hold the selection by now, and its claim must stay.
    if (ZReditedimage.Refers(Image()))
        ZReditedimage.Clear();
}

void ZRMutableImageRep::DropSelection()
{
    if (!HasSelection())
        return;
    if (IsSelectionLifted()) {
        // Stamping comes before the free and before the bits are cleared, since it needs both the
        // pixels and their place.
        StampSelection();
        ZRImageBitmapFree(m_selection);
        m_selection = nullptr;
    }
    m_state &= ~(kStateSelection | kStateLifted | kStateMoving);
    ReleaseEdited();
    StopOutline();
    RedrawBitmapRect(m_selectionRect);
    // Forgets the tool to go back to. SelectDown, SelectAll and PasteAsSelection therefore copy it
    // before they call this.
    ZRpaintsavedtool = 0;
}

void ZRMutableImageRep::StartOutline(uint32_t delay)
{
    if (ZRImage* image = Image())
        image->StartSelectionOutline(delay);
}

void ZRMutableImageRep::StopOutline()
{
    if (ZRImage* image = Image())
        image->StopSelectionOutline();
}

// Trims the transparent margins that turning adds and cuts the rest to the given size. The caller
// owns the new bitmap; null means that every pixel was transparent or memory ran out.
ZRImageBitmap* ZRPaintFitTurned(const ZRImageBitmap* turned, uint32_t width, uint32_t height)
{
    uint32_t left = 0, top = 0, right = turned->width, bottom = turned->height;
    if (turned->hasMask) {
        auto columnEmpty = [&](uint32_t x) {
            for (uint32_t y = top; y < bottom; ++y)
                if ((ZRImageBitmapRow(turned, y)[x] >> 24) != 0)
                    return false;
            return true;
        };
        auto rowEmpty = [&](uint32_t y) {
            const uint32_t* row = ZRImageBitmapRow(turned, y);
            for (uint32_t x = left; x < right; ++x)
                if ((row[x] >> 24) != 0)
                    return false;
            return true;
        };
        // Rows are trimmed before columns, and columnEmpty looks just at the rows that are left.
        while (top < bottom && rowEmpty(top))
            ++top;
        while (bottom > top && rowEmpty(bottom - 1))
            --bottom;
        // Past this test some row has a visible pixel, so the column loops are sure to leave at
        // least one column.
        if (top == bottom)
            return nullptr;
        while (left < right && columnEmpty(left))
            ++left;
        while (right > left && columnEmpty(right - 1))
            --right;
    }
    // With 141 columns left and room for 100, the fit is 100 and cropX is 20, so 20 columns go on
    // the left and 21 on the right.
    const uint32_t fitWidth = std::min(right - left, width), fitHeight = std::min(bottom - top, height);
    ZRImageBitmap* placed;
    if (!ZRImageBitmapCreateCleared(fitWidth, fitHeight, &placed)) {
        ZRErrorReset();
        return nullptr;
    }
    // Centred on the box, cropped when larger.
    const int32_t cropX = int32_t(right - left - fitWidth) / 2, cropY = int32_t(bottom - top - fitHeight) / 2;
    ZRImageBitmapCopyArea(turned, placed, int32_t(left) + cropX, int32_t(top) + cropY, 0, 0, int32_t(fitWidth),
                          int32_t(fitHeight));
    ZRImageBitmapCheckTransparency(placed);
    return placed;
}

void ZRDrawMarchingOutline(ZRContext& context, const ZRRectangle& rect, uint8_t phase)
{
    static constexpr uint8_t kDashes[] = {4, 4};
    uint16_t width, style, cap, join;
    context.GetLineAttributes(&width, &style, &cap, &join);
    context.SetLineAttributes(0, kZRLineStyleDashed, kZRCapStyleButt, kZRJoinStyleMiter);
    context.SetForeground(context.GetBlackColor());
    // Dashes of four on and four off are drawn twice, the white pass shifted by four to fill the
    // gaps of the black one. Eight steps make one full period, so the phase wraps without a jump.
    context.SetDashes(uint16_t(phase % 8), kDashes, 2);
    context.DrawRect(rect, true);
    context.SetForeground(context.GetWhiteColor());
    context.SetDashes(uint16_t(phase % 8 + 4), kDashes, 2);
    context.DrawRect(rect, true);
    context.SetForeground(context.GetBlackColor());
    context.SetLineAttributes(width, style, cap, join);
}

void ZRMutableImageRep::DrawSelection(ZRContext& context)
{
    if (!HasSelection())
        return;
    const ZRPoint origin = Origin();
    const ZRRectangle card = ZRRectangleOffset(m_selectionRect, origin.x, origin.y);
    ZRGImageRef image = nullptr;
    // Lifted pixels aren't part of the image's bitmap until they are stamped, so they are drawn
    // over it here, one to one.
    if (IsSelectionLifted() && m_selection != nullptr) {
        if (ZRImageBitmapCopyToGImage(m_selection, false, &image)) {
            ZRImageDrawInfo info{};
            info.filter = kZRGImageFilterNone;
            info.image = image;
            context.DrawImage(info, 0, 0, uint16_t(m_selection->width), uint16_t(m_selection->height), card.x, card.y);
            ZRGImageRelease(image);
        } else {
            ZRErrorReset();
        }
    }
    // A script's drag shows the pixels only: the outline would be drawn into snapshots it takes.
    if (!ZRdragcommandrunning && !ZRRectangleIsEmpty(card))
        ZRDrawMarchingOutline(context, card, ZRoutlinephase);
}

// Gives the caller a bitmap of its own: the whole image without a selection, the lifted pixels if
// there are any, otherwise the selected part of the image. An empty selection gives one clear
// pixel, so that success comes with a usable bitmap.
bool ZRMutableImageRep::CopySelection(ZRImageBitmap** outBitmap)
{
    if (!HasSelection())
        return ZRImageBitmapCopy(m_bitmap, outBitmap);
    if (IsSelectionLifted() && m_selection != nullptr)
        return ZRImageBitmapCopy(m_selection, outBitmap);
    if (ZRRectangleIsEmpty(m_selectionRect))
        return ZRImageBitmapCreateCleared(1, 1, outBitmap);
    return ZRImageBitmapCopyRect(m_bitmap, uint32_t(m_selectionRect.x), uint32_t(m_selectionRect.y),
                                 m_selectionRect.width, m_selectionRect.height, outBitmap);
}

void ZRMutableImageRep::SelectAll()
{
    // Skipped when the select tool is already current, so a tool remembered earlier isn't replaced
    // by the select tool.
    if (ZRtool != kZRPaintToolSelect) {
        ZRpaintsavedtool = ZRtool;
        ZRtool = kZRPaintToolSelect;
    }
    // Kept across DropSelection, which would otherwise forget the tool to return to.
    const uint32_t saved = ZRpaintsavedtool;
    DropSelection();
    ZRpaintsavedtool = saved;
    m_selectionRect = BitmapBounds();
    m_state |= kStateSelection | kStateChanged;
    StartOutline(ZRrepeatrate);
    ZReditedimage.Assign(Image());
    ZRpaintedimage.Assign(Image());
    // The last step, as the rep may be gone when this returns false; there is nothing left to
    // redraw then.
    if (RecordUndo())
        RedrawAll();
}

void ZRMutableImageRep::DeleteSelection()
{
    // Lifting has already cut a hole, so clearing the lifted pixels is enough. The selection
    // itself stays, and no undo copy is made here.
    if (IsSelectionLifted() && m_selection != nullptr) {
        ZRImageBitmapClear(m_selection);
    } else {
        ZRImageBitmapClearRect(m_bitmap, HasSelection() ? m_selectionRect : BitmapBounds());
        ZRImageBitmapCheckTransparency(m_bitmap);
    }
    m_state |= kStateChanged;
    RedrawAll();
}

bool ZRMutableImageRep::PasteAsSelection(const ZRImageBitmap* bitmap)
{
    ZRImageBitmap* copy;
    // Copied before anything changes, so a failure here leaves the tool, the selection and the
    // pixels as they were.
    if (!ZRImageBitmapCopy(bitmap, &copy))
        return false;
    if (ZRtool != kZRPaintToolSelect) {
        ZRpaintsavedtool = ZRtool;
        ZRtool = kZRPaintToolSelect;
    }
    // The pasted pixels are centred on the old selection, or on the image when there was none: 40
    // by 20 in an image of 100 by 100 lands at 30, 40.
    ZRRectangle frame = BitmapBounds();
    if (HasSelection()) {
        frame = m_selectionRect;
        const uint32_t saved = ZRpaintsavedtool;
        DropSelection();
        ZRpaintsavedtool = saved;
    }
    if (!RecordUndo()) {
        // The image's pixels were replaced meanwhile: nothing is left to paste into.
        ZRImageBitmapFree(copy);
        return true;
    }
    ZRImageBitmapFree(m_selection);
    // The slot takes over the copy, which is not freed here any more. The pixels begin as a lifted
    // selection, so the image below stays unchanged until they are stamped.
    m_selection = copy;
    m_selectionRect = ZRRectangleCenterIn(frame, uint16_t(copy->width), uint16_t(copy->height));
    m_state |= kStateSelection | kStateLifted | kStateChanged;
    ZReditedimage.Assign(Image());
    StartOutline(ZRmovespeed);
    RedrawBitmapRect(ZRRectangleUnion(frame, m_selectionRect));
    return true;
}

void ZRMutableImageRep::FlipSelection(bool horizontal)
{
    if (IsSelectionLifted() && m_selection != nullptr) {
        // One of the two directions is always set: a flip that isn't horizontal is vertical.
        ZRImageBitmapFlip(m_selection, horizontal, !horizontal);
        RedrawBitmapRect(m_selectionRect);
        m_state |= kStateChanged;
        return;
    }
    const ZRRectangle area = HasSelection() ? m_selectionRect : BitmapBounds();
    if (ZRRectangleIsEmpty(area))
        return;
    ZRImageBitmap* copy;
    // Without lifted pixels the part is flipped in a copy and written back to the same place, so
    // the selection isn't lifted by a flip.
    if (!ZRImageBitmapCopyRect(m_bitmap, uint32_t(area.x), uint32_t(area.y), area.width, area.height, &copy)) {
        ZRErrorReset();
        return;
    }
    ZRImageBitmapFlip(copy, horizontal, !horizontal);
    ZRImageBitmapCopyArea(copy, m_bitmap, 0, 0, area.x, area.y, area.width, area.height);
    ZRImageBitmapFree(copy);
    m_state |= kStateChanged;
    RedrawBitmapRect(area);
}

void ZRMutableImageRep::RotateSelection(int32_t degrees)
{
    // Turning works on a selection, so without one the whole image is selected first and remains
    // selected afterwards.
    if (!HasSelection()) {
        m_selectionRect = BitmapBounds();
        m_state |= kStateSelection;
        ZReditedimage.Assign(Image());
        StartOutline(ZRmovespeed);
    }
    if (!IsSelectionLifted())
        Lift(true);
    // Lifting failed, so there is nothing to turn and the image still has its pixels.
    if (m_selection == nullptr)
        return;
    const ZRRectangle old = m_selectionRect;
    ZRImageBitmap* turned = nullptr;
    ZRImage* image = Image();
    const bool smooth = image != nullptr && image->GetResizeQuality() != 0;
    // Smooth turning mixes neighbouring pixels; premultiplied, the colour hidden in transparent
    // ones can't bleed into the edges. The selection is converted back whether or not the turn
    // worked, since it is kept on failure.
    ZRImageBitmapPremultiply(m_selection);
    const bool ok = ZRImageBitmapRotate(m_selection, degrees, smooth, 0, &turned);
    ZRImageBitmapUnpremultiply(m_selection);
    if (!ok) {
        ZRErrorReset();
        return;
    }
    // Turning leaves transparent corners even where the selection was opaque. The flag is set
    // first so that the conversion and the trimming take alpha into account, and the check then
    // settles it from the pixels.
    turned->hasMask = true;
    ZRImageBitmapUnpremultiply(turned);
    ZRImageBitmapCheckTransparency(turned);
    ZRImageBitmap* placed = ZRPaintFitTurned(turned, m_bitmap->width, m_bitmap->height);
    ZRImageBitmapFree(turned);
    // Nothing visible or no memory: the selection stays lifted as it was before the turn.
    if (placed == nullptr)
        return;
    const uint32_t width = placed->width, height = placed->height;
    // Keeps the centre: a selection at x 10, 40 wide, that becomes 20 wide goes to x 20, and one
    // that becomes 60 wide goes to x 0. It is then moved inside the bitmap, which it fits because
    // ZRPaintFitTurned cut it to that size.
    ZRRectangle rect{int16_t(old.x + (int32_t(old.width) - int32_t(width)) / 2),
                     int16_t(old.y + (int32_t(old.height) - int32_t(height)) / 2), uint16_t(width), uint16_t(height)};
    rect = ZRRectangleMoveInside(rect, 0, 0, m_bitmap->width, m_bitmap->height);
    // The old pixels are freed only now that their replacement is complete, so each earlier return
    // leaves a valid selection.
    ZRImageBitmapFree(m_selection);
    m_selection = placed;
    m_selectionRect = rect;
    m_state |= kStateChanged;
    RedrawBitmapRect(ZRRectangleUnion(old, rect));
}
