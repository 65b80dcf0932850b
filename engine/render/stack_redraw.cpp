// A stack window brought up to date: the dirty area kept as one rectangle in card coordinates,
// drawn by the current card into the window's backing store. Without a tile cache every change is
// drawn straight into the window. With one, each redraw records the card as layers front to back
// (the card's border, each control as shared scenery or as a sprite of its own, the card's
// background, the window's black behind everything), renders only the tiles the cache lacks and
// composites the dirty area from the cache; whenever the cache cannot serve, the direct path draws.
// The cache holds device pixels: the card reaches them through the stack's view (its user scale and
// fullscreen fit) and the window's scale factor, so the layers' rectangles, the dirty areas and the
// tiles all pass through that transform, and each layer draws through it. A fullscreen stack
// shows opaque black wherever its view does not show the stack.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "controls/control.h"
#include "foundation/error.h"
#include "graphics/context.h"
#include "objects/card.h"
#include "objects/list_node.h"
#include "objects/object_handle.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"
#include "render/child_views.h"
#include "render/device_pixels.h"
#include "render/graphics_context.h"
#include "render/screen_update.h"
#include "render/software_compositor.h"
#include "render/tile_cache.h"
#include "runtime/ui_context.h"

namespace {

// The window background lies behind everything a tile cache frame holds.
constexpr int32_t kWindowBackgroundSize = 8192;

ZRGIntegerRectangle ToTileRect(const ZRRectangle& rect)
{
    return ZRGIntegerRectangle{rect.x, rect.y, rect.width, rect.height};
}

ZRRectangle FromTileRect(const ZRGIntegerRectangle& rect)
{
    return ZRRectangle{int16_t(std::clamp(rect.x, -32768, 32767)), int16_t(std::clamp(rect.y, -32768, 32767)),
                       uint16_t(std::min<uint32_t>(rect.width, 65535)),
                       uint16_t(std::min<uint32_t>(rect.height, 65535))};
}

ZRStack* StackOf(ZRObject* object)
{
    return dynamic_cast<ZRStack*>(object->GetStack().Get());
}

ZRGAffineTransform TransformOf(ZRObject* object)
{
    ZRStack* stack = StackOf(object);
    return stack != nullptr ? ZRStackGetDeviceTransform(stack) : ZRGAffineTransformMakeIdentity();
}

// A fullscreen fit shows the card only inside the visible stack rectangle; a tile that reaches past
// it keeps the window's black there.
void ClipToShownStack(ZRGContextRef gc, ZRObject* object)
{
    ZRStack* stack = StackOf(object);
    if (stack == nullptr || !stack->IsEffectiveFullscreen())
        return;
    const ZRGRectangle shown = ZRGRectangleApplyAffineTransform(
        ZRGRectangle{{float(stack->GetVisibleStackRect().x), float(stack->GetVisibleStackRect().y)},
                     {float(stack->GetVisibleStackRect().width), float(stack->GetVisibleStackRect().height)}},
        ZRStackGetDeviceTransform(stack));
    ZRGContextClipToRect(gc, shown);
}

// The transform's scale alone: a sprite's pixels start at a whole device pixel.
ZRGAffineTransform LinearPart(const ZRGAffineTransform& t)
{
    return ZRGAffineTransform{t.a, t.b, t.c, t.d, 0, 0};
}

ZRGRectangle ToGRect(const ZRGIntegerRectangle& rect)
{
    return ZRGRectangle{{float(rect.x), float(rect.y)}, {float(rect.width), float(rect.height)}};
}

// The card rectangle whose device pixels (less dx, dy) cover the given ones under the transform.
ZRRectangle CoveringCardRect(const ZRGIntegerRectangle& device, const ZRGAffineTransform& transform, float dx = 0,
                             float dy = 0)
{
    const ZRGRectangle r{{device.x - dx, device.y - dy}, {float(device.width), float(device.height)}};
    return FromTileRect(
        ZRGRectangleGetIntegerBounds(ZRGRectangleApplyAffineTransform(r, ZRGAffineTransformInvert(transform))));
}

bool IsShown(ZRControl* control)
{
    return control->GetOpenCount() != 0 && (control->GetFlag(kZRObjectFlagVisible) || control->GetShowInvisibles());
}

bool RenderControlScenery(void* context, ZRGContextRef gc, const ZRGIntegerRectangle* bounds)
{
    auto* control = static_cast<ZRControl*>(context);
    const ZRGAffineTransform transform = TransformOf(control);
    ZRGContextSave(gc);
    ZRGContextConcatCTM(gc, transform);
    {
        ZRGraphicsContext drawing(gc);
        control->DrawWithClip(drawing, CoveringCardRect(*bounds, transform));
    }
    ZRGContextRestore(gc);
    return ZRGContextIsValid(gc);
}

// A sprite draws in its content coordinates: (0, 0) is the device pixel of its effective
// rectangle's top-left. At a scale that puts that corner inside the pixel, the content is drawn
// that much further, so the sprite shows the same pixels as the card drawn directly.
bool RenderControlSprite(void* context, ZRGContextRef gc, const ZRGIntegerRectangle* bounds)
{
    auto* control = static_cast<ZRControl*>(context);
    const ZRRectangle layer = control->GetEffectiveRect();
    const ZRGAffineTransform transform = TransformOf(control);
    const ZRGPoint corner = ZRGPointApplyAffineTransform(ZRGPoint{float(layer.x), float(layer.y)}, transform);
    const float dx = corner.x - std::floor(corner.x), dy = corner.y - std::floor(corner.y);
    const ZRGAffineTransform linear = LinearPart(transform);
    ZRRectangle dirty = CoveringCardRect(*bounds, linear, dx, dy);
    dirty = ZRRectangleIntersect(
        FromTileRect(ZRGIntegerRectangle{dirty.x + layer.x, dirty.y + layer.y, dirty.width, dirty.height}), layer);
    if (ZRRectangleIsEmpty(dirty))
        return true;
    ZRGContextSave(gc);
    ZRGContextTranslateCTM(gc, dx, dy);
    ZRGContextConcatCTM(gc, linear);
    {
        ZRGraphicsContext drawing(gc);
        drawing.SetOrigin(int16_t(-layer.x), int16_t(-layer.y));
        drawing.ClipToRect(dirty);
        drawing.SetInk(kZRInkSrcCopy);
        drawing.SetOpacity(255);
        control->Draw(drawing, control->GetEffectsDrawArea(dirty), false, true);
    }
    ZRGContextRestore(gc);
    return ZRGContextIsValid(gc);
}

bool RenderCardForeground(void* context, ZRGContextRef gc, const ZRGIntegerRectangle* bounds)
{
    auto* card = static_cast<ZRCard*>(context);
    const ZRGAffineTransform transform = TransformOf(card);
    const ZRRectangle dirty = CoveringCardRect(*bounds, transform);
    ZRGContextSave(gc);
    ClipToShownStack(gc, card);
    ZRGContextConcatCTM(gc, transform);
    {
        ZRGraphicsContext drawing(gc);
        drawing.SetOpacity(255);
        drawing.SetInk(kZRInkSrcCopy);
        card->DrawBorder(drawing, dirty);
        card->DrawSelection(drawing, dirty);
    }
    ZRGContextRestore(gc);
    return ZRGContextIsValid(gc);
}

bool RenderCardBackground(void* context, ZRGContextRef gc, const ZRGIntegerRectangle* bounds)
{
    auto* card = static_cast<ZRCard*>(context);
    const ZRGAffineTransform transform = TransformOf(card);
    ZRGContextSave(gc);
    ClipToShownStack(gc, card);
    ZRGContextConcatCTM(gc, transform);
    {
        ZRGraphicsContext drawing(gc);
        card->DrawBackgroundFill(drawing, CoveringCardRect(*bounds, transform));
    }
    ZRGContextRestore(gc);
    return ZRGContextIsValid(gc);
}

bool RenderWindowBackground(void*, ZRGContextRef gc, const ZRGIntegerRectangle* bounds)
{
    ZRGContextSetFillRGBAColor(gc, 0, 0, 0, 1);
    ZRGContextAddRectangle(
        gc, ZRGRectangle{{float(bounds->x), float(bounds->y)}, {float(bounds->width), float(bounds->height)}});
    ZRGContextFill(gc);
    return ZRGContextIsValid(gc);
}

ZRTileCacheLayer SceneryLayer(uint32_t id, const ZRGIntegerRectangle& rect, bool opaque,
                              ZRTileCacheRenderCallback render, void* context)
{
    return ZRTileCacheLayer{id,
                            rect.x,
                            rect.y,
                            int32_t(rect.width),
                            int32_t(rect.height),
                            opaque,
                            rect.x,
                            rect.y,
                            int32_t(rect.width),
                            int32_t(rect.height),
                            255,
                            kZRInkBlendSrcOver,
                            render,
                            context};
}

// Records one control of the card: a sprite of its own, or its part of the shared scenery, in
// device pixels; window is the device rectangle of the window.
void RecordControl(ZRStack* stack, ZRControl* control, bool flushed, const ZRGIntegerRectangle& window)
{
    ZRTileCacheRecord* cache = stack->GetTileCache();
    uint32_t id = flushed ? 0 : control->GetLayerId();
    const bool own = control->WantsOwnLayer();
    // A control that changes between scenery and sprite gives up the layer it had.
    if (id != 0 && own != control->HasOwnLayer()) {
        if (control->HasOwnLayer())
            ZRTileCacheRemoveSprite(cache, id);
        else
            ZRTileCacheRemoveScenery(cache, id, ZRStackDeviceRect(stack, control->GetEffectiveRect()));
        id = 0;
    }
    ZRGIntegerRectangle rect{0, 0, 0, 0}, clip{0, 0, 0, 0};
    if (IsShown(control)) {
        const ZRRectangle effective = control->GetEffectiveRect();
        rect = ZRStackDeviceRect(stack, effective);
        clip = ZRStackDeviceRect(stack, control->HasLayerClipRect()
                                            ? ZRRectangleIntersect(effective, control->GetLayerClipRect())
                                            : effective);
        clip = ZRGIntegerRectangleIntersection(clip, window);
    }
    ZRTileCacheLayer layer{id,
                           rect.x,
                           rect.y,
                           int32_t(rect.width),
                           int32_t(rect.height),
                           false,
                           clip.x,
                           clip.y,
                           int32_t(clip.width),
                           int32_t(clip.height),
                           uint32_t(control->GetOpacity()) * 255 / 100,
                           control->GetInk(),
                           own ? RenderControlSprite : RenderControlScenery,
                           control};
    if (own) {
        ZRTileCacheRenderSprite(cache, &layer);
    } else {
        const ZRGIntegerRectangle visible = ZRGIntegerRectangleIntersection(rect, clip);
        layer.x = visible.x, layer.y = visible.y;
        layer.width = int32_t(visible.width), layer.height = int32_t(visible.height);
        ZRTileCacheRenderScenery(cache, &layer);
    }
    control->SetLayerId(layer.id, own);
}

}  // namespace

