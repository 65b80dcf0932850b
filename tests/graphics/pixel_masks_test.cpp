// Pixel mask conversions. Masks are held in buffers of exactly the bytes their rows need, so that
// the address checker catches a read or write past a row.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/pixel_masks.h"

namespace {

// Bits are taken from the top of each byte down: 0xA0 is 1010 0000, so pixels 0 and 2 stay and
// pixel 1 becomes 0 as a whole, colour included.
TEST(PixelMasks, ApplyMonoMaskKeepsSetBitsOpaqueAndClearsTheRest)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> mask;
        // Counts mask bits to skip from bit 7 of the first byte: 3 passes over bits 7, 6 and 5,
        // and the first pixel reads bit 4, which is 0x10.
        uint32_t firstBit;
        std::vector<uint32_t> pixels;
        std::vector<uint32_t> expected;
    };
    const Case kCases[] = {
        {"0xA0 from bit 7", {0xA0}, 0, {0xFF112233, 0xFF445566, 0xFF778899}, {0xFF112233, 0, 0xFF778899}},
        {"offset 3 reads bit 4 first", {0x10}, 3, {0xFF010203}, {0xFF010203}},
        {"offset 3, bit 4 clear", {0xEF}, 3, {0xFF010203}, {0}},
        {"a set bit makes a clear pixel opaque", {0x80}, 0, {0x00405060}, {0xFF405060}},
        {"eight pixels read one byte", {0x81}, 0, {1, 2, 3, 4, 5, 6, 7, 8}, {0xFF000001, 0, 0, 0, 0, 0, 0, 0xFF000008}},
        {"nine pixels cross into the second byte",
         {0x00, 0x80},
         0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 0, 0, 0, 0, 0, 0, 0, 0xFF000009}},
        {"an offset row crosses early", {0x01, 0x80}, 7, {1, 2, 3}, {0xFF000001, 0xFF000002, 0}},
        {"no pixels", {}, 0, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The call changes the pixels in place and the cases are const, so it works on copies.
        std::vector<uint32_t> pixels = c.pixels;
        std::vector<uint8_t> mask = c.mask;
        // With a single row, each stride is just the size of its buffer. The last case passes zero
        // for both strides and for the width.
        ZRImageApplyMonoMask(pixels.data(), uint32_t(pixels.size() * 4), mask.data(), uint32_t(mask.size()), c.firstBit,
                             uint32_t(pixels.size()), 1);
        EXPECT_EQ(pixels, c.expected);
    }
}

TEST(PixelMasks, ApplyMonoMaskWalksRowsByWholePixels)
{
    // A pixel stride of 9 bytes counts as 8: two pixels to a row.
    std::vector<uint32_t> pixels = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    // The last row has no padding behind it, so reading a full stride of 2 bytes for row 1 would
    // run past the buffer.
    std::vector<uint8_t> mask = {0x80, 0x55, 0x40};  // rows 2 bytes apart
    // Row 1 starts at pixel 2, byte 8, and at mask byte 2, where 0x40 clears the first pixel and
    // keeps the second.
    ZRImageApplyMonoMask(pixels.data(), 9, mask.data(), 2, 0, 2, 2);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF000001, 0, 0, 0xFF000004}));
}

TEST(PixelMasks, AlphaToMonoMaskSetsBitsAboveTheThreshold)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> pixels;
        uint8_t threshold;
        std::vector<uint8_t> expected;
    };
    const std::vector<uint32_t> opaque(9, 0xFF000000);
    // The comparison is strict: against 0x80 only the alpha 0x81 passes, and as the second pixel
    // it sets bit 6, giving 0x40.
    const Case kCases[] = {
        {"nine opaque pixels", opaque, 0, {0xFF, 0x80}},
        {"threshold 255 sets nothing", opaque, 255, {0x00, 0x00}},
        {"equal to the threshold is not above it", {0x80000000, 0x81000000, 0x7F000000}, 0x80, {0x40}},
        {"one full byte", {0, 0xFF000000, 0, 0xFF000000, 0, 0xFF000000, 0, 0xFF000000}, 0, {0x55}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The 0xEE filling shows that whole bytes are written: nine pixels must leave 0x80 in the
        // second byte, with its seven spare bits cleared.
        std::vector<uint8_t> mask(c.expected.size(), 0xEE);
        ZRImageAlphaToMonoMask(c.pixels.data(), uint32_t(c.pixels.size() * 4), mask.data(), uint32_t(mask.size()),
                               uint32_t(c.pixels.size()), 1, c.threshold);
        EXPECT_EQ(mask, c.expected);
    }
}

