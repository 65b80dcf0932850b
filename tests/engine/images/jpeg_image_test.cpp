// JPEG through libjpeg: files of the kinds our writer never makes are written with libjpeg itself,
// and our writer's output is read back by libjpeg.
#include <cstdio>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "support/allocation_faults.h"
#include "support/color_profiles.h"

using namespace image_test;

namespace {

struct LibjpegFile {
    uint32_t width = 8, height = 8;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    bool adobe = true;
    int densityUnit = 0;
    uint16_t density = 1;
    std::vector<Bytes> app1;
    std::vector<Bytes> app2;
    uint8_t value = 0x80;  // every sample
    bool progressive = false;
};

Bytes WriteWithLibjpeg(const LibjpegFile& file)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = file.width;
    info.image_height = file.height;
    info.input_components = file.components;
    info.in_color_space = file.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    info.write_Adobe_marker = file.adobe;
    info.density_unit = uint8_t(file.densityUnit);
    info.X_density = info.Y_density = file.density;
    if (file.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    for (const Bytes& marker : file.app1)
        jpeg_write_marker(&info, JPEG_APP0 + 1, marker.data(), unsigned(marker.size()));
    for (const Bytes& marker : file.app2)
        jpeg_write_marker(&info, JPEG_APP0 + 2, marker.data(), unsigned(marker.size()));
    Bytes row(size_t(file.width) * file.components, file.value);
    for (uint32_t y = 0; y < file.height; ++y) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

struct JpegHeader {
    uint32_t width = 0, height = 0;
    int densityUnit = -1;
    uint32_t xDensity = 0, yDensity = 0;
    std::vector<uint32_t> pixels;  // as libjpeg decodes them, opaque words
};

JpegHeader ReadWithLibjpeg(const Bytes& bytes)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    JpegHeader header;
    header.width = info.output_width;
    header.height = info.output_height;
    header.densityUnit = info.density_unit;
    header.xDensity = info.X_density;
    header.yDensity = info.Y_density;
    Bytes row(size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (uint32_t x = 0; x < info.output_width; ++x)
            header.pixels.push_back(0xFF000000 | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 |
                                    row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return header;
}

Bytes Exif(uint16_t orientation, bool little = true, uint32_t offset = 8)
{
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    const auto put16 = [&](uint32_t v) {
        if (little)
            exif.insert(exif.end(), {uint8_t(v), uint8_t(v >> 8)});
        else
            exif.insert(exif.end(), {uint8_t(v >> 8), uint8_t(v)});
    };
    const auto put32 = [&](uint32_t v) {
        put16(little ? v & 0xFFFF : v >> 16);
        put16(little ? v >> 16 : v & 0xFFFF);
    };
    const uint8_t order = little ? 'I' : 'M';
    exif.insert(exif.end(), {order, order});
    put16(42);
    put32(offset);
    put16(1);
    put16(0x0112);
    put16(3);
    put32(1);
    put16(orientation);
    put16(0);
    put32(0);
    return exif;
}

// The JPEG plain with the APP1 markers put after its JFIF marker.
Bytes WithApp1(const Bytes& plain, const std::vector<Bytes>& app1)
{
    const size_t jfifEnd = 2 + 2 + (size_t(plain[4]) << 8 | plain[5]);
    Bytes bytes(plain.begin(), plain.begin() + jfifEnd);
    for (const Bytes& marker : app1) {
        bytes.insert(bytes.end(), {0xFF, 0xE1, uint8_t((marker.size() + 2) >> 8), uint8_t(marker.size() + 2)});
        bytes.insert(bytes.end(), marker.begin(), marker.end());
    }
    bytes.insert(bytes.end(), plain.begin() + jfifEnd, plain.end());
    return bytes;
}

// A width x height bitmap whose pixels are far apart in colour, with a bright corner top-left.
Bitmap Quadrants(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels.push_back(x < width / 2 ? (y < height / 2 ? 0xFFFFFFFF : 0xFF0000FF)
                                           : (y < height / 2 ? 0xFFFF0000 : 0xFF000000));
    return MakeBitmap(width, height, pixels);
}

}  // namespace

TEST(JPEGImage, RoundTripsThroughLibjpeg)
{
    Bitmap bitmap = Quadrants(32, 16);
    const ZRImageMetadata metadata = {1, 72};
    const Bytes bytes = Encode(
        [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), &metadata, s, n); });
    const JpegHeader header = ReadWithLibjpeg(bytes);
    EXPECT_EQ(header.width, 32u);
    EXPECT_EQ(header.height, 16u);
    EXPECT_EQ(header.densityUnit, 1);
    EXPECT_EQ(header.xDensity, 72u);
    EXPECT_EQ(header.yDensity, 72u);
    const Decoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.frames);
    // Our reader agrees with libjpeg's own decoding exactly, and both stay near the original.
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), header.pixels);
    const std::vector<uint32_t> original = Pixels(bitmap.get());
    for (uint32_t i : {0u, 31u, 16u * 32 - 1, 15u * 32})
        EXPECT_TRUE(NearPixel(header.pixels[i], original[i], 8)) << std::hex << header.pixels[i] << " " << original[i];
    EXPECT_EQ(decoded.metadata.flags, 1u);
    EXPECT_EQ(decoded.metadata.density, 72);
}