void ZRStack::InvalidateRect(const ZRRectangle& rect)
{
    if (!IsOpenInWindow() || ZRRectangleIsEmpty(rect))
        return;
    if (m_tileCache != nullptr && ZRTileCacheIsValid(m_tileCache)) {
        // Whatever changed there is unknown: every scenery span loses its tiles in the rectangle,
        // and so does each sprite over it.
        ZRTileCacheInvalidateSceneryRange(m_tileCache, UINT16_MAX, 0, ZRStackDeviceRect(this, rect));
        if (ZRCard* card = GetCurrentCard())
            ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
                ZRControl* control = reference->GetObject();
                if (control == nullptr || !control->HasOwnLayer() || control->GetLayerId() == 0)
                    return true;
                const ZRRectangle layer = control->GetEffectiveRect();
                const ZRRectangle part = ZRRectangleIntersect(rect, layer);
                if (!ZRRectangleIsEmpty(part))
                    ZRTileCacheUpdateSprite(m_tileCache, control->GetLayerId(),
                                            ZRStackDeviceSpriteRect(this, part, layer));
                return true;
            });
    }
    InvalidateWindowRect(rect);
}

ZRGAffineTransform ZRStackGetDeviceTransform(const ZRStack* stack)
{
    const float scale = stack->GetScaleFactor();
    return ZRGAffineTransformConcat(ZRGAffineTransformMakeScale(scale, scale), stack->GetViewTransform());
}

