// Layers: each is a surface of its own, as large as the clip (plain layers) or as the part of the
// shape its effects can show (effect layers), with a cairo_t whose matrix carries the layer's
// offset. The clip of the layer below is not replayed into the layer: it applies when the layer is
// composited, which gives the same pixels. Effects are masks made from the layer's alpha, spread
// and blurred, combined with byte arithmetic and drawn in their colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "context_internal.h"
#include "device_integer.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "graphics/mask.h"
#include "paint_apply.h"

namespace {

// Brackets drawing between a begin and an end call, so that a group of drawing reaches the surface
// below as one image. Begin either opens a layer or, when none is needed, raises the current
// layer's nesting count; End undoes whichever happened. Opening marks the current state and pushes
// a new one, and End pops back to that mark to find the opacity and blend mode for compositing.
// Effects are recorded at begin and rendered at end, once the layer's alpha is complete. A layer's
// origin is in pixels of the surface below it.
ZRGDeviceRect DeviceRect(ZRGMaskBounds b)
{
    return ZRGDeviceRect{b.left, b.top, b.right, b.bottom};
}

ZRGMaskBounds MaskBounds(ZRGDeviceRect r)
{
    return ZRGMaskBounds{r.left, r.top, r.right, r.bottom};
}

// Inverted rectangles count as empty too, so an intersection that comes out with left beyond right
// needs no special care.
bool IsEmpty(ZRGDeviceRect r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

ZRGDeviceRect ClipRect(ZRGContextRef context)
{
    ZRGIntegerRectangle clip;
    ZRGContextGetDeviceClipBounds(context, &clip);
    // The far edges are summed in 64 bits because x plus width can exceed the 32-bit range, and
    // signed overflow is undefined.
    return ZRGDeviceRect{clip.x, clip.y, static_cast<int32_t>(int64_t{clip.x} + clip.width),
                         static_cast<int32_t>(int64_t{clip.y} + clip.height)};
}

// Rounds up so that a partly touched pixel is included: a size of 2.2 moves each edge out by 3.
ZRGDeviceRect Grow(ZRGDeviceRect r, ZRGSize s)
{
    return ZRGDeviceRectOutset(r, ZRGDeviceIntegerFromWhole(std::ceil(s.width)),
                               ZRGDeviceIntegerFromWhole(std::ceil(s.height)));
}

// Sizes and offsets of effects in device pixels: through the linear part of the device transform
// (sizes as lengths, whatever a mirroring transform does to their sign).
ZRGSize DeviceSize(ZRGContextRef context, float size)
{
    ZRGSize mapped = ZRGSizeApplyAffineTransform({size, size}, ZRGContextStateDeviceTransform(context->state));
    return ZRGSize{std::fabs(mapped.width), std::fabs(mapped.height)};
}

// Unlike a size, an offset keeps its sign, since a mirrored transform must throw the shadow to the
// other side.
ZRGSize DeviceOffset(ZRGContextRef context, float x, float y)
{
    return ZRGSizeApplyAffineTransform({x, y}, ZRGContextStateDeviceTransform(context->state));
}

void OpenLayer(ZRGContextRef context, ZRGDeviceRect bounds, const ZRGLayerEffects* effects)
{
    // Edges at the ends of the 32-bit range are further apart than any surface can be wide.
    const int64_t width = int64_t{bounds.right} - bounds.left, height = int64_t{bounds.bottom} - bounds.top;
    // Clamping keeps the narrowing cast meaningful: a width of 4294967294 would become -2, but is
    // passed as 2147483647, which Cairo refuses with an error surface.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::min<int64_t>(width, INT32_MAX)),
                                   static_cast<int>(std::min<int64_t>(height, INT32_MAX)));
    cairo_t* cr = cairo_create(surface);
    ZRGLayer* layer = nullptr;
    void* block = nullptr;
    // One status check covers both objects, because cairo_create on a failed surface returns a
    // context carrying the error rather than null. Failure makes the whole context invalid instead
    // of letting the layer's drawing land on the surface below.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || !ZRMemoryAllocate(sizeof(ZRGLayer), &block)) {
        ZRErrorReset();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        context->valid = false;
        return;
    }
    layer = new (block) ZRGLayer();
    layer->cr = cr;
    layer->surface = surface;
    layer->originX = bounds.left;
    layer->originY = bounds.top;
    layer->hasEffects = effects != nullptr;
    // The effects are copied because they are not used until ZRGContextEnd, when the caller's
    // structure may be gone.
    if (effects != nullptr)
        layer->effects = *effects;
    // The mark goes on the state that was current at begin, before the push, so it must be taken
    // off again if the push fails.
    context->state->layerMark = true;
    if (!ZRGContextPushState(context)) {
        context->state->layerMark = false;
        ZRGLayerDestroy(layer);
        return;
    }
    ZRGContextState* state = context->state;
    state->base = ZRGAffineTransformConcat(
        ZRGAffineTransformMakeTranslation(static_cast<float>(-bounds.left), static_cast<float>(-bounds.top)),
        state->base);
    // The group's opacity and blend mode stay in the marked state and apply once, at the end. If
    // the content used them as well, an opacity of 0.5 would count twice and give 0.25.
    state->opacity = 1;
    state->blendMode = kZRGBlendModeSourceOver;
    layer->below = context->layer;
    context->layer = layer;
    ZRGContextUpdateDeviceMatrix(context);
    cairo_save(cr);  // what Restore inside the layer goes back to
    layer->saveDepth = 1;
}

