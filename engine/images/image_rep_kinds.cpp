// The kinds of loadable rep and their creation: reps decoded by a loader from a file, a URL or
// bytes in memory, over a compiled drawing, over run-length stored data, over raw pixels, and over
// another rep seen scaled and flipped. A loader rep holds its loader and stream only for one header
// read or one decode, so each of them opens the data afresh.
#include <cstring>
#include <new>
#include <utility>

#include "exec/exec_context.h"
#include "exec/secure_mode.h"
#include "exec/url_contents.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "image_rep_private.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "images/image_rep_cache.h"
#include "images/image_transform.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "storage/io_handle.h"
#include "system/system.h"

namespace {

// Only these three schemes count, in upper or lower case. Other names are treated as file paths.
bool ZRImageNameIsURL(ZRStringRef name)
{
    return ZRStringBeginsWithCString(name, "http://", kZRStringOptionCaseless) ||
           ZRStringBeginsWithCString(name, "https://", kZRStringOptionCaseless) ||
           ZRStringBeginsWithCString(name, "ftp://", kZRStringOptionCaseless);
}

// The stored-data code of a sniffed format; 0 for formats kept in no stored form of their own.
uint32_t CompressionOfFormat(ZRImageFileFormat format)
{
    switch (format) {
    case kZRImageFormatGIF:
        return kZRImageCompressionGIF;
    case kZRImageFormatPNG:
        return kZRImageCompressionPNG;
    case kZRImageFormatJPEG:
        return kZRImageCompressionJPEG;
    case kZRImageFormatDrawing:
        return kZRImageCompressionDrawing;
    default:
        return 0;
    }
}

// Builds a rep, takes the caller's reference and links it at the head of the cache. When the
// allocation fails the constructor has not run, so buffers passed as arguments still belong to the
// caller, which has to free them.
template <typename T, typename... Arguments>
bool MakeRep(ZRImageRep** outRep, Arguments&&... arguments)
{
    T* rep = new (std::nothrow) T(std::forward<Arguments>(arguments)...);
    if (rep == nullptr)
        return ZRErrorThrowOutOfMemory();
    rep->Retain();
    ZRImageRepCacheLink(rep);
    *outRep = rep;
    return true;
}

// A length of 0 succeeds with a null copy, so null in outCopy does not signal failure; the return
// value does.
bool CopyBytes(const uint8_t* bytes, uint32_t length, uint8_t** outCopy)
{
    void* copy = nullptr;
    if (length > 0 && !ZRMemoryAllocateCopy(bytes, length, &copy))
        return false;
    *outCopy = static_cast<uint8_t*>(copy);
    return true;
}

// --- Loader reps

class ZRLoaderImageRep : public ZRLoadableImageRep {
public:
    ~ZRLoaderImageRep() override { CloseLoader(); }

    // Can be asked before anything is decoded: it sniffs the format from a fresh stream without
    // creating a loader. A sniffed code is not marked as known, so later calls sniff again until
    // EnsureLoader has settled it.
    uint32_t GetCompression() override
    {
        if (m_compressionKnown)
            return m_compression;
        ZRIOHandle* stream = nullptr;
        if (OpenDataStream(&stream)) {
            ZRImageFileFormat format;
            if (ZRImageStreamSniffFormat(stream, &format))
                m_compression = CompressionOfFormat(format);
            ZRIOHandleRelease(&stream);
        }
        // The caller receives only a number, so a failed open or sniff must not leave an error
        // pending; the result is then the code held so far, 0 at first.
        ZRErrorReset();
        return m_compression;
    }

protected:
    virtual bool OpenDataStream(ZRIOHandle** outStream) = 0;

