// PNG through our writer and reader, with libpng itself writing the files of the kinds our writer
// never makes and reading back what our writer made.
#include <png.h>

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"
#include "runtime/ui_context.h"
#include "support/color_profiles.h"

using namespace image_test;

namespace {

// The defaults describe one 8-bit RGB pixel, so a test sets only what it varies. The case tables
// fill this struct by position, so the order of the fields must not change. A physUnit of -1
// leaves out the pHYs chunk, and physX serves both axes.
struct LibpngFile {
    uint32_t width = 1, height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
    std::vector<Bytes> rows;
    std::vector<png_color> palette;
    Bytes transparency;
    int physUnit = -1;
    uint32_t physX = 0;
};

// The colour chunks a test file carries besides its image.
struct ColorChunks {
    // Empty means that no iCCP chunk is written.
    Bytes iccp;
    int srgb = -1;  // the rendering intent, or none
    bool chrm = false;
    // Written only when chrm is set.
    color_profiles::Primaries primaries;
    double gamma = 0;  // none
};

void AppendBytes(png_structp png, png_bytep data, size_t length)
{
    // The pointer is the one given to png_set_write_fn, so the vector must live until writing has
    // ended.
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Memory needs no flushing, but with a null function libpng would fall back to its own, which
// takes the pointer for a FILE.
void NoFlush(png_structp) {}

// Writes the file with libpng's own writer; rows are given as libpng wants them.
Bytes WriteWithLibpng(const LibpngFile& file, const ColorChunks& color = {})
{
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must stand before the calls
    // that fill and write the file. The caller then gets an empty file and the test is marked as
    // failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng refused the test file";
        return {};
    }
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    // The header goes first because libpng's setters for later chunks, such as the palette, look
    // at its colour type and bit depth.
    png_set_IHDR(png, info, file.width, file.height, file.bitDepth, file.colorType, file.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!file.palette.empty())
        png_set_PLTE(png, info, file.palette.data(), int(file.palette.size()));
    // Only the list of alpha values is passed, with no transparent colour, so this suits palette
    // files alone.
    if (!file.transparency.empty())
        png_set_tRNS(png, info, file.transparency.data(), int(file.transparency.size()), nullptr);
    if (file.physUnit >= 0)
        png_set_pHYs(png, info, file.physX, file.physX, file.physUnit);
    if (!color.iccp.empty())
        png_set_iCCP(png, info, "test", PNG_COMPRESSION_TYPE_BASE, color.iccp.data(), png_uint_32(color.iccp.size()));
    if (color.srgb >= 0)
        png_set_sRGB(png, info, color.srgb);
    const color_profiles::Primaries& c = color.primaries;
    if (color.chrm)
        png_set_cHRM(png, info, c.whiteX, c.whiteY, c.redX, c.redY, c.greenX, c.greenY, c.blueX, c.blueY);
    if (color.gamma > 0)
        png_set_gAMA(png, info, color.gamma);
    // Writes the header and the chunks set so far, which is why all of them are set above.
    png_write_info(png, info);
    // libpng wants one pointer per row and reads as many as the header's height, so file.rows must
    // hold that many. It takes them as non-const, though it only reads the rows. png_write_image
    // also runs the passes of an interlaced file.
    std::vector<png_bytep> rows;
    for (const Bytes& row : file.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The start values stand for an absent chunk: libpng leaves its output arguments alone when a file
// has no pHYs or PLTE.
struct ReadBack {
    uint32_t width = 0, height = 0;
    int colorType = -1, bitDepth = 0;
    uint32_t physX = 0, physY = 0;
    int physUnit = -1;
    int paletteCount = 0;
    bool transparency = false;
};

void ReadBytes(png_structp png, png_bytep data, size_t length)
{
    auto* cursor = static_cast<std::pair<const Bytes*, size_t>*>(png_get_io_ptr(png));
    // png_error does not return but jumps to the setjmp in ReadWithLibpng, so the copy below never
    // runs past the end of the bytes.
    if (cursor->second + length > cursor->first->size())
        png_error(png, "short");
    std::memcpy(data, cursor->first->data() + cursor->second, length);
    cursor->second += length;
}

// What libpng says of a file's header chunks.
ReadBack ReadWithLibpng(const Bytes& bytes)
{
    ReadBack result;
    std::pair<const Bytes*, size_t> cursor(&bytes, 0);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng refused our file";
        return result;
    }
    png_set_read_fn(png, &cursor, ReadBytes);
    // Stops at the first image data, so only chunks that come before it are seen and damaged
    // pixels would go unnoticed here.
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.colorType = png_get_color_type(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    png_get_pHYs(png, info, &result.physX, &result.physY, &result.physUnit);
    // The entries belong to the info struct and go with it; only their number is kept.
    png_colorp palette;
    png_get_PLTE(png, info, &palette, &result.paletteCount);
    result.transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

Bytes EncodePNG(const ZRImageBitmap* bitmap, const ZRImageMetadata* metadata = nullptr)
{
    return Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(bitmap, metadata, s, n); });
}

}  // namespace

TEST(PNGImage, ReadsTheKindsLibpngWrites)
{
    struct Case { const char* label; LibpngFile file; std::vector<uint32_t> pixels; bool mask, alpha; };
    // 0xA0 begins with the bits 101, hence white, black, white. The tRNS list holds one value, so
    // palette entry 0 gets alpha 128 and entry 1 stays opaque; such a file has a mask but no alpha
    // flag, unlike the colour types with an alpha channel. Of 16-bit samples the high byte is
    // kept: 0x1234 becomes 0x12.
    const Case kCases[] = {
        {"grey 1 bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE, {{0xA0}}, {}, {}, -1, 0},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, false, false},
        {"palette with tRNS",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, {{0, 1}}, {{255, 0, 0}, {0, 0, 255}},
         {128}, -1, 0},
         {0x80FF0000, 0xFF0000FF}, true, false},
        {"grey with alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, {{0x40, 0xFF}}, {}, {}, -1, 0},
         {0xFF404040}, true, true},
        {"RGB 16 bits", {1, 1, PNG_COLOR_TYPE_RGB, 16, PNG_INTERLACE_NONE, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, {},
         {}, -1, 0},
         {0xFF12569A}, false, false},
        {"RGBA 16 bits", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE,
         {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x80, 0x01}}, {}, {}, -1, 0},
         {0x8012569A}, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const Decoded decoded = Decode(WriteWithLibpng(c.file));
        EXPECT_EQ(decoded.format, kZRImageFormatPNG);
        ASSERT_TRUE(decoded.frames);
        EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), c.pixels);
        EXPECT_EQ(decoded.bitmaps[0]->hasMask, c.mask);
        EXPECT_EQ(decoded.bitmaps[0]->hasAlpha, c.alpha);
    }
}