// Draws an alpha-8 mask in device pixels in an opaque colour.
void DrawMask(cairo_t* cr, const ZRGMask& mask, uint32_t colour, ZRGBlendMode blend)
{
    int width = mask.bounds.right - mask.bounds.left, height = mask.bounds.bottom - mask.bounds.top;
    if (mask.pixels == nullptr || width <= 0 || height <= 0)
        return;
    // The mask is copied row by row because Cairo chooses its own stride: an A8 surface 5 pixels
    // wide has rows of 8 bytes, whatever the mask's rowBytes is.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        // Cairo requires a flush before its pixels are touched directly and a mark as dirty
        // afterwards; otherwise it may go on using stale contents.
        cairo_surface_flush(surface);
        uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; y++)
            std::memcpy(data + static_cast<size_t>(y) * stride, mask.pixels + static_cast<size_t>(y) * mask.rowBytes,
                        static_cast<size_t>(width));
        cairo_surface_mark_dirty(surface);
        cairo_save(cr);
        // Mask bounds are already pixels of the target, so the user transform must not move or
        // scale them again.
        cairo_identity_matrix(cr);
        // cairo_save does not cover the path. One left on the context would join the clip
        // rectangle, so it is dropped, and the caller does not get it back.
        cairo_new_path(cr);
        cairo_rectangle(cr, mask.bounds.left, mask.bounds.top, width, height);
        cairo_clip(cr);
        // The colour's alpha byte is left out here: callers have already multiplied it into the
        // mask.
        cairo_set_source_rgb(cr, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                             (colour & 0xFF) / 255.0);
        if (ZRGBlendModeIsUnbounded(blend)) {
            // A mask covers like a shape: where it is clear the destination stays.
            cairo_pattern_t* coverage = cairo_pattern_create_for_surface(surface);
            cairo_matrix_t offset;
            // A pattern matrix maps from target to pattern, hence the minus: with left at 40,
            // target column 40 must read mask column 0.
            cairo_matrix_init_translate(&offset, -mask.bounds.left, -mask.bounds.top);
            cairo_pattern_set_matrix(coverage, &offset);
            ZRGMaskWithCoverage(cr, cairo_get_source(cr), coverage, ZRGBlendModeToDeviceBlendMode(blend), 1);
            cairo_pattern_destroy(coverage);
        } else {
            cairo_set_operator(cr, ZRGBlendModeToDeviceBlendMode(blend));
            cairo_mask_surface(cr, surface, mask.bounds.left, mask.bounds.top);
        }
        cairo_restore(cr);
    }
    cairo_surface_destroy(surface);
}

// How blur and shape are multiplied: the blur alone, blur times shape, shape times inverse blur,
// or blur times inverse shape. The first and last work in place over the blur's bounds; the middle
// two need a buffer of their own, because their result lies within the shape's bounds.
enum class Combine : uint8_t { kPlain = 0, kInside = 1, kShapeMinusBlur = 2, kBlurMinusShape = 3 };