    bool LoadHeader(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outCount) override
    {
        // The steps stop at the first failure, and the loader is closed either way, so the next
        // read starts at the beginning of the data.
        const bool ok = EnsureLoader() && m_loader->GetGeometry(outWidth, outHeight) &&
                        m_loader->GetFrameCount(outCount) && m_loader->GetMetadata(&m_metadata);
        CloseLoader();
        return ok;
    }

    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount, bool* outPremultiplied) override
    {
        // The frames are taken out of the loader before it is closed, and from then on belong to
        // the caller.
        const bool ok = EnsureLoader() && m_loader->TakeFrames(outFrames, outCount);
        CloseLoader();
        if (!ok)
            return false;
        // A single frame is always shown at its own size, whatever scale the loader gave it.
        // Scales of several frames are left as they came.
        if (*outCount == 1)
            (*outFrames)[0].xScale = (*outFrames)[0].yScale = 1.0;
        *outPremultiplied = false;
        return true;
    }

private:
    // Opens the stream and creates the loader over it unless one is already open. Each successful
    // call has to be followed by CloseLoader, as LoadHeader and LoadFrames do.
    bool EnsureLoader()
    {
        if (m_loader != nullptr)
            return true;
        if (!OpenDataStream(&m_stream))
            return false;
        if (!ZRImageLoaderCreate(m_stream, &m_loader)) {
            // Cleared so that CloseLoader, which the callers run after a failure too, does not
            // free whatever the failed creation left in the pointer.
            m_loader = nullptr;
            ZRIOHandleRelease(&m_stream);
            return false;
        }
        m_compression = CompressionOfFormat(m_loader->GetFormat());
        // A code of 0 counts as settled only for the unknown format. A recognised format without a
        // code leaves the flag false, and GetCompression goes on sniffing.
        m_compressionKnown = m_compression != 0 || m_loader->GetFormat() == kZRImageFormatUnknown;
        return true;
    }

    void CloseLoader()
    {
        // The loader goes first, because it was created over the stream.
        ZRImageLoaderFree(m_loader);
        m_loader = nullptr;
        ZRIOHandleRelease(&m_stream);
    }

    bool m_compressionKnown = false;
    uint32_t m_compression = 0;
    ZRImageLoader* m_loader = nullptr;
    ZRIOHandle* m_stream = nullptr;
};

// Decodes from a file or, failing that, from a URL's contents fetched once. Creating it opens
// nothing, so a missing file or a dead URL shows only when the header or the frames are asked for.
class ZRReferencedImageRep final : public ZRLoaderImageRep {
public:
    ZRReferencedImageRep(ZRStringRef path, ZRStringRef key) : m_path(ZRRetain(path)), m_key(ZRRetain(key)) {}
    // These bytes go before the base destructor runs, so no stream may still be reading them.
    // LoadHeader, LoadFrames and GetCompression each release theirs before returning.
    ~ZRReferencedImageRep() override { ZRMemoryDeallocate(m_fetched); }