TEST(PNGImage, InterlacedFilesReadAsTheirPlainTwins)
{
    LibpngFile file;
    file.width = 13;
    file.height = 11;
    // Neither 13 nor 11 is a multiple of 8, so the interlacing pattern is cut off at both edges.
    // The samples reach at most 228, 230 and 120 and so fit a byte without wrapping.
    for (uint32_t y = 0; y < file.height; ++y) {
        Bytes row;
        for (uint32_t x = 0; x < file.width; ++x)
            row.insert(row.end(), {uint8_t(x * 19), uint8_t(y * 23), uint8_t(x * y)});
        file.rows.push_back(row);
    }
    const Decoded plain = Decode(WriteWithLibpng(file));
    file.interlace = PNG_INTERLACE_ADAM7;
    const Decoded interlaced = Decode(WriteWithLibpng(file));
    ASSERT_TRUE(plain.frames);
    ASSERT_TRUE(interlaced.frames);
    EXPECT_EQ(Pixels(plain.bitmaps[0].get()), Pixels(interlaced.bitmaps[0].get()));
    // Index 14 is x = 1, y = 1 in rows of 13, so the samples are 19, 23 and 1, or 0x13, 0x17 and
    // 0x01. Without this fixed value two equally wrong images would pass.
    EXPECT_EQ(Pixels(plain.bitmaps[0].get())[14], 0xFF131701u);
}

TEST(PNGImage, DensityComesFromPhysicalPixels)
{
    struct Case { int unit; uint32_t perUnit; uint32_t flags; double density; };
    // 2835 pixels per metre times 0.0254 is 72.009 and 11811 gives 299.9994, so the expected whole
    // numbers need rounding. Unit 0 gives only the pixel's shape, so the flag stays clear and the
    // density is 72.
    static constexpr Case kCases[] = {{1, 2835, 1, 72}, {1, 11811, 1, 300}, {0, 2835, 0, 72}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.perUnit);
        LibpngFile file;
        file.rows = {{1, 2, 3}};
        file.physUnit = c.unit;
        file.physX = c.perUnit;
        const Decoded decoded = Decode(WriteWithLibpng(file));
        EXPECT_EQ(decoded.metadata.flags, c.flags);
        EXPECT_EQ(decoded.metadata.density, c.density);
    }
}

