// Canvas images. The engine has no image representations yet (no cached, density-mapped source of
// frames that image controls and the canvas could share), so no image value can be made: every
// maker raises its own error, and the representation calls the canvas makes answer as for a
// representation that cannot be read. The argument rules are kept, so a size list is still
// checked before anything else.
#include "canvas/canvas_image.h"

#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"

void ZRCanvasImageRepRetain(ZRImageRep*) {}

void ZRCanvasImageRepRelease(ZRImageRep*) {}

bool ZRCanvasImageRepGetSize(ZRImageRep*, uint32_t*, uint32_t*)
{
    return false;
}

bool ZRCanvasImageRepLockFrame(ZRImageRep*, float, ZRCanvasImageFrame*)
{
    return false;
}

void ZRCanvasImageRepUnlockFrame(ZRImageRep*, ZRCanvasImageFrame*) {}

void ZRCanvasImageRepRender(ZRImageRep*, ZRGContextRef, ZRGRectangle, ZRGRectangle, uint32_t, ZRGPaintRef) {}

namespace {

bool ReadSize(ZRProperListRef size)
{
    if (ZRProperListGetLength(size) != 2)
        return false;
    for (uint32_t i = 0; i < 2; ++i) {
        ZRAutoRef<ZRNumberRef> number;
        if (!ZRCanvasListFetchNumber(size, i, number.Out()))
            return false;
    }
    return true;
}

}  // namespace

extern "C" {

void ZRCanvasImageMakeWithPath(ZRStringRef, ZRCanvasImageRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepReferencedErrorTypeInfo);
}

void ZRCanvasImageMakeWithResourceFile(ZRStringRef, ZRCanvasImageRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepReferencedErrorTypeInfo);
}

void ZRCanvasImageMakeWithData(ZRDataRef, ZRCanvasImageRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepDataErrorTypeInfo);
}

void ZRCanvasImageMakeWithPixels(int32_t, int32_t, ZRDataRef, ZRCanvasImageRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepPixelsErrorTypeInfo);
}

void ZRCanvasImageMakeWithPixelsInFormat(int32_t, int32_t, ZRDataRef, int32_t, ZRCanvasImageRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepPixelsErrorTypeInfo);
}

void ZRCanvasImageMakeWithPixelsWithSizeAsList(ZRProperListRef size, ZRDataRef, ZRCanvasImageRef*)
{
    if (!ReadSize(size) && !ZRErrorIsPending()) {
        ZRCanvasThrow(kZRCanvasImageSizeListFormatErrorTypeInfo);
        return;
    }
    if (!ZRErrorIsPending())
        ZRCanvasThrow(kZRCanvasImageRepPixelsErrorTypeInfo);
}

void ZRCanvasImageGetWidth(ZRCanvasImageRef image, uint32_t* out)
{
    uint32_t height;
    if (!ZRCanvasImageRepGetSize(ZRCanvasImageGetImageRep(image), out, &height))
        ZRCanvasThrow(kZRCanvasImageRepGetGeometryErrorTypeInfo);
}

void ZRCanvasImageGetHeight(ZRCanvasImageRef image, uint32_t* out)
{
    uint32_t width;
    if (!ZRCanvasImageRepGetSize(ZRCanvasImageGetImageRep(image), &width, out))
        ZRCanvasThrow(kZRCanvasImageRepGetGeometryErrorTypeInfo);
}

void ZRCanvasImageGetMetadata(ZRCanvasImageRef, ZRArrayRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepGetMetadataErrorTypeInfo);
}

void ZRCanvasImageGetDensity(ZRCanvasImageRef, double* out)
{
    *out = 72;
}

void ZRCanvasImageGetPixels(ZRCanvasImageRef, ZRDataRef*)
{
    ZRCanvasThrow(kZRCanvasImageRepLockErrorTypeInfo);
}

}  // extern "C"
