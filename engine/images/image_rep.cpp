// The rep base and the loadable rep. A loadable rep decodes at most once per flush: decoded frames
// become graphics images at once when the decoder premultiplied them, otherwise when first drawn,
// and those images are what the cache counts and drops. Durations and the header survive a flush.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "graphics/drawing.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_graphics.h"
#include "images/image_bitmap_ops.h"
#include "images/image_rep_cache.h"
#include "image_rep_private.h"

// --- ZRImageRep

ZRImageRep::~ZRImageRep() = default;

// The object may delete itself here, so a caller must not touch it after giving up its reference.
void ZRImageRep::Release()
{
    if (--m_references == 0)
        delete this;
}

bool ZRImageRep::GetFrameDurationChecked(uint32_t index, uint32_t* outDuration)
{
    return index < GetFrameCount() && GetFrameDuration(index, outDuration);
}

// Bit 0 of flags says whether a density is present. Without it the array is returned empty, which
// still counts as success. The caller owns the array; on an early return the automatic references
// clean up.
bool ZRImageRep::GetMetadataArray(ZRArrayRef* outArray)
{
    ZRImageMetadata metadata;
    if (!GetMetadata(&metadata))
        return false;
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    if ((metadata.flags & 1) != 0) {
        ZRAutoRef<ZRNameRef> key;
        ZRAutoRef<ZRNumberRef> density;
        if (!ZRNameCreateWithNativeChars("density", 7, key.Out()) ||
            !ZRNumberCreateWithReal(metadata.density, density.Out()) ||
            !ZRArrayStoreValue(array.Get(), false, key.Get(), density.Get()))
            return false;
    }
    *outArray = array.Take();
    return true;
}

// Falls back to 72 both when the metadata cannot be read and when it carries no density.
double ZRImageRep::GetDensity()
{
    ZRImageMetadata metadata;
    if (GetMetadata(&metadata) && (metadata.flags & 1) != 0)
        return metadata.density;
    return 72.0;
}

// Takes the larger of the two sums so that neither direction gets too few pixels. A plain scale of
// 2 gives 2; a turn of 45 degrees gives 0.707 + 0.707, about 1.41.
float ZRImageDensityScaleOfTransform(ZRGAffineTransform t)
{
    return std::max(std::fabs(t.a) + std::fabs(t.c), std::fabs(t.b) + std::fabs(t.d));
}

// There is no way to report failure: if the frame cannot be locked, nothing is drawn and the
// pending error is cleared.
void ZRImageRep::Render(ZRGContextRef context, uint32_t frame, ZRGRectangle source, ZRGRectangle destination,
                        ZRGImageFilter filter, ZRGPaintRef currentColor)
{
    // A drawing is played at whatever size it is drawn, never decoded.
    const uint8_t* bytes;
    uint32_t length;
    if (GetDrawing(&bytes, &length)) {
        ZRGDrawingRender(context, ZRGDrawing{bytes, length}, source, destination, currentColor);
        return;
    }
    const float scale = ZRImageDensityScaleOfTransform(ZRGContextGetDeviceTransform(context));
    ZRImageGFrame locked;
    if (!LockImageFrame(frame, scale, &locked)) {
        ZRErrorReset();
        return;
    }
    // The source rectangle arrives in logical pixels while the image is in frame pixels. For a
    // frame of scale 2, a source at (10, 10) of size 50 becomes (20, 20) of size 100. The
    // destination needs no change.
    source.origin.x *= locked.xScale;
    source.size.width *= locked.xScale;
    source.origin.y *= locked.yScale;
    source.size.height *= locked.yScale;
    ZRGContextDrawRectOfImage(context, locked.image, source, destination, filter);
    UnlockImageFrame(frame, &locked);
}

// Locks and at once unlocks frame 0. A rep that keeps its decoded frames then has them ready for
// the first drawing.
bool ZRImageRepPrepare(ZRImageRep* rep, float densityScale)
{
    if (rep == nullptr)
        return false;
    ZRImageGFrame frame;
    if (!rep->LockImageFrame(0, densityScale, &frame))
        return false;
    rep->UnlockImageFrame(0, &frame);
    return true;
}

