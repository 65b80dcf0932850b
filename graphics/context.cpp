// Context records, the state stack, transforms, clips and the fill and stroke settings. We keep our
// own transforms and hand Cairo only invertible ones: a singular matrix would put the cairo_t into
// a permanent error, so under one nothing is drawn and clips become empty. Clips live in the
// cairo_t and are saved and restored with it.
#include <algorithm>
#include <cmath>
#include <new>

#include "context_cairo.h"
#include "context_internal.h"
#include "default_paint.h"
#include "device_path.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "graphics/region.h"
#include "image_surface.h"

namespace {

// Makes a value-initialised record in memory from ZRMemoryAllocate. On failure the out pointer is
// left alone, so a caller that set it to null can tell which records exist.
template <typename T>
bool NewRecord(T** out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(T), &block))
        return false;
    *out = new (block) T();
    return true;
}

// Counterpart of NewRecord, for its records only. The callers release the references and buffers a
// record owns before they come here.
template <typename T>
void DeleteRecord(T* record)
{
    record->~T();
    ZRMemoryDeallocate(record);
}

// Gives up the references the state holds. The state below is not touched, so a caller must read
// that link before calling.
void FreeState(ZRGContextState* state)
{
    ZRGPaintRelease(state->fillPaint);
    ZRGPaintRelease(state->strokePaint);
    ZRGDashesRelease(state->dashes);
    DeleteRecord(state);
}

// The negated test also catches NaN, for which every comparison is false: -0.5 and NaN give 0, and
// 1.5 gives 1.
float Clamp01(float value)
{
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0f);
}

// The translation is tested separately because the determinant does not depend on it. The float
// result also decides extreme scales: 1e-30 on both axes underflows to 0 and counts as singular.
bool IsInvertible(ZRGAffineTransform t)
{
    float det = ZRGAffineTransformDeterminant(t);
    return det != 0 && std::isfinite(det) && std::isfinite(t.tx) && std::isfinite(t.ty);
}

void SetCairoMatrix(cairo_t* cr, ZRGAffineTransform t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_set_matrix(cr, &matrix);
}

void UpdateDeviceMatrix(ZRGContextRef context)
{
    ZRGContextUpdateDeviceMatrix(context);
}

// The transform setters all end here. Only the user part is replaced; the base recorded by
// ZRGContextPushState stays, so a saved transform cannot be undone from inside the save.
void SetUserTransform(ZRGContextRef context, ZRGAffineTransform user)
{
    if (!ZRGContextIsUsable(context))
        return;
    context->state->user = user;
    UpdateDeviceMatrix(context);
}

// Runs a clip in device space (whole pixels, no antialiasing), then puts the user matrix back.
template <typename AddPath>
void ClipInDeviceSpace(ZRGContextRef context, bool replace, AddPath addPath)
{
    cairo_t* cr = context->layer->cr;
    // With the identity matrix the path coordinates are device pixels.
    cairo_identity_matrix(cr);
    if (replace)
        cairo_reset_clip(cr);
    // Cairo's current path is not part of what cairo_save keeps, so anything left in it would join
    // the clip.
    cairo_new_path(cr);
    addPath(cr);
    // Both settings stay on the cairo_t afterwards, which is why ClipToUserRect sets its own
    // before it clips.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Intersects with the clip in force and clears the path. Only cairo_reset_clip or
    // cairo_restore can widen the clip again.
    cairo_clip(cr);
    // Under a singular transform this does nothing and the identity matrix stays in place, so
    // drawing code has to ask ZRGContextHasDrawableTransform first.
    UpdateDeviceMatrix(context);
}

// Intersecting with a rectangle of no area leaves an empty clip, so later drawing on this cairo_t
// has no effect until the clip is restored or reset.
void ClipToNothing(ZRGContextRef context)
{
    ClipInDeviceSpace(context, false, [](cairo_t* cr) { cairo_rectangle(cr, 0, 0, 0, 0); });
}