    ZRImageRepType GetType() const override { return kZRImageRepTypeReferenced; }
    ZRStringRef GetSearchKey() override { return m_key.Get(); }

protected:
    bool OpenDataStream(ZRIOHandle** outStream) override
    {
        // The disk is tried on each open, where access to it is allowed, and fetched bytes serve
        // only when that fails. The error of the failed open is cleared because the fetch may
        // still succeed.
        if (ZRSecurityCanAccessDisk()) {
            if (ZRIOHandle* file = ZRFileOpen(m_path.Get(), 0, false, false, 0)) {
                *outStream = file;
                return true;
            }
            ZRErrorReset();
        }
        if (!m_fetchAttempted) {
            // Set before the fetch, so a failed one is not repeated on later opens. After a
            // successful one the kept bytes are read again without another request.
            m_fetchAttempted = true;
            Fetch();
        }
        if (m_fetched == nullptr)
            return false;
        *outStream = ZRIOHandleCreateMemoryReader(m_fetched, m_fetchedLength);
        return *outStream != nullptr || ZRErrorThrowOutOfMemory();
    }

private:
    // Only URLs are fetched: a file that is not there is no URL.
    void Fetch()
    {
        if (!ZRImageNameIsURL(m_path.Get()))
            return;
        // The URL is read through a context on the default stack, since a rep knows no object on
        // whose behalf it loads.
        ZRExecContext context(ZRdefaultstack.Get(), nullptr, nullptr);
        ZRAutoRef<ZRValueRef> contents;
        ZRAutoRef<ZRDataRef> data;
        // Empty contents count as a failure, like an error in the request or the conversion. Each
        // failure is cleared here and shows only as m_fetched staying null.
        if (!ZRExecContextGetURLContents(context, m_path.Get(), contents.Out()) || context.HasError() ||
            !context.ConvertToData(contents.Get(), data.Out()) || ZRDataGetLength(data.Get()) == 0) {
            ZRErrorReset();
            return;
        }
        uint8_t* copy;
        // The data value is released when this function returns, so the rep needs bytes of its own
        // for later opens.
        if (!CopyBytes(ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get()), &copy)) {
            ZRErrorReset();
            return;
        }
        m_fetched = copy;
        m_fetchedLength = ZRDataGetLength(data.Get());
    }

    ZRAutoRef<ZRStringRef> m_path;
    ZRAutoRef<ZRStringRef> m_key;
    uint8_t* m_fetched = nullptr;
    uint32_t m_fetchedLength = 0;
    bool m_fetchAttempted = false;
};

class ZREncodedImageRep final : public ZRLoaderImageRep {
public:
    // Takes over the bytes, which the destructor frees. They stay for the rep's whole life, since
    // each header read or decode opens a new reader over them.
    ZREncodedImageRep(uint8_t* bytes, uint32_t length) : m_bytes(bytes), m_length(length) {}
    ~ZREncodedImageRep() override { ZRMemoryDeallocate(m_bytes); }

    ZRImageRepType GetType() const override { return kZRImageRepTypeEncoded; }

protected:
    bool OpenDataStream(ZRIOHandle** outStream) override
    {
        *outStream = ZRIOHandleCreateMemoryReader(m_bytes, m_length);
        return *outStream != nullptr || ZRErrorThrowOutOfMemory();
    }

private:
    uint8_t* m_bytes;
    uint32_t m_length;
};

// --- Drawings, stored data, pixels

class ZRVectorImageRep final : public ZRLoadableImageRep {
public:
    // Takes over the bytes, as the encoded rep does.
    ZRVectorImageRep(uint8_t* bytes, uint32_t length) : m_bytes(bytes), m_length(length) {}
    ~ZRVectorImageRep() override { ZRMemoryDeallocate(m_bytes); }

    ZRImageRepType GetType() const override { return kZRImageRepTypeVector; }
    uint32_t GetCompression() override { return kZRImageCompressionDrawing; }
    // Lends the rep's own bytes: they stay valid only as long as the rep does and must not be
    // freed by the caller.
    bool GetDrawing(const uint8_t** outBytes, uint32_t* outLength) const override
    {
        *outBytes = m_bytes;
        *outLength = m_length;
        return true;
    }

protected:
    bool LoadHeader(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outCount) override
    {
        ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(m_bytes, m_length);
        if (stream == nullptr)
            return ZRErrorThrowOutOfMemory();
        // The check that the bytes are a drawing also yields its size, so bytes of another kind
        // make the header fail. The stream is released in both cases.
        const bool ok = ZRImageStreamIsDrawing(stream, outWidth, outHeight);
        ZRIOHandleRelease(&stream);
        *outCount = 1;
        return ok;
    }
    // Drawings are only drawn, never decoded into pixels.
    bool LoadFrames(ZRImageFrame**, uint32_t*, bool*) override { return false; }

private:
    uint8_t* m_bytes;
    uint32_t m_length;
};

