// Image reps: the reference-counted sources of frames behind image controls, patterns, cursors and
// canvas images. A rep answers size, frame count, durations and metadata, and lends frames either
// as engine bitmaps (for pixel work) or as graphics images (for drawing). Every rep made by the
// functions here enters the rep cache (images/image_rep_cache.h) and is handed out with one
// reference; decoded frames live in the cache and may be dropped and decoded again at any time, so
// a frame is good only between its lock and its unlock.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "graphics/context.h"
#include "images/image_loader.h"

class ZRObject;
struct ZRImageBitmap;
struct ZRImageCompressedBitmap;

enum ZRImageRepType : uint32_t {
    kZRImageRepTypeMutable = 1,
    kZRImageRepTypeReferenced = 2,  // also the density-mapped rep
    kZRImageRepTypeEncoded = 3,
    kZRImageRepTypeVector = 4,
    kZRImageRepTypeCompressed = 5,
    kZRImageRepTypePixels = 6,
    kZRImageRepTypeResampled = 8,
};

// A frame as a graphics image; the scales map the image's pixels onto the rep's logical pixels
// (2 for a frame of a 2x variant).
struct ZRImageGFrame {
    ZRGImageRef image;
    float xScale;
    float yScale;
};

// The order of a raw pixel's four bytes in memory: 0 B,G,R,A (the native word), 1 R,G,B,A,
// 2 A,B,G,R, 3 A,R,G,B. Any other value makes every pixel 0.
enum ZRImagePixelFormat : uint32_t {
    kZRImagePixelFormatNative = 0,
    kZRImagePixelFormatRGBA = 1,
    kZRImagePixelFormatABGR = 2,
    kZRImagePixelFormatARGB = 3,
};

class ZRImageRep {
public:
    ZRImageRep(const ZRImageRep&) = delete;
    ZRImageRep& operator=(const ZRImageRep&) = delete;
    virtual ~ZRImageRep();

    virtual ZRImageRepType GetType() const = 0;
    // The stored-data code of what the rep reads (ZRImageCompression); 0 when it has none.
    virtual uint32_t GetCompression() = 0;
    // 0 when the rep cannot be read.
    virtual uint32_t GetFrameCount() = 0;
    // Milliseconds; false for an index at or above the frame count.
    virtual bool GetFrameDuration(uint32_t index, uint32_t* outDuration) = 0;
    // Lends the frame's bitmap (straight pixels), which stays the rep's until the unlock. The
    // density scale is the ratio of device to logical pixels the caller will draw at. False for
    // an index at or above the frame count or when the frames cannot be decoded.
    virtual bool LockBitmapFrame(uint32_t index, float densityScale, ZRImageBitmap** outBitmap) = 0;
    // Ends a lock; edits made to the lent bitmap reach the rep's frames when it held none decoded
    // for drawing before the lock.
    virtual void UnlockBitmapFrame(uint32_t index, ZRImageBitmap* bitmap) = 0;
    // The frame as a graphics image with one reference for the caller.
    virtual bool LockImageFrame(uint32_t index, float densityScale, ZRImageGFrame* outFrame) = 0;
    virtual void UnlockImageFrame(uint32_t index, ZRImageGFrame* frame) = 0;
    virtual bool GetGeometry(uint32_t* outWidth, uint32_t* outHeight) = 0;
    virtual bool GetMetadata(ZRImageMetadata* outMetadata) = 0;
    // True only while an editable rep records a step for undo; such a rep may not be replaced.
    virtual bool IsLocked() { return false; }
    // The compiled drawing a vector rep shows (its bytes, borrowed); false for every other rep.
    virtual bool GetDrawing(const uint8_t** outBytes, uint32_t* outLength) const
    {
        (void)outBytes;
        (void)outLength;
        return false;
    }

    void Retain() { ++m_references; }
    // The last release destroys the rep.
    void Release();

    bool GetFrameDurationChecked(uint32_t index, uint32_t* outDuration);
    // A new array holding "density" when the rep has one, else empty. False when the metadata
    // cannot be read (nothing pending) or memory runs out (out-of-memory pending).
    bool GetMetadataArray(ZRArrayRef* outArray);
    // The metadata's density, else 72.
    double GetDensity();
    // Draws the source rectangle (logical pixels) of the frame into the destination rectangle.
    // Nothing is drawn when the frame cannot be had.
    void Render(ZRGContextRef context, uint32_t frame, ZRGRectangle source, ZRGRectangle destination,
                ZRGImageFilter filter, ZRGPaintRef currentColor);

protected:
    ZRImageRep() = default;

    ZRImageMetadata m_metadata = {0, 72};

private:
    uint32_t m_references = 0;
};

