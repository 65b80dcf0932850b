// What surrounds every control's own drawing: the clipped draw of one control for a dirty
// rectangle, the focus border, the arrow glyph of scrollbars and menu buttons, the redraw requests
// that tell the control's stack window what changed, and the appearance setters that make the
// layer attributes stale.
#include <algorithm>

#include "controls/control.h"
#include "controls/control_edit.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "render/device_pixels.h"
#include "render/context.h"
#include "render/tile_cache.h"
#include "runtime/globals.h"

namespace {

// Values of ZRlookandfeel that change how borders and arrows are drawn.
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr int16_t kFocusBorderWidth = 2;

// Colour slots handed to SetForeground, which picks the control's colour for that role.
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kSlotBorder = 3;
constexpr uint32_t kSlotTop = 4;
constexpr uint32_t kSlotBottom = 5;
constexpr uint32_t kSlotFocus = 7;

// DrawArrow handles right in its default cases, so any other value also draws a right arrow.
enum ArrowDirection : uint32_t { kArrowUp = 0, kArrowDown = 1, kArrowLeft = 2, kArrowRight = 3 };

// Callers add and subtract in 32 bits; the narrowing to 16 happens only here, on the finished
// coordinate.
ZRPoint P(int32_t x, int32_t y)
{
    return ZRPoint{int16_t(x), int16_t(y)};
}

// One pixel towards the centre, on each axis where the point is not on it.
ZRPoint Inward(ZRPoint point, int32_t cx, int32_t cy)
{
    // With the centre at (7, 4), the point (10, 4) becomes (9, 4): x steps, y is already there.
    auto step = [](int32_t v, int32_t c) { return v < c ? v + 1 : v > c ? v - 1 : v; };
    return P(step(point.x, cx), step(point.y, cy));
}

}  // namespace

// The base draws nothing; DrawWithClip calls this for the control's own content.
void ZRControl::Draw(ZRContext&, const ZRRectangle&, bool, bool) {}

void ZRControl::DrawWithClip(ZRContext& context, const ZRRectangle& dirty)
{
    // A closed control is skipped, and so is a hidden one unless invisible objects are being
    // shown.
    if (GetOpenCount() == 0 || (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles()))
        return;
    ZRRectangle clip = ZRRectangleIntersect(dirty, GetEffectiveRect());
    // The layer clip narrows the area further; if nothing is left, the context is not touched at
    // all.
    if (m_hasLayerClipRect)
        clip = ZRRectangleIntersect(clip, m_layerClipRect);
    if (ZRRectangleIsEmpty(clip))
        return;
    // Opacity, ink and clip are set for this control alone. Save and Restore bracket them so that
    // the next control drawn in the same context does not inherit them.
    context.Save();
    context.SetOpacity(255);
    context.SetInk(kZRInkSrcCopy);
    context.ClipToRect(clip);
    // Draw may be given an area larger than the clip when the control has effects, while the
    // pixels that reach the context stay within the clip.
    Draw(context, GetEffectsDrawArea(clip), false, false);
    context.Restore();
}

// An effect can paint a pixel of the dirty area from content elsewhere, as a shadow does from the
// shape that casts it. The area to draw is therefore the dirty one joined with the source the
// effects need for it.
ZRRectangle ZRControl::GetEffectsDrawArea(const ZRRectangle& dirty) const
{
    if (m_effects == nullptr)
        return dirty;
    return ZRRectangleUnion(dirty, ZRBitmapEffectsComputeSourceRect(m_effects, ZRObject::GetEffectiveRect(), dirty));
}

// Without effects this opens a plain layer and succeeds, and shape and dirty play no part. With
// effects, false means that the layer could not be begun and the clip was not set.
bool ZRControl::BeginDrawingLayer(ZRContext& context, bool force, const ZRRectangle& shape, const ZRRectangle& dirty)
{
    if (m_effects == nullptr) {
        context.BeginLayer(force);
        return true;
    }
    if (!context.BeginLayerWithEffects(*m_effects, shape))
        return false;
    // Clipped after the layer has begun, so the clip applies to what is drawn inside it.
    context.ClipToRect(dirty);
    return true;
}

