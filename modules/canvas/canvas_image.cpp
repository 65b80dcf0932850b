// Canvas images: values wrapping one engine image representation. Decoding, caching, density
// variants and resampling are the representation's; this file adds the argument rules and the
// errors. Files are found through the representation's own lookup, a relative path beside the
// stack of the object module code acts on (the engine bridge's current target); resource files in
// the resource folder of the running module's extension.
#include "canvas/canvas_image.h"

#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_rep.h"
#include "modules/engine_bridge.h"
#include "modules/script_module.h"
#include "objects/object_handle.h"
#include "objects/path.h"
#include "widgets/extension.h"

// Turns engine image representations into canvas image values, and reads size, density, metadata
// and pixels back from them. Each maker asks the engine for a representation and passes the
// outcome to Wrap, which creates the value and drops the local reference, or raises the maker's
// error unless one is already pending. Frame locks come in pairs: what was locked must go back to
// the same representation. All work here is on frame 0.
void ZRCanvasImageRepRetain(ZRImageRep* rep)
{
    ZRImageRepRetain(rep);
}

void ZRCanvasImageRepRelease(ZRImageRep* rep)
{
    ZRImageRepRelease(rep);
}

// A null representation and a failed geometry query both give false, so callers have one failure
// to handle.
bool ZRCanvasImageRepGetSize(ZRImageRep* rep, uint32_t* width, uint32_t* height)
{
    return rep != nullptr && rep->GetGeometry(width, height);
}

// *out is written only on success, and only then is an unlock owed. The image is passed on without
// an added reference, so it is to be used only until ZRCanvasImageRepUnlockFrame.
bool ZRCanvasImageRepLockFrame(ZRImageRep* rep, float scale, ZRCanvasImageFrame* out)
{
    ZRImageGFrame frame;
    if (rep == nullptr || !rep->LockImageFrame(0, scale, &frame))
        return false;
    *out = {frame.image, frame.xScale, frame.yScale};
    return true;
}

void ZRCanvasImageRepUnlockFrame(ZRImageRep* rep, ZRCanvasImageFrame* frame)
{
    // Rebuilds the engine's frame record from the canvas one, so the caller must hand back the
    // image and densities exactly as the lock gave them.
    ZRImageGFrame locked = {frame->image, frame->densityX, frame->densityY};
    rep->UnlockImageFrame(0, &locked);
}

void ZRCanvasImageRepRender(ZRImageRep* rep, ZRGContextRef context, ZRGRectangle source, ZRGRectangle destination,
                            uint32_t filter, ZRGPaintRef paint)
{
    // With no representation there is nothing to draw, and the call returns without an error.
    if (rep != nullptr)
        rep->Render(context, 0, source, destination, ZRGImageFilter(filter), paint);
}