class ZRCompressedImageRep final : public ZRLoadableImageRep {
public:
    // Takes over the record, which has to be a copy of its own because the destructor frees it.
    explicit ZRCompressedImageRep(ZRImageCompressedBitmap* record) : m_record(record) {}
    ~ZRCompressedImageRep() override { ZRImageCompressedBitmapFree(m_record); }

    ZRImageRepType GetType() const override { return kZRImageRepTypeCompressed; }
    uint32_t GetCompression() override { return kZRImageCompressionRLE; }

protected:
    bool LoadHeader(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outCount) override
    {
        *outWidth = m_record->width;
        *outHeight = m_record->height;
        *outCount = 1;
        return true;
    }
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount, bool* outPremultiplied) override
    {
        ZRImageFrame frame{};
        if (!ZRImageCompressedBitmapDecodeRLE(m_record, &frame))
            return false;
        ZRImageFrame* frames = nullptr;
        uint32_t count = 0;
        // On success the bitmap belongs to the frame array. On failure it is still held here and
        // has to be freed.
        if (!ZRImageFrameArrayAppend(&frames, &count, frame.bitmap, 0)) {
            ZRImageBitmapFree(frame.bitmap);
            return false;
        }
        *outFrames = frames;
        *outCount = count;
        *outPremultiplied = false;
        return true;
    }

private:
    ZRImageCompressedBitmap* m_record;
};

// Turns four bytes into one pixel value with alpha in the top byte, then red, green and blue,
// independent of the machine's byte order. RGBA bytes 11 22 33 44 in hex become 0x44112233. An
// unknown format gives 0.
uint32_t PixelFromFormat(const uint8_t* at, uint32_t format)
{
    switch (format) {
    case kZRImagePixelFormatNative:
        return uint32_t(at[3]) << 24 | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
    case kZRImagePixelFormatRGBA:
        return uint32_t(at[3]) << 24 | uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
    case kZRImagePixelFormatABGR:
        return uint32_t(at[0]) << 24 | uint32_t(at[3]) << 16 | uint32_t(at[2]) << 8 | at[1];
    case kZRImagePixelFormatARGB:
        return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
    default:
        return 0;
    }
}

// Keeps a reference to the given data and converts it only when frames are loaded, so the header
// costs nothing and does not look at the data.
class ZRPixelsImageRep final : public ZRLoadableImageRep {
public:
    ZRPixelsImageRep(ZRDataRef data, uint32_t width, uint32_t height, uint32_t format, bool premultiplied)
        : m_data(ZRRetain(data)),
          m_width(width),
          m_height(height),
          m_format(format),
          m_premultipliedPixels(premultiplied)
    {
    }

    ZRImageRepType GetType() const override { return kZRImageRepTypePixels; }
    uint32_t GetCompression() override { return 0; }

protected:
    bool LoadHeader(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outCount) override
    {
        *outWidth = m_width;
        *outHeight = m_height;
        *outCount = 1;
        return true;
    }
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount, bool* outPremultiplied) override
    {
        ZRImageBitmap* bitmap;
        if (!ZRImageBitmapCreate(m_width, m_height, &bitmap))
            return false;
        // Counted in 64 bits, because width times height can exceed 32. The division by 4 ignores
        // a trailing incomplete pixel.
        const uint64_t total = uint64_t(m_width) * m_height;
        const uint64_t given = ZRDataGetLength(m_data.Get()) / 4;
        const uint8_t* bytes = ZRDataGetBytePtr(m_data.Get());
        uint64_t i = 0;
        for (uint32_t y = 0; y < m_height; ++y) {
            uint32_t* row = ZRImageBitmapRow(bitmap, y);
            // Data shorter than the image is allowed: a 4 by 2 image with 20 bytes has 5 pixels
            // given, and the last 3 get the constant. Extra data is ignored.
            for (uint32_t x = 0; x < m_width; ++x, ++i)
                row[x] = i < given && i < total ? PixelFromFormat(bytes + i * 4, m_format) : 0x01000000;
        }
        // Has to come after the fill, because it judges the finished pixels.
        ZRImageBitmapCheckTransparency(bitmap);
        ZRImageFrame* frames = nullptr;
        uint32_t count = 0;
        if (!ZRImageFrameArrayAppend(&frames, &count, bitmap, 0)) {
            ZRImageBitmapFree(bitmap);
            return false;
        }
        *outFrames = frames;
        *outCount = count;
        *outPremultiplied = m_premultipliedPixels;
        return true;
    }