// All rectangles of the region go into one path that is clipped once, which gives their union.
// Clipping them one by one would leave only their intersection.
void ClipToDeviceRegion(ZRGContextRef context, ZRGRegionRef region, bool replace)
{
    ClipInDeviceSpace(context, replace, [region](cairo_t* cr) {
        ZRGRegionIterate(
            region,
            [](void* target, ZRGIntegerRectangle r) {
                // Held within what Cairo's fixed point holds, far beyond any surface.
                double left = std::clamp<double>(r.x, -kZRGCairoReach, kZRGCairoReach);
                double top = std::clamp<double>(r.y, -kZRGCairoReach, kZRGCairoReach);
                // The far edge is summed in double so that it cannot wrap: x = -10 with an
                // unsigned width of 5 gives -5.
                double right = std::clamp<double>(double(r.x) + r.width, -kZRGCairoReach, kZRGCairoReach);
                double bottom = std::clamp<double>(double(r.y) + r.height, -kZRGCairoReach, kZRGCairoReach);
                cairo_rectangle(static_cast<cairo_t*>(target), left, top, right - left, bottom - top);
                return true;
            },
            cr);
    });
}

// Clips to a rectangle in user space, following the state's antialias flag, unlike the device
// clips. Under a singular transform the rectangle has no area on the device, so the clip becomes
// empty.
void ClipToUserRect(ZRGContextRef context, ZRGRectangle r, bool replace)
{
    if (!ZRGContextIsUsable(context))
        return;
    if (!ZRGContextHasDrawableTransform(context)) {
        if (replace)
            cairo_reset_clip(context->layer->cr);
        ClipToNothing(context);
        return;
    }
    cairo_t* cr = context->layer->cr;
    // This has to come before the bounds are read below: when replacing, the rectangle is then cut
    // to the whole surface and not to the old clip.
    if (replace)
        cairo_reset_clip(cr);
    cairo_new_path(cr);
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(context->state);
    ZRGPathRef path;
    // The path is made only if the rectangle does not fit. If making it fails, the plain rectangle
    // is used after all and the error is dropped.
    if (ZRGRectangleFitsCairo(ZRGRectangleApplyAffineTransform(r, device)) || !ZRGPathCreateMutable(&path)) {
        ZRErrorReset();
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    } else {
        // A rectangle reaching past what Cairo holds is cut to the clip first.
        ZRGIntegerRectangle clip;
        ZRGContextGetDeviceClipBounds(context, &clip);
        ZRGPathAddRectangle(path, r);
        // The bounds are widened by two pixels on each side, so the edges made by cutting lie
        // outside the visible clip: 0 to 100 becomes -2 to 102.
        ZRGAppendPathWithin(cr, path, device, {{clip.x - 2.0f, clip.y - 2.0f}, {clip.width + 4.0f, clip.height + 4.0f}},
                            true, {}, 0);
        ZRGPathRelease(path);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr, context->state->antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_clip(cr);
}

// Takes over the caller's reference to the surface whether it succeeds or fails; callers must not
// destroy the surface themselves afterwards.
bool CreateWithSurface(cairo_surface_t* surface, ZRGImageRef rasterImage, ZRGContextRef* out)
{
    // Cairo reports a failed creation through the status of an error surface and not with null, so
    // the callers can pass their result on untested.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return ZRErrorThrowOutOfMemory();
    }
    ZRGContextRef context = nullptr;
    ZRGContextState* state = nullptr;
    ZRGLayer* layer = nullptr;
    cairo_t* cr = cairo_create(surface);
    // The tests stop at the first failure, and the pointers still null tell the cleanup which
    // records were never made.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || !NewRecord(&context) || !NewRecord(&state) || !NewRecord(&layer)) {
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            ZRErrorThrowOutOfMemory();
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        if (context != nullptr)
            DeleteRecord(context);
        if (state != nullptr)
            DeleteRecord(state);
        return false;
    }
    // The state needs a reference of its own even to the shared default paint, because FreeState
    // releases whatever is in the slot.
    state->fillPaint = ZRGPaintRetain(ZRGPeekDefaultPaint());
    layer->cr = cr;
    layer->surface = surface;
    context->state = state;
    context->layer = layer;
    context->rasterImage = ZRGImageRetain(rasterImage);
    *out = context;
    return true;
}