TEST(PixelMasks, AlphaToMonoMaskRowsAndEmptyWidth)
{
    // The third pixel lies between the rows. Its alpha of 1 is above the threshold 0, so reading
    // it would set bit 5 of the first mask byte.
    std::vector<uint32_t> pixels = {0xFF000000, 0, 0x01000000, 0, 0xFF000000, 0};  // rows of 2, 3 pixels apart
    std::vector<uint8_t> mask(4, 0xEE);
    ZRImageAlphaToMonoMask(pixels.data(), 12, mask.data(), 2, 2, 2, 0);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0x80, 0xEE, 0x40, 0xEE}));
    // A width of 0 must write nothing, so the mask still holds what the call before left there.
    ZRImageAlphaToMonoMask(pixels.data(), 12, mask.data(), 2, 0, 2, 0);
    EXPECT_EQ(mask, (std::vector<uint8_t>{0x80, 0xEE, 0x40, 0xEE}));
}

TEST(PixelMasks, ExtractAlphaCopiesTheTopBytes)
{
    std::vector<uint32_t> pixels = {0x11FFFFFF, 0x22000000, 0xDEADBEEF, 0x33FFFFFF, 0x44000000, 0xDEADBEEF};
    // Two bytes of row 0, three of padding that must keep 0xEE, then two of row 1 with nothing
    // behind them.
    std::vector<uint8_t> alpha(2 + 3 + 2, 0xEE);
    ZRImageExtractAlpha(pixels.data(), 12, alpha.data(), 5, 2, 2);
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0x11, 0x22, 0xEE, 0xEE, 0xEE, 0x33, 0x44}));
}

TEST(PixelMasks, ReadersTakeRowsAtAnyByteStride)
{
    // Two rows of two pixels; from a stride that is no whole number of pixels on, the second row
    // starts off a word boundary.
    const uint32_t kRows[2][2] = {{0xFF102030, 0x00405060}, {0x10000000, 0xFFFFFFFF}};
    for (uint32_t stride : {8u, 9u, 10u, 11u}) {
        SCOPED_TRACE(testing::Message() << "stride " << stride);
        // The second row ends at stride + 8 bytes, rounded up to whole words: stride 9 needs 17
        // bytes, so 5 words.
        std::vector<uint32_t> storage((stride + 8 + 3) / 4);
        auto* bytes = reinterpret_cast<uint8_t*>(storage.data());
        std::memcpy(bytes, kRows[0], 8);
        // Copied as bytes because the target may be unaligned: with stride 9 the row starts at
        // byte 9.
        std::memcpy(bytes + stride, kRows[1], 8);
        std::vector<uint8_t> alpha(4, 0xEE);
        ZRImageExtractAlpha(storage.data(), stride, alpha.data(), 2, 2, 2);
        EXPECT_EQ(alpha, (std::vector<uint8_t>{0xFF, 0x00, 0x10, 0xFF}));
        std::vector<uint8_t> mask(2, 0xEE);
        // The alphas 0xFF and 0x00 give 0x80. In the second row 0x10 is not above 0x20 and 0xFF
        // is, which gives 0x40.
        ZRImageAlphaToMonoMask(storage.data(), stride, mask.data(), 1, 2, 2, 0x20);
        EXPECT_EQ(mask, (std::vector<uint8_t>{0x80, 0x40}));
    }
}

}  // namespace
