// The loader base, frame arrays, the format sniffer and the factory of loaders. The sniffer tests
// only as many bytes as each magic needs, so damaged files of a known kind still reach their loader.
#include "images/image_loader.h"

#include <cmath>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "storage/io_handle.h"

// Recognises an image stream by its first bytes, creates the matching loader and lets it decode on
// demand. The base class calls a subclass's LoadHeader at the first question about the image and
// LoadFrames when the frames are wanted, keeping both results. Frames need the header first, and a
// failed load is not tried again. The loader owns the decoded frames and frees them when
// destroyed, unless TakeFrames has handed them to the caller.
void ZRImageFrameArrayFree(ZRImageFrame* frames, uint32_t count)
{
    if (frames == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        ZRImageBitmapFree(frames[i].bitmap);
    ZRMemoryDeallocate(frames);
}

// Grows the array by one and puts the bitmap in it. On failure neither the count nor the caller's
// array pointer changes, and the bitmap still belongs to the caller.
bool ZRImageFrameArrayAppend(ZRImageFrame** frames, uint32_t* count, ZRImageBitmap* bitmap, uint32_t duration)
{
    void* grown;
    if (!ZRMemoryReallocate(*frames, (size_t(*count) + 1) * sizeof(ZRImageFrame), &grown))
        return false;
    *frames = static_cast<ZRImageFrame*>(grown);
    (*frames)[(*count)++] = {bitmap, duration, 1.0, 1.0};
    return true;
}

ZRImageLoader::ZRImageLoader(ZRIOHandle* stream) : m_stream(stream) {}

ZRImageLoader::~ZRImageLoader()
{
    ZRImageFrameArrayFree(m_frames, m_header.frameCount);
}

// Takes memory from the engine's allocator and reports failure as null, so a nothrow new
// expression then gives null without running the constructor.
void* ZRImageLoader::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block;
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRImageLoader::operator delete(void* block) noexcept
{
    ZRMemoryDeallocate(block);
}

// Before decoding, this is the header's count; after it, the number of frames really decoded;
// after TakeFrames, 0.
bool ZRImageLoader::GetFrameCount(uint32_t* outCount)
{
    if (!EnsureHeader())
        return false;
    *outCount = m_header.frameCount;
    return true;
}

bool ZRImageLoader::EnsureHeader()
{
    if (m_headerLoaded)
        return true;
    // An earlier failure left m_usable false. The stream may have moved since then, so it is not
    // read a second time.
    if (!m_usable)
        return false;
    // LoadHeader fills a local header, so a failure halfway leaves m_header untouched. The name
    // starts as the empty string because GetName retains whatever is there.
    Header header;
    header.name.Reset(static_cast<ZRStringRef>(ZRValueRetain(kZREmptyString)));
    m_headerLoaded = m_usable = LoadHeader(&header);
    if (m_headerLoaded)
        m_header = std::move(header);
    return m_headerLoaded;
}

bool ZRImageLoader::GetGeometry(uint32_t* outWidth, uint32_t* outHeight)
{
    if (!EnsureHeader())
        return false;
    *outWidth = m_header.width;
    *outHeight = m_header.height;
    return true;
}

bool ZRImageLoader::GetHotSpot(int32_t* outX, int32_t* outY)
{
    if (!EnsureHeader())
        return false;
    *outX = m_header.hotSpotX;
    *outY = m_header.hotSpotY;
    return true;
}

// The caller gets its own reference to the name and must release it.
bool ZRImageLoader::GetName(ZRStringRef* outName)
{
    if (!EnsureHeader())
        return false;
    *outName = static_cast<ZRStringRef>(ZRValueRetain(m_header.name.Get()));
    return true;
}

bool ZRImageLoader::GetMetadata(ZRImageMetadata* outMetadata)
{
    if (!EnsureHeader())
        return false;
    *outMetadata = m_header.metadata;
    return true;
}

bool ZRImageLoader::EnsureFrames()
{
    if (m_framesLoaded)
        return true;
    if (!EnsureHeader())
        return false;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    // If this fails, m_headerLoaded stays true, so size, name and metadata can still be asked for.
    m_framesLoaded = m_usable = LoadFrames(&frames, &count);
    if (m_framesLoaded) {
        m_frames = frames;
        // The decoded count replaces the header's, because the destructor uses it to free the
        // array and the two may differ.
        m_header.frameCount = count;
    }
    return m_framesLoaded;
}

// The array is lent, not given: it stays valid only while the loader lives and nobody takes the
// frames.
bool ZRImageLoader::GetFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    if (!EnsureFrames())
        return false;
    *outFrames = m_frames;
    *outCount = m_frames == nullptr ? 0 : m_header.frameCount;
    return true;
}

bool ZRImageLoader::TakeFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    if (!GetFrames(outFrames, outCount))
        return false;
    // Forgetting the frames keeps the destructor from freeing them; the caller now does so with
    // ZRImageFrameArrayFree. m_framesLoaded stays true, so a later call succeeds with null and 0
    // instead of decoding again.
    m_frames = nullptr;
    m_header.frameCount = 0;
    return true;
}