ZRGIntegerRectangle ZRStackDeviceRect(const ZRStack* stack, const ZRRectangle& rect)
{
    if (stack->GetScaleFactor() == 1.0f && ZRGAffineTransformIsIdentity(stack->GetViewTransform()))
        return ToTileRect(rect);
    return ZRGRectangleGetIntegerBounds(ZRGRectangleApplyAffineTransform(
        ZRGRectangle{{float(rect.x), float(rect.y)}, {float(rect.width), float(rect.height)}},
        ZRStackGetDeviceTransform(stack)));
}

ZRRectangle ZRStackCardRectOfDevice(const ZRStack* stack, const ZRGIntegerRectangle& rect)
{
    return CoveringCardRect(rect, ZRStackGetDeviceTransform(stack));
}

ZRGIntegerRectangle ZRStackDeviceSpriteRect(const ZRStack* stack, const ZRRectangle& rect, const ZRRectangle& layer)
{
    const ZRGIntegerRectangle device = ZRStackDeviceRect(stack, rect), origin = ZRStackDeviceRect(stack, layer);
    return ZRGIntegerRectangle{device.x - origin.x, device.y - origin.y, device.width, device.height};
}

bool ZRStackKeepsDevicePhase(const ZRStack* stack, const ZRRectangle& from, const ZRRectangle& to)
{
    const ZRGAffineTransform t = ZRStackGetDeviceTransform(stack);
    auto phase = [](float v) { return v - std::floor(v); };
    return phase(from.x * t.a + t.tx) == phase(to.x * t.a + t.tx) &&
           phase(from.y * t.d + t.ty) == phase(to.y * t.d + t.ty);
}