// Takes device coordinates, not mask-relative ones, and checks nothing: the point must lie inside
// mask.bounds. A const mask still gives a writable pixel.
uint8_t& MaskAt(const ZRGMask& mask, int32_t x, int32_t y)
{
    return mask.pixels[static_cast<size_t>(y - mask.bounds.top) * mask.rowBytes + (x - mask.bounds.left)];
}

// One shadow or glow: the shape mask blurred, moved, combined with the shape and drawn.
void RenderEffect(ZRGContextRef context, cairo_t* cr, const ZRGMask& shape, float size, ZRGSize offset, float spread,
                  Combine combine, uint32_t colour, ZRGBlendMode blend)
{
    ZRGSize d = DeviceSize(context, size);
    ZRGSize o = DeviceOffset(context, offset.width, offset.height);
    ZRGMask blurred = {};
    // An effect that fails or has nothing to blur is left out, and the error is cleared so that
    // the rest of the layer still draws.
    if (!ZRGMaskSpreadAndBlur(shape, d.width, d.height, spread, &blurred) || blurred.pixels == nullptr) {
        ZRErrorReset();
        ZRGMaskFreePixels(&blurred);
        return;
    }
    // The shadow moves by shifting its bounds, not its pixels. Offsets are cut towards zero to
    // whole pixels, so 2.7 becomes 2 and -2.7 becomes -2. The overlap below must be computed after
    // this.
    blurred.bounds =
        MaskBounds(ZRGDeviceRectOffset(DeviceRect(blurred.bounds), ZRGDeviceIntegerFromWhole(std::trunc(o.width)),
                                       ZRGDeviceIntegerFromWhole(std::trunc(o.height))));
    ZRGDeviceRect inside = ZRGDeviceRectIntersection(DeviceRect(blurred.bounds), DeviceRect(shape.bounds));
    // Adding 1 lets a shift by 8 stand in for division by 255: alpha 255 gives 256, which leaves a
    // value unchanged, and alpha 0 gives 1, which turns 255 into 0.
    const uint32_t a = (colour >> 24) + 1;
    const bool overlap = !IsEmpty(inside);
    // Shares the blur's pixels; owned stays null unless a combination allocates its own buffer.
    ZRGMask result = blurred;
    uint8_t* owned = nullptr;
    // Each row runs in up to three stretches: before the overlap of blur and shape, in it, after.
    switch (combine) {
    case Combine::kPlain:
    case Combine::kBlurMinusShape:
        for (int32_t y = blurred.bounds.top; y < blurred.bounds.bottom; y++) {
            uint8_t* row = blurred.pixels + static_cast<size_t>(y - blurred.bounds.top) * blurred.rowBytes;
            const int32_t width = blurred.bounds.right - blurred.bounds.left;
            // With both ends at width there is no overlap: the first plain loop covers the whole
            // row and the second does not run.
            int32_t from = width, to = width;  // the overlap within the row
            if (combine == Combine::kBlurMinusShape && overlap && y >= inside.top && y < inside.bottom) {
                from = inside.left - blurred.bounds.left;
                to = inside.right - blurred.bounds.left;
                const uint8_t* m = &MaskAt(shape, inside.left, y);
                // Full coverage of 255 leaves a factor of 1, which shifts away to 0, while 0
                // leaves 256 and keeps the blur. With coverage 128 and blur 200, 128 * 200 >> 8
                // gives 100.
                for (int32_t i = from; i < to; i++)
                    row[i] = static_cast<uint8_t>((a * (((256 - m[i - from]) * row[i]) >> 8)) >> 8);
            }
            // The overlap already holds its final values in the same row, so both loops skip it;
            // otherwise the colour's alpha would be applied twice.
            for (int32_t i = 0; i < from; i++)
                row[i] = static_cast<uint8_t>((a * row[i]) >> 8);
            for (int32_t i = to; i < width; i++)
                row[i] = static_cast<uint8_t>((a * row[i]) >> 8);
        }
        break;
    case Combine::kInside:
    case Combine::kShapeMinusBlur: {
        // Blur times shape is zero outside the overlap, so the overlap is enough. Shape minus blur
        // must cover the whole shape, including where the moved blur does not reach.
        ZRGDeviceRect bounds = combine == Combine::kInside ? inside : DeviceRect(shape.bounds);
        if (IsEmpty(bounds) ||
            !ZRMemoryAllocate(static_cast<size_t>(bounds.right - bounds.left) * (bounds.bottom - bounds.top),
                              reinterpret_cast<void**>(&owned))) {
            ZRErrorReset();
            ZRGMaskFreePixels(&blurred);
            return;
        }
        const uint32_t rowBytes = static_cast<uint32_t>(bounds.right - bounds.left);
        const int32_t width = bounds.right - bounds.left;
        for (int32_t y = bounds.top; y < bounds.bottom; y++) {
            uint8_t* out = owned + static_cast<size_t>(y - bounds.top) * rowBytes;
            const uint8_t* m = &MaskAt(shape, bounds.left, y);
            int32_t from = width, to = width;  // the overlap within the row
            if (overlap && y >= inside.top && y < inside.bottom) {
                from = inside.left - bounds.left;
                to = inside.right - bounds.left;
                // The two pointers start at different columns: m at bounds.left, indexed by i, and
                // b at inside.left, indexed by i - from.
                const uint8_t* b = &MaskAt(blurred, inside.left, y);
                if (combine == Combine::kInside) {
                    for (int32_t i = from; i < to; i++)
                        out[i] = static_cast<uint8_t>((a * (((m[i] + 1u) * b[i - from]) >> 8)) >> 8);
                } else {
                    for (int32_t i = from; i < to; i++)
                        out[i] = static_cast<uint8_t>((a * (((256 - b[i - from]) * m[i]) >> 8)) >> 8);
                }
            }
            // Outside the overlap only the shape minus blur has pixels: the shape alone.
            for (int32_t i = 0; i < from; i++)
                out[i] = static_cast<uint8_t>((a * m[i]) >> 8);
            for (int32_t i = to; i < width; i++)
                out[i] = static_cast<uint8_t>((a * m[i]) >> 8);
        }
        result = ZRGMask{owned, MaskBounds(bounds), rowBytes, kZRGMaskFormatA8};
        break;
    }
    }
    // Must come before the frees, as result points into one of the two buffers.
    DrawMask(cr, result, colour, blend);
    ZRMemoryDeallocate(owned);
    ZRGMaskFreePixels(&blurred);
}

