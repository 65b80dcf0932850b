/*
 * Decodes hand-written PBM, PGM and PPM bytes and compares the recognised format, the success of
 * the read and the pixels as 0xAARRGGBB values. The PPM and PBM writers are then checked byte for
 * byte, by a round trip through the decoder, and against a stream that refuses data. The last test
 * calls the sample unpacker directly, with no file around it.
 */
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"

using namespace image_test;

TEST(NetPBMImage, ReadsEveryForm)
{
    struct Case { std::string text; bool reads; std::vector<uint32_t> pixels; };
    // A maximum of 1023 needs two bytes per sample, high byte first. 0x03FF is 1023 and gives 255;
    // 0x0200 is 512 and gives 512 * 255 / 1023 = 127.6, expected as 0x7F, so scaling truncates.
    // The bytes are listed one by one because the zero at the end would be lost in a plain string
    // literal.
    const Bytes p5 = {'P', '5', ' ', '2', ' ', '1', ' ', '1', '0', '2', '3', '\n', 0x03, 0xFF, 0x02, 0x00};
    // A 1 is black in P1 and P4 but, with a maximum of 1, white in P2. Nine P4 pixels take two
    // bytes: 0x80 0x80 sets pixels 0 and 8, and the last seven bits are padding.
    const Case kCases[] = {
        {"P1 2 1 1 0", true, {0xFF000000, 0xFFFFFFFF}},
        // "10" is one token, above the maximum 1.
        {"P1 2 1 10", false, {}},
        {"P2 2 1 1 1 0", true, {0xFFFFFFFF, 0xFF000000}},
        {"P3 1 1 255 255 0 10", true, {0xFFFF000A}},
        {"P2 1 1 15 16", false, {}},
        {std::string("P4\n9 1\n\x80\x80", 9), true,
         {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}},
        {std::string(p5.begin(), p5.end()), true, {0xFFFFFFFF, 0xFF7F7F7F}},
        {"P6\n# a comment\n1 1\n255\n\x01\x02\x03", true, {0xFF010203}},
        // A line feed after the removed comment ends the token at once.
        {"P6\n# a comment\n\n1 1\n255\n\x01\x02\x03", false, {}},
        {"P6\r\n# a comment\r\n1 1\n255\n\x01\x02\x03", false, {}},
        {"P5 1 1 0\n\x01", false, {}},
        {"P5 1 1 65536\n\x01\x01", false, {}},
        {"P5 1 1 65535\n\xFF", false, {}},
        {"P5 0 1 255\n", false, {}},
        {"P6 2 2 255\n\x01\x02\x03", false, {}},
        {"P5 4294967295 4294967295 255\n", false, {}},
        {"P5 99999999999 1 255\n", false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Decoded decoded = Decode(BytesOf(c.text));
        // The format is expected for the refused texts too, so recognition must not depend on a
        // readable body.
        EXPECT_EQ(decoded.format, kZRImageFormatNetPBM);
        EXPECT_EQ(decoded.frames, c.reads);
        // A failed EXPECT does not stop the test, so bitmaps[0] is touched only when frames were
        // really read.
        if (c.reads && decoded.frames) {
            EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), c.pixels);
        }
    }
}

TEST(NetPBMImage, LongCommentsAreCutWhole)
{
    const std::string text = "P2\n#" + std::string(1000, 'c') + "\n1 1 255 7";
    const Decoded decoded = Decode(BytesOf(text));
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get())[0], 0xFF070707u);
}

TEST(NetPBMImage, WritesPixmapAndBitmap)
{
    Bitmap red = MakeBitmap(1, 1, {0xFFFF0000});
    EXPECT_EQ(Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPPM(red.get(), s, n); }),
              (Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 0xFF, 0x00, 0x00}));
    // 0x40 is binary 01 and six padding bits: the first pixel gives 0, the second 1.
    Bitmap mask = MakeBitmap(2, 1, {0x00FFFFFF, 0x01000000});
    EXPECT_EQ(Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPBM(mask.get(), s, n); }),
              (Bytes{'P', '4', '\n', '2', ' ', '1', '\n', 0x40}));
}

TEST(NetPBMImage, PixmapsReadBackWhatWasWritten)
{
    std::vector<uint32_t> pixels;
    // At i = 34 the channels reach 238, 170 and 102, so none carries into the next.
    for (uint32_t i = 0; i < 35; ++i)
        pixels.push_back(0xFF000000 | i * 0x070503);
    Bitmap bitmap = MakeBitmap(7, 5, pixels);
    const Bytes bytes =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPPM(bitmap.get(), s, n); });
    const Decoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), pixels);
}

TEST(NetPBMImage, WritersReportARefusingStream)
{
    Bitmap bitmap = MakeBitmap(1, 1, {0xFFFF0000});
    ZRIOHandle* stream = RefusingStream::Create();
    // The odd start value shows that a failing writer leaves the count untouched.
    uint32_t count = 77;
    EXPECT_FALSE(ZRImageBitmapEncodeAsPPM(bitmap.get(), stream, &count));
    EXPECT_FALSE(ZRImageBitmapEncodeAsPBM(bitmap.get(), stream, &count));
    EXPECT_EQ(count, 77u);
    ZRIOHandleRelease(&stream);
}

TEST(NetPBMImage, UnpacksSamplesInPlace)
{
    struct Case { uint32_t bits; bool msbFirst; std::vector<uint8_t> packed; std::vector<uint8_t> samples; };
    const Case kCases[] = {
        {1, true, {0xA0}, {1, 0, 1, 0}},
        {1, false, {0x05}, {1, 0, 1, 0}},
        {2, true, {0x1B}, {0, 1, 2, 3}},
        {4, false, {0x21, 0x03}, {1, 2, 3}},
        {4, true, {0x12, 0x30}, {1, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.msbFirst ? " msb" : " lsb"));
        std::vector<uint8_t> buffer(c.samples.size() + 8, 0xEE);
        std::copy(c.packed.begin(), c.packed.end(), buffer.begin());
        // Source and destination are the same buffer, and the samples outnumber the packed bytes.
        // For 0x12 0x30, storing the second sample first would destroy 0x30 before it is read, so
        // the order of work inside matters.
        ZRUnpackSamples(buffer.data(), buffer.data(), uint32_t(c.samples.size()), c.bits, c.msbFirst);
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.samples.size()), c.samples);
    }
}