void ZRStack::InvalidateWindowRect(const ZRRectangle& rect)
{
    if (!IsOpenInWindow() || ZRRectangleIsEmpty(rect))
        return;
    m_dirtyRect = ZRRectangleUnion(m_dirtyRect, rect);
    ZRRedrawDirtyScreen();
}

void ZRStack::RedrawAll()
{
    FlushTileCache();
    ZRRectangle all{0, 0, GetRect().width, GetRect().height};
    // Whatever else the view shows (the margins of a fullscreen fit) is drawn again too.
    const ZRRectangle view = GetViewRect();
    if (!ZRGAffineTransformIsIdentity(GetViewTransform()) && !ZRRectangleIsEmpty(view)) {
        const ZRGRectangle shown =
            ZRGRectangleApplyAffineTransform(ZRGRectangle{{0, 0}, {float(view.width), float(view.height)}},
                                             ZRGAffineTransformInvert(GetViewTransform()));
        all = ZRRectangleUnion(all, FromTileRect(ZRGRectangleGetIntegerBounds(shown)));
    }
    InvalidateWindowRect(all);
}

void ZRStack::FlushTileCache()
{
    if (m_tileCache != nullptr)
        ZRTileCacheFlush(m_tileCache);
}

void ZRStack::RenderCard(ZRContext& context, const ZRRectangle& dirty)
{
    ZRCard* card = GetCurrentCard();
    if (card == nullptr || ZRRectangleIsEmpty(dirty))
        return;
    ZRRectangle area = dirty;
    if (IsShortenedMenu()) {
        context.Save();
        context.ClipToRect(dirty);
        DrawMenuScrollArrows(&context, area);
        context.Restore();
        if (ZRRectangleIsEmpty(area))
            return;
    }
    context.Save();
    context.ClipToRect(area);
    card->Draw(context, area);
    context.Restore();
}

bool ZRStack::RenderTileCacheFrame(uint32_t width, uint32_t height)
{
    ZRCard* card = GetCurrentCard();
    if (!HasTileCache() || card == nullptr)
        return false;
    if (m_tileCache == nullptr) {
        if (!ZRTileCacheCreate(m_compositorTileSize, m_compositorCacheLimit, &m_tileCache))
            return false;
        ZRTileCacheSetCompositorType(m_tileCache, m_compositorType);
    }
    ZRTileCacheRecord* cache = m_tileCache;
    if (!ZRTileCacheIsValid(cache))
        ZRTileCacheFlush(cache);
    // Tile coordinates are 8 bits wide: a larger window is drawn directly.
    const uint32_t ts = ZRTileCacheGetTileSize(cache);
    if (width > 255 * ts || height > 255 * ts)
        return false;
    // The ids held belong to the card they were given for.
    if (card->GetId() != m_layersCardId) {
        ZRTileCacheFlush(cache);
        m_layersCardId = card->GetId();
    }
    ZRGIntegerRectangle window{0, 0, width, height};
    ZRTileCacheSetViewport(cache, window);
    // A fullscreen fit shows the card only where the view shows the stack; the window's black
    // layer shows around it.
    if (IsEffectiveFullscreen())
        window = ZRGIntegerRectangleIntersection(window, ZRStackDeviceRect(this, GetVisibleStackRect()));
    const bool flushed = ZRTileCacheIsFlushed(cache);

    ZRTileCacheBeginFrame(cache);
    ZRTileCacheLayer layer = SceneryLayer(flushed ? 0 : m_foregroundLayerId, window, false, RenderCardForeground, card);
    ZRTileCacheRenderScenery(cache, &layer);
    m_foregroundLayerId = layer.id;
    // Recording draws sprites, and a widget's painting may reach scripts that delete controls.
    std::vector<ZRObjectHandle> controls;
    ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            controls.emplace_back(control);
        return true;
    });
    for (auto it = controls.rbegin(); it != controls.rend(); ++it)
        if (ZRObject* control = it->Get())
            RecordControl(this, static_cast<ZRControl*>(control), flushed, window);
    layer = SceneryLayer(flushed ? 0 : m_backgroundLayerId, window, true, RenderCardBackground, card);
    ZRTileCacheRenderScenery(cache, &layer);
    m_backgroundLayerId = layer.id;
    layer = SceneryLayer(flushed ? 0 : m_windowLayerId,
                         ZRGIntegerRectangle{0, 0, kWindowBackgroundSize, kWindowBackgroundSize}, true,
                         RenderWindowBackground, nullptr);
    ZRTileCacheRenderScenery(cache, &layer);
    m_windowLayerId = layer.id;
    ZRTileCacheEndFrame(cache);
    return ZRTileCacheIsValid(cache);
}