private:
    ZRAutoRef<ZRDataRef> m_data;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_format;
    bool m_premultipliedPixels;
};

// A scaled and flipped copy of another rep's frames, at a fixed size. It holds a reference to the
// source, so the source lives at least as long and its frames can be read again whenever these
// have to be rebuilt.
class ZRResampledImageRep final : public ZRLoadableImageRep {
public:
    ZRResampledImageRep(uint32_t width, uint32_t height, bool flipH, bool flipV, ZRImageRep* source)
        : m_width(width),
          m_height(height),
          m_flipH(flipH),
          m_flipV(flipV),
          m_source(ZRImageRepRetain(source))
    {
    }
    ~ZRResampledImageRep() override { m_source->Release(); }

    ZRImageRepType GetType() const override { return kZRImageRepTypeResampled; }
    uint32_t GetCompression() override { return m_source->GetCompression(); }

    // The source is compared by identity, so an equal image in a different rep does not match.
    bool Matches(uint32_t width, uint32_t height, bool flipH, bool flipV, ZRImageRep* source) const
    {
        return m_width == width && m_height == height && m_flipH == flipH && m_flipV == flipV && m_source == source;
    }

protected:
    bool LoadHeader(uint32_t* outWidth, uint32_t* outHeight, uint32_t* outCount) override
    {
        // The count comes from the source, while the size is the requested one. A source without
        // frames makes the header fail.
        const uint32_t count = m_source->GetFrameCount();
        if (count == 0)
            return false;
        *outWidth = m_width;
        *outHeight = m_height;
        *outCount = count;
        return true;
    }
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount, bool* outPremultiplied) override
    {
        uint32_t sourceWidth, sourceHeight;
        const uint32_t count = m_source->GetFrameCount();
        // Both source sides must be nonzero, because they are divisors in the scales below.
        if (count == 0 || !m_source->GetGeometry(&sourceWidth, &sourceHeight) || sourceWidth == 0 || sourceHeight == 0)
            return false;
        const float xScale = float(m_width) / float(sourceWidth), yScale = float(m_height) / float(sourceHeight);
        // The larger of the two scales is requested, so that a density-mapped source picks a
        // variant with enough pixels for both directions. From 100 by 50 to 200 by 150 the scales
        // are 2 and 3, so 3 is asked for, and with 1x, 2x and 4x present the 4x one is used.
        const float density = xScale > yScale ? xScale : yScale;
        ZRImageFrame* frames = nullptr;
        uint32_t made = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t duration = 0;
            ZRImageBitmap* bitmap;
            // The duration is read first, so whichever call fails there is no lock to undo, only
            // the frames made so far to free.
            if (!m_source->GetFrameDuration(i, &duration) || !m_source->LockBitmapFrame(i, density, &bitmap)) {
                ZRImageFrameArrayFree(frames, made);
                return false;
            }
            ZRImageFrame scaled{};
            const bool ok = ZRImageBitmapScale(bitmap, m_width, m_height, kZRImageScaleSpline, &scaled);
            // Unlocked before the result is checked, so that a failed scaling leaves no lock
            // behind. A density-mapped source would also refuse the next frame while this one was
            // locked.
            m_source->UnlockBitmapFrame(i, bitmap);
            if (!ok) {
                ZRImageFrameArrayFree(frames, made);
                return false;
            }
            // The flip works on the scaled bitmap, so the source's frame is not changed.
            ZRImageBitmapFlip(scaled.bitmap, m_flipH, m_flipV);
            if (!ZRImageFrameArrayAppend(&frames, &made, scaled.bitmap, duration)) {
                ZRImageBitmapFree(scaled.bitmap);
                ZRImageFrameArrayFree(frames, made);
                return false;
            }
        }
        *outFrames = frames;
        *outCount = made;
        *outPremultiplied = false;
        return true;
    }