// The width is 2 only in the Motif look, for a focused control whose focus border is not hidden,
// and 0 otherwise. DrawFocusBorder does not consult it.
uint16_t ZRControl::GetFocusBorderWidth() const
{
    const bool shown = ZRlookandfeel == kLookMotif && (GetExtraFlags() & kZRObjectExtraFocusBorderHidden) == 0;
    return shown && GetState(kZRObjectStateFocused) ? uint16_t(kFocusBorderWidth) : 0;
}

// The focused state is not tested here, so the caller decides whether the control has the focus.
void ZRControl::DrawFocusBorder(ZRContext& context, const ZRRectangle&)
{
    if (ZRlookandfeel == kLookWindows95 || (GetExtraFlags() & kZRObjectExtraFocusBorderHidden) != 0)
        return;
    // A negative inset grows the rectangle, so the border lies outside the control: x 10 and width
    // 50 become x 8 and width 54. In the Macintosh look it then comes back by one, to x 9 and
    // width 52.
    ZRRectangle r = ZRRectangleInset(GetRect(), -kFocusBorderWidth);
    SetForeground(context, kSlotFocus, false, false);
    if (ZRlookandfeel == kLookMacintosh)
        r = ZRRectangleInset(r, 1);
    // A plain border as DrawBorder draws it, but in the focus colour: DrawBorder would select the
    // border colour over it.
    uint16_t width, style, cap, join;
    double limit;
    // The line settings are read first and put back at the end, because this method does not save
    // the context. The foreground is left at the focus colour.
    context.GetLineAttributes(&width, &style, &cap, &join);
    context.GetMiterLimit(&limit);
    context.SetLineAttributes(kFocusBorderWidth, style, cap, kZRJoinStyleMiter);
    // A right-angled corner has a miter ratio of about 1.41, so a limit of 2 keeps the four
    // corners sharp.
    context.SetMiterLimit(2);
    context.DrawRect(r, true);
    context.SetLineAttributes(width, style, cap, join);
    context.SetMiterLimit(limit);
}

