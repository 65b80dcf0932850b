// The magnifier view: one image at a time shows an area of itself eight times larger in the
// magnifier control of a stack named "Magnify", which the project provides. The area is kept in
// the image's own pixel coordinates and inside the image; the magnifier's events come back here
// scaled down, so that the paint tools paint through the enlarged view. Without a "Magnify" stack
// the image still counts as magnified (its "magnify" property reads true) but nothing shows it.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "controls/image.h"
#include "controls/image_paint.h"
#include "controls/image_pattern_cache.h"
#include "controls/magnifier.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "render/context.h"
#include "render/graphics_context.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// Three globals carry the magnified state, which one image at a time holds. OpenMagnifier centres
// the area on a point, sizes and opens the palette and queues the "internal2" message;
// RefreshMagnifier marches the outline and queues that message again until the view closes.
// DrawMagnifier has CopyMagnifiedArea render the card under the area into a buffer, repeats each
// pixel into a square and draws the part that is dirty. In the other direction MagnifierMouseMove
// turns a point of the control into a card point in m_paintMouse, and the press that follows reads
// it there, so a move has to come before a press. The presses of the painting tools go on to the
// image's editing rep.
ZRObjectHandle ZRmagnifiedimage;
ZRObjectHandle ZRactivemagnifier;
ZRRectangle ZRmagnifyarea = {0, 0, 0, 0};

