// Every allocating path of the codecs, tried with each of its allocations failing in turn: each
// failure returns false with out-of-memory pending and leaks nothing.
#include <gtest/gtest.h>

#include <functional>

#include "image_test_support.h"
#include "images/image_codecs.h"
#include "images/image_compressed.h"
#include "images/image_quantize.h"
#include "images/image_transform.h"
#include "support/allocation_faults.h"

using namespace image_test;

namespace {

// Opaque colours repeat with i % colours: a count of 4 cycles through 0, 0x030507, 0x060A0E and
// 0x090F15 below the alpha byte. The largest product, 63 * 0x030507, still fits in 24 bits, so
// alpha stays 0xFF.
Bitmap Sample(uint32_t colours, bool transparent)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 64; ++i)
        pixels.push_back(0xFF000000 | ((i % colours) * 0x030507));
    // With few colours the one at pixel 9 also occurs elsewhere, so clearing it adds transparency
    // without losing a colour. Sample(5, true) still has five opaque colours.
    if (transparent)
        pixels[9] = 0;
    return MakeBitmap(8, 8, pixels);
}

// Decodes through the loader factory; true when frames came back.
bool DecodeAll(const Bytes& bytes)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    if (stream == nullptr)
        return false;
    ZRImageLoader* loader = nullptr;
    bool decoded = false;
    if (ZRImageLoaderCreate(stream, &loader)) {
        // Both start empty because the array is freed below whether or not TakeFrames succeeded.
        ZRImageFrame* frames = nullptr;
        uint32_t count = 0;
        decoded = loader->TakeFrames(&frames, &count);
        ZRImageFrameArrayFree(frames, count);
        ZRImageLoaderFree(loader);
    }
    // The stream is released on the path where no loader was made as well, and after the loader
    // that reads from it is gone. A skipped release would count as a leak when an allocation
    // fails.
    ZRIOHandleRelease(&stream);
    return decoded;
}

// Writes onto a memory stream; true when the writer succeeded.
bool WriteAll(const std::function<bool(ZRIOHandle*, uint32_t*)>& write)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    if (stream == nullptr)
        return false;
    // This is only a place for the writer to put its count. It is not read here, so it needs no
    // starting value.
    uint32_t count;
    const bool written = write(stream, &count);
    ZRIOHandleRelease(&stream);
    return written;
}

}  // namespace

// The encoded inputs are built once, before any allocation is made to fail, so the failures hit
// the reading path alone. The text formats XBM and XPM are spelled out by hand.
TEST(ImageAllocation, ReadersFailCleanly)
{
    Bitmap many = Sample(64, true);
    Bitmap few = Sample(4, false);
    struct Case { const char* label; Bytes bytes; };
    const Case kCases[] = {
        {"PNG",
         Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(many.get(), nullptr, s, n); })},
        {"JPEG",
         Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(many.get(), nullptr, s, n); })},
        {"GIF", Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsGIF(many.get(), s, false, n); })},
        {"BMP", Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsBMP(few.get(), s, n); })},
        {"PPM", Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPPM(few.get(), s, n); })},
        {"XBM", BytesOf("#define a_width 9\n#define a_height 1\nstatic char a_bits[] = {\n0x01, 0x01 };\n")},
        {"XPM",
         BytesOf("/* XPM */\nstatic char *x[] = {\n\"2 1 2 1\",\n\"a c #FF0000\",\n\"b c None\",\n\"ab\",\n};\n")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // A plain decode comes first. It shows that the sample is valid, so a later false result
        // comes from the failed allocation and not from bad input.
        ASSERT_TRUE(DecodeAll(c.bytes));
        ExpectCleanAllocationFailures([&] { return DecodeAll(c.bytes); }, [] {});
    }
}

