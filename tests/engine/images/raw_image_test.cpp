/*
 * Encodes small bitmaps with the raw and packed-index encoders and compares the output byte for
 * byte. Each bitmap is built from 0xAARRGGBB pixels and encoded into a memory stream, mostly
 * through the shared Encode helper. The last test drives a stream by hand, because it expects the
 * encoder to decline.
 */
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"

using namespace image_test;

TEST(RawImage, WritesEachChannelOrder)
{
    Bitmap bitmap = MakeBitmap(2, 1, {0x80FF0000, 0xFF00FF00});
    struct Case { uint32_t code; Bytes bytes; };
    // The first pixel, alpha 0x80 and red 0xFF, tells the orders apart: 18 writes A R G B, 19 A B
    // G R, 20 R G B A and 21 B G R A.
    const Case kCases[] = {
        {18, {0x80, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
        {19, {0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00}},
        {20, {0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x00, 0xFF}},
        {21, {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Encode([&](ZRIOHandle* s, uint32_t* n) {
                      return ZRImageBitmapEncodeAsRaw(bitmap.get(), s, c.code, n);
                  }),
                  c.bytes);
    }
}

TEST(RawImage, PacksIndicesAtTheFewestBits)
{
    struct Case { std::vector<uint32_t> pixels; uint32_t width; Bytes bytes; };
    const uint32_t a = 0xFF000000, b = 0xFFFFFFFF, c = 0xFFFF0000;
    // Indices follow first appearance and fill each byte from the top bit: 0, 1, 2, 0, 1 at 2 bits
    // is 00011000 01000000, or 0x18 0x40.
    const Case kCases[] = {
        // Three colours take 2 bits: 5 pixels in 2 bytes.
        {{a, b, c, a, b}, 5, {0x18, 0x40}},
        // Two colours, 9 x 2: 2 bytes a row.
        {{a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b}, 9, {0x55, 0x00, 0xAA, 0x80}},
    };
    for (const Case& k : kCases) {
        Bitmap bitmap = MakeBitmap(k.width, uint32_t(k.pixels.size()) / k.width, k.pixels);
        EXPECT_EQ(Encode([&](ZRIOHandle* s, uint32_t* n) {
                      return ZRImageBitmapEncodeAsPackedIndex(bitmap.get(), s, n);
                  }),
                  k.bytes);
    }
}

TEST(RawImage, PackedIndicesNeedAnExactPalette)
{
    std::vector<uint32_t> pixels;
    // 300 distinct opaque colours, more than an 8-bit index can tell apart.
    for (uint32_t i = 0; i < 300; ++i)
        pixels.push_back(0xFF000000 | i);
    Bitmap bitmap = MakeBitmap(300, 1, pixels);
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    uint32_t count = 0;
    EXPECT_FALSE(ZRImageBitmapEncodeAsPackedIndex(bitmap.get(), stream, &count));
    // Declining is an ordinary false result: no error may be left pending for the caller to clear.
    EXPECT_FALSE(ZRErrorIsPending());
    ZRIOHandleRelease(&stream);
}
