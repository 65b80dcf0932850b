// What the image tests share: bitmaps made from pixel lists, encoding into bytes through a memory
// writer, decoding bytes through the loader factory, and a stream that refuses writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "images/image_bitmap.h"
#include "images/image_loader.h"
#include "runtime/globals.h"
#include "storage/io_handle.h"

namespace image_test {

// The engine's global settings (screen gamma, JPEG quality) at their defaults for every image test.
class GlobalSettings : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(ZREngineInitGlobals()); }
    void TearDown() override { ZREngineReleaseGlobals(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. Being an inline
// variable, it registers once per test program however many test files include this header, and it
// does so before main runs any test.
inline testing::Environment* const kGlobalSettings = testing::AddGlobalTestEnvironment(new GlobalSettings);

struct BitmapDeleter {
    void operator()(ZRImageBitmap* bitmap) const { ZRImageBitmapFree(bitmap); }
};
using Bitmap = std::unique_ptr<ZRImageBitmap, BitmapDeleter>;

struct IndexedDeleter {
    void operator()(ZRImageIndexedBitmap* bitmap) const { ZRImageIndexedBitmapFree(bitmap); }
};
using Indexed = std::unique_ptr<ZRImageIndexedBitmap, IndexedDeleter>;

using Bytes = std::vector<uint8_t>;

// The list holds width * height words, row 0 first: pixel (x, y) is entry y * width + x, so in a 3
// x 2 bitmap entry 4 is x 1, y 1. The caller owns the result through the Bitmap.
inline Bitmap MakeBitmap(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    ZRImageBitmap* bitmap = nullptr;
    EXPECT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
    EXPECT_EQ(pixels.size(), size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = pixels[size_t(y) * width + x];
    // Comes after the fill, so that the check sees the final pixels and not the fresh bitmap's.
    ZRImageBitmapCheckTransparency(bitmap);
    return Bitmap(bitmap);
}

// Gives the words in the order MakeBitmap takes them, so the two compare directly. Reading by row
// pointer makes no assumption that rows lie end to end in memory. A bitmap of width or height 0
// gives an empty list.
inline std::vector<uint32_t> Pixels(const ZRImageBitmap* bitmap)
{
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < bitmap->height; ++y)
        for (uint32_t x = 0; x < bitmap->width; ++x)
            pixels.push_back(ZRImageBitmapRow(bitmap, y)[x]);
    return pixels;
}

// Whether every channel of two pixel words lies within tolerance of the other.
inline bool NearPixel(uint32_t a, uint32_t b, int tolerance)
{
    // The casts to int keep the difference signed: 0x10 against 0x20 is -16 and counts as 16,
    // where an unsigned subtraction would wrap to a huge number. Alpha, at shift 24, is held to
    // the tolerance too.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Runs write on a memory writer and returns what it wrote; the writer's byte count must match.
template <typename Write>
Bytes Encode(Write write)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    // A starting value that no real length here matches, so a write function that forgets to set
    // the count fails the comparison below.
    uint32_t count = 0xFFFFFFFF;
    const bool written = write(handle, &count);
    void* buffer = nullptr;
    uint64_t length = 0;
    // This closes the handle and hands over the buffer, which is copied into the vector and then
    // freed here. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(handle, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    EXPECT_TRUE(written);
    EXPECT_EQ(count, length);
    return bytes;
}

// Takes exactly the characters of the string, zeros inside it included, and adds no terminator.
inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The outcome of reading bytes through the sniffer and the loader of their format.
struct Decoded {
    bool header = false;
    bool frames = false;
    ZRImageFileFormat format = kZRImageFormatUnknown;
    uint32_t width = 0, height = 0;
    int32_t hotSpotX = 0, hotSpotY = 0;
    // Keeps this value when the geometry cannot be read, because Decode then never asks for the
    // metadata.
    ZRImageMetadata metadata = {0, 72};
    std::string name;
    // Owns the decoded frames; entry i belongs to entry i of durations.
    std::vector<Bitmap> bitmaps;
    std::vector<uint32_t> durations;
};

// Without a loader for the bytes the result keeps its defaults. With one, the hot spot, metadata
// and name are read only after the geometry succeeds, but the frames are tried either way, so
// header and frames can be judged separately.
inline Decoded Decode(const Bytes& bytes)
{
    Decoded result;
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRImageLoader* loader = nullptr;
    if (ZRImageLoaderCreate(stream, &loader)) {
        result.format = loader->GetFormat();
        result.header = loader->GetGeometry(&result.width, &result.height);
        if (result.header) {
            loader->GetHotSpot(&result.hotSpotX, &result.hotSpotY);
            loader->GetMetadata(&result.metadata);
            ZRStringRef name = nullptr;
            loader->GetName(&name);
            char text[512] = {};
            // At most 511 characters are asked for, one fewer than the buffer holds, and the
            // returned count sets the length of the name.
            const uint32_t used = ZRStringGetNativeChars(name, {0, 511}, text);
            result.name.assign(text, used);
            ZRValueRelease(name);
        }
        ZRImageFrame* frames = nullptr;
        uint32_t count = 0;
        result.frames = loader->TakeFrames(&frames, &count);
        for (uint32_t i = 0; i < count; ++i) {
            result.bitmaps.emplace_back(frames[i].bitmap);
            result.durations.push_back(frames[i].duration);
            // The Bitmap above owns the pixels now. Clearing the pointer keeps
            // ZRImageFrameArrayFree from freeing them a second time.
            frames[i].bitmap = nullptr;
        }
        ZRImageFrameArrayFree(frames, count);
        ZRImageLoaderFree(loader);
    }
    ZRIOHandleRelease(&stream);
    // Damaged data is refused without an error; only memory may leave one.
    EXPECT_FALSE(ZRErrorIsPending());
    // Clears an error after it has been reported, so that it cannot fail the next Decode as well.
    ZRErrorReset();
    return result;
}

// Highest byte first: 0x01020304 is appended as 01 02 03 04.
inline void PutBig32(Bytes* bytes, uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        bytes->push_back(uint8_t(value >> (8 * i)));
}

// Lowest byte first, and bits above 16 are dropped: 0x12345 is appended as 45 23.
inline void PutLittle16(Bytes* bytes, uint32_t value)
{
    bytes->push_back(uint8_t(value));
    bytes->push_back(uint8_t(value >> 8));
}

inline void PutLittle32(Bytes* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back(uint8_t(value >> (8 * i)));
}

// A stream whose writes all fail.
class RefusingStream final : public ZRIOHandle {
public:
    static ZRIOHandle* Create() { return new (std::nothrow) RefusingStream(); }
    // Deletes the object itself, so it must come from Create and must not be touched after
    // closing.
    void Close() override { delete this; }
    bool IsExhausted() override { return false; }
    bool Read(void*, uint64_t, uint64_t* outRead) override
    {
        *outRead = 0;
        return false;
    }
    bool Write(const void*, uint64_t) override { return false; }
    bool Seek(int64_t, int32_t) override { return false; }
    bool Truncate() override { return false; }
    // Sync and Flush succeed, so a writer that looks only at their results would miss the refused
    // writes.
    bool Sync() override { return true; }
    bool Flush() override { return true; }
    bool PutBack(uint8_t) override { return false; }
    uint64_t Tell() override { return 0; }
    void* GetFilePointer() override { return nullptr; }
    uint64_t GetFileSize() override { return 0; }
    bool TakeBuffer(void**, uint64_t*) override { return false; }
};

}  // namespace image_test