bool ZRImageStreamIsDrawing(ZRIOHandle* stream, uint32_t* outWidth, uint32_t* outHeight)
{
    // A short read must not move the stream either: the sniffer goes on from the same place.
    const uint64_t start = ZRIOTell(stream);
    // Four bytes of magic, then width and height as four-byte floats.
    uint8_t bytes[12];
    const bool read = ZRIORead(bytes, sizeof bytes, stream) == kZRIOStatusNormal;
    if (ZRIOSeekAbsolute(stream, int64_t(start)) != kZRIOStatusNormal || !read)
        return false;
    if (std::memcmp(bytes, "QVD\0", 4) != 0)
        return false;
    // The two floats are stored little-endian, as every field of a drawing.
    float size[2];
    for (int i = 0; i < 2; ++i) {
        const uint8_t* b = bytes + 4 + i * 4;
        // Assembling the word by shifts gives the same value on any byte order: 00 00 C0 3F
        // becomes 0x3FC00000, which is 1.5.
        const uint32_t word = uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
        std::memcpy(&size[i], &word, 4);
    }
    // Rounds up so that a partly covered pixel counts: 99.2 becomes 100. Negative, not-a-number
    // and too large values give 0, since casting them to an integer would be undefined.
    const auto whole = [](float value) {
        const double up = std::ceil(double(value));
        return up > 0 && up < 4294967295.0 ? uint32_t(up) : 0u;
    };
    *outWidth = whole(size[0]);
    *outHeight = whole(size[1]);
    return true;
}

// Leaves the stream where it began, so the loader reads the magic again itself. A stream that
// cannot supply eight bytes fails, whereas unrecognised bytes succeed with kZRImageFormatUnknown.
bool ZRImageStreamSniffFormat(ZRIOHandle* stream, ZRImageFileFormat* outFormat)
{
    uint8_t b[8];
    if (ZRIORead(b, sizeof b, stream) != kZRIOStatusNormal)
        return false;
    if (ZRIOSeekRelative(stream, -int64_t(sizeof b)) != kZRIOStatusNormal)
        return false;
    uint32_t width, height;
    ZRImageFileFormat format = kZRImageFormatUnknown;
    if (std::memcmp(b, "GIF8", 4) == 0 && (std::memcmp(b + 4, "7a", 2) == 0 || std::memcmp(b + 4, "9a", 2) == 0))
        format = kZRImageFormatGIF;
    else if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        format = kZRImageFormatPNG;
    else if (b[0] == 0xFF && b[1] == 0xD8)
        format = kZRImageFormatJPEG;
    else if (ZRImageStreamIsDrawing(stream, &width, &height))
        format = kZRImageFormatDrawing;
    else if (b[0] == 'B' && b[1] == 'M')
        format = kZRImageFormatBMP;
    else if (std::memcmp(b, "#define", 7) == 0)
        format = kZRImageFormatXBM;
    else if (std::memcmp(b, "/* XPM", 6) == 0)
        format = kZRImageFormatXPM;
    else if (b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        format = kZRImageFormatNetPBM;
    *outFormat = format;
    return true;
}

bool ZRImageLoaderCreateForFormat(ZRIOHandle* stream, ZRImageFileFormat format, ZRImageLoader** outLoader)
{
    switch (format) {
    // XWD is never named by the sniffer, so unrecognised data is given to its loader, which has to
    // accept or refuse it.
    case kZRImageFormatUnknown:
    case kZRImageFormatXWD:
        return ZRXWDImageLoaderCreate(stream, outLoader);
    case kZRImageFormatGIF:
        return ZRGIFImageLoaderCreate(stream, outLoader);
    case kZRImageFormatPNG:
        return ZRPNGImageLoaderCreate(stream, outLoader);
    case kZRImageFormatJPEG:
        return ZRJPEGImageLoaderCreate(stream, outLoader);
    // Drawings are recognised, but no bitmap loader is created for them.
    case kZRImageFormatDrawing:
        return false;
    case kZRImageFormatBMP:
        return ZRBMPImageLoaderCreate(stream, outLoader);
    case kZRImageFormatXBM:
        return ZRXBMImageLoaderCreate(stream, outLoader);
    case kZRImageFormatXPM:
        return ZRXPMImageLoaderCreate(stream, outLoader);
    case kZRImageFormatNetPBM:
        return ZRNetPBMImageLoaderCreate(stream, outLoader);
    }
    return false;
}

bool ZRImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    ZRImageFileFormat format;
    return ZRImageStreamSniffFormat(stream, &format) && ZRImageLoaderCreateForFormat(stream, format, outLoader);
}

void ZRImageLoaderFree(ZRImageLoader* loader)
{
    delete loader;
}

bool ZRImageStreamHolds(ZRIOHandle* stream, uint64_t count)
{
    const uint64_t length = ZRIOGetLength(stream);
    // A length of 0 sets no bound, so any count is let through.
    if (length == 0)
        return true;
    const uint64_t position = ZRIOTell(stream);
    // Comparing with what remains avoids position + count, which could overflow. At position 90 of
    // 100, a count of 20 fails because only 10 bytes are left.
    return position <= length && count <= length - position;
}