private:
    uint32_t m_width;
    uint32_t m_height;
    bool m_flipH;
    bool m_flipV;
    ZRImageRep* m_source;
};

}  // namespace

// --- Creation

bool ZRImageRepCreateReferenced(ZRStringRef path, ZRStringRef key, ZRImageRep** outRep)
{
    return MakeRep<ZRReferencedImageRep>(outRep, path, key);
}

// The name serves as both path and key, so later requests for it find the same rep while it lives.
// The caller gets a reference in either case.
bool ZRImageRepGetReferenced(ZRStringRef name, ZRImageRep** outRep)
{
    if (ZRImageRep* cached = ZRImageRepCacheFind(name)) {
        *outRep = ZRImageRepRetain(cached);
        return true;
    }
    return ZRImageRepCreateReferenced(name, name, outRep);
}

// Copies the bytes, so the caller may free its own afterwards. The content is not examined here,
// and undecodable data fails only when it is loaded.
bool ZRImageRepCreateWithData(const uint8_t* bytes, uint32_t length, ZRImageRep** outRep)
{
    uint8_t* copy;
    if (!CopyBytes(bytes, length, &copy))
        return false;
    if (!MakeRep<ZREncodedImageRep>(outRep, copy, length)) {
        // The rep that would have owned the copy was never made, so it is freed here.
        ZRMemoryDeallocate(copy);
        return false;
    }
    return true;
}

bool ZRImageRepCreateWithDrawing(const uint8_t* bytes, uint32_t length, ZRImageRep** outRep)
{
    uint8_t* copy;
    if (!CopyBytes(bytes, length, &copy))
        return false;
    if (!MakeRep<ZRVectorImageRep>(outRep, copy, length)) {
        ZRMemoryDeallocate(copy);
        return false;
    }
    return true;
}

bool ZRImageRepCreateWithDataOrDrawing(ZRDataRef data, ZRImageRep** outRep)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint32_t length = ZRDataGetLength(data);
    // Bytes that start with "QVD" are kept as a drawing and all others go to a loader. The length
    // check comes first, so that three bytes are there to compare.
    if (length > 2 && bytes[0] == 'Q' && bytes[1] == 'V' && bytes[2] == 'D')
        return ZRImageRepCreateWithDrawing(bytes, length, outRep);
    return ZRImageRepCreateWithData(bytes, length, outRep);
}

// The record is copied, so the caller keeps its own and the rep frees only the copy.
bool ZRImageRepCreateWithCompressedBitmap(const ZRImageCompressedBitmap* record, ZRImageRep** outRep)
{
    ZRImageCompressedBitmap* copy;
    if (!ZRImageCompressedBitmapCopy(record, &copy))
        return false;
    if (!MakeRep<ZRCompressedImageRep>(outRep, copy)) {
        ZRImageCompressedBitmapFree(copy);
        return false;
    }
    return true;
}

// Neither the length of the data nor the format is checked here; LoadFrames deals with short data
// and unknown formats.
bool ZRImageRepCreateWithPixels(ZRDataRef data, uint32_t width, uint32_t height, uint32_t format, bool premultiplied,
                                ZRImageRep** outRep)
{
    return MakeRep<ZRPixelsImageRep>(outRep, data, width, height, format, premultiplied);
}

// Makes a new rep on each call. ZRImageRepIsResampledFrom lets a caller find out first whether the
// one it holds already fits.
bool ZRImageRepCreateResampled(uint32_t width, uint32_t height, bool flipHorizontally, bool flipVertically,
                               ZRImageRep* source, ZRImageRep** outRep)
{
    return MakeRep<ZRResampledImageRep>(outRep, width, height, flipHorizontally, flipVertically, source);
}

