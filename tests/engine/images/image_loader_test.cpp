/*
 * Feeds short byte strings through memory streams to the format sniffer, the drawing check and the
 * loader. Sniffing looks at the first bytes and puts the stream back, so that a loader can be
 * created on the same stream. The loader reads the header when asked for the geometry and hands
 * its frames over to the caller. The tests free the loader before the stream it was created on,
 * and release the stream themselves.
 */
#include "images/image_loader.h"

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"

using namespace image_test;

TEST(ImageLoader, SniffingReadsEightBytesAndRewinds)
{
    struct Case { Bytes bytes; bool sniffs; ZRImageFileFormat format; };
    // The dots pad a signature to the eight bytes that sniffing needs; the last case has seven and
    // fails. An unknown signature is still a successful sniff. A QVD header whose second word is
    // zero counts as unknown, while one with a width of 10.0 is a drawing.
    const Case kCases[] = {
        {BytesOf("GIF89a.."), true, kZRImageFormatGIF},
        {BytesOf("GIF87a.."), true, kZRImageFormatGIF},
        {BytesOf("GIF88a.."), true, kZRImageFormatUnknown},
        {{0x89, 'P', 'N', 'G', 0, 0, 0, 0}, true, kZRImageFormatPNG},
        {{0xFF, 0xD8, 0, 0, 0, 0, 0, 0}, true, kZRImageFormatJPEG},
        {{'Q', 'V', 'D', 0, 0, 0, 0x20, 0x41, 0, 0, 0, 0x40}, true, kZRImageFormatDrawing},
        {{'Q', 'V', 'D', 0, 0, 0, 0, 0}, true, kZRImageFormatUnknown},
        {BytesOf("BM......"), true, kZRImageFormatBMP},
        {BytesOf("#define x"), true, kZRImageFormatXBM},
        {BytesOf("/* XPM */"), true, kZRImageFormatXPM},
        {BytesOf("P4 1 1 .."), true, kZRImageFormatNetPBM},
        {BytesOf("P7 1 1 .."), true, kZRImageFormatUnknown},
        {BytesOf("PX 1 1 .."), true, kZRImageFormatUnknown},
        {BytesOf("nothing at all"), true, kZRImageFormatUnknown},
        {BytesOf("GIF89a."), false, kZRImageFormatUnknown},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::string(c.bytes.begin(), c.bytes.end()));
        ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(c.bytes.data(), c.bytes.size());
        // No case expects this format, so a sniff that succeeds without setting the result is
        // noticed.
        ZRImageFileFormat format = kZRImageFormatXWD;
        EXPECT_EQ(ZRImageStreamSniffFormat(stream, &format), c.sniffs);
        if (c.sniffs) {
            EXPECT_EQ(format, c.format);
            // Reading the first byte again proves the rewind; after a failed sniff the position is
            // not checked.
            uint8_t first = 0;
            EXPECT_EQ(ZRIORead(&first, 1, stream), kZRIOStatusNormal);
            EXPECT_EQ(first, c.bytes[0]);
        }
        ZRIOHandleRelease(&stream);
    }
}

TEST(ImageLoader, DrawingsGiveTheirSizeAndNoLoader)
{
    // Two little-endian floats follow the first word: 0x41200000 is 10.0 and 0x40010000 is
    // 2.015625.
    const Bytes bytes = {'Q', 'V', 'D', 0, 0, 0, 0x20, 0x41, 0, 0, 0x01, 0x40};
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(ZRImageStreamIsDrawing(stream, &width, &height));
    EXPECT_EQ(width, 10u);  // 10.0
    EXPECT_EQ(height, 3u);  // 2.0156 rounded up
    ZRImageLoader* loader = nullptr;
    // Refusal without a pending error is how a caller tells a drawing from a real failure; there
    // is no loader to free.
    EXPECT_FALSE(ZRImageLoaderCreate(stream, &loader));
    EXPECT_FALSE(ZRErrorIsPending());
    ZRIOHandleRelease(&stream);
}

TEST(ImageLoader, FramesAreTakenOnce)
{
    // A plain bitmap, 2 wide and 1 high, with the bits 1 and 0; in this format 1 is black.
    const Bytes bytes = BytesOf("P1 2 1 1 0");
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRImageLoader* loader;
    ASSERT_TRUE(ZRImageLoaderCreate(stream, &loader));
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(loader->TakeFrames(&frames, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Pixels(frames[0].bitmap), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
    ZRImageFrameArrayFree(frames, count);
    // The first call passed the frames to the caller, who freed them. The second succeeds with
    // null and 0, which also replaces the stale pointer.
    ASSERT_TRUE(loader->TakeFrames(&frames, &count));
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(count, 0u);
    ZRImageLoaderFree(loader);
    ZRIOHandleRelease(&stream);
}

TEST(ImageLoader, AFailedHeaderIsNotReadAgain)
{
    // The width of 0 is refused when the geometry is read, not when the loader is created.
    const Bytes bytes = BytesOf("P1 0 1 1 0");
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRImageLoader* loader;
    ASSERT_TRUE(ZRImageLoaderCreate(stream, &loader));
    uint32_t width, height;
    EXPECT_FALSE(loader->GetGeometry(&width, &height));
    // An unmoved position shows that the second call answered from the remembered failure.
    const uint64_t position = ZRIOTell(stream);
    EXPECT_FALSE(loader->GetGeometry(&width, &height));
    EXPECT_EQ(ZRIOTell(stream), position);
    ZRImageLoaderFree(loader);
    ZRIOHandleRelease(&stream);
}

TEST(ImageLoader, UnknownDataIsTriedAsAWindowDumpAndRefused)
{
    // No signature matches, so the window dump is the fallback; its format value alone does not
    // mean that a picture was found.
    const Decoded decoded = Decode(BytesOf(std::string(200, 'z')));
    EXPECT_EQ(decoded.format, kZRImageFormatXWD);
    EXPECT_FALSE(decoded.header);
    EXPECT_FALSE(decoded.frames);
}