// Replaces a paint of the state with a newly made one; failing to make it clears the latch.
template <typename Make>
void ReplacePaint(ZRGContextRef context, ZRGPaintRef ZRGContextState::*slot, Make make)
{
    if (!ZRGContextIsUsable(context))
        return;
    // The new paint is made before the old one is released, so on failure the state still holds a
    // paint it owns. The error itself is reset and only the cleared flag tells of it.
    ZRGPaintRef paint;
    if (!make(&paint)) {
        ZRErrorReset();
        context->valid = false;
        return;
    }
    ZRGPaintRelease(context->state->*slot);
    context->state->*slot = paint;
}

// Retaining first matters when the paint is already in the slot: its count goes from 1 to 2 and
// back to 1, where releasing first would destroy it. A null paint empties the slot.
void SetPaint(ZRGContextRef context, ZRGPaintRef ZRGContextState::*slot, ZRGPaintRef paint)
{
    ZRGPaintRetain(paint);
    if (!ZRGContextIsUsable(context)) {
        ZRGPaintRelease(paint);
        return;
    }
    ZRGPaintRelease(context->state->*slot);
    context->state->*slot = paint;
}

// Callers check that the context is usable. The old dashes go only after the new ones exist,
// because ZRGContextSetStrokeDashPhase passes the lengths of the current dashes, which must be
// copied before they are freed.
void ReplaceDashes(ZRGContextRef context, float phase, const float* lengths, uint32_t count)
{
    ZRGDashesRef dashes;
    if (!ZRGDashesCreate(phase, lengths, count, &dashes)) {
        ZRErrorReset();
        context->valid = false;
        return;
    }
    ZRGDashesRelease(context->state->dashes);
    context->state->dashes = dashes;
}

}  // namespace

// Combines the transform fixed at the last push with the one set since. With a base scale of 2 and
// a user scale of 3 the result is 6; the next push makes 6 the base and starts the user part at
// identity.
ZRGAffineTransform ZRGContextStateDeviceTransform(const ZRGContextState* state)
{
    return ZRGAffineTransformConcat(state->base, state->user);
}

// Uses the same test as ZRGContextUpdateDeviceMatrix, so false also means that the matrix on the
// cairo_t is not this transform.
bool ZRGContextHasDrawableTransform(ZRGContextRef context)
{
    return IsInvertible(ZRGContextStateDeviceTransform(context->state));
}

// No reference is added: the cairo_t belongs to the layer and is destroyed with it.
cairo_t* ZRGContextPeekCairo(ZRGContextRef context)
{
    return context->layer->cr;
}

// Copies the lengths, so the caller keeps its array. The parameter count is the number of lengths,
// while the field count of the record is its number of references.
bool ZRGDashesCreate(float phase, const float* lengths, uint32_t count, ZRGDashesRef* out)
{
    ZRGDashesRef dashes;
    if (!NewRecord(&dashes))
        return false;
    void* copy;
    // With no lengths the pointer may be null, so nothing is copied from it.
    bool copied = count == 0 ? ZRMemoryAllocate(0, &copy) : ZRMemoryAllocateCopy(lengths, sizeof(float) * count, &copy);
    if (!copied) {
        DeleteRecord(dashes);
        return false;
    }
    dashes->lengths = static_cast<float*>(copy);
    dashes->phase = phase;
    dashes->lengthCount = count;
    *out = dashes;
    return true;
}

// States share one record after a push. That works because a record is not changed once made;
// ReplaceDashes puts a new one in its place.
ZRGDashesRef ZRGDashesRetain(ZRGDashesRef dashes)
{
    if (dashes != nullptr)
        dashes->count++;
    return dashes;
}

void ZRGDashesRelease(ZRGDashesRef dashes)
{
    if (dashes == nullptr || --dashes->count != 0)
        return;
    ZRMemoryDeallocate(dashes->lengths);
    DeleteRecord(dashes);
}

bool ZRGContextCreate(uint32_t width, uint32_t height, bool hasAlpha, ZRGContextRef* out)
{
    // Cairo takes signed sizes, and larger values would turn negative in the casts.
    if (width > INT32_MAX || height > INT32_MAX)
        return ZRErrorThrowOutOfMemory();
    cairo_surface_t* surface = cairo_image_surface_create(hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                          static_cast<int>(width), static_cast<int>(height));
    return CreateWithSurface(surface, nullptr, out);
}