namespace {

// Wraps a new representation (one reference, consumed) or raises the maker's error.
void Wrap(bool made, ZRImageRep* rep, ZRTypeInfoRef error, ZRCanvasImageRef* out)
{
    // A maker that reports success but leaves the representation null is treated as failed.
    if (!made || rep == nullptr) {
        // An error raised deeper down says more than the maker's general one, so it is kept.
        if (!ZRErrorIsPending())
            ZRCanvasThrow(error);
        return;
    }
    ZRCanvasImageCreate(rep, out);
    // Runs even if the value could not be created; a created value has to hold its own reference.
    ZRImageRepRelease(rep);
}

void MakeWithPixels(int32_t width, int32_t height, ZRDataRef pixels, int32_t format, ZRCanvasImageRef* out)
{
    ZRImageRep* rep = nullptr;
    bool made = ZRImageRepCreateWithPixels(pixels, uint32_t(width), uint32_t(height), uint32_t(format), false, &rep);
    Wrap(made, rep, kZRCanvasImageRepPixelsErrorTypeInfo, out);
}

// The folder and the relative path joined by one "/" (the relative path's own leading ones
// dropped), with "." and ".." segments resolved; either part alone when the other is empty.
bool JoinPath(ZRStringRef folder, ZRStringRef relative, ZRStringRef* out)
{
    if (ZRStringIsEmpty(folder) || ZRStringIsEmpty(relative))
        return ZRPathNormalize(ZRStringIsEmpty(folder) ? relative : folder, out);
    uint32_t skip = 0, length = ZRStringGetLength(relative);
    // Joining "res/" and "/a/../b.png" skips one slash, leaving "a/../b.png". The folder already
    // ends in a slash, so the result is "res/a/../b.png", which normalizes to "res/b.png".
    while (skip < length && ZRStringGetCharAtIndex(relative, skip) == u'/')
        ++skip;
    const char* format = ZRStringEndsWithCString(folder, "/", kZRStringOptionExact) ? "%@%@" : "%@/%@";
    ZRAutoRef<ZRStringRef> rest, joined;
    return ZRStringCopySubstring(relative, ZRRange{skip, length - skip}, rest.Out()) &&
           ZRStringFormat(joined.Out(), format, folder, rest.Get()) && ZRPathNormalize(joined.Get(), out);
}

ZRImageRep* RepOf(ZRCanvasImageRef image)
{
    return ZRCanvasImageGetImageRep(image);
}

}  // namespace