// A caller that does not want the byte count passes none; the JPEG is written all the same.
TEST(JPEGImage, EncodingWithoutAByteCountStillWrites)
{
    Bitmap bitmap = Quadrants(8, 8);
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, handle, nullptr));
    void* buffer = nullptr;
    uint64_t length = 0;
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(handle, &buffer, &length), kZRIOStatusNormal);
    const Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    EXPECT_EQ(ReadWithLibjpeg(bytes).width, 8u);
}

TEST(JPEGImage, DensityUnitsAndLimits)
{
    struct Case { int unit; uint16_t x; uint32_t flags; double density; };
    static constexpr Case kCases[] = {{2, 28, 1, 71}, {1, 300, 1, 300}, {0, 300, 0, 72}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.unit);
        LibjpegFile file;
        file.densityUnit = c.unit;
        file.density = c.x;
        const Decoded decoded = Decode(WriteWithLibjpeg(file));
        EXPECT_EQ(decoded.metadata.flags, c.flags);
        EXPECT_EQ(decoded.metadata.density, c.density);
    }
    Bitmap bitmap = Quadrants(8, 8);
    const ZRImageMetadata tooDense = {1, 65536};
    const Bytes bytes = Encode(
        [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), &tooDense, s, n); });
    EXPECT_EQ(ReadWithLibjpeg(bytes).densityUnit, 0);
}

TEST(JPEGImage, ExifOrientationTurnsTheImage)
{
    struct Case { const char* label; std::vector<Bytes> app1; uint32_t width, height; };
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0};
    const Case kCases[] = {
        {"orientation 6", {Exif(6)}, 16, 32},
        {"orientation 6 big-endian", {Exif(6, false)}, 16, 32},
        {"orientation 1", {Exif(1)}, 32, 16},
        {"behind an XMP block", {xmp, Exif(6)}, 32, 16},
        {"offset past the block", {Exif(6, true, 4000)}, 32, 16},
        {"offset near the 32-bit end", {Exif(6, true, 0xFFFFFFF0)}, 32, 16},
    };
    Bitmap bitmap = Quadrants(32, 16);
    const Bytes plain =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, s, n); });
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Decoded decoded = Decode(WithApp1(plain, c.app1));
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        ASSERT_TRUE(decoded.frames);
        const ZRImageBitmap* frame = decoded.bitmaps[0].get();
        EXPECT_EQ(frame->width, c.width);
        EXPECT_EQ(frame->height, c.height);
        if (c.width == 16) {
            // A quarter turn clockwise: the white corner moves to the top right, blue to the top left.
            EXPECT_TRUE(NearPixel(ZRImageBitmapGetPixel(*frame, 15, 0), 0xFFFFFFFF, 8));
            EXPECT_TRUE(NearPixel(ZRImageBitmapGetPixel(*frame, 0, 0), 0xFF0000FF, 8));
        }
    }
}

