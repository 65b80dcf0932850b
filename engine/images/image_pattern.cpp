// Fill patterns. A rep pattern asks its rep for frame 0 at the density the device transform needs;
// an axis-aligned pattern draws that frame directly, one that rotates or skews draws a copy rendered
// through its transform, kept until the frame scale changes.
#include "images/image_pattern.h"

#include <cmath>
#include <new>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "images/image_rep.h"

// A pattern made from a raster sets image and leaves source null; one made from a rep sets source
// and leaves image null. The functions below tell the two kinds apart by testing image.
struct ZRPattern {
    ZRImageRep* source = nullptr;
    ZRGAffineTransform transform;
    ZRGImageFilter filter;
    ZRGImageRef image = nullptr;
    // Owned by the pattern and used only for a rep drawn with rotation or skew. It is valid for
    // one pair of frame scales, the ones in cachedXScale and cachedYScale.
    ZRGImageRef cachedImage = nullptr;
    ZRGAffineTransform cachedTransform;
    float cachedXScale = 0;
    float cachedYScale = 0;
    // The creator holds the first reference. This is a plain integer, so threads that share a
    // pattern must take turns by their own means.
    uint32_t references = 1;
};

namespace {

bool MakePattern(ZRGAffineTransform transform, ZRGImageFilter filter, ZRPattern** outPattern)
{
    auto* pattern = new (std::nothrow) ZRPattern;
    if (pattern == nullptr)
        return ZRErrorThrowOutOfMemory();
    pattern->transform = transform;
    pattern->filter = filter;
    pattern->cachedTransform = ZRGAffineTransformMakeIdentity();
    *outPattern = pattern;
    return true;
}

// The frame drawn through transform (frame pixels to frame pixels) into a new image as large as
// the frame's bounds under it; *outOrigin is where that image's corner lies.
bool RenderTransformed(ZRGImageRef frame, ZRGAffineTransform transform, ZRGImageFilter filter, ZRGImageRef* outImage,
                       ZRGPoint* outOrigin)
{
    const float width = float(ZRGImageGetWidth(frame)), height = float(ZRGImageGetHeight(frame));
    // A 100 by 50 frame given a quarter turn needs a 50 by 100 image, and its corner no longer has
    // to lie at the origin, which is why the corner is reported as well.
    const ZRGRectangle bounds = ZRGRectangleApplyAffineTransform({{0, 0}, {width, height}}, transform);
    const ZRGIntegerRectangle pixels = ZRGRectangleGetIntegerBounds(bounds);
    if (pixels.width == 0 || pixels.height == 0)
        return false;
    ZRGContextRef context;
    if (!ZRGContextCreate(pixels.width, pixels.height, true, &context))
        return false;
    // The shift is set before the transform is added, so a frame point goes through transform
    // first and is then moved until the corner of the bounds falls on pixel (0, 0).
    ZRGContextTranslateCTM(context, -float(pixels.x), -float(pixels.y));
    ZRGContextConcatCTM(context, transform);
    ZRGContextDrawImage(context, frame, {{0, 0}, {width, height}}, filter);
    bool ok = ZRGContextIsValid(context);
    if (ok) {
        // The raster only points at the context's pixels, four bytes each, so the image has to be
        // made before the context is released.
        const ZRGRaster raster = {kZRGRasterFormatPremultiplied, pixels.width, pixels.height, pixels.width * 4,
                                  ZRGContextGetPixels(context)};
        ok = ZRGImageCreateWithRasterMutableCopy(&raster, outImage);
    }
    ZRGContextRelease(context);
    *outOrigin = {float(pixels.x), float(pixels.y)};
    return ok;
}

}  // namespace

bool ZRPatternCreate(const ZRGRaster& raster, float scale, ZRGImageFilter filter, ZRPattern** outPattern)
{
    ZRPattern* pattern = nullptr;
    if (!MakePattern(ZRGAffineTransformMakeScale(scale, scale), filter, &pattern))
        return false;
    // On failure the pattern holds nothing but itself yet, so a plain delete is enough.
    if (!ZRGImageCreateWithRasterMutableCopy(&raster, &pattern->image)) {
        delete pattern;
        return false;
    }
    *outPattern = pattern;
    return true;
}

// Nothing is decoded here. The pattern takes its own reference to the rep and gives it back in
// ZRPatternRelease.
bool ZRPatternCreateWithRep(ZRImageRep* rep, ZRGAffineTransform transform, ZRGImageFilter filter,
                            ZRPattern** outPattern)
{
    if (!MakePattern(transform, filter, outPattern))
        return false;
    (*outPattern)->source = ZRImageRepRetain(rep);
    return true;
}

ZRPattern* ZRPatternRetain(ZRPattern* pattern)
{
    if (pattern != nullptr)
        ++pattern->references;
    return pattern;
}

// Images handed out by ZRPatternLockForTransform carry their own reference, so they outlive the
// pattern if a caller still holds one.
void ZRPatternRelease(ZRPattern* pattern)
{
    if (pattern == nullptr || --pattern->references != 0)
        return;
    ZRGImageRelease(pattern->image);
    ZRGImageRelease(pattern->cachedImage);
    ZRImageRepRelease(pattern->source);
    delete pattern;
}