namespace {

constexpr int16_t kMagnification = 8;
// The most pixels of the image the view shows across and down when it opens.
constexpr uint16_t kLargestArea = 32;
constexpr uint32_t kModePalette = 4;
constexpr uint16_t kModifierControl = 2;
// The outline round the magnified area is this many one-pixel rings.
constexpr int16_t kOutlineRings = 8;
constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolImage = 11;
constexpr uint32_t kToolPointer = 16;
constexpr uint32_t kToolText = 26;

// Returns null both when the image's stack can't find a stack of that name and when the name
// string can't be made; callers take either as a view that isn't there and go on without it.
ZRStack* MagnifyStack(ZRImage* image)
{
    auto* stack = dynamic_cast<ZRStack*>(image->GetStack().Get());
    if (stack == nullptr)
        return nullptr;
    ZRAutoRef<ZRStringRef> name;
    if (!ZRStringCreateWithCString("Magnify", name.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    return stack->FindStackByName(name.Get());
}

// The tools whose press in the magnifier goes to the editing rep. The dropper is dealt with before
// this test, and the line, oval, rectangle and lasso tools give false, so their press there starts
// no action.
bool PaintsInMagnifier(uint32_t tool)
{
    switch (tool) {
    case kZRPaintToolBrush:
    case kZRPaintToolBucket:
    case kZRPaintToolCurve:
    case kZRPaintToolEraser:
    case kZRPaintToolPencil:
    case kZRPaintToolPolygon:
    case kZRPaintToolSelect:
    case kZRPaintToolSpray:
        return true;
    default:
        return false;
    }
}

// The part of the image its card shows, in the image's own pixel coordinates (all of it on no
// card): the magnified area stays inside it.
ZRRectangle VisibleMagnifyBounds(ZRImage& image)
{
    const ZRRectangle& rect = image.GetRect();
    ZRRectangle visible = rect;
    auto* stack = dynamic_cast<ZRStack*>(image.GetStack().Get());
    if (const ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr) {
        const ZRRectangle shown = ZRRectangleIntersect(rect, card->GetRect());
        // An image wholly off its card has an empty intersection. Its full rectangle is kept then,
        // so that the area still has bounds to stay inside.
        if (!ZRRectangleIsEmpty(shown))
            visible = shown;
    }
    // From card to image coordinates: an image at x -20, 100 wide, on a card that starts at 0
    // shows 80 pixels, and the result starts at x 20.
    return ZRRectangleOffset(visible, -rect.x, -rect.y);
}

}  // namespace

// The point is in the image's pixel coordinates and becomes the centre of the area as far as the
// visible bounds allow.
void ZRImage::OpenMagnifier(int32_t x, int32_t y)
{
    // The area is shared, so the image magnified before must give up its flag first. Its redraw
    // takes away the old outline, and a message it still has queued ends in RefreshMagnifier,
    // which does nothing without the flag.
    if (auto* other = static_cast<ZRImage*>(ZRmagnifiedimage.Get()); other != nullptr && other != this) {
        other->m_magnified = false;
        other->Redraw();
    }
    ZRmagnifiedimage.Assign(this);
    m_magnified = true;
    const ZRRectangle rect = GetRect();
    // An image smaller than the limit is taken whole: 20 pixels wide gives a width of 20. With a
    // width of 32, x 50 puts the left edge at 34, while x 5 would put it at -11 and is moved to
    // the visible edge.
    const uint16_t width = std::min<uint16_t>(rect.width, kLargestArea);
    const uint16_t height = std::min<uint16_t>(rect.height, kLargestArea);
    const ZRRectangle visible = VisibleMagnifyBounds(*this);
    ZRmagnifyarea = ZRRectangleMoveInside(ZRRectangle{int16_t(x - width / 2), int16_t(y - height / 2), width, height},
                                          visible.x, visible.y, visible.width, visible.height);
    Redraw();
    ZRStack* magnify = MagnifyStack(this);
    if (magnify == nullptr)
        return;
    // The window may grow to show the whole image.
    magnify->SetSizeLimits(magnify->GetMinWidth(), magnify->GetMinHeight(),
                           uint16_t(std::min<uint32_t>(uint32_t(rect.width) * kMagnification, 65535)),
                           uint16_t(std::min<uint32_t>(uint32_t(rect.height) * kMagnification, 65535)));
    // The window keeps its corner and takes the size of the enlarged area: 32 pixels need 256, a
    // 20 pixel wide image 160.
    ZRRectangle window = magnify->GetRect();
    window.width = uint16_t(width * kMagnification);
    window.height = uint16_t(height * kMagnification);
    magnify->SetRect(window);
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    // A palette whose open messages fail stays open; the view is there either way.
    if (!magnify->OpenWithMode(stack != nullptr ? stack->GetRect() : window, kModePalette, nullptr, 0, 0))
        ZRErrorReset();
    // The pending message is cancelled before a new one is queued, since opening the view again
    // would otherwise leave two chains running and march the outline at double speed.
    if (ZRscreen != nullptr) {
        ZRscreen->CancelMessage(this, ZREngineName<"internal2">(), nullptr);
        if (!ZRscreen->DelayMessage(this, ZREngineName<"internal2">(), ZRmovespeed))
            ZRErrorReset();
    }
}

// The card rectangle to redraw when the outline changes. The outermost ring lies eight pixels
// outside the area and this reaches nine, so an area 32 wide gives a rectangle 50 wide.
ZRRectangle ZRImage::MagnifierOutlineRect() const
{
    const ZRRectangle& rect = GetRect();
    return ZRRectangleInset(ZRRectangleOffset(ZRmagnifyarea, rect.x, rect.y), -(kOutlineRings + 1));
}

void ZRImage::DrawMagnifierOutline(ZRContext& context)
{
    const ZRRectangle& rect = GetRect();
    ZRRectangle ring = ZRRectangleInset(ZRRectangleOffset(ZRmagnifyarea, rect.x, rect.y), -1);
    // The context is shared with whatever draws next, so its line attributes are read here and put
    // back at the end; the foreground is left black.
    uint16_t width, style, cap, join;
    context.GetLineAttributes(&width, &style, &cap, &join);
    context.SetLineAttributes(0, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleMiter);
    // Rings of two pixels of each colour, moving out by one ring at each phase.
    for (int16_t n = kOutlineRings; n >= 1; --n) {
        // The loop starts at the innermost ring with n at 8. At phase 0 rings 8 and 7 give 7 and
        // 6, which have the bit set and are white, and 6 and 5 are black. At phase 1 the white
        // pair is 7 and 6, one ring further out. The pattern repeats every four phases, so the
        // wrap from 7 to 0 shows no jump.
        const bool second = ((ZRoutlinephase + n - 1) & 2) != 0;
        context.SetForeground(second ? context.GetWhiteColor() : context.GetBlackColor());
        context.DrawRect(ring, true);
        ring = ZRRectangleInset(ring, -1);
    }
    context.SetForeground(context.GetBlackColor());
    context.SetLineAttributes(width, style, cap, join);
}

// One step of the marching outline. It queues the next step itself, so returning early is what
// ends the chain.
void ZRImage::RefreshMagnifier()
{
    if (!m_magnified)
        return;
    // The paint tools of ZRPaintIsPaintTool and four more keep the view open. With a tool not
    // listed here the view closes at the next step, so a new paint tool has to be added in both
    // places.
    switch (GetPaintTool()) {
    case kToolBrowse:
    case kZRPaintToolBrush:
    case kZRPaintToolBucket:
    case kZRPaintToolCurve:
    case kZRPaintToolDropper:
    case kZRPaintToolEraser:
    case kToolImage:
    case kZRPaintToolLasso:
    case kZRPaintToolLine:
    case kZRPaintToolOval:
    case kZRPaintToolPencil:
    case kToolPointer:
    case kZRPaintToolPolygon:
    case kZRPaintToolRegularPolygon:
    case kZRPaintToolRectangle:
    case kZRPaintToolRoundRectangle:
    case kZRPaintToolSelect:
    case kZRPaintToolSpray:
    case kToolText:
        break;
    default:
        CloseMagnifier(true);
        return;
    }
    // A selection's own timer marches the phase while it exists; both stepping would double it.
    const ZRMutableImageRep* rep = GetEditingRep();
    if (rep == nullptr || (!rep->IsActing() && !rep->HasSelection()))
        ZRoutlinephase = uint8_t((ZRoutlinephase + 1) % 8);
    LayerRedrawRect(MagnifierOutlineRect());
    // Queued last, after the phase and the redraw. When that fails the view stays open, but no
    // further step comes from here until OpenMagnifier starts the chain again.
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(this, ZREngineName<"internal2">(), ZRmovespeed))
        ZRErrorReset();
}

// Returns true when the press takes hold of the outline to drag the area. A press inside the area
// gives false, which leaves it free for the paint tool.
bool ZRImage::MagnifyAreaMouseDown()
{
    if (!m_magnified)
        return false;
    const ZRRectangle& rect = GetRect();
    const ZRRectangle area = ZRRectangleOffset(ZRmagnifyarea, rect.x, rect.y);
    // As wide as the rings: with the area starting at card x 120 the band starts at 112, so a
    // press at 115 begins a drag and one at 125 does not.
    const ZRRectangle band = ZRRectangleInset(area, -kOutlineRings);
    if (ZRRectangleContainsPoint(area, m_paintMouse.x, m_paintMouse.y) ||
        !ZRRectangleContainsPoint(band, m_paintMouse.x, m_paintMouse.y))
        return false;
    m_draggingMagnifyArea = true;
    m_magnifyDragAnchor = m_paintMouse;
    LayerRedrawRect(MagnifierOutlineRect());
    return true;
}

bool ZRImage::MagnifyAreaMouseMove()
{
    if (!m_draggingMagnifyArea)
        return false;
    const ZRRectangle visible = VisibleMagnifyBounds(*this);
    const ZRRectangle oldOutline = MagnifierOutlineRect();
    const ZRRectangle old = ZRmagnifyarea;
    // The offset counts from the anchor, which moves along with the area, so each move adds just
    // the distance since the last one.
    ZRmagnifyarea = ZRRectangleMoveInside(
        ZRRectangleOffset(old, m_paintMouse.x - m_magnifyDragAnchor.x, m_paintMouse.y - m_magnifyDragAnchor.y),
        visible.x, visible.y, visible.width, visible.height);
    // The anchor follows the area and not the mouse. With the area at x 4, the anchor at 100 and
    // the mouse at 90, the area stops at 0 and the anchor goes to 96; the mouse must then come
    // back past 96 before the area moves right again. Setting the anchor to the mouse would let
    // the two drift apart at the edges.
    m_magnifyDragAnchor.x = int16_t(m_magnifyDragAnchor.x + (ZRmagnifyarea.x - old.x));
    m_magnifyDragAnchor.y = int16_t(m_magnifyDragAnchor.y + (ZRmagnifyarea.y - old.y));
    // The old outline has to be erased as well as the new one drawn, so both rectangles are
    // redrawn together.
    LayerRedrawRect(ZRRectangleUnion(oldOutline, MagnifierOutlineRect()));
    // A moved area changes every pixel of the view, so the whole control is redrawn instead of a
    // part.
    if (auto* magnifier = static_cast<ZRControl*>(ZRactivemagnifier.Get()))
        magnifier->LayerRedrawRect(magnifier->GetRect());
    return true;
}

// True tells the caller that this release ended a drag of the area; without a drag the release is
// left for others.
bool ZRImage::MagnifyAreaMouseUp()
{
    if (!m_draggingMagnifyArea)
        return false;
    m_draggingMagnifyArea = false;
    return true;
}

void ZRImage::CloseMagnifier(bool closeWindow)
{
    // Remembered because the flag must be off before the redraw that removes the outline, and an
    // image that wasn't magnified needs no redraw.
    const bool was = m_magnified;
    m_magnified = false;
    m_draggingMagnifyArea = false;
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, ZREngineName<"internal2">(), nullptr);
    if (was)
        Redraw();
    // Another image may have taken over the view since; clearing the handle without this test
    // would drop that image's state.
    if (ZRmagnifiedimage.Refers(this))
        ZRmagnifiedimage.Clear();
    if (!closeWindow)
        return;
    // Closing comes last, so that anything run by the close finds this image no longer magnified.
    if (ZRStack* magnify = MagnifyStack(this); magnify != nullptr && magnify->IsOpenInWindow())
        magnify->Close();
}