void ZRStack::RenderView(ZRGContextRecord* surface, const ZRGIntegerRectangle& device)
{
    const ZRGAffineTransform transform = ZRStackGetDeviceTransform(this);
    const bool identity = ZRGAffineTransformIsIdentity(transform);
    ZRRectangle dirty = ZRStackCardRectOfDevice(this, device);
    ZRGContextSave(surface);
    // Whole device pixels bound the area, so that its edges blend nothing at any scale.
    if (!identity)
        ZRGContextClipToRect(surface, ToGRect(device));
    if (IsEffectiveFullscreen() && !ZRRectangleIsWithin(dirty, GetVisibleStackRect())) {
        ZRGContextSetFillRGBAColor(surface, 0, 0, 0, 1.0f);
        ZRGContextAddRectangle(surface, ToGRect(device));
        ZRGContextFill(surface);
        dirty = ZRRectangleIntersect(dirty, GetVisibleStackRect());
    }
    ZRGContextConcatCTM(surface, transform);
    {
        ZRGraphicsContext context(surface);
        RenderCard(context, dirty);
    }
    ZRGContextRestore(surface);
}

void ZRStack::RedrawWindow()
{
    ZRRectangle dirty = m_dirtyRect;
    m_dirtyRect = ZRRectangle{0, 0, 0, 0};
    if (ZRscreen == nullptr || m_window == nullptr || !IsOpenInWindow())
        return;
    bool fresh = false;
    ZRGContextRef surface = ZRscreen->GetWindowSurface(m_window, &fresh);
    if (surface == nullptr)
        return;
    const bool scaled = !ZRGAffineTransformIsIdentity(ZRStackGetDeviceTransform(this));
    if (fresh)
        dirty = ZRRectangle{0, 0, GetRect().width, GetRect().height};
    if (fresh && scaled) {
        // The store holds the card through the view: a store larger than the card shows more of it.
        dirty = ZRStackCardRectOfDevice(
            this, ZRGIntegerRectangle{0, 0, ZRGContextGetWidth(surface), ZRGContextGetHeight(surface)});
    }
    if (ZRRectangleIsEmpty(dirty))
        return;
    bool drawn = false;
    const ZRGIntegerRectangle device = ZRStackDeviceRect(this, dirty);
    if (HasTileCache() && RenderTileCacheFrame(ZRGContextGetWidth(surface), ZRGContextGetHeight(surface))) {
        ZRGRegionRef region;
        if (ZRGRegionCreate(&region)) {
            ZRContextStackSurface target(surface);
            if (ZRGRegionSetRect(region, device))
                drawn = ZRTileCacheComposite(m_tileCache, &target, region);
            else
                ZRErrorReset();
            ZRGRegionDestroy(region);
        } else {
            ZRErrorReset();
        }
    }
    if (!drawn)
        RenderView(surface, device);
    // Child views sit in the window's own pixels, above the card at whatever scale.
    const ZRRectangle shown =
        ZRRectangleSet(int16_t(device.x), int16_t(device.y), uint16_t(std::min(device.width, 65535u)),
                       uint16_t(std::min(device.height, 65535u)));
    ZRChildViewsDraw(m_window, surface, shown);
    ZRscreen->Sync();
}
