// Reading image files: the loader base every format's decoder derives from, the sniffer that
// classifies a stream by its first bytes, and the factory of loaders. A loader reads its header once
// and decodes its frames at most once; a failed header makes it unusable. Decoders fail with false
// and nothing pending on data they cannot read, and with out-of-memory pending when memory runs out;
// their frames hold straight (unpremultiplied) pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

class ZRIOHandle;
struct ZRImageBitmap;

enum ZRImageFileFormat : uint32_t {
    kZRImageFormatUnknown = 0,
    kZRImageFormatGIF = 1,
    kZRImageFormatPNG = 2,
    kZRImageFormatJPEG = 3,
    kZRImageFormatDrawing = 4,
    kZRImageFormatBMP = 5,
    kZRImageFormatXBM = 6,
    kZRImageFormatXPM = 7,
    kZRImageFormatNetPBM = 8,
    kZRImageFormatXWD = 9,
};

// One decoded frame; duration in milliseconds.
struct ZRImageFrame {
    ZRImageBitmap* bitmap;
    uint32_t duration;
    double xScale;
    double yScale;
};

// Bit 0 of flags says density (dots per inch) is known; 72 when absent.
struct ZRImageMetadata {
    uint32_t flags;
    double density;
};

// Frees count frames, their bitmaps and the array; null is ignored.
void ZRImageFrameArrayFree(ZRImageFrame* frames, uint32_t count);
// Appends a frame holding bitmap (which the array then owns) to a foundation-memory array.
bool ZRImageFrameArrayAppend(ZRImageFrame** frames, uint32_t* count, ZRImageBitmap* bitmap, uint32_t duration);

class ZRImageLoader {
public:
    // The stream is borrowed and never closed by the loader.
    explicit ZRImageLoader(ZRIOHandle* stream);
    ZRImageLoader(const ZRImageLoader&) = delete;
    ZRImageLoader& operator=(const ZRImageLoader&) = delete;
    virtual ~ZRImageLoader();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;

    virtual ZRImageFileFormat GetFormat() = 0;
    virtual bool GetFrameCount(uint32_t* outCount);

    bool EnsureHeader();
    bool GetGeometry(uint32_t* outWidth, uint32_t* outHeight);
    bool GetHotSpot(int32_t* outX, int32_t* outY);
    // *outName receives its own reference.
    bool GetName(ZRStringRef* outName);
    bool GetMetadata(ZRImageMetadata* outMetadata);
    bool EnsureFrames();
    // The loader keeps the frames.
    bool GetFrames(ZRImageFrame** outFrames, uint32_t* outCount);
    // The frames pass to the caller, who frees them with ZRImageFrameArrayFree.
    bool TakeFrames(ZRImageFrame** outFrames, uint32_t* outCount);

protected:
    struct Header {
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t hotSpotX = 0;
        int32_t hotSpotY = 0;
        ZRAutoRef<ZRStringRef> name;
        uint32_t frameCount = 1;
        ZRImageMetadata metadata = {0, 72};
    };

    // Reads the header into *header (which starts as the defaults above).
    virtual bool LoadHeader(Header* header) = 0;
    // Decodes every frame into a new array.
    virtual bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) = 0;

    ZRIOHandle* Stream() const { return m_stream; }
    uint32_t Width() const { return m_header.width; }
    uint32_t Height() const { return m_header.height; }
    uint32_t FrameCountOfHeader() const { return m_header.frameCount; }

private:
    bool m_headerLoaded = false;
    bool m_framesLoaded = false;
    bool m_usable = true;
    ZRIOHandle* m_stream;
    Header m_header;
    ZRImageFrame* m_frames = nullptr;
};

// Classifies the stream by its first 8 bytes and leaves its position where it was. False when fewer
// than 8 bytes can be read or the stream cannot seek back; unrecognised data is format 0.
bool ZRImageStreamSniffFormat(ZRIOHandle* stream, ZRImageFileFormat* outFormat);
// Reads 12 bytes and steps back: true when they start 'Q','V','D',0; the width and height are the
// two 32-bit floats after them rounded up.
bool ZRImageStreamIsDrawing(ZRIOHandle* stream, uint32_t* outWidth, uint32_t* outHeight);
// The loader of the format over the stream (unknown data is tried as an XWD dump). False, nothing
// pending, for drawings and values outside the enumeration.
bool ZRImageLoaderCreateForFormat(ZRIOHandle* stream, ZRImageFileFormat format, ZRImageLoader** outLoader);
// Sniffs the stream, then makes the loader of its format.
bool ZRImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader);
// Destroys a loader of the functions above; null is ignored.
void ZRImageLoaderFree(ZRImageLoader* loader);