// A pattern backed by a rep answers false without locking a frame, so false means "not known to be
// opaque".
bool ZRPatternIsOpaque(ZRPattern* pattern)
{
    return pattern != nullptr && pattern->image != nullptr && ZRGImageIsOpaque(pattern->image);
}

ZRImageRep* ZRPatternGetSource(ZRPattern* pattern)
{
    return pattern != nullptr ? pattern->source : nullptr;
}

ZRGAffineTransform ZRPatternGetTransform(ZRPattern* pattern)
{
    return pattern != nullptr ? pattern->transform : ZRGAffineTransformMakeIdentity();
}

// The size is that of the box around the transformed picture, rounded up, and its position is
// ignored. A 10 by 10 image scaled by 1.25 gives 12.5, reported as 13. The outputs are left alone
// when the result is false.
bool ZRPatternGetSize(ZRPattern* pattern, uint32_t* outWidth, uint32_t* outHeight)
{
    if (pattern == nullptr)
        return false;
    uint32_t width, height;
    if (pattern->image != nullptr) {
        width = ZRGImageGetWidth(pattern->image);
        height = ZRGImageGetHeight(pattern->image);
    } else if (pattern->source == nullptr || !pattern->source->GetGeometry(&width, &height))
        return false;
    const ZRGRectangle box =
        ZRGRectangleApplyAffineTransform({{0, 0}, {float(width), float(height)}}, pattern->transform);
    *outWidth = uint32_t(std::ceil(box.size.width));
    *outHeight = uint32_t(std::ceil(box.size.height));
    return true;
}

bool ZRPatternGetFilter(ZRPattern* pattern, ZRGImageFilter* outFilter)
{
    if (pattern == nullptr)
        return false;
    *outFilter = pattern->filter;
    return true;
}

// On success the caller owns one reference to *outImage and returns it through ZRPatternUnlock.
// *outTransform takes that image's pixels to pattern space; device is not part of it and only
// steers the density.
bool ZRPatternLockForTransform(ZRPattern* pattern, ZRGAffineTransform device, ZRGImageRef* outImage,
                               ZRGAffineTransform* outTransform)
{
    if (pattern == nullptr)
        return false;
    if (pattern->image != nullptr) {
        *outImage = ZRGImageRetain(pattern->image);
        *outTransform = pattern->transform;
        return true;
    }
    const ZRGAffineTransform& t = pattern->transform;
    // Both transforms count towards the density: a device scale of 2 over a pattern scale of 3
    // asks the rep for 6.
    const float density = ZRImageDensityScaleOfTransform(ZRGAffineTransformConcat(device, t));
    ZRImageGFrame frame;
    if (!pattern->source->LockImageFrame(0, density, &frame))
        return false;
    // Frame pixels to the rep's logical pixels.
    const ZRGAffineTransform toLogical = ZRGAffineTransformMakeScale(1.0f / frame.xScale, 1.0f / frame.yScale);
    bool ok = true;
    // With b and c zero the transform only scales, mirrors or moves, so the frame itself can be
    // drawn and no copy is needed.
    if (t.b == 0 && t.c == 0) {
        *outImage = ZRGImageRetain(frame.image);
        *outTransform = ZRGAffineTransformConcat(t, toLogical);
    } else {
        // The frame scales are the whole key of the cache, because the pattern's transform and
        // filter do not change after creation.
        if (pattern->cachedImage != nullptr &&
            (pattern->cachedXScale != frame.xScale || pattern->cachedYScale != frame.yScale)) {
            ZRGImageRelease(pattern->cachedImage);
            pattern->cachedImage = nullptr;
        }
        if (pattern->cachedImage == nullptr) {
            // The pattern's transform as it acts on frame pixels.
            const ZRGAffineTransform inFrame =
                ZRGAffineTransformConcat(ZRGAffineTransformInvert(toLogical), ZRGAffineTransformConcat(t, toLogical));
            ZRGPoint origin;
            ok = RenderTransformed(frame.image, inFrame, pattern->filter, &pattern->cachedImage, &origin);
            if (ok) {
                // The copy already contains the pattern's transform, so what remains is to add the
                // origin and go back to logical pixels. With a frame scale of 2 and an origin of
                // (-50, 0), pixel (0, 0) lands on (-25, 0).
                pattern->cachedTransform =
                    ZRGAffineTransformConcat(toLogical, ZRGAffineTransformMakeTranslation(origin.x, origin.y));
                pattern->cachedXScale = frame.xScale;
                pattern->cachedYScale = frame.yScale;
            }
        }
        // The caller's reference is separate from the cache's, so replacing the cached copy later
        // does not pull the image away from a drawing in progress.
        if (ok) {
            *outImage = ZRGImageRetain(pattern->cachedImage);
            *outTransform = pattern->cachedTransform;
        }
    }
    // The frame is unlocked on success and on failure alike; an image returned directly was
    // retained before this point.
    pattern->source->UnlockImageFrame(0, &frame);
    return ok;
}

// A lock leaves nothing behind in the pattern, so dropping the image's reference is all there is
// to undo.
void ZRPatternUnlock(ZRPattern*, ZRGImageRef image)
{
    ZRGImageRelease(image);
}