// Here the encoding itself runs under failing allocations, and so does the creation of the memory
// stream inside WriteAll. The bitmaps are made beforehand and are reused by the cases.
TEST(ImageAllocation, WritersFailCleanly)
{
    Bitmap many = Sample(64, true);
    Bitmap opaque = Sample(300, false);
    Bitmap few = Sample(3, true);
    struct Case { const char* label; std::function<bool(ZRIOHandle*, uint32_t*)> write; };
    // The lambdas capture the bitmaps by reference, so the bitmaps must outlive this table.
    const Case kCases[] = {
        {"PNG palette",
         [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(many.get(), nullptr, s, n); }},
        {"PNG RGB", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(opaque.get(), nullptr, s, n); }},
        {"JPEG", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(opaque.get(), nullptr, s, n); }},
        {"GIF", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsGIF(few.get(), s, true, n); }},
        {"BMP", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsBMP(opaque.get(), s, n); }},
        {"PBM", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPBM(few.get(), s, n); }},
        {"raw", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsRaw(few.get(), s, 19, n); }},
        {"packed", [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPackedIndex(few.get(), s, n); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ExpectCleanAllocationFailures([&] { return WriteAll(c.write); }, [] {});
    }
}

namespace {

bool CompressAndFree(const ZRImageBitmap* bitmap)
{
    // The record is read only after success. On failure it may still be unset, so the early return
    // must not free it.
    ZRImageCompressedBitmap* record;
    if (!ZRImageBitmapCompressRLE(bitmap, &record))
        return false;
    ZRImageCompressedBitmapFree(record);
    return true;
}

bool CopyAndDecode(const ZRImageCompressedBitmap* record)
{
    // Starting from null and a zeroed frame gives both frees below a defined value on every path.
    // If the copy fails, the && skips the decode and frame.bitmap is still null.
    ZRImageCompressedBitmap* copy = nullptr;
    ZRImageFrame frame = {};
    const bool done = ZRImageCompressedBitmapCopy(record, &copy) && ZRImageCompressedBitmapDecodeRLE(copy, &frame);
    ZRImageBitmapFree(frame.bitmap);
    ZRImageCompressedBitmapFree(copy);
    return done;
}

}  // namespace

// Two kinds of work are tried: transforms that build a new bitmap, and the run-length records with
// their copies. Each case returns the result of its operation and frees its output on success, so
// that anything left over belongs to the operation under test.
TEST(ImageAllocation, TransformsAndStoredDataFailCleanly)
{
    Bitmap many = Sample(64, true);
    Bitmap few = Sample(5, true);
    // The records are compressed before the failures start, so the decoding cases exercise only
    // the copy and the decode.
    ZRImageCompressedBitmap* fewRecord;
    ZRImageCompressedBitmap* manyRecord;
    ASSERT_TRUE(ZRImageBitmapCompressRLE(few.get(), &fewRecord));
    ASSERT_TRUE(ZRImageBitmapCompressRLE(many.get(), &manyRecord));
    const ZRImagePaletteSpec optimized = {2, nullptr, 16};
    struct Case { const char* label; std::function<bool()> run; };
    const Case kCases[] = {
        {"spline scale", [&] {
             // The frame has no starting value, so its bitmap may be freed only when done is true.
             // The rotation and median cut cases follow the same rule with their output pointers.
             ZRImageFrame frame;
             const bool done = ZRImageBitmapScale(many.get(), 5, 11, kZRImageScaleSpline, &frame);
             if (done)
                 ZRImageBitmapFree(frame.bitmap);
             return done;
         }},
        {"rotation", [&] {
             ZRImageBitmap* rotated;
             const bool done = ZRImageBitmapRotate(many.get(), 100, true, 0, &rotated);
             if (done)
                 ZRImageBitmapFree(rotated);
             return done;
         }},
        {"median cut", [&] {
             ZRImageIndexedBitmap* indexed;
             const bool done = ZRImageBitmapQuantize(many.get(), optimized, true, true, &indexed);
             if (done)
                 ZRImageIndexedBitmapFree(indexed);
             return done;
         }},
        {"run-length planes", [&] { return CompressAndFree(few.get()); }},
        {"run-length words", [&] { return CompressAndFree(many.get()); }},
        {"decoding planes", [&] { return CopyAndDecode(fewRecord); }},
        {"decoding words", [&] { return CopyAndDecode(manyRecord); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ExpectCleanAllocationFailures(c.run, [] {});
    }
    // The decoding cases read these records through references, so they can be freed only after
    // the loop.
    ZRImageCompressedBitmapFree(fewRecord);
    ZRImageCompressedBitmapFree(manyRecord);
}