void DrawLayerContent(cairo_t* cr, const ZRGLayer* layer, cairo_operator_t op, double alpha)
{
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, layer->originX, layer->originY, cairo_image_surface_get_width(layer->surface),
                    cairo_image_surface_get_height(layer->surface));
    // The clip confines the paint to the layer's rectangle. Operators that also act where the
    // source is clear would otherwise erase the destination around it.
    cairo_clip(cr);
    cairo_set_source_surface(cr, layer->surface, layer->originX, layer->originY);
    cairo_set_operator(cr, op);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void ApplyEffects(ZRGContextRef context, cairo_t* cr, const ZRGLayer* layer)
{
    const ZRGLayerEffects& e = layer->effects;
    cairo_surface_t* surface = layer->surface;
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    uint8_t* alphas;
    // Without memory for the mask the content is drawn plain, with its effects left out.
    if (!ZRMemoryAllocate(static_cast<size_t>(width) * height, reinterpret_cast<void**>(&alphas))) {
        ZRErrorReset();
        DrawLayerContent(cr, layer, CAIRO_OPERATOR_OVER, 1);
        return;
    }
    const uint8_t* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; y++) {
        // ARGB32 pixels are 32-bit words in native byte order, so reading whole words finds alpha
        // in the top byte on any machine.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; x++)
            alphas[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(row[x] >> 24);
    }
    ZRGMask shape = {alphas,
                     {layer->originX, layer->originY, layer->originX + width, layer->originY + height},
                     static_cast<uint32_t>(width),
                     kZRGMaskFormatA8};
    // The order is the stacking order: drop shadow and outer glow beneath the content, inner
    // effects and overlay above it. All read the same shape mask, so it must stay unchanged until
    // the overlay.
    if (e.hasDropShadow)
        RenderEffect(context, cr, shape, e.dropShadowSize, {e.dropShadowOffsetX, e.dropShadowOffsetY},
                     e.dropShadowSpread, e.dropShadowKnockout ? Combine::kBlurMinusShape : Combine::kPlain,
                     e.dropShadowColor, e.dropShadowBlendMode);
    if (e.hasOuterGlow)
        RenderEffect(context, cr, shape, e.outerGlowSize, {0, 0}, e.outerGlowSpread, Combine::kPlain, e.outerGlowColor,
                     e.outerGlowBlendMode);
    if (!e.effectOnly)
        DrawLayerContent(cr, layer, CAIRO_OPERATOR_OVER, 1);
    if (e.hasInnerShadow)
        RenderEffect(context, cr, shape, e.innerShadowSize, {e.innerShadowOffsetX, e.innerShadowOffsetY},
                     e.innerShadowSpread, Combine::kShapeMinusBlur, e.innerShadowColor, e.innerShadowBlendMode);
    if (e.hasInnerGlow)
        RenderEffect(context, cr, shape, e.innerGlowSize, {0, 0}, e.innerGlowSpread,
                     e.innerGlowSourceIsEdge ? Combine::kShapeMinusBlur : Combine::kInside, e.innerGlowColor,
                     e.innerGlowBlendMode);
    if (e.hasOverlay) {
        uint32_t a = (e.overlayColor >> 24) + 1;
        // Scales the mask in place, which shape sees because it points at alphas. This is possible
        // because the overlay is the last user.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; i++)
            alphas[i] = static_cast<uint8_t>((a * alphas[i]) >> 8);
        DrawMask(cr, shape, e.overlayColor, e.overlayBlendMode);
    }
    ZRMemoryDeallocate(alphas);
}

}  // namespace