// A quarter turn needs a bitmap of its own. Without memory for it the decode fails, rather than
// handing over the picture unturned under the turned size the header gave.
TEST(JPEGImage, TurnWithoutMemoryFailsTheDecode)
{
    Bitmap bitmap = Quadrants(32, 16);
    const Bytes bytes = WithApp1(
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, s, n); }),
        {Exif(6)});
    ExpectCleanAllocationFailures(
        [&] {
            ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
            if (stream == nullptr)
                return false;
            ZRImageLoader* loader = nullptr;
            bool decoded = false;
            if (ZRImageLoaderCreate(stream, &loader)) {
                ZRImageFrame* frames = nullptr;
                uint32_t count = 0, width = 0, height = 0;
                decoded = loader->TakeFrames(&frames, &count) && loader->GetGeometry(&width, &height);
                for (uint32_t i = 0; decoded && i < count; ++i) {
                    EXPECT_EQ(frames[i].bitmap->width, width);
                    EXPECT_EQ(frames[i].bitmap->height, height);
                }
                ZRImageFrameArrayFree(frames, count);
                ZRImageLoaderFree(loader);
            }
            ZRIOHandleRelease(&stream);
            return decoded;
        },
        [] {});
}

TEST(JPEGImage, GreyAndCMYK)
{
    struct Case { const char* label; LibjpegFile file; uint32_t pixel; };
    LibjpegFile grey;
    grey.space = JCS_GRAYSCALE;
    grey.components = 1;
    grey.value = 0x40;
    LibjpegFile adobe;
    adobe.space = JCS_CMYK;
    adobe.components = 4;
    adobe.value = 0x40;
    LibjpegFile plainCmyk = adobe;
    plainCmyk.adobe = false;
    const Case kCases[] = {
        {"grey", grey, 0xFF404040},
        // With the Adobe marker the samples are stored inverted: 0x40 stands for 0xBF of ink.
        {"Adobe CMYK", adobe, 0xFF101010},
        {"plain CMYK", plainCmyk, 0xFF8F8F8F},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Decoded decoded = Decode(WriteWithLibjpeg(c.file));
        ASSERT_TRUE(decoded.frames);
        EXPECT_TRUE(NearPixel(Pixels(decoded.bitmaps[0].get())[0], c.pixel, 2))
            << std::hex << Pixels(decoded.bitmaps[0].get())[0];
    }
}

TEST(JPEGImage, TransparentPixelsAreWrittenOpaque)
{
    Bitmap bitmap = MakeBitmap(8, 8, std::vector<uint32_t>(64, 0x00FF0000));
    const Bytes bytes =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, s, n); });
    const Decoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.frames);
    const uint32_t pixel = Pixels(decoded.bitmaps[0].get())[0];
    EXPECT_TRUE(NearPixel(pixel, 0xFFFF0000, 4)) << std::hex << pixel;
}

TEST(JPEGImage, DamagedFilesFailCleanly)
{
    Bitmap bitmap = Quadrants(64, 64);
    const Bytes good =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, s, n); });
    for (size_t cut : {size_t(2), size_t(20), size_t(200), good.size() / 2, good.size() - 2}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + cut)).frames);
    }
}

// The size in a file's frame header claimed larger: beyond the bound it is refused at the header,
// at the bound the data of a small picture runs out before the rows do.
TEST(JPEGImage, ClaimedSizesBeyondTheBoundAreRefused)
{
    Bitmap bitmap = Quadrants(16, 16);
    const Bytes good =
        Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, s, n); });
    size_t frame = 0;
    for (size_t i = 0; i + 1 < good.size() && frame == 0; ++i)
        if (good[i] == 0xFF && (good[i + 1] == 0xC0 || good[i + 1] == 0xC2))
            frame = i;
    ASSERT_NE(frame, 0u);
    struct Case {
        uint16_t width, height;
        bool header;
    };
    static constexpr Case kCases[] = {{65535, 65535, false}, {8193, 8192, false}, {8192, 8192, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Bytes claimed = good;
        // After the marker: the length (2 bytes), the precision (1), the height and the width.
        claimed[frame + 5] = uint8_t(c.height >> 8);
        claimed[frame + 6] = uint8_t(c.height);
        claimed[frame + 7] = uint8_t(c.width >> 8);
        claimed[frame + 8] = uint8_t(c.width);
        claimed.resize(claimed.size() - 2);  // no end marker: the data breaks off
        const Decoded decoded = Decode(claimed);
        EXPECT_EQ(decoded.header, c.header);
        EXPECT_FALSE(decoded.frames);
    }
}