TEST(PNGImage, WriterChoosesPaletteRGBOrRGBA)
{
    struct Case { const char* label; std::vector<uint32_t> pixels; int colorType; bool transparency; };
    std::vector<uint32_t> many;
    // 300 different colours, more than the 256 a PNG palette can hold.
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back(0xFF000000 | i * 77);
    std::vector<uint32_t> manyMasked = many;
    manyMasked[5] = 0x00000000;
    // Partial alpha leads to RGBA even with few colours. A mask alone fits a palette with tRNS,
    // but with too many colours it needs RGBA as well, and then no tRNS is expected because the
    // alpha is in the pixels.
    const Case kCases[] = {
        {"few opaque colours", {0xFF000000, 0xFFFF0000, 0xFF000000, 0xFF00FF00}, PNG_COLOR_TYPE_PALETTE, false},
        {"few colours and transparency", {0xFF000000, 0x00FFFFFF, 0xFF000000, 0xFF00FF00}, PNG_COLOR_TYPE_PALETTE,
         true},
        {"partial alpha", {0xFF000000, 0x80FFFFFF, 0xFF000000, 0xFF00FF00}, PNG_COLOR_TYPE_RGB_ALPHA, false},
        {"many colours", many, PNG_COLOR_TYPE_RGB, false},
        {"many colours with a mask", manyMasked, PNG_COLOR_TYPE_RGB_ALPHA, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Rows are four pixels wide, so each case needs a multiple of four pixels: 300 make 75
        // rows.
        Bitmap bitmap = MakeBitmap(4, uint32_t(c.pixels.size()) / 4, c.pixels);
        const Bytes bytes = EncodePNG(bitmap.get());
        const ReadBack header = ReadWithLibpng(bytes);
        EXPECT_EQ(header.colorType, c.colorType);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.transparency, c.transparency);
        const Decoded decoded = Decode(bytes);
        ASSERT_TRUE(decoded.frames);
        // Fully transparent pixels keep their alpha; their colour is the writer's choice.
        const std::vector<uint32_t> pixels = Pixels(decoded.bitmaps[0].get());
        // Where the source alpha is 0, the decoded pixel is compared with itself stripped of its
        // alpha, which is equal only if its alpha is 0 too.
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], (c.pixels[i] >> 24) == 0 ? pixels[i] & 0x00FFFFFF : c.pixels[i]) << i;
    }
}

TEST(PNGImage, WriterDropsAlphaOfUnmaskedBitmaps)
{
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back(0x12000000 | i * 77);
    Bitmap bitmap = MakeBitmap(300, 1, many);
    // With both flags cleared the 0x12 in the top byte carries no meaning. Pixel 1 must come back
    // opaque, with 77 = 0x4D as its blue.
    bitmap->hasMask = bitmap->hasAlpha = false;
    const Decoded decoded = Decode(EncodePNG(bitmap.get()));
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get())[1], 0xFF00004Du);
}

TEST(PNGImage, DensityIsWrittenTruncatedAndReadBack)
{
    Bitmap bitmap = MakeBitmap(1, 1, {0xFF102030});
    const ZRImageMetadata metadata = {1, 72};
    const Bytes bytes = EncodePNG(bitmap.get(), &metadata);
    const ReadBack header = ReadWithLibpng(bytes);
    // 72 / 0.0254 is 2834.6, cut to 2834. Reading gives 2834 * 0.0254 = 71.98, which rounds to 72
    // again, so the truncation does not show after a round trip.
    EXPECT_EQ(header.physX, 2834u);
    EXPECT_EQ(header.physY, 2834u);
    EXPECT_EQ(header.physUnit, PNG_RESOLUTION_METER);
    const Decoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.metadata.flags, 1u);
    EXPECT_EQ(decoded.metadata.density, 72);
}

TEST(PNGImage, DamagedFilesFailCleanly)
{
    LibpngFile file;
    file.width = 40;
    file.height = 40;
    file.rows.assign(40, Bytes(120, 0x5A));
    const Bytes good = WriteWithLibpng(file);
    // The cuts leave the signature alone, a header chunk that ends after its width, and a few
    // bytes of the chunk after the header, then half of the file. The last cut takes the 12 bytes
    // of the end chunk and one byte of the checksum before it, so a read must fail even though all
    // the pixel data is there.
    for (size_t cut : {size_t(8), size_t(20), size_t(40), good.size() / 2, good.size() - 13}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + cut)).frames);
    }
    Bytes corrupt = good;
    // The length stays right, so the damage can be noticed only from the content.
    corrupt[good.size() / 2] ^= 0xFF;
    EXPECT_FALSE(Decode(corrupt).frames);
}