void ZRGContextBegin(ZRGContextRef context, bool force)
{
    if (!ZRGContextIsUsable(context))
        return;
    const ZRGContextState* state = context->state;
    ZRGDeviceRect clip = ClipRect(context);
    // Plain state needs no layer unless forced, and an empty clip can show nothing even then.
    // Counting still matters, so that the matching end does not close an outer layer.
    if ((!force && state->blendMode == kZRGBlendModeSourceOver && state->opacity == 1) || IsEmpty(clip)) {
        context->layer->nesting++;
        return;
    }
    OpenLayer(context, clip, nullptr);
}

// Sizes the layer to the visible part of the shape plus hidden parts whose shadow or glow falls
// into view, so that blurring near the clip edge sees the alpha it needs.
void ZRGContextBeginWithEffects(ZRGContextRef context, ZRGRectangle shapeRectangle, const ZRGLayerEffects* effects)
{
    if (!ZRGContextIsUsable(context))
        return;
    ZRGDeviceRect clip = ClipRect(context);
    ZRGDeviceRect shape = ZRGDeviceRectFromRectangle(
        ZRGRectangleApplyAffineTransform(shapeRectangle, ZRGContextStateDeviceTransform(context->state)));
    ZRGDeviceRect visible = ZRGDeviceRectIntersection(clip, shape);
    ZRGDeviceRect bounds = visible;
    // Gives the offset rounded up and rounded down, using left and top as a vector. RenderEffect
    // truncates, which matches one of the two on each axis depending on sign, so callers unite
    // both.
    auto shifts = [&](float x, float y) {
        ZRGSize v = DeviceOffset(context, x, y);
        return std::pair<ZRGDeviceRect, ZRGDeviceRect>{
            ZRGDeviceRectMake(ZRGDeviceIntegerFromWhole(std::ceil(v.width)),
                              ZRGDeviceIntegerFromWhole(std::ceil(v.height)), 0, 0),
            ZRGDeviceRectMake(ZRGDeviceIntegerFromWhole(std::floor(v.width)),
                              ZRGDeviceIntegerFromWhole(std::floor(v.height)), 0, 0)};
    };
    if (effects->hasDropShadow) {
        auto [up, down] = shifts(effects->dropShadowOffsetX, effects->dropShadowOffsetY);
        ZRGDeviceRect reach = {};
        bool first = true;
        for (ZRGDeviceRect w : {up, down}) {
            // Shifts the shape to where its shadow falls, cuts it to the clip and shifts back.
            // With a shape from 0 to 100, a clip from 90 to 200 and an offset of 50, the shadow
            // spans 50 to 150, is cut to 90 to 150 and comes from 40 to 100. A blur of 10 then
            // extends that to 30 to 100.
            ZRGDeviceRect r = ZRGDeviceRectOffset(
                ZRGDeviceRectIntersection(ZRGDeviceRectOffset(shape, w.left, w.top), clip), -w.left, -w.top);
            reach = first ? r : ZRGDeviceRectUnion(reach, r);
            first = false;
        }
        reach = ZRGDeviceRectIntersection(Grow(reach, DeviceSize(context, effects->dropShadowSize)), shape);
        bounds = ZRGDeviceRectUnion(bounds, reach);
    }
    if (effects->hasInnerShadow) {
        auto [up, down] = shifts(effects->innerShadowOffsetX, effects->innerShadowOffsetY);
        // Works backwards: a visible pixel takes its shadow from the alpha one offset away, so the
        // visible area is moved by the negated offset.
        ZRGDeviceRect reach = ZRGDeviceRectUnion(ZRGDeviceRectOffset(visible, -up.left, -up.top),
                                                 ZRGDeviceRectOffset(visible, -down.left, -down.top));
        reach = ZRGDeviceRectIntersection(Grow(reach, DeviceSize(context, effects->innerShadowSize)), shape);
        bounds = ZRGDeviceRectUnion(bounds, reach);
    }
    if (effects->hasOuterGlow)
        bounds = ZRGDeviceRectUnion(
            bounds, ZRGDeviceRectIntersection(Grow(visible, DeviceSize(context, effects->outerGlowSize)), shape));
    if (effects->hasInnerGlow)
        bounds = ZRGDeviceRectUnion(
            bounds, ZRGDeviceRectIntersection(Grow(visible, DeviceSize(context, effects->innerGlowSize)), shape));
    bounds = ZRGDeviceRectIntersection(bounds, shape);
    if (IsEmpty(bounds)) {
        context->layer->nesting++;
        return;
    }
    OpenLayer(context, bounds, effects);
}