// The count must cover only entries whose image has been set, which is why a caller that stops
// halfway passes the number finished so far.
void ZRImageFreeGFrames(ZRImageGFrame* frames, uint32_t count)
{
    if (frames == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        ZRGImageRelease(frames[i].image);
    ZRMemoryDeallocate(frames);
}

// The pixel rows plus a fixed 40: a stride of 400 and a height of 100 give 40040. The sum is made
// in 64 bits and capped instead of wrapping; an image without a raster counts as 0.
uint32_t ZRImageGetByteCount(ZRGImageRef image)
{
    ZRGRaster raster;
    if (image == nullptr || !ZRGImageGetRaster(image, &raster))
        return 0;
    const uint64_t bytes = uint64_t(raster.stride) * raster.height + 40;
    return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

// The pixels are copied, so the source buffer stays with the caller, which also owns the new
// bitmap in *outFrame. Equal strides allow a single copy; otherwise the rows are copied to fit the
// bitmap's own stride.
bool ZRImageFrameCreateWithPixels(const void* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                  ZRImageFrame* outFrame)
{
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreate(width, height, &bitmap))
        return false;
    if (stride == bitmap->stride)
        std::memcpy(bitmap->pixels, pixels, size_t(stride) * height);
    else
        ZRImageCopyPixelRows(bitmap->pixels, bitmap->stride, pixels, stride, width, height);
    *outFrame = {bitmap, 0, 1.0, 1.0};
    return true;
}

// --- ZRLoadableImageRep

ZRLoadableImageRep::~ZRLoadableImageRep()
{
    // Pins would make FlushCache return early. Clearing them first lets it take this rep's bytes
    // off the shared total before the images go.
    m_pins = 0;
    FlushCache();
    FreeImageFrames();
    FreeBitmapFrames();
    ZRMemoryDeallocate(m_durations);
}

// Frees by m_frameCount, as FreeImageFrames does, so that count must not change while either array
// is held.
void ZRLoadableImageRep::FreeBitmapFrames()
{
    ZRImageFrameArrayFree(m_bitmapFrames, m_frameCount);
    m_bitmapFrames = nullptr;
}

void ZRLoadableImageRep::FreeImageFrames()
{
    ZRImageFreeGFrames(m_imageFrames, m_frameCount);
    m_imageFrames = nullptr;
}

// Only success is remembered; after a failure the next call tries to load the header again.
bool ZRLoadableImageRep::EnsureHeader()
{
    if (!m_headerLoaded)
        m_headerLoaded = LoadHeader(&m_width, &m_height, &m_frameCount);
    return m_headerLoaded;
}

// Either form of the frames is enough here. Callers that need a particular one go through
// EnsureBitmapFrames or EnsureImageFrames, which start from this result.
bool ZRLoadableImageRep::EnsureFrames()
{
    if (m_bitmapFrames != nullptr || m_imageFrames != nullptr)
        return true;
    if (!EnsureHeader())
        return false;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool premultiplied = false;
    if (!LoadFrames(&frames, &count, &premultiplied))
        return false;
    if (count == 0) {
        ZRImageFrameArrayFree(frames, count);
        return false;
    }
    // The header's count was a promise; the frames decoded are what there is.
    m_frameCount = count;
    // Kept because EnsureBitmapFrames later uses it to choose between converting the images and
    // decoding again.
    m_premultiplied = premultiplied;
    if (!premultiplied) {
        m_bitmapFrames = frames;
        return true;
    }
    // When MakeImageFrames fails, the frame array still belongs to this method and has to be freed
    // here.
    if (!MakeImageFrames(frames, count, true)) {
        ZRImageFrameArrayFree(frames, count);
        return false;
    }
    return true;
}

// On success it takes over the array and the bitmaps in it, and the caller must only forget its
// pointer. On failure the array stays with the caller, though some of its bitmaps may be gone.
bool ZRLoadableImageRep::MakeImageFrames(ZRImageFrame* frames, uint32_t count, bool premultiplied)
{
    ZRImageGFrame* images;
    if (!ZRMemoryAllocate(sizeof(ZRImageGFrame) * count, reinterpret_cast<void**>(&images)))
        return false;
    uint32_t* durations = nullptr;
    // A single frame gets no duration array; GetFrameDuration reads the null pointer as 0.
    if (!m_durationsKnown && count >= 2 &&
        !ZRMemoryAllocate(sizeof(uint32_t) * count, reinterpret_cast<void**>(&durations))) {
        ZRMemoryDeallocate(images);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        images[i] = {nullptr, float(frames[i].xScale), float(frames[i].yScale)};
        if (durations != nullptr)
            durations[i] = frames[i].duration;
        if (!ZRImageBitmapMoveToGImage(&frames[i], premultiplied, &images[i].image)) {
            // Passes i and not count, because the image at i was not made and the entries after it
            // were never filled in.
            ZRImageFreeGFrames(images, i);
            ZRMemoryDeallocate(durations);
            return false;
        }
    }
    // The bitmaps have moved into the images, so only the array that held them is left to free.
    ZRMemoryDeallocate(frames);
    m_imageFrames = images;
    if (!m_durationsKnown) {
        m_durations = durations;
        m_durationsKnown = true;
    }
    // The new bytes are counted before compacting, so the cache sees its real size. The pin makes
    // FlushCache skip this rep; without it compacting could drop the images just made.
    ZRimagecacheusage += GetFrameByteCount();
    ++m_pins;
    ZRImageRepCacheCompact();
    --m_pins;
    return true;
}

// Used when the decoder delivered premultiplied pixels: the bitmaps come from copies of the images
// and no second decode is needed.
bool ZRLoadableImageRep::MakeBitmapFramesFromImages()
{
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_frameCount; ++i) {
        ZRGRaster raster;
        ZRImageFrame frame;
        if (!ZRGImageGetRaster(m_imageFrames[i].image, &raster) ||
            !ZRImageFrameCreateWithPixels(raster.pixels, raster.width, raster.height, raster.stride, &frame)) {
            ZRImageFrameArrayFree(frames, count);
            return false;
        }
        if (raster.format == kZRGRasterFormatPremultiplied) {
            frame.bitmap->hasMask = frame.bitmap->hasAlpha = true;
            ZRImageBitmapUnpremultiply(frame.bitmap);
        }
        // The duration comes from the saved array, since the images carry none.
        const uint32_t duration = m_durations != nullptr ? m_durations[i] : 0;
        // The array owns the bitmap only once the append has succeeded, so after a failure it is
        // freed separately.
        if (!ZRImageFrameArrayAppend(&frames, &count, frame.bitmap, duration)) {
            ZRImageBitmapFree(frame.bitmap);
            ZRImageFrameArrayFree(frames, count);
            return false;
        }
        // The append takes no scales, so they are filled in afterwards from the matching image.
        frames[count - 1].xScale = m_imageFrames[i].xScale;
        frames[count - 1].yScale = m_imageFrames[i].yScale;
    }
    m_bitmapFrames = frames;
    return true;
}