bool ZRImageRepIsResampledFrom(ZRImageRep* rep, uint32_t width, uint32_t height, bool flipHorizontally,
                               bool flipVertically, ZRImageRep* source)
{
    // The type test must precede the cast, which relies on ZRResampledImageRep being the class
    // that reports this type. A null rep is simply no match.
    return rep != nullptr && rep->GetType() == kZRImageRepTypeResampled &&
           static_cast<ZRResampledImageRep*>(rep)->Matches(width, height, flipHorizontally, flipVertically, source);
}

// --- File names

bool ZRImageRepCreateWithFile(ZRStringRef path, ZRObject* object, ZRImageRep** outRep)
{
    *outRep = nullptr;
    const bool absolute = ZRSFilePathIsAbsolute(path);
    // Starts with no error pending, so that one found further down is known to come from this
    // search.
    ZRErrorReset();
    if (absolute)
        return ZRImageRepGetForPath(path, outRep);
    ZRObject* stackObject = object != nullptr ? object->GetStack().Get() : nullptr;
    ZRAutoRef<ZRStringRef> resolved;
    if (stackObject != nullptr && static_cast<ZRStack*>(stackObject)->ResolveFilePath(path, resolved.Out()) &&
        ZRSystemFileExists(resolved.Get(), true)) {
        if (ZRImageRepGetForPath(resolved.Get(), outRep))
            return true;
        // A pending error, such as running out of memory, ends the search. Without one the image
        // was just not found here, and the system's path is tried next.
        if (ZRErrorIsPending())
            return false;
    }
    ZRErrorReset();
    if (!ZRSystemResolvePath(path, resolved.Out()))
        return false;
    return ZRImageRepGetForPath(resolved.Get(), outRep);
}

namespace {

// The name an image's filename refers to: without a "file:" or "binfile:" prefix.
bool ReferencedName(ZRStringRef fileName, ZRStringRef* out)
{
    const uint32_t length = ZRStringGetLength(fileName);
    uint32_t cut = 0;
    // The cut is the length of the prefix, and only one prefix is removed: "binfile:icon.png"
    // gives "icon.png", while "file:binfile:a" gives "binfile:a".
    if (ZRStringBeginsWithCString(fileName, "file:", kZRStringOptionCaseless))
        cut = 5;
    else if (ZRStringBeginsWithCString(fileName, "binfile:", kZRStringOptionCaseless))
        cut = 8;
    // Retained so that the caller owns a reference here just as with the copied substring below.
    if (cut == 0) {
        *out = ZRRetain(fileName);
        return true;
    }
    return ZRStringCopySubstring(fileName, ZRRange{cut, length - cut}, out);
}

}  // namespace

// A URL succeeds at once with a rep that has fetched nothing yet, while a file name fails when no
// matching file is found. The prefix is removed before the URL test, so "file:" in front of a URL
// does not hide it.
bool ZRImageRepGetForFileName(ZRStringRef fileName, ZRObject* object, ZRImageRep** outRep)
{
    *outRep = nullptr;
    ZRAutoRef<ZRStringRef> name;
    if (!ReferencedName(fileName, name.Out()))
        return false;
    if (ZRImageNameIsURL(name.Get()))
        return ZRImageRepGetReferenced(name.Get(), outRep);
    return ZRImageRepCreateWithFile(name.Get(), object, outRep);
}

bool ZRImageRepFileNameIsURL(ZRStringRef fileName)
{
    ZRAutoRef<ZRStringRef> name;
    if (ReferencedName(fileName, name.Out()))
        return ZRImageNameIsURL(name.Get());
    // The answer is a plain yes or no, so a failure to build the name counts as no and its error
    // is cleared.
    ZRErrorReset();
    return false;
}