void ZRGContextEnd(ZRGContextRef context)
{
    if (!ZRGContextIsUsable(context))
        return;
    ZRGLayer* layer = context->layer;
    // Counted begins are undone first; they opened no layer and so have nothing to composite.
    if (layer->nesting > 0) {
        layer->nesting--;
        return;
    }
    // The bottom layer was not opened by a begin, so a surplus end is ignored.
    if (layer->below == nullptr)
        return;
    // Also drops states saved inside the layer and not restored. The loop relies on the mark
    // OpenLayer left on the state below.
    while (!context->state->layerMark)
        ZRGContextPopState(context);
    context->state->layerMark = false;
    context->layer = layer->below;
    ZRGContextUpdateDeviceMatrix(context);
    // Read after popping, so these are the opacity and blend mode in force at begin, not those
    // last set inside the layer.
    const ZRGContextState* state = context->state;
    // Rounds opacity down to a step of 1/255: 0.5 becomes 127/255, about 0.498.
    double alpha = std::floor(state->opacity * 255) / 255;
    cairo_operator_t op = ZRGBlendModeToDeviceBlendMode(state->blendMode);
    cairo_t* cr = context->layer->cr;
    if (!layer->hasEffects) {
        DrawLayerContent(cr, layer, op, alpha);
    } else if (state->opacity != 1 || state->blendMode != kZRGBlendModeSourceOver) {
        // Shadows, glows and content overlap, so they are gathered in a group and faded as one
        // image; fading each separately would let the lower ones show through. Within the group
        // their blend modes act on the group's own pixels, not on the layer below.
        cairo_push_group(cr);
        ApplyEffects(context, cr, layer);
        cairo_pop_group_to_source(cr);
        cairo_save(cr);
        cairo_set_operator(cr, op);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    } else {
        ApplyEffects(context, cr, layer);
    }
    ZRGLayerDestroy(layer);
}