extern "C" {

void ZRCanvasImageMakeWithPath(ZRStringRef path, ZRCanvasImageRef* out)
{
    // Without an object to act on, the bridge's error stands.
    const ZRObjectHandle target(ZREngineCurrentTarget());
    if (!target.IsValid())
        return;
    ZRImageRep* rep = nullptr;
    bool made = ZRImageRepCreateWithFile(path, target.Get(), &rep);
    Wrap(made, rep, kZRCanvasImageRepReferencedErrorTypeInfo, out);
}

void ZRCanvasImageMakeWithResourceFile(ZRStringRef path, ZRCanvasImageRef* out)
{
    ZRScriptModuleRef module = ZRScriptGetCurrentModule();
    ZRAutoRef<ZRStringRef> folder, joined;
    ZRImageRep* rep = nullptr;
    // Each step needs the one before it, and the chain stops at the first failure. With no running
    // module, rep stays null and Wrap raises the error.
    bool made = module != nullptr && ZRExtensionGetResourcePath(module, folder.Out()) &&
                JoinPath(folder.Get(), path, joined.Out()) && ZRImageRepGetForPath(joined.Get(), &rep);
    Wrap(made, rep, kZRCanvasImageRepReferencedErrorTypeInfo, out);
}

void ZRCanvasImageMakeWithData(ZRDataRef data, ZRCanvasImageRef* out)
{
    ZRImageRep* rep = nullptr;
    bool made = ZRImageRepCreateWithDataOrDrawing(data, &rep);
    Wrap(made, rep, kZRCanvasImageRepDataErrorTypeInfo, out);
}

void ZRCanvasImageMakeWithPixels(int32_t width, int32_t height, ZRDataRef pixels, ZRCanvasImageRef* out)
{
    MakeWithPixels(width, height, pixels, kZRImagePixelFormatARGB, out);
}

void ZRCanvasImageMakeWithPixelsInFormat(int32_t width, int32_t height, ZRDataRef pixels, int32_t format,
                                         ZRCanvasImageRef* out)
{
    MakeWithPixels(width, height, pixels, format, out);
}

void ZRCanvasImageMakeWithPixelsWithSizeAsList(ZRProperListRef size, ZRDataRef pixels, ZRCanvasImageRef* out)
{
    ZRAutoRef<ZRNumberRef> width, height;
    // The length is tested first, so the elements are fetched only from a list of exactly two; a
    // longer list is refused too.
    if (ZRProperListGetLength(size) != 2 || !ZRCanvasListFetchNumber(size, 0, width.Out()) ||
        !ZRCanvasListFetchNumber(size, 1, height.Out())) {
        if (!ZRErrorIsPending())
            ZRCanvasThrow(kZRCanvasImageSizeListFormatErrorTypeInfo);
        return;
    }
    MakeWithPixels(ZRNumberFetchAsInteger(width.Get()), ZRNumberFetchAsInteger(height.Get()), pixels,
                   kZRImagePixelFormatARGB, out);
}

void ZRCanvasImageGetWidth(ZRCanvasImageRef image, uint32_t* out)
{
    // The size query fills both dimensions, so the unwanted one needs somewhere to go.
    uint32_t height;
    if (!ZRCanvasImageRepGetSize(RepOf(image), out, &height))
        ZRCanvasThrow(kZRCanvasImageRepGetGeometryErrorTypeInfo);
}

void ZRCanvasImageGetHeight(ZRCanvasImageRef image, uint32_t* out)
{
    uint32_t width;
    if (!ZRCanvasImageRepGetSize(RepOf(image), &width, out))
        ZRCanvasThrow(kZRCanvasImageRepGetGeometryErrorTypeInfo);
}

// The general metadata error is raised only when the representation failed without leaving an
// error of its own.
void ZRCanvasImageGetMetadata(ZRCanvasImageRef image, ZRArrayRef* out)
{
    if (!RepOf(image)->GetMetadataArray(out) && !ZRErrorIsPending())
        ZRCanvasThrow(kZRCanvasImageRepGetMetadataErrorTypeInfo);
}

void ZRCanvasImageGetDensity(ZRCanvasImageRef image, double* out)
{
    *out = RepOf(image)->GetDensity();
}

// Copies frame 0 at scale 1 into a tightly packed buffer of four bytes per pixel. From a
// successful lock onwards there is no early return, so the unlock at the end is reached on every
// path.
void ZRCanvasImageGetPixels(ZRCanvasImageRef image, ZRDataRef* out)
{
    ZRImageRep* rep = RepOf(image);
    ZRImageBitmap* bitmap = nullptr;
    if (!rep->LockBitmapFrame(0, 1, &bitmap)) {
        if (!ZRErrorIsPending())
            ZRCanvasThrow(kZRCanvasImageRepLockErrorTypeInfo);
        return;
    }
    // Multiplied in 64 bits, since 65536 by 65536 would wrap to 0 in 32.
    uint64_t count = uint64_t(bitmap->width) * bitmap->height;
    uint8_t* bytes = nullptr;
    // The data length is passed as 32 bits, so the byte count must fit. An image of 32768 by 32768
    // needs 4294967296 bytes, one more than fits, and is refused.
    if (count * 4 > UINT32_MAX)
        ZRErrorThrowOutOfMemory();
    else if (ZRMemoryAllocate(count * 4, reinterpret_cast<void**>(&bytes))) {
        uint8_t* at = bytes;
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            // Rows are found by the stride in bytes, which may be larger than width * 4; any
            // padding is left out of the copy.
            const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(bitmap->pixels) +
                                                                    size_t(y) * bitmap->stride);
            for (uint32_t x = 0; x < bitmap->width; ++x, at += 4) {
                // Shifting writes the highest byte first whatever the machine's byte order:
                // 0x80FF0010 becomes 80, FF, 00, 10.
                at[0] = uint8_t(row[x] >> 24);
                at[1] = uint8_t(row[x] >> 16);
                at[2] = uint8_t(row[x] >> 8);
                at[3] = uint8_t(row[x]);
            }
        }
        // On success the data object takes over the buffer; on failure it is still owned here and
        // has to be freed.
        if (!ZRDataCreateWithBytesAndRelease(bytes, uint32_t(count * 4), out))
            ZRMemoryDeallocate(bytes);
    }
    rep->UnlockBitmapFrame(0, bitmap);
}

}  // extern "C"