// Draws an arrow in the square of the given size whose top-left corner is (x, y). The Motif look
// gets a bevelled triangle and ignores the box flag; the other looks get a small solid glyph, with
// a filled and bordered box around it when asked for.
void ZRControl::DrawArrow(ZRContext& context, int16_t x, int16_t y, uint16_t size, uint32_t direction, bool box,
                          bool pressed)
{
    const int32_t s = size;
    const bool mac = ZRlookandfeel == kLookMacintosh;
    const bool threeD = GetFlag(kZRObjectFlagThreeD);
    if (ZRlookandfeel == kLookMotif) {
        // The tip is always point 0, and the order of the other two decides which edges are dark
        // below. Pointing up at (0, 0) with size 16, the corners are (8, 1), (15, 14) and (1, 14).
        ZRPoint points[3];
        switch (direction) {
        case kArrowUp:
            points[0] = P(x + s / 2, y + 1), points[1] = P(x + s - 1, y + s - 2), points[2] = P(x + 1, y + s - 2);
            break;
        case kArrowDown:
            points[0] = P(x + s / 2, y + s - 1), points[1] = P(x + 1, y + 1), points[2] = P(x + s - 1, y + 1);
            break;
        case kArrowLeft:
            points[0] = P(x, y + s / 2), points[1] = P(x + s - 2, y + s - 1), points[2] = P(x + s - 2, y + 1);
            break;
        default:
            points[0] = P(x + s - 1, y + s / 2), points[1] = P(x + 1, y + 1), points[2] = P(x + 1, y + s - 1);
            break;
        }
        SetForeground(context, kSlotBack, false, false);
        context.FillPolygon(points, 3);
        // The mean of the corners is the point the outline shrinks towards. For the size 16 up
        // arrow it is (8, 9), so the second pass draws (8, 2), (14, 13) and (2, 13).
        const int32_t cx = (points[0].x + points[1].x + points[2].x) / 3;
        const int32_t cy = (points[0].y + points[1].y + points[2].y) / 3;
        // Pointing down or right, only the edge from the tip to point 2 faces down or right, so it
        // alone is dark. Pointing up or left, two edges do: tip to point 1, and point 1 to point
        // 2.
        const bool darkApexEdge = direction == kArrowDown || direction == kArrowRight;
        // Two passes make the bevel two pixels thick, the second drawn one step inside the first.
        for (int pass = 0; pass < 2; ++pass) {
            // The dark edges face down and right; pressed, the light and dark colours change places.
            auto select = [&](uint32_t slot) {
                // Without the 3D flag both halves take the border colour, so a pressed arrow looks
                // the same as a released one.
                if (!threeD)
                    SetForeground(context, kSlotBorder, false, false);
                else
                    SetForeground(context, slot, pressed, false);
            };
            select(kSlotBottom);
            if (darkApexEdge) {
                context.DrawLine(points[0].x, points[0].y, points[2].x, points[2].y);
            } else {
                context.DrawLine(points[0].x, points[0].y, points[1].x, points[1].y);
                context.DrawLine(points[1].x, points[1].y, points[2].x, points[2].y);
            }
            select(kSlotTop);
            if (darkApexEdge) {
                context.DrawLine(points[0].x, points[0].y, points[1].x, points[1].y);
                context.DrawLine(points[1].x, points[1].y, points[2].x, points[2].y);
            } else {
                context.DrawLine(points[2].x, points[2].y, points[0].x, points[0].y);
            }
            for (ZRPoint& point : points)
                point = Inward(point, cx, cy);
        }
        return;
    }

    // The glyph normally sits one pixel up and left of the computed centre. Pressed in the Windows
    // 95 look it loses that offset, and so appears to move down and right.
    const int32_t o = pressed && ZRlookandfeel == kLookWindows95 ? 0 : -1;
    const bool opaque = GetFlag(kZRObjectFlagOpaque);
    if (box) {
        if (opaque && pressed && mac) {
            SetForeground(context, kSlotHilite, false, false);
        } else if (GetType() == kZRObjectTypeScrollbar && GetParent() != nullptr &&
                   GetParent()->GetType() == kZRObjectTypeField) {
            // A field's own scrollbar takes the field's background colour for its boxes rather
            // than its own.
            GetParent()->SetForeground(context, kSlotBack, false, false);
        } else {
            SetForeground(context, kSlotBack, false, false);
        }
        context.FillRect(ZRRectangle{x, y, size, size}, false);
    }

    // h is the length of the glyph's base, w its depth, and a and b centre them in the square. For
    // size 16 outside the Macintosh look, h is 6, w is 3, a is 4 and b is 5, so an up arrow at (0,
    // 0) has the corners (4, 8), (10, 8) and (7, 5).
    const int32_t t = s + (mac ? 2 : 0);
    const int32_t h = t / 2 - 2 + (mac ? 1 : 0);
    const int32_t w = h / 2;
    const int32_t a = ((t - h) >> 1) + o, b = ((t - w) >> 1) + o;
    // An odd base has no single middle coordinate, so the tip becomes two points side by side.
    // Size 18 gives h 7, a base from 4 to 11 and a tip at 7 and 8.
    const bool wideTip = (h & 1) != 0;
    ZRPoint glyph[4];
    // The fourth point is filled in either way but is passed on only for the wide tip; with an
    // even base it equals the third.
    uint16_t count = wideTip ? 4 : 3;
    switch (direction) {
    case kArrowUp:
        glyph[0] = P(x + a, y + b + w), glyph[1] = P(x + a + h, y + b + w);
        glyph[2] = wideTip ? P(x + a + w + 1, y + b) : P(x + a + w, y + b), glyph[3] = P(x + a + w, y + b);
        break;
    case kArrowDown:
        glyph[0] = P(x + a, y + b), glyph[1] = P(x + a + h, y + b);
        glyph[2] = wideTip ? P(x + a + w + 1, y + b + w) : P(x + a + w, y + b + w), glyph[3] = P(x + a + w, y + b + w);
        break;
    case kArrowLeft:
        glyph[0] = P(x + b + w, y + a), glyph[1] = P(x + b + w, y + a + h);
        glyph[2] = wideTip ? P(x + b, y + a + w + 1) : P(x + b, y + a + w), glyph[3] = P(x + b, y + a + w);
        break;
    default:
        glyph[0] = P(x + b, y + a), glyph[1] = P(x + b, y + a + h);
        glyph[2] = wideTip ? P(x + b + w, y + a + w + 1) : P(x + b + w, y + a + w), glyph[3] = P(x + b + w, y + a + w);
        break;
    }
    // The order matters: a control that is not opaque takes its own foreground colour before the
    // disabled state is looked at, so gray is used only for opaque ones.
    if (!opaque)
        SetForeground(context, kSlotFore, false, false);
    else if (pressed && !box && mac)
        SetForeground(context, kSlotBack, true, false);
    else if (GetFlag(kZRObjectFlagDisabled))
        context.SetForeground(context.GetGrayColor());
    else
        context.SetForeground(context.GetBlackColor());
    context.FillPolygon(glyph, count);
    // The closed outline goes over the same points in the same colour, so the glyph's rim is
    // painted along with its inside.
    context.DrawLines(glyph, count, true);

    // The box's border comes after its fill and the glyph, so neither covers it. In the Macintosh
    // look it lies one pixel inside, and the lower bound of 0 keeps a size below 2 from wrapping:
    // 1 - 2 would become a width of 65535.
    if (box) {
        if (mac)
            Draw3DBorder(
                context,
                ZRRectangle{int16_t(x + 1), int16_t(y + 1), uint16_t(std::max(0, s - 2)), uint16_t(std::max(0, s - 2))},
                pressed ? 2 : 1, 1);
        else if (pressed)
            DrawBorder(context, ZRRectangle{x, y, size, size}, 1);
        else
            Draw3DBorder(context, ZRRectangle{x, y, size, size}, 1, 2);
    }
}