bool ZRLoadableImageRep::EnsureBitmapFrames()
{
    if (m_bitmapFrames != nullptr)
        return true;
    if (!EnsureFrames())
        return false;
    if (m_bitmapFrames != nullptr)
        return true;
    if (m_premultiplied)
        return MakeBitmapFramesFromImages();
    // The images were made from straight pixels and used up their bitmaps, so the file is decoded
    // again.
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool premultiplied = false;
    if (!LoadFrames(&frames, &count, &premultiplied))
        return false;
    // Images, bitmaps and durations share one frame count, so a decode that yields another number
    // cannot be used beside the images already held.
    if (count != m_frameCount) {
        ZRImageFrameArrayFree(frames, count);
        return false;
    }
    m_bitmapFrames = frames;
    return true;
}

bool ZRLoadableImageRep::EnsureImageFrames()
{
    if (m_imageFrames != nullptr)
        return true;
    if (!EnsureFrames())
        return false;
    if (m_imageFrames != nullptr)
        return true;
    // Bitmap frames hold straight pixels. A lent one must stay where it is, so the images are made
    // from copies while any is out.
    if (m_bitmapLocks > 0) {
        ZRImageFrame* copies = nullptr;
        uint32_t count = 0;
        for (uint32_t i = 0; i < m_frameCount; ++i) {
            ZRImageBitmap* copy = nullptr;
            bool ok = ZRImageBitmapCopy(m_bitmapFrames[i].bitmap, &copy);
            if (ok && !ZRImageFrameArrayAppend(&copies, &count, copy, m_bitmapFrames[i].duration)) {
                ZRImageBitmapFree(copy);
                ok = false;
            }
            if (!ok) {
                ZRImageFrameArrayFree(copies, count);
                return false;
            }
        }
        if (!MakeImageFrames(copies, count, false)) {
            ZRImageFrameArrayFree(copies, count);
            return false;
        }
        return true;
    }
    // Nothing is lent out, so the bitmaps themselves can be turned into images without a copy.
    if (!MakeImageFrames(m_bitmapFrames, m_frameCount, false)) {
        // Some bitmaps may have moved already: decode afresh next time.
        FreeBitmapFrames();
        return false;
    }
    // The array was freed inside MakeImageFrames, so the pointer is only cleared.
    m_bitmapFrames = nullptr;
    return true;
}

// A single frame needs no decode: its duration counts as known and is reported as 0. For more
// frames, decoding to images records the durations on the way, and decoding to bitmaps leaves them
// to be collected here.
bool ZRLoadableImageRep::EnsureDurations()
{
    if (!EnsureHeader())
        return false;
    if (m_durationsKnown)
        return true;
    if (m_frameCount == 1) {
        m_durationsKnown = true;
        return true;
    }
    if (!EnsureFrames())
        return false;
    if (m_bitmapFrames != nullptr && !m_durationsKnown) {
        uint32_t* durations;
        if (!ZRMemoryAllocate(sizeof(uint32_t) * m_frameCount, reinterpret_cast<void**>(&durations)))
            return false;
        for (uint32_t i = 0; i < m_frameCount; ++i)
            durations[i] = m_bitmapFrames[i].duration;
        m_durations = durations;
        m_durationsKnown = true;
    }
    return m_durationsKnown;
}