// The checksum of PNG chunks, worked out bit by bit without a table: lowest bit first, starting
// from all ones and inverted at the end. A patched header needs a fresh one, or it would be
// refused for its checksum and the size would never be tested.
uint32_t Crc32(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// PNG stores numbers with the high byte first: 8193 becomes 00 00 20 01.
void PutBigEndian(uint32_t value, uint8_t* at)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (24 - 8 * i));
}

// A file that claims more pixels than a bitmap may have is refused at its header; one at the bound
// whose data covers a single row fails its frames.
TEST(PNGImage, ClaimedSizesBeyondTheBoundAreRefused)
{
    LibpngFile file;
    file.rows.assign(1, Bytes(3, 0x5A));
    const Bytes good = WriteWithLibpng(file);
    struct Case {
        uint32_t width, height;
        bool header;
    };
    // 8192 * 8192 is 67108864, the largest count accepted. One more column goes over it, and so
    // does a single column of 67108865 rows, so the product counts and not just the sides.
    static constexpr Case kCases[] = {{8193, 8192, false}, {8192, 8192, true}, {1, 67108865, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // The header chunk follows the signature: length, type, width, height, ..., CRC of type and data.
        Bytes claimed = good;
        PutBigEndian(c.width, &claimed[16]);
        PutBigEndian(c.height, &claimed[20]);
        // Must come after both sizes are patched. The checksum covers 17 bytes from offset 12,
        // four of type and 13 of data, and so lies at 12 + 17 = 29.
        PutBigEndian(Crc32(&claimed[12], 17), &claimed[29]);
        const Decoded decoded = Decode(claimed);
        EXPECT_EQ(decoded.header, c.header);
        EXPECT_FALSE(decoded.frames);
    }
}

TEST(PNGImage, WriterReportsARefusingStream)
{
    // Two colours fit a palette and 400 do not, so both kinds of output meet the refusing stream.
    for (uint32_t colours : {2u, 400u}) {
        std::vector<uint32_t> pixels;
        for (uint32_t i = 0; i < colours; ++i)
            pixels.push_back(0xFF000000 | i);
        Bitmap bitmap = MakeBitmap(colours, 1, pixels);
        ZRIOHandle* stream = RefusingStream::Create();
        uint32_t count = 9;
        EXPECT_FALSE(ZRImageBitmapEncodeAsPNG(bitmap.get(), nullptr, stream, &count));
        EXPECT_EQ(count, 9u);
        // The failure is told by the return value alone; no error may be left pending for later
        // calls.
        EXPECT_FALSE(ZRErrorIsPending());
        ZRIOHandleRelease(&stream);
    }
}

// Which colour chunk is used, and when the reader corrects gamma itself instead: a grey and a muted
// red in linear light come out as sRGB 188 and (226, 165, 165); raised to the power 2.2 by the gamma
// path they come out as 56 and (137, 30, 30).
TEST(PNGImage, ColorChunksConvertToTheScreensColors)
{
    const Bytes linear = color_profiles::RGBProfile(color_profiles::Primaries(), 1.0);
    const Bytes damaged = color_profiles::Damaged(linear);
    const std::vector<uint32_t> unconverted = {0xFF808080, 0xFFC06060};
    const std::vector<uint32_t> converted = {0xFFBCBCBC, 0xFFE2A5A5};
    const std::vector<uint32_t> gammaCorrected = {0xFF383838, 0xFF891E1E};
    ColorChunks profile;
    profile.iccp = linear;
    ColorChunks calibrated;
    calibrated.chrm = true;
    calibrated.gamma = 1.0;
    ColorChunks srgb;
    srgb.srgb = PNG_sRGB_INTENT_PERCEPTUAL;
    ColorChunks gammaOnly;
    // On a screen gamma of 1.0 this gives the exponent 1 / 0.45455 = 2.2, the source of the darker
    // expected values.
    gammaOnly.gamma = 0.45455;
    ColorChunks damagedProfile;
    damagedProfile.iccp = damaged;
    ColorChunks damagedThenCalibrated = calibrated;
    damagedThenCalibrated.iccp = damaged;
    struct Case {
        const char* label;
        ColorChunks chunks;
        double screenGamma;
        bool screen;
        // A reference to one of the vectors above, which must therefore outlive the table.
        const std::vector<uint32_t>& pixels;
    };
    // The damaged profile appears with two screen gammas because 2.2 hides the correction: 0.45455
    // * 2.2 is 1, so the samples stay as they are. At 1.0 the same file comes out darkened,
    // although it has no gAMA chunk. Without a screen even the intact profile is passed over for
    // the gamma path.
    const Case kCases[] = {
        {"ICC profile", profile, 1.0, true, converted},
        {"chromaticities and gamma", calibrated, 1.0, true, converted},
        // sRGB is the screen's own space: neither converted nor gamma-corrected.
        {"sRGB", srgb, 1.0, true, unconverted},
        {"gamma alone", gammaOnly, 1.0, true, gammaCorrected},
        {"damaged profile", damagedProfile, 2.2, true, unconverted},
        {"damaged profile, gamma path", damagedProfile, 1.0, true, gammaCorrected},
        {"damaged profile, then chromaticities", damagedThenCalibrated, 1.0, true, converted},
        {"no screen", profile, 1.0, false, gammaCorrected},
    };
    const double savedGamma = ZRscreengamma;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRUIContext screen;
        ZRscreen = c.screen ? &screen : nullptr;
        ZRscreengamma = c.screenGamma;
        LibpngFile file;
        file.width = 2;
        file.rows = {{0x80, 0x80, 0x80, 0xC0, 0x60, 0x60}};
        const Decoded decoded = Decode(WriteWithLibpng(file, c.chunks));
        // Both globals are restored before the first ASSERT, which would leave the test at once.
        // ZRscreen would otherwise go on pointing to a context that dies with this pass of the
        // loop.
        ZRscreen = nullptr;
        ZRscreengamma = savedGamma;
        ASSERT_TRUE(decoded.frames);
        const std::vector<uint32_t> pixels = Pixels(decoded.bitmaps[0].get());
        ASSERT_EQ(pixels.size(), c.pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_TRUE(NearPixel(pixels[i], c.pixels[i], 2)) << std::hex << pixels[i] << " for " << c.pixels[i];
    }
}

// A grey file's grey profile converts its levels, alpha kept: linear 0x80 is sRGB 188.
TEST(PNGImage, GreyProfileConvertsGreyFiles)
{
    ColorChunks grey;
    grey.iccp = color_profiles::GrayProfile(1.0);
    ZRUIContext screen;
    ZRscreen = &screen;
    LibpngFile file;
    file.width = 2;
    file.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Two pixels of the same level, one opaque and one with alpha 0x40. Only the alpha of the
    // second is checked below.
    file.rows = {{0x80, 0xFF, 0x80, 0x40}};
    const Decoded decoded = Decode(WriteWithLibpng(file, grey));
    ZRscreen = nullptr;
    ASSERT_TRUE(decoded.frames);
    const std::vector<uint32_t> pixels = Pixels(decoded.bitmaps[0].get());
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_TRUE(NearPixel(pixels[0], 0xFFBCBCBC, 2)) << std::hex << pixels[0];
    EXPECT_EQ(pixels[1] >> 24, 0x40u) << std::hex << pixels[1];
}

// Alpha passes through the conversion, and a wide-gamut profile makes a muted red stronger.
TEST(PNGImage, ProfileKeepsAlphaAndWidensColors)
{
    ColorChunks wide;
    wide.iccp = color_profiles::RGBProfile(color_profiles::WidePrimaries(), 2.2);
    ZRUIContext screen;
    ZRscreen = &screen;
    LibpngFile file;
    file.width = 2;
    file.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    file.rows = {{0xC0, 0x60, 0x60, 0x40, 0x80, 0x80, 0x80, 0xFF}};
    const Decoded decoded = Decode(WriteWithLibpng(file, wide));
    ZRscreen = nullptr;
    ASSERT_TRUE(decoded.frames);
    const std::vector<uint32_t> pixels = Pixels(decoded.bitmaps[0].get());
    EXPECT_EQ(pixels[0] >> 24, 0x40u);
    // The same sample values mean a more saturated colour in wide primaries. Expressed in the
    // screen's smaller range it lies farther from grey, so red rises above 0xC0 and green falls
    // well below its 0x60.
    EXPECT_GT((pixels[0] >> 16) & 0xFF, 0xC0u) << std::hex << pixels[0];
    EXPECT_LT((pixels[0] >> 8) & 0xFF, 0x50u) << std::hex << pixels[0];
    // Grey has no saturation to stretch, and a gamma of 2.2 is close to the sRGB curve, so 0x80
    // stays within the tolerance of 2.
    EXPECT_TRUE(NearPixel(pixels[1], 0xFF808080, 2)) << std::hex << pixels[1];
    EXPECT_TRUE(decoded.bitmaps[0]->hasAlpha);
}