void ZRControl::RedrawIfOpen()
{
    if (GetOpenCount() != 0)
        LayerRedrawAll();
}

void ZRControl::LayerRedrawAll()
{
    // Uses the effective rectangle rather than the plain one, so whatever the control draws beyond
    // its own bounds is redrawn too.
    LayerRedrawRect(GetEffectiveRect());
}

// The tile cache that holds this control's layer, when the control lies on the card and the last
// frame gave it a layer; null otherwise (the window is then told, and the cache with it).
ZRTileCacheRecord* ZRControl::LayerTileCache(ZRStack** stackOut)
{
    // The stack is handed back even when the result is null, and may itself be null. Callers use
    // it only after getting a cache.
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    *stackOut = stack;
    // The parent must be the very card on show, so a control inside a group gets no cache here and
    // takes the route through the stack.
    if (stack == nullptr || m_layerId == 0 || GetParent() == nullptr ||
        GetParent()->GetType() != kZRObjectTypeCard ||
        static_cast<ZRObject*>(stack->GetCurrentCard()) != GetParent())
        return nullptr;
    ZRTileCacheRecord* cache = stack->GetTileCache();
    return cache != nullptr && ZRTileCacheIsValid(cache) && !ZRTileCacheIsFlushed(cache) ? cache : nullptr;
}

void ZRControl::LayerRedrawRect(const ZRRectangle& rect)
{
    // A control that just went hidden still has pixels on the screen to take away, so the test
    // of visibility is left to the drawing.
    if (GetOpenCount() == 0)
        return;
    // A selected control's handles reach past it into the card's foreground: the card redraws
    // the area grown by them, whatever layers lie there.
    if (GetState(kZRObjectStateSelected))
        if (auto* owner = dynamic_cast<ZRStack*>(GetStack().Get()))
            if (ZRCard* card = owner->GetCurrentCard(); card != nullptr && ZRControlCardOf(this) == card) {
                card->InvalidateRect(rect);
                return;
            }
    // Only the area reported to the stack or window is trimmed by the layer clip. The tile cache
    // below is given the rectangle as it came, since its tiles hold the layer's content.
    ZRRectangle dirty = rect;
    if (m_hasLayerClipRect)
        dirty = ZRRectangleIntersect(dirty, m_layerClipRect);
    ZRStack* stack;
    ZRTileCacheRecord* cache = LayerTileCache(&stack);
    if (cache == nullptr) {
        // This route needs no layer: the stack is told of the area as a whole.
        LayerDirtyStackRect(dirty);
        return;
    }
    if (m_ownLayer) {
        // A sprite's tiles are anchored to the layer: its content coordinates start at the
        // effective rectangle's top-left.
        ZRTileCacheUpdateSprite(cache, m_layerId, ZRStackDeviceSpriteRect(stack, rect, GetEffectiveRect()));
    } else {
        ZRTileCacheUpdateScenery(cache, m_layerId, ZRStackDeviceRect(stack, rect));
    }
    // The cache has been told which tiles are out of date; the window still has to be told which
    // area to show again.
    stack->InvalidateWindowRect(dirty);
}