bool ZRGContextCreateWithCairoSurface(cairo_surface_t* surface, ZRGContextRef* out)
{
    return CreateWithSurface(surface, nullptr, out);
}

// Draws straight into the caller's pixels without copying them, so they must stay allocated as
// long as the context uses them.
bool ZRGContextCreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void* pixels, bool hasAlpha,
                                ZRGContextRef* out)
{
    cairo_format_t format = hasAlpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    // A row must hold 4 bytes per pixel and start on a multiple of 4: width 10 needs at least 40,
    // and 42 is refused. The product is 64-bit because a width of 0x40000000 would give 0 in 32
    // bits.
    if (width > INT32_MAX || height > INT32_MAX || stride > INT32_MAX || stride % 4 != 0 ||
        static_cast<int64_t>(stride) < int64_t{width} * 4)
        return ZRErrorThrowGeneric(nullptr);  // rows Cairo cannot draw into
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), format, static_cast<int>(width),
                                            static_cast<int>(height), static_cast<int>(stride));
    return CreateWithSurface(surface, nullptr, out);
}

// Wraps the raster in an image without copying and draws into the image's pixels. The context
// keeps a reference to the image, so the pixels last as long as the context does.
bool ZRGContextCreateWithRaster(const ZRGRaster* raster, ZRGContextRef* out)
{
    if (raster->format == kZRGRasterFormatAlpha)
        return ZRErrorThrowGeneric(nullptr);  // contexts draw colour
    ZRGImageRef image;
    if (!ZRGImageCreateWithRasterNoCopy(raster, &image))
        return false;
    ZRGRaster pixels;
    ZRGImageGetRaster(image, &pixels);
    bool made = ZRGContextCreateWithPixels(pixels.width, pixels.height, pixels.stride, pixels.pixels,
                                           pixels.format != kZRGRasterFormatOpaque, out);
    if (made)
        (*out)->rasterImage = ZRGImageRetain(image);
    // Drops the local reference. On success the context's own remains; on failure this lets go of
    // the image.
    ZRGImageRelease(image);
    return made;
}

ZRGContextRef ZRGContextRetain(ZRGContextRef context)
{
    if (context != nullptr)
        context->count++;
    return context;
}

// The last release also frees states and layers left by unbalanced saves. The raster image goes
// after the layers, since the bottom layer's surface may draw into its pixels.
void ZRGContextRelease(ZRGContextRef context)
{
    if (context == nullptr || --context->count != 0)
        return;
    while (context->state != nullptr) {
        ZRGContextState* below = context->state->below;
        FreeState(context->state);
        context->state = below;
    }
    while (context->layer != nullptr) {
        ZRGLayer* below = context->layer->below;
        ZRGLayerDestroy(context->layer);
        context->layer = below;
    }
    ZRGPathRelease(context->path);
    ZRGPathRelease(context->sparePath);
    ZRGImageRelease(context->rasterImage);
    DeleteRecord(context);
}

bool ZRGContextIsValid(ZRGContextRef context)
{
    return ZRGContextIsUsable(context);
}

namespace {

// Walks down to the bottom layer, whose surface is the context's own target. The pixel and size
// getters therefore answer for the target even while another layer is being drawn.
cairo_surface_t* TargetSurface(ZRGContextRef context)
{
    ZRGLayer* layer = context->layer;
    while (layer->below != nullptr)
        layer = layer->below;
    return layer->surface;
}

}  // namespace

// The flush makes Cairo finish pending drawing before the memory is read. For a surface that is
// not an image, which ZRGContextCreateWithCairoSurface accepts, the result is null.
void* ZRGContextGetPixels(ZRGContextRef context)
{
    cairo_surface_t* surface = TargetSurface(context);
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface);
}

// Must follow direct writes to the pixels, or Cairo may go on using what it had cached of the
// surface.
void ZRGContextMarkPixelsChanged(ZRGContextRef context)
{
    cairo_surface_mark_dirty(TargetSurface(context));
}