// Null-tolerant forms.
inline ZRImageRep* ZRImageRepRetain(ZRImageRep* rep)
{
    if (rep != nullptr)
        rep->Retain();
    return rep;
}
inline void ZRImageRepRelease(ZRImageRep* rep)
{
    if (rep != nullptr)
        rep->Release();
}

// The density scale a device transform draws at: the larger of |a| + |c| and |b| + |d|.
float ZRImageDensityScaleOfTransform(ZRGAffineTransform transform);
// Locks image frame 0 at the density scale and unlocks it, so that it is decoded and cached.
// False when it cannot be; nothing for null.
bool ZRImageRepPrepare(ZRImageRep* rep, float densityScale);
// Releases each frame's image and frees the array; null is ignored.
void ZRImageFreeGFrames(ZRImageGFrame* frames, uint32_t count);
// The bytes one image's raster takes in the cache: stride x height + 40; 0 for null.
uint32_t ZRImageGetByteCount(ZRGImageRef image);
// A frame whose new bitmap copies width x height pixels from rows stride bytes apart.
bool ZRImageFrameCreateWithPixels(const void* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                  ZRImageFrame* outFrame);

// --- Creation. Each hands out a new rep with one reference, linked into the cache; false with
// out-of-memory pending when memory runs out.

// A rep that reads path (a file, else a URL fetched once), found in the cache under key.
bool ZRImageRepCreateReferenced(ZRStringRef path, ZRStringRef key, ZRImageRep** outRep);
// The cached rep whose key is name (case matters), retained; else a new referenced rep.
bool ZRImageRepGetReferenced(ZRStringRef name, ZRImageRep** outRep);
// Reps over private copies of a file's bytes and of a compiled drawing's bytes.
bool ZRImageRepCreateWithData(const uint8_t* bytes, uint32_t length, ZRImageRep** outRep);
bool ZRImageRepCreateWithDrawing(const uint8_t* bytes, uint32_t length, ZRImageRep** outRep);
// A drawing when the data is longer than 2 bytes and starts 'Q','V','D'; else encoded bytes.
bool ZRImageRepCreateWithDataOrDrawing(ZRDataRef data, ZRImageRep** outRep);
// A rep over a deep copy of run-length stored data.
bool ZRImageRepCreateWithCompressedBitmap(const ZRImageCompressedBitmap* record, ZRImageRep** outRep);
// Raw pixels (retained) in a pixel format; pixels the data does not cover show as 0x01000000.
bool ZRImageRepCreateWithPixels(ZRDataRef data, uint32_t width, uint32_t height, uint32_t format, bool premultiplied,
                                ZRImageRep** outRep);
// The source (retained) scaled to width x height with the spline filter and flipped.
bool ZRImageRepCreateResampled(uint32_t width, uint32_t height, bool flipHorizontally, bool flipVertically,
                               ZRImageRep* source, ZRImageRep** outRep);
// Whether rep is a resampled rep of exactly these settings and source.
bool ZRImageRepIsResampledFrom(ZRImageRep* rep, uint32_t width, uint32_t height, bool flipHorizontally,
                               bool flipVertically, ZRImageRep* source);

// --- Reps for file names. False with nothing pending and *outRep null when no file is found;
// false with out-of-memory pending when memory runs out.

// An absolute path goes to ZRImageRepGetForPath; a relative one is tried against the folder of the
// object's stack file, then the current folder.
bool ZRImageRepCreateWithFile(ZRStringRef path, ZRObject* object, ZRImageRep** outRep);
// An image's filename: a "file:" or "binfile:" prefix is dropped; a URL is a referenced rep, else
// a file as above.
bool ZRImageRepGetForFileName(ZRStringRef fileName, ZRObject* object, ZRImageRep** outRep);
// Whether an image's filename names a URL (after the prefix above), whose picture is fetched
// through the URL library.
bool ZRImageRepFileNameIsURL(ZRStringRef fileName);

// --- Density variants (icon.png, icon@2x.png, ...)

// Splits path into the base before any density suffix, the extension and the suffix's scale (1
// without). False for an empty path.
bool ZRImageRepParseDensityPath(ZRStringRef path, ZRStringRef* outBase, ZRStringRef* outExtension, bool* outHasDensity,
                                float* outScale);
// The scale of a suffix such as "@2x" (case matters); false for an unknown suffix.
bool ZRImageDensityScaleForSuffix(const char* suffix, float* outScale);
// The rep for one variant of base + extension at a table scale: the cached one, else a new one
// over the first suffix's file that exists. True with *outRep null when no file exists.
bool ZRImageRepGetDensityVariant(ZRStringRef base, ZRStringRef extension, float scale, ZRImageRep** outRep);
// A path with a density suffix gives that variant; another gives the cached rep for it, else a
// density-mapped rep over every variant found. False with nothing pending when none exists.
bool ZRImageRepGetForPath(ZRStringRef path, ZRImageRep** outRep);