// The file with its last scan (from its start-of-scan marker to the end-of-image marker) written
// again and again before the end.
Bytes RepeatLastScan(const Bytes& file, uint32_t times)
{
    size_t last = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
            last = i;
    Bytes repeated(file.begin(), file.end() - 2);
    const Bytes scan(file.begin() + std::ptrdiff_t(last), file.end() - 2);
    for (uint32_t i = 0; i < times; ++i)
        repeated.insert(repeated.end(), scan.begin(), scan.end());
    repeated.insert(repeated.end(), {0xFF, 0xD9});
    return repeated;
}

// Each scan of a progressive file passes over the whole image, so a small file of many tiny scans
// would take minutes to decode: past a bound that no encoder comes near the file is refused.
TEST(JPEGImage, ProgressiveFilesOfTooManyScansAreRefused)
{
    LibjpegFile progressive;
    progressive.width = progressive.height = 64;
    progressive.progressive = true;
    const Bytes file = WriteWithLibjpeg(progressive);
    const Decoded plain = Decode(file);
    ASSERT_TRUE(plain.frames);
    const Decoded few = Decode(RepeatLastScan(file, 10));
    ASSERT_TRUE(few.frames);
    EXPECT_EQ(Pixels(few.bitmaps[0].get()), Pixels(plain.bitmaps[0].get()));
    EXPECT_FALSE(Decode(RepeatLastScan(file, 100)).frames);
}

TEST(JPEGImage, WriterReportsARefusingStream)
{
    Bitmap bitmap = Quadrants(128, 128);
    ZRIOHandle* stream = RefusingStream::Create();
    uint32_t count = 4;
    EXPECT_FALSE(ZRImageBitmapEncodeAsJPEG(bitmap.get(), nullptr, stream, &count));
    EXPECT_EQ(count, 4u);
    ZRIOHandleRelease(&stream);
}

namespace {

// An APP2 marker carrying bytes [begin, end) of a profile as piece sequence of count.
Bytes IccMarker(const Bytes& profile, size_t begin, size_t end, uint8_t sequence, uint8_t count)
{
    Bytes marker = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, sequence, count};
    marker.insert(marker.end(), profile.begin() + begin, profile.begin() + end);
    return marker;
}

// The profile cut into three pieces, numbered as the caller says.
std::vector<Bytes> IccThirds(const Bytes& profile, std::initializer_list<std::pair<uint8_t, uint8_t>> numbers)
{
    const size_t third = profile.size() / 3;
    const size_t bounds[4] = {0, third, 2 * third, profile.size()};
    std::vector<Bytes> markers;
    size_t piece = 0;
    for (const auto& [sequence, count] : numbers) {
        markers.push_back(IccMarker(profile, bounds[piece % 3], bounds[piece % 3 + 1], sequence, count));
        ++piece;
    }
    return markers;
}

}  // namespace