uint32_t ZRGContextGetWidth(ZRGContextRef context)
{
    return static_cast<uint32_t>(cairo_image_surface_get_width(TargetSurface(context)));
}

uint32_t ZRGContextGetHeight(ZRGContextRef context)
{
    return static_cast<uint32_t>(cairo_image_surface_get_height(TargetSurface(context)));
}

// In bytes, and possibly more than 4 times the width, so rows must be stepped by this value.
uint32_t ZRGContextGetStride(ZRGContextRef context)
{
    return static_cast<uint32_t>(cairo_image_surface_get_stride(TargetSurface(context)));
}

// Looks at the layer being drawn and not at the target, so the answer can change when a layer
// begins or ends.
bool ZRGContextIsOpaque(ZRGContextRef context)
{
    return cairo_image_surface_get_format(context->layer->surface) == CAIRO_FORMAT_RGB24;
}

// Pushes a copy of the top state without touching the cairo_t; ZRGContextSave adds the matching
// cairo_save. On failure the stack is unchanged and the context is marked invalid.
bool ZRGContextPushState(ZRGContextRef context)
{
    ZRGContextState* copy;
    if (!NewRecord(&copy)) {
        ZRErrorReset();
        context->valid = false;
        return false;
    }
    const ZRGContextState* current = context->state;
    *copy = *current;
    // The plain copy above duplicated the pointers only. Each state releases its own references in
    // FreeState, so the copy must take its own.
    copy->fillPaint = ZRGPaintRetain(current->fillPaint);
    copy->strokePaint = ZRGPaintRetain(current->strokePaint);
    copy->dashes = ZRGDashesRetain(current->dashes);
    copy->base = ZRGContextStateDeviceTransform(current);
    copy->user = ZRGAffineTransformMakeIdentity();
    // The mark belongs to one state alone. If copies inherited it, ZRGContextRestore would refuse
    // to pop the states above them.
    copy->layerMark = false;
    copy->below = context->state;
    context->state = copy;
    return true;
}

// Needs a state on the stack. The cairo_t keeps its clip and matrix, so the caller has to bring
// those in line.
void ZRGContextPopState(ZRGContextRef context)
{
    ZRGContextState* below = context->state->below;
    FreeState(context->state);
    context->state = below;
}

void ZRGContextUpdateDeviceMatrix(ZRGContextRef context)
{
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(context->state);
    if (IsInvertible(device))
        SetCairoMatrix(context->layer->cr, device);
}

// Does not unlink the layer; the caller reads the link below first and stores it in the context.
void ZRGLayerDestroy(ZRGLayer* layer)
{
    cairo_destroy(layer->cr);
    cairo_surface_destroy(layer->surface);
    DeleteRecord(layer);
}

void ZRGContextSave(ZRGContextRef context)
{
    // The state is pushed first, so if that fails no cairo_save is left without its partner.
    if (!ZRGContextIsUsable(context) || !ZRGContextPushState(context))
        return;
    cairo_save(context->layer->cr);
    context->layer->saveDepth++;
}

void ZRGContextRestore(ZRGContextRef context)
{
    if (!ZRGContextIsUsable(context))
        return;
    ZRGContextState* below = context->state->below;
    // A restore without a save marks the context invalid and leaves the only state in place.
    if (below == nullptr) {
        context->valid = false;
        return;
    }
    // A layer's first state stays until the layer ends; only the layer's cairo_t restores.
    if (!below->layerMark)
        ZRGContextPopState(context);
    ZRGLayer* layer = context->layer;
    // The depth counts the saves made on this layer's cairo_t. A cairo_restore beyond them would
    // put it into a permanent error.
    if (layer->saveDepth != 0) {
        cairo_restore(layer->cr);
        layer->saveDepth--;
    }
    // Needed where only one side was undone: the state may have stayed while the cairo_t went
    // back, or the state was popped with no save to restore.
    UpdateDeviceMatrix(context);
}

// Like the other plain setters, this writes only to the top state and leaves the cairo_t alone, so
// popping the state undoes it.
void ZRGContextSetFlatness(ZRGContextRef context, float flatness)
{
    if (ZRGContextIsUsable(context))
        context->state->flatness = flatness;
}