// Moves or resizes the control. A sprite that only moves keeps its tiles: the cache is not told,
// and the window just repaints the old and the new place. Everything else is redrawn in full at
// both places.
void ZRControl::LayerSetRect(const ZRRectangle& rect)
{
    const ZRRectangle& current = GetRect();
    // Worked out before SetGeometry runs, while the old size can still be compared. A new size
    // means new content, which kept tiles could not show.
    const bool resized = rect.width != current.width || rect.height != current.height;
    ZRStack* stack;
    // A selected sprite moves its handles too, which lie in the card's layer.
    if (GetOpenCount() == 0 || resized || !m_ownLayer || GetState(kZRObjectStateSelected) ||
        LayerTileCache(&stack) == nullptr || !ZRStackKeepsDevicePhase(stack, current, rect)) {
        // Both requests are needed: the first covers the place being left, the second the place
        // taken up.
        RedrawIfOpen();  // where it was
        SetGeometry(rect);
        RedrawIfOpen();
        return;
    }
    auto windowRect = [this](ZRRectangle r) {
        return m_hasLayerClipRect ? ZRRectangleIntersect(r, m_layerClipRect) : r;
    };
    // The effective rectangle is read once before and once after the geometry changes, so the
    // calls on either side of SetGeometry name different areas.
    stack->InvalidateWindowRect(windowRect(GetEffectiveRect()));
    SetGeometry(rect);
    stack->InvalidateWindowRect(windowRect(GetEffectiveRect()));
}

// True for a layer mode of dynamic or scrolling, and for any ink other than plain copy or
// source-over blending, whatever the mode.
bool ZRControl::WantsOwnLayer() const
{
    constexpr uint8_t kDynamic = 1, kScrolling = 2;
    const uint8_t ink = GetInk();
    return m_layerMode == kDynamic || m_layerMode == kScrolling || (ink != kZRInkSrcCopy && ink != kZRInkBlendSrcOver);
}

// Null removes the clip. The flag, not the zeroed rectangle, says that there is none: an empty
// rectangle passed in is a real clip that leaves nothing to draw. No redraw is asked for here.
void ZRControl::SetLayerClipRect(const ZRRectangle* rect)
{
    m_hasLayerClipRect = rect != nullptr;
    m_layerClipRect = rect != nullptr ? *rect : ZRRectangle{0, 0, 0, 0};
}

// Like the setters after it, this lets the base make the change and then marks the layer
// attributes as stale. The mark is set whether or not the value differs from the old one.
void ZRControl::SetShowBorderProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    ZRObject::SetShowBorderProperty(context, partId, on);
    m_layerAttrsChanged = true;
}

void ZRControl::SetShowFocusBorderProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    ZRObject::SetShowFocusBorderProperty(context, partId, on);
    m_layerAttrsChanged = true;
}

void ZRControl::SetOpaqueProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    ZRObject::SetOpaqueProperty(context, partId, on);
    m_layerAttrsChanged = true;
}

void ZRControl::SetShadowProperty(ZRExecContext& context, uint32_t partId, const ZRShadowValue& shadow)
{
    ZRObject::SetShadowProperty(context, partId, shadow);
    m_layerAttrsChanged = true;
}

void ZRControl::SetInkProperty(ZRExecContext& context, uint32_t partId, uint32_t ink)
{
    ZRObject::SetInkProperty(context, partId, ink);
    m_layerAttrsChanged = true;
}

// An object that is in no stack has nowhere to report to, and the call does nothing.
void ZRObject::LayerDirtyStackRect(const ZRRectangle& rect)
{
    if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
        stack->InvalidateRect(rect);
}