uint32_t ZRLoadableImageRep::GetFrameCount()
{
    if (EnsureHeader())
        return m_frameCount;
    // A count has no way to report an error: the header is tried again at the next request.
    ZRErrorReset();
    return 0;
}

bool ZRLoadableImageRep::GetFrameDuration(uint32_t index, uint32_t* outDuration)
{
    // The index is checked after the durations are ensured, because decoding may correct the frame
    // count.
    if (!EnsureDurations() || index >= m_frameCount)
        return false;
    *outDuration = m_durations != nullptr ? m_durations[index] : 0;
    return true;
}

// The first index check refuses a bad index before any decoding; the second is needed because
// decoding may find fewer frames than the header promised. The reference taken here keeps the rep
// alive until the matching unlock.
bool ZRLoadableImageRep::LockBitmapFrame(uint32_t index, float, ZRImageBitmap** outBitmap)
{
    if (!EnsureHeader() || index >= m_frameCount || !EnsureBitmapFrames() || index >= m_frameCount)
        return false;
    Retain();
    ++m_bitmapLocks;
    *outBitmap = m_bitmapFrames[index].bitmap;
    return true;
}

// A bitmap that is not the one lent for this index is ignored, and then neither the lock count nor
// the reference changes.
void ZRLoadableImageRep::UnlockBitmapFrame(uint32_t index, ZRImageBitmap* bitmap)
{
    if (m_bitmapLocks == 0 || m_bitmapFrames == nullptr || index >= m_frameCount ||
        m_bitmapFrames[index].bitmap != bitmap)
        return;
    // Bitmap frames go only when no other lock still uses one of them.
    if (--m_bitmapLocks == 0) {
        // After the last unlock the bitmaps become the images if there are none yet, including
        // whatever the borrower wrote into them. If images exist already, or cannot be made, the
        // bitmaps are dropped.
        if (m_imageFrames == nullptr && MakeImageFrames(m_bitmapFrames, m_frameCount, false))
            m_bitmapFrames = nullptr;
        else {
            ZRErrorReset();
            FreeBitmapFrames();
        }
    }
    // The rep is marked as used before Release, which may delete it.
    ZRImageRepCacheTouch(this);
    Release();
}

// The density argument is ignored, as there is only one set of frames. The caller's own reference
// keeps the image alive even if the cache flushes this rep before the unlock.
bool ZRLoadableImageRep::LockImageFrame(uint32_t index, float, ZRImageGFrame* outFrame)
{
    if (!EnsureHeader() || index >= m_frameCount || !EnsureImageFrames() || index >= m_frameCount)
        return false;
    *outFrame = m_imageFrames[index];
    ZRGImageRetain(outFrame->image);
    ZRImageRepCacheTouch(this);
    return true;
}

void ZRLoadableImageRep::UnlockImageFrame(uint32_t, ZRImageGFrame* frame)
{
    ZRGImageRelease(frame->image);
    frame->image = nullptr;
}

bool ZRLoadableImageRep::GetGeometry(uint32_t* outWidth, uint32_t* outHeight)
{
    if (!EnsureHeader())
        return false;
    *outWidth = m_width;
    *outHeight = m_height;
    return true;
}

bool ZRLoadableImageRep::GetMetadata(ZRImageMetadata* outMetadata)
{
    if (!EnsureHeader())
        return false;
    *outMetadata = m_metadata;
    return true;
}

// An estimate that takes the first frame's size for each frame. The same figure is added when
// images are made and subtracted when they are flushed, so the total stays balanced.
uint32_t ZRLoadableImageRep::GetFrameByteCount()
{
    if (m_imageFrames == nullptr || m_frameCount == 0)
        return 0;
    const uint64_t bytes = uint64_t(ZRImageGetByteCount(m_imageFrames[0].image)) * m_frameCount;
    return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

void ZRLoadableImageRep::FlushCache()
{
    // A pinned rep keeps its images, and one without images has nothing in the total to subtract.
    if (m_pins != 0 || m_imageFrames == nullptr)
        return;
    // Measured while the images still exist. The subtraction stops at 0 so that the unsigned total
    // cannot wrap.
    const uint32_t bytes = GetFrameByteCount();
    ZRimagecacheusage = ZRimagecacheusage > bytes ? ZRimagecacheusage - bytes : 0;
    FreeImageFrames();
    // Bitmaps still lent out stay where they are; the last unlock deals with them.
    if (m_bitmapLocks == 0)
        FreeBitmapFrames();
}