void ZRGContextSetShouldAntialias(ZRGContextRef context, bool antialias)
{
    if (ZRGContextIsUsable(context))
        context->state->antialias = antialias;
}

void ZRGContextSetOpacity(ZRGContextRef context, float opacity)
{
    if (ZRGContextIsUsable(context))
        context->state->opacity = Clamp01(opacity);
}

void ZRGContextSetBlendMode(ZRGContextRef context, ZRGBlendMode mode)
{
    if (ZRGContextIsUsable(context))
        context->state->blendMode = mode;
}

// Replaces what was set since the last push, not the whole device transform: after a save under a
// scale of 2, setting a scale of 3 gives 6 on the device.
void ZRGContextSetTransform(ZRGContextRef context, ZRGAffineTransform transform)
{
    SetUserTransform(context, transform);
}

void ZRGContextConcatCTM(ZRGContextRef context, ZRGAffineTransform transform)
{
    // The check comes first because the current user transform is read before SetUserTransform
    // makes its own check.
    if (ZRGContextIsUsable(context))
        SetUserTransform(context, ZRGAffineTransformConcat(context->state->user, transform));
}

void ZRGContextRotateCTM(ZRGContextRef context, float angle)
{
    ZRGContextConcatCTM(context, ZRGAffineTransformMakeRotation(angle));
}

void ZRGContextTranslateCTM(ZRGContextRef context, float dx, float dy)
{
    ZRGContextConcatCTM(context, ZRGAffineTransformMakeTranslation(dx, dy));
}

void ZRGContextScaleCTM(ZRGContextRef context, float sx, float sy)
{
    ZRGContextConcatCTM(context, ZRGAffineTransformMakeScale(sx, sy));
}

// Goes back to the transform in force at the last push, which is the device identity only if the
// base is.
void ZRGContextResetCTM(ZRGContextRef context)
{
    SetUserTransform(context, ZRGAffineTransformMakeIdentity());
}

ZRGAffineTransform ZRGContextGetDeviceTransform(ZRGContextRef context)
{
    return ZRGContextStateDeviceTransform(context->state);
}

void ZRGContextClipToRect(ZRGContextRef context, ZRGRectangle rectangle)
{
    ClipToUserRect(context, rectangle, false);
}

// Drops the whole clip in force, including what was set before the last save; the matching restore
// brings that back.
void ZRGContextSetClipToRect(ZRGContextRef context, ZRGRectangle rectangle)
{
    ClipToUserRect(context, rectangle, true);
}

// The region is in user space and is mapped to whole device pixels first. A null region leaves the
// clip as it is, whereas an empty one clips everything away.
void ZRGContextClipToRegion(ZRGContextRef context, ZRGRegionRef region)
{
    if (!ZRGContextIsUsable(context) || region == nullptr)
        return;
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(context->state);
    if (ZRGAffineTransformIsIdentity(device)) {
        ClipToDeviceRegion(context, region, false);
        return;
    }
    ZRGRegionRef mapped;
    if (!ZRGRegionCopyWithTransform(region, device, &mapped)) {
        ZRErrorReset();
        context->valid = false;
        return;
    }
    ClipToDeviceRegion(context, mapped, false);
    // The mapped copy belongs to this function, and the clip has already taken its rectangles.
    ZRGRegionDestroy(mapped);
}

// Takes device pixels, so the current transform has no effect on the region.
void ZRGContextIntersectClipWithDeviceRegion(ZRGContextRef context, ZRGRegionRef region)
{
    if (ZRGContextIsUsable(context) && region != nullptr)
        ClipToDeviceRegion(context, region, false);
}

void ZRGContextReplaceClipWithDeviceRegion(ZRGContextRef context, ZRGRegionRef region)
{
    if (ZRGContextIsUsable(context) && region != nullptr)
        ClipToDeviceRegion(context, region, true);
}

