// Patterns: an image value and the transform that places its tiles in user space. Makers that
// build a transform make the pattern only once the transform exists.
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_paint.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"

namespace {

// Returns a view into the pattern's own record. The image and transform read through it are
// borrowed and last only while that pattern is alive, so a caller that gives them away must retain
// them first.
const ZRCanvasPatternPayload& PatternOf(ZRCanvasPatternRef pattern)
{
    return *ZRCanvasPayload<ZRCanvasPatternPayload>(pattern);
}

// Makes a transform value first, since a pattern holds values and not raw matrices. The local
// reference is dropped on return; the pattern's payload keeps its own.
void MakeTransformed(ZRCanvasImageRef image, ZRGAffineTransform transform, ZRCanvasPatternRef* out)
{
    ZRAutoRef<ZRCanvasTransformRef> value;
    if (ZRCanvasTransformCreate(transform, value.Out()))
        ZRCanvasPatternCreate(image, value.Get(), out);
}

// Makes the new pattern before the old one is released. The order matters because image or
// transform is often borrowed from the old pattern, whose release could otherwise free it too
// early. On failure the handle keeps its old pattern.
void Replace(ZRCanvasPatternRef* pattern, ZRCanvasImageRef image, ZRCanvasTransformRef transform)
{
    ZRCanvasPatternRef made;
    if (ZRCanvasPatternCreate(image, transform, &made))
        ZRCanvasReplace(pattern, made);
}

// transform := transform x other.
void Concat(ZRCanvasPatternRef* pattern, ZRGAffineTransform other)
{
    // The concat below may swap the value in this handle, so the handle needs a reference of its
    // own; the payload's reference belongs to the pattern.
    ZRCanvasTransformRef transform = ZRRetain(PatternOf(*pattern).transform);
    // The image is still borrowed from the old pattern, which Replace keeps alive until the new
    // one has retained it.
    if (ZRCanvasTransformConcatInPlace(&transform, other))
        Replace(pattern, PatternOf(*pattern).image, transform);
    // Releases whatever the handle holds by now, the new transform or the old one, on success and
    // failure alike.
    ZRValueRelease(transform);
}

}  // namespace

extern "C" {

// Uses the shared identity transform, so no new transform has to be made.
void ZRCanvasPatternMakeWithImage(ZRCanvasImageRef image, ZRCanvasPatternRef* out)
{
    ZRCanvasPatternCreate(image, ZRCanvasIdentityTransform(), out);
}

// The transform is already a value, so it goes into the pattern directly, without the step through
// MakeTransformed.
void ZRCanvasPatternMakeWithTransformedImage(ZRCanvasImageRef image, ZRCanvasTransformRef transform,
                                             ZRCanvasPatternRef* out)
{
    ZRCanvasPatternCreate(image, transform, out);
}

void ZRCanvasPatternMakeWithScaledImage(ZRCanvasImageRef image, float x, float y, ZRCanvasPatternRef* out)
{
    MakeTransformed(image, ZRGAffineTransformMakeScale(x, y), out);
}

void ZRCanvasPatternMakeWithImageScaledWithList(ZRCanvasImageRef image, ZRProperListRef scale, ZRCanvasPatternRef* out)
{
    // Set only when the list parses; otherwise no pattern is made and out isn't written.
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        MakeTransformed(image, ZRGAffineTransformMakeScale(x, y), out);
}

void ZRCanvasPatternMakeWithRotatedImage(ZRCanvasImageRef image, float degrees, ZRCanvasPatternRef* out)
{
    MakeTransformed(image, ZRGAffineTransformMakeRotation(degrees), out);
}

void ZRCanvasPatternMakeWithTranslatedImage(ZRCanvasImageRef image, float x, float y, ZRCanvasPatternRef* out)
{
    MakeTransformed(image, ZRGAffineTransformMakeTranslation(x, y), out);
}

void ZRCanvasPatternMakeWithImageTranslatedWithList(ZRCanvasImageRef image, ZRProperListRef translation,
                                                    ZRCanvasPatternRef* out)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        MakeTransformed(image, ZRGAffineTransformMakeTranslation(x, y), out);
}

// The retain gives the caller a reference that outlives the pattern.
void ZRCanvasPatternGetImage(ZRCanvasPatternRef pattern, ZRCanvasImageRef* out)
{
    *out = ZRRetain(PatternOf(pattern).image);
}

// Keeps the transform and swaps the image; other holders of the old pattern value still see the
// old image.
void ZRCanvasPatternSetImage(ZRCanvasImageRef image, ZRCanvasPatternRef* pattern)
{
    Replace(pattern, image, PatternOf(*pattern).transform);
}

void ZRCanvasPatternGetTransform(ZRCanvasPatternRef pattern, ZRCanvasTransformRef* out)
{
    *out = ZRRetain(PatternOf(pattern).transform);
}

void ZRCanvasPatternSetTransform(ZRCanvasTransformRef transform, ZRCanvasPatternRef* pattern)
{
    Replace(pattern, PatternOf(*pattern).image, transform);
}

// Combines with the transform already there, whereas ZRCanvasPatternSetTransform discards it. The
// scale, rotate and translate edits combine in the same way, so their order affects the result.
void ZRCanvasPatternTransform(ZRCanvasPatternRef* pattern, ZRCanvasTransformRef transform)
{
    Concat(pattern, ZRCanvasTransformGetGTransform(transform));
}

void ZRCanvasPatternScale(ZRCanvasPatternRef* pattern, float x, float y)
{
    Concat(pattern, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasPatternScaleWithList(ZRCanvasPatternRef* pattern, ZRProperListRef scale)
{
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        Concat(pattern, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasPatternRotate(ZRCanvasPatternRef* pattern, float degrees)
{
    Concat(pattern, ZRGAffineTransformMakeRotation(degrees));
}

void ZRCanvasPatternTranslate(ZRCanvasPatternRef* pattern, float x, float y)
{
    Concat(pattern, ZRGAffineTransformMakeTranslation(x, y));
}

// A list that doesn't parse leaves the pattern as it was.
void ZRCanvasPatternTranslateWithList(ZRCanvasPatternRef* pattern, ZRProperListRef translation)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        Concat(pattern, ZRGAffineTransformMakeTranslation(x, y));
}

}  // extern "C"