// The pieces of a profile are put together in sequence order; a set with a piece missing, repeated,
// numbered 0 or counted differently gives no profile, and grey 128 stays unconverted instead of
// becoming sRGB 188 through the linear-light profile.
TEST(JPEGImage, ProfileMarkersAreAssembledInSequence)
{
    const Bytes linear = color_profiles::RGBProfile(color_profiles::Primaries(), 1.0);
    const Bytes damaged = color_profiles::Damaged(linear);
    const size_t third = linear.size() / 3;
    std::vector<Bytes> outOfOrder = IccThirds(linear, {{1, 3}, {2, 3}, {3, 3}});
    std::swap(outOfOrder[0], outOfOrder[2]);
    struct Case {
        const char* label;
        std::vector<Bytes> app2;
        bool converted;
    };
    const Case kCases[] = {
        {"one marker", {IccMarker(linear, 0, linear.size(), 1, 1)}, true},
        {"three markers", IccThirds(linear, {{1, 3}, {2, 3}, {3, 3}}), true},
        {"three markers out of order", outOfOrder, true},
        {"second of three missing",
         {IccMarker(linear, 0, third, 1, 3), IccMarker(linear, 2 * third, linear.size(), 3, 3)},
         false},
        {"a number repeated", IccThirds(linear, {{1, 3}, {2, 3}, {2, 3}}), false},
        {"counts disagree", IccThirds(linear, {{1, 3}, {2, 2}, {3, 3}}), false},
        {"number 0", IccThirds(linear, {{0, 3}, {2, 3}, {3, 3}}), false},
        {"number above the count", IccThirds(linear, {{1, 3}, {2, 3}, {4, 3}}), false},
        {"pieces without bytes", {IccMarker(linear, 0, 0, 1, 1)}, false},
        {"damaged profile", {IccMarker(damaged, 0, damaged.size(), 1, 1)}, false},
        {"truncated profile", {IccMarker(linear, 0, linear.size() / 2, 1, 1)}, false},
        {"other APP2 data", {Bytes{'M', 'P', 'F', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRUIContext screen;
        ZRscreen = &screen;
        LibjpegFile file;
        file.app2 = c.app2;
        const Decoded decoded = Decode(WriteWithLibjpeg(file));
        ZRscreen = nullptr;
        ASSERT_TRUE(decoded.frames);
        const uint32_t pixel = Pixels(decoded.bitmaps[0].get())[0];
        EXPECT_TRUE(NearPixel(pixel, c.converted ? 0xFFBCBCBC : 0xFF808080, 2)) << std::hex << pixel;
    }
}

// A CMYK profile converts the inks itself; without one (or without a screen) the plain formula
// does. Ink 0xBF mixed in linear light is sRGB 71, by the formula 16.
TEST(JPEGImage, CMYKThroughAProfile)
{
    const Bytes cmyk = color_profiles::CMYKProfile();
    struct Case {
        const char* label;
        bool profile, screen, adobe;
        uint32_t pixel;
    };
    static constexpr Case kCases[] = {
        {"Adobe CMYK with a profile", true, true, true, 0xFF474747},
        {"Adobe CMYK, no profile", false, true, true, 0xFF101010},
        {"Adobe CMYK with a profile, no screen", true, false, true, 0xFF101010},
        // Without the Adobe marker the stored 0x40 is the ink itself: light 0.75 squared, sRGB 197.
        {"plain CMYK with a profile", true, true, false, 0xFFC5C5C5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRUIContext screen;
        ZRscreen = c.screen ? &screen : nullptr;
        LibjpegFile file;
        file.space = JCS_CMYK;
        file.components = 4;
        file.value = 0x40;
        file.adobe = c.adobe;
        if (c.profile)
            file.app2 = {IccMarker(cmyk, 0, cmyk.size(), 1, 1)};
        const Decoded decoded = Decode(WriteWithLibjpeg(file));
        ZRscreen = nullptr;
        ASSERT_TRUE(decoded.frames);
        const uint32_t pixel = Pixels(decoded.bitmaps[0].get())[0];
        EXPECT_TRUE(NearPixel(pixel, c.pixel, 4)) << std::hex << pixel;
    }
}

// A grey profile converts grey data; on colour data it would turn the picture grey, so it is not
// used there. Linear-light grey 0x40 is sRGB 137.
TEST(JPEGImage, GreyProfileOnGreyDataAlone)
{
    const Bytes grey = color_profiles::GrayProfile(1.0);
    struct Case {
        const char* label;
        J_COLOR_SPACE space;
        int components;
        uint32_t pixel;
    };
    static constexpr Case kCases[] = {
        {"grey data", JCS_GRAYSCALE, 1, 0xFF898989},
        {"colour data", JCS_RGB, 3, 0xFF404040},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRUIContext screen;
        ZRscreen = &screen;
        LibjpegFile file;
        file.space = c.space;
        file.components = c.components;
        file.value = 0x40;
        file.app2 = {IccMarker(grey, 0, grey.size(), 1, 1)};
        const Decoded decoded = Decode(WriteWithLibjpeg(file));
        ZRscreen = nullptr;
        ASSERT_TRUE(decoded.frames);
        const uint32_t pixel = Pixels(decoded.bitmaps[0].get())[0];
        EXPECT_TRUE(NearPixel(pixel, c.pixel, 3)) << std::hex << pixel;
    }
}