void ZRGContextGetDeviceClipBounds(ZRGContextRef context, ZRGIntegerRectangle* out)
{
    cairo_t* cr = context->layer->cr;
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    // Cairo gives the extents in user space, so the matrix is set to identity for the query and
    // then put back.
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_set_matrix(cr, &saved);
    // Rounds outwards so that partly covered pixels count: 10.2 to 19.5 becomes 10 to 20, a width
    // of 10.
    ZRGDeviceRect r = {static_cast<int32_t>(std::floor(x1)), static_cast<int32_t>(std::floor(y1)),
                       static_cast<int32_t>(std::ceil(x2)), static_cast<int32_t>(std::ceil(y2))};
    // Every empty clip is reported as all zeros, whatever position Cairo gave for it.
    if (r.right <= r.left || r.bottom <= r.top) {
        *out = ZRGIntegerRectangle{0, 0, 0, 0};
        return;
    }
    *out = ZRGIntegerRectangle{r.left, r.top, static_cast<uint32_t>(r.right - r.left),
                               static_cast<uint32_t>(r.bottom - r.top)};
}

// Maps the device bounds back through the inverse transform: under a scale of 2, a clip of 100 by
// 50 pixels at the origin is 50 by 25 in user space.
void ZRGContextGetClipBounds(ZRGContextRef context, ZRGRectangle* out)
{
    ZRGIntegerRectangle device;
    ZRGContextGetDeviceClipBounds(context, &device);
    ZRGRectangle bounds = {{static_cast<float>(device.x), static_cast<float>(device.y)},
                           {static_cast<float>(device.width), static_cast<float>(device.height)}};
    ZRGAffineTransform transform = ZRGContextStateDeviceTransform(context->state);
    if (ZRGAffineTransformIsIdentity(transform)) {
        *out = bounds;
        return;
    }
    // A singular transform has no inverse to map back with, and clips made under it are empty
    // anyway.
    if (!IsInvertible(transform)) {
        *out = ZRGRectangle{{0, 0}, {0, 0}};
        return;
    }
    *out = ZRGRectangleApplyAffineTransform(bounds, ZRGAffineTransformInvert(transform));
}

void ZRGContextSetFillRule(ZRGContextRef context, ZRGFillRule rule)
{
    if (ZRGContextIsUsable(context))
        context->state->fillRule = rule;
}

// Kept apart from the paint, so choosing another fill paint does not reset it.
void ZRGContextSetFillOpacity(ZRGContextRef context, float opacity)
{
    if (ZRGContextIsUsable(context))
        context->state->fillOpacity = Clamp01(opacity);
}

void ZRGContextSetStrokeOpacity(ZRGContextRef context, float opacity)
{
    if (ZRGContextIsUsable(context))
        context->state->strokeOpacity = Clamp01(opacity);
}

void ZRGContextSetFillPaint(ZRGContextRef context, ZRGPaintRef paint)
{
    SetPaint(context, &ZRGContextState::fillPaint, paint);
}

void ZRGContextSetStrokePaint(ZRGContextRef context, ZRGPaintRef paint)
{
    SetPaint(context, &ZRGContextState::strokePaint, paint);
}

// A null paint means no fill: ZRGContextApplyFillPaint then returns false.
void ZRGContextSetFillNone(ZRGContextRef context)
{
    SetPaint(context, &ZRGContextState::fillPaint, nullptr);
}

void ZRGContextSetStrokeNone(ZRGContextRef context)
{
    SetPaint(context, &ZRGContextState::strokePaint, nullptr);
}

// The colour becomes a new paint owned by the state alone; setting it again does not alter a paint
// that saved states share.
void ZRGContextSetFillRGBAColor(ZRGContextRef context, float red, float green, float blue, float alpha)
{
    ReplacePaint(context, &ZRGContextState::fillPaint,
                 [&](ZRGPaintRef* out) { return ZRGPaintCreateWithSolidColor(red, green, blue, alpha, out); });
}

void ZRGContextSetStrokeRGBAColor(ZRGContextRef context, float red, float green, float blue, float alpha)
{
    ReplacePaint(context, &ZRGContextState::strokePaint,
                 [&](ZRGPaintRef* out) { return ZRGPaintCreateWithSolidColor(red, green, blue, alpha, out); });
}