// Takes a card rectangle that changed and redraws the matching part of the magnifier. With the
// image at x 100 and the area at 20, a change at card x 125, two wide, is 5 in the area and
// becomes 40, sixteen wide, in the control.
void ZRImage::RedrawMagnifierRect(const ZRRectangle& rect)
{
    auto* magnifier = static_cast<ZRControl*>(ZRactivemagnifier.Get());
    if (!m_magnified || magnifier == nullptr)
        return;
    const ZRRectangle image = GetRect();
    ZRRectangle shown = ZRRectangleOffset(rect, -(image.x + ZRmagnifyarea.x), -(image.y + ZRmagnifyarea.y));
    // Clipped before it is scaled, so a change outside the area costs nothing and the enlarged
    // numbers stay within the view.
    shown = ZRRectangleIntersectArea(shown, 0, 0, ZRmagnifyarea.width, ZRmagnifyarea.height);
    if (ZRRectangleIsEmpty(shown))
        return;
    const ZRRectangle frame = magnifier->GetRect();
    magnifier->LayerRedrawRect(ZRRectangleOffset(ZRRectangleScale(shown, kMagnification), frame.x, frame.y));
}

// An empty vector stands for failure, from memory as well as from the drawing context;
// DrawMagnifier then leaves the view undrawn.
std::vector<uint32_t> ZRImage::CopyMagnifiedArea()
{
    // Premultiplied pixels of the area as its card shows them: other controls, and the image's
    // lifted selection and outlines, are part of what is magnified.
    const ZRRectangle& rect = GetRect();
    const ZRRectangle card = ZRRectangleOffset(ZRmagnifyarea, rect.x, rect.y);
    std::vector<uint32_t> pixels;
    try {
        pixels.assign(size_t(card.width) * card.height, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // The context draws straight into the vector's memory with rows of width times four bytes and
    // no padding, so the vector must not be resized while the context lives.
    std::unique_ptr<ZRGraphicsContext> drawing(
        ZRGraphicsContext::CreateWithPixels(card.width, card.height, uint32_t(card.width) * 4, pixels.data(), true));
    if (drawing == nullptr) {
        ZRErrorReset();
        return {};
    }
    // Shifts the origin so that card coordinates can be used unchanged: card x 120 lands in column
    // 0 when the area starts there.
    drawing->SetOrigin(int16_t(-card.x), int16_t(-card.y));
    drawing->ClipToRect(card);
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    if (ZRCard* shown = stack != nullptr ? stack->GetCurrentCard() : nullptr)
        shown->Draw(*drawing, card);
    else
        Draw(*drawing, card, true, false);
    return pixels;
}

void ZRImage::DrawMagnifier(ZRContext& context, const ZRRectangle& dirty)
{
    // The magnifier control has gone while the image still counts as magnified, so the flag and
    // the handle are dropped here. Drawing still goes on, with a frame at 0, 0.
    if (!ZRactivemagnifier.IsValid() && m_magnified) {
        m_magnified = false;
        Redraw();
        if (ZRmagnifiedimage.Refers(this))
            ZRmagnifiedimage.Clear();
    }
    const ZRRectangle area = ZRmagnifyarea;
    if (ZRRectangleIsEmpty(area))
        return;
    const std::vector<uint32_t> areaPixels = CopyMagnifiedArea();
    if (areaPixels.empty())
        return;
    // Each pixel of the area becomes a square of eight by eight.
    const uint32_t width = uint32_t(area.width) * kMagnification, height = uint32_t(area.height) * kMagnification;
    std::vector<uint32_t> enlarged(size_t(width) * height, 0);
    // Integer division picks the source pixel: target column 17 in row 9 reads column 2 of area
    // row 1, and target rows 0 to 7 all read area row 0.
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = areaPixels.data() + size_t(y / kMagnification) * area.width;
        for (uint32_t x = 0; x < width; ++x)
            enlarged[size_t(y) * width + x] = row[x / kMagnification];
    }
    ZRGRaster raster{kZRGRasterFormatPremultiplied, width, height, width * 4, enlarged.data()};
    ZRGImageRef image = nullptr;
    if (!ZRGImageCreateWithRasterMutableCopy(&raster, &image)) {
        ZRErrorReset();
        return;
    }
    auto* magnifier = static_cast<ZRControl*>(ZRactivemagnifier.Get());
    const ZRRectangle frame =
        magnifier != nullptr ? magnifier->GetRect() : ZRRectangle{0, 0, uint16_t(width), uint16_t(height)};
    // What is drawn is the overlap of the dirty rectangle and the enlarged area, and its distance
    // from the frame is the offset into the image: a frame at x 10 with an overlap from 50 reads
    // from column 40.
    const ZRRectangle shown =
        ZRRectangleIntersect(dirty, ZRRectangle{frame.x, frame.y, uint16_t(width), uint16_t(height)});
    if (!ZRRectangleIsEmpty(shown)) {
        ZRImageDrawInfo info{};
        info.filter = kZRGImageFilterNone;
        info.image = image;
        context.DrawImage(info, int16_t(shown.x - frame.x), int16_t(shown.y - frame.y), shown.width, shown.height,
                          shown.x, shown.y);
    }
    // Reached also when nothing of the image was dirty, so the image is released on that path too.
    ZRGImageRelease(image);
}

bool ZRImage::MagnifierMouseMove(int16_t x, int16_t y)
{
    const ZRRectangle rect = GetRect();
    const ZRRectangle frame = ZRactivemagnifier.IsValid() ? static_cast<ZRControl*>(ZRactivemagnifier.Get())->GetRect()
                                                          : ZRRectangle{0, 0, 0, 0};
    // The reverse of the drawing: eight control pixels share one image pixel. With the frame at 0,
    // x 45 gives 5, and an image at 100 with the area at 20 makes that card x 125.
    // MagnifierMouseDown works from this stored point.
    m_paintMouse = ZRPoint{int16_t((x - frame.x) / kMagnification + rect.x + ZRmagnifyarea.x),
                           int16_t((y - frame.y) / kMagnification + rect.y + ZRmagnifyarea.y)};
    if (ZRMutableImageRep* rep = GetEditingRep())
        rep->MouseMove(m_paintMouse.x, m_paintMouse.y);
    return true;
}

bool ZRImage::MagnifierMouseDown(uint16_t button)
{
    // Set by a press that starts no painting and cleared by the release; further presses in
    // between are refused.
    if (m_magnifierPressed)
        return false;
    const uint32_t tool = GetPaintTool();
    if (tool == kZRPaintToolDropper) {
        // The dropper reads the displayed pixels in the image's own coordinates. A point outside
        // them changes no colour, but the card still gets its message below.
        const ZRPoint at = ZRPoint{int16_t(m_paintMouse.x - GetRect().x), int16_t(m_paintMouse.y - GetRect().y)};
        if (ZRImageBitmap* pixels = CopyDisplayedBitmap()) {
            if (at.x >= 0 && at.y >= 0 && uint32_t(at.x) < pixels->width && uint32_t(at.y) < pixels->height) {
                const uint32_t pixel = ZRImageBitmapRow(pixels, uint32_t(at.y))[at.x];
                // Multiplying by 257 spreads eight bits over sixteen, so that 255 becomes 65535
                // and 128 becomes 32896.
                const ZRColor color{uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                                    uint16_t((pixel & 0xFF) * 257)};
                const bool pen = (ZRmodifierstate & kModifierControl) != 0;
                // With the control key the pen takes the colour, otherwise the brush. The pattern
                // cached for that same paint is released along with the change.
                ZRImagePatternCacheRelease(&ZRimagepatterncache, pen ? &ZRpenpaintpattern : &ZRbrushpaintpattern);
                (pen ? ZRpencolor : ZRbrushcolor) = color;
            }
            ZRImageBitmapFree(pixels);
        }
        auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
        if (ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr)
            card->SendMessage(ZREngineName<"colorChanged">());
        return true;
    }
    // Tested after the dropper, for which the key chooses the pen, and before the painting tools,
    // so a press with control closes the view instead of painting.
    if ((ZRmodifierstate & kModifierControl) != 0) {
        CloseMagnifier(true);
        return false;
    }
    if (PaintsInMagnifier(tool)) {
        // Editing has to begin before the rep is asked for. A rep made just now has seen no mouse
        // move, so it is given the position before the press that starts from it.
        if (!BeginEditing())
            return false;
        ZRMutableImageRep* rep = GetEditingRep();
        rep->MouseMove(m_paintMouse.x, m_paintMouse.y);
        return rep->MouseDown(button);
    }
    m_magnifierPressed = true;
    return button != 2;
}

bool ZRImage::MagnifierMouseUp(uint16_t button)
{
    // Cleared even when no rep exists, or the next press with a tool that doesn't paint would be
    // refused.
    m_magnifierPressed = false;
    ZRMutableImageRep* rep = GetEditingRep();
    return rep != nullptr && rep->MouseUp(button);
}

// Passed on to the rep, which takes it for a polygon under way; without a rep the click is left to
// others.
bool ZRImage::MagnifierDoubleDown(uint16_t button)
{
    ZRMutableImageRep* rep = GetEditingRep();
    return rep != nullptr && rep->MouseDoubleDown(button);
}

bool ZRImage::MagnifierDoubleUp(uint16_t button)
{
    ZRMutableImageRep* rep = GetEditingRep();
    return rep != nullptr && rep->MouseDoubleUp(button);
}