void ZRGContextSetFillPattern(ZRGContextRef context, ZRGImageRef image, ZRGAffineTransform transform,
                              ZRGImageFilter filter)
{
    ReplacePaint(context, &ZRGContextState::fillPaint,
                 [&](ZRGPaintRef* out) { return ZRGPaintCreateWithPattern(image, transform, filter, out); });
}

void ZRGContextSetStrokePattern(ZRGContextRef context, ZRGImageRef image, ZRGAffineTransform transform,
                                ZRGImageFilter filter)
{
    ReplacePaint(context, &ZRGContextState::strokePaint,
                 [&](ZRGPaintRef* out) { return ZRGPaintCreateWithPattern(image, transform, filter, out); });
}

// The lambda runs before this call returns, so it may refer to the parameters. A gradient that
// cannot be made marks the context invalid and keeps the former fill paint.
void ZRGContextSetFillGradient(ZRGContextRef context, ZRGGradientType type, const float* offsets,
                               const uint32_t* colours, uint32_t count, bool mirror, bool wrap, uint32_t repeatCount,
                               ZRGAffineTransform transform, ZRGImageFilter filter)
{
    ReplacePaint(context, &ZRGContextState::fillPaint, [&](ZRGPaintRef* out) {
        return ZRGPaintCreateWithGradient(type, offsets, colours, count, mirror, wrap, repeatCount, transform, filter,
                                          out);
    });
}

void ZRGContextSetStrokeGradient(ZRGContextRef context, ZRGGradientType type, const float* offsets,
                                 const uint32_t* colours, uint32_t count, bool mirror, bool wrap, uint32_t repeatCount,
                                 ZRGAffineTransform transform, ZRGImageFilter filter)
{
    ReplacePaint(context, &ZRGContextState::strokePaint, [&](ZRGPaintRef* out) {
        return ZRGPaintCreateWithGradient(type, offsets, colours, count, mirror, wrap, repeatCount, transform, filter,
                                          out);
    });
}

void ZRGContextSetFillPaintStyle(ZRGContextRef context, ZRGPaintStyle style)
{
    if (ZRGContextIsUsable(context))
        context->state->fillPaintStyle = style;
}

void ZRGContextSetStrokePaintStyle(ZRGContextRef context, ZRGPaintStyle style)
{
    if (ZRGContextIsUsable(context))
        context->state->strokePaintStyle = style;
}

void ZRGContextSetStrokeWidth(ZRGContextRef context, float width)
{
    if (ZRGContextIsUsable(context))
        context->state->strokeWidth = width;
}

void ZRGContextSetStrokeMiterLimit(ZRGContextRef context, float limit)
{
    if (ZRGContextIsUsable(context))
        context->state->miterLimit = limit;
}

void ZRGContextSetStrokeJoinStyle(ZRGContextRef context, ZRGJoinStyle style)
{
    if (ZRGContextIsUsable(context))
        context->state->joinStyle = style;
}

void ZRGContextSetStrokeCapStyle(ZRGContextRef context, ZRGCapStyle style)
{
    if (ZRGContextIsUsable(context))
        context->state->capStyle = style;
}

void ZRGContextSetStrokeDashes(ZRGContextRef context, float phase, const float* lengths, uint32_t count)
{
    if (ZRGContextIsUsable(context))
        ReplaceDashes(context, phase, lengths, count);
}

// Keeps the current lengths. With no dashes yet it stores the phase with zero lengths, so a later
// ZRGContextSetStrokeDashLengths still finds it.
void ZRGContextSetStrokeDashPhase(ZRGContextRef context, float phase)
{
    if (!ZRGContextIsUsable(context))
        return;
    ZRGDashesRef current = context->state->dashes;
    ReplaceDashes(context, phase, current != nullptr ? current->lengths : nullptr,
                  current != nullptr ? current->lengthCount : 0);
}

// Keeps the current phase, or 0 if there are no dashes yet, so phase and lengths can be set in
// either order.
void ZRGContextSetStrokeDashLengths(ZRGContextRef context, const float* lengths, uint32_t count)
{
    if (!ZRGContextIsUsable(context))
        return;
    ZRGDashesRef current = context->state->dashes;
    ReplaceDashes(context, current != nullptr ? current->phase : 0, lengths, count);
}
