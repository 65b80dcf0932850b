/*
 * Tests the compressed form in which bitmaps are stored, from the byte coding up to whole records.
 * A bitmap is compressed into a record whose layout depends on its colours, and decoding must
 * restore the pixels, apart from partial alpha, which a run-length record does not keep. Damaged
 * data must be refused without an error left pending. Further tests cover the choice of format by
 * setting, the export to streams, and the parsing of colour lists and metadata. Two of them set
 * globals, ZRpaintcompression and ZRscreen, and put them back at the end.
 */
#include "images/image_compressed.h"

#include <gtest/gtest.h>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "image_test_support.h"
#include "images/image_codecs.h"
#include "images/image_quantize.h"
#include "runtime/ui_context.h"

using namespace image_test;

namespace {

// Lets a unique_ptr free the record, so a test that stops at a failed ASSERT does not leak it.
struct RecordDeleter {
    void operator()(ZRImageCompressedBitmap* record) const { ZRImageCompressedBitmapFree(record); }
};
using Record = std::unique_ptr<ZRImageCompressedBitmap, RecordDeleter>;

Bytes EncodeBytes(const Bytes& input)
{
    uint8_t* out = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(ZRImageRLEEncodeBytes(input.data(), uint32_t(input.size()), &out, &length));
    // The encoder allocates its output, so the bytes are copied into a vector and the original is
    // freed here.
    Bytes bytes(out, out + length);
    ZRMemoryDeallocate(out);
    return bytes;
}

Bitmap DecodeRecord(const ZRImageCompressedBitmap* record)
{
    // The frame starts zeroed, so a failed decode that leaves it alone yields an empty Bitmap
    // instead of a stray pointer.
    ZRImageFrame frame = {};
    EXPECT_TRUE(ZRImageCompressedBitmapDecodeRLE(record, &frame));
    return Bitmap(frame.bitmap);
}

// The step 0x0B0D07 is odd, so its multiples stay distinct in the low 24 bits even after they
// overflow into the alpha byte. That byte is 0xFF already, so 300 colours come out distinct and
// opaque.
std::vector<uint32_t> Colours(uint32_t count)
{
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < count; ++i)
        colours.push_back(0xFF000000 | (i * 0x0B0D07 + 0x102030));
    return colours;
}

}  // namespace

TEST(ImageRLE, ByteCodingCases)
{
    struct Case { Bytes input; Bytes encoded; };
    Bytes twoHundred(200, 0x42);
    Bytes distinct;
    for (uint32_t i = 0; i < 130; ++i)
        distinct.push_back(uint8_t(i));
    // A header byte with the top bit set is a run: its low seven bits count the repeats of the one
    // unit that follows. With the top bit clear it counts the literal units that follow. Either
    // count stops at 127, so 130 distinct bytes become literals of 127 and 3.
    Bytes distinctEncoded = {127};
    distinctEncoded.insert(distinctEncoded.end(), distinct.begin(), distinct.begin() + 127);
    distinctEncoded.insert(distinctEncoded.end(), {3, 127, 128, 129});
    // Single bytes between pairs grow by a third: the output outgrows the input.
    Bytes pairs, pairsEncoded;
    for (uint32_t i = 0; i < 60; ++i) {
        pairs.insert(pairs.end(), {1, 2, 2});
        pairsEncoded.insert(pairsEncoded.end(), {1, 1, 0x82, 2});
    }
    // In the first case 0x83 means three times 1, and the header 2 then announces the literals 2
    // and 3. The 200 equal bytes need two runs, 0xFF for 127 and 0xC9 for 73. The pairs turn 180
    // bytes into 240, so an output buffer sized by the input would be too small.
    const Case kCases[] = {
        {{1, 1, 1, 2, 3}, {0x83, 1, 2, 2, 3}},
        {twoHundred, {0xFF, 0x42, 0xC9, 0x42}},
        {{7}, {1, 7}},
        {{}, {}},
        {{1, 2, 2}, {1, 1, 0x82, 2}},
        {distinct, distinctEncoded},
        {pairs, pairsEncoded},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input.size());
        const Bytes encoded = EncodeBytes(c.input);
        EXPECT_EQ(encoded, c.encoded);
        // The extra byte gives the empty input a real buffer too, and makes the check on written
        // meaningful, since capacity and length differ.
        Bytes decoded(c.input.size() + 1);
        uint32_t written = 0;
        ASSERT_TRUE(ZRImageRLEDecodeBytes(encoded.data(), uint32_t(encoded.size()), decoded.data(),
                                          uint32_t(decoded.size()), &written));
        decoded.resize(written);
        EXPECT_EQ(decoded, c.input);
    }
}

TEST(ImageRLE, DamagedStreamsAreRefused)
{
    struct Case { Bytes stream; uint32_t capacity; };
    // 0x85 asks for five units where four fit. The last stream is complete, but its five literals
    // do not fit in four bytes either.
    const Case kCases[] = {
        {{0x85, 1}, 4},   // a run longer than the output
        {{0x81}, 4},      // a run without its unit
        {{3, 1, 2}, 4},   // a literal short of its units
        {{5, 1, 2, 3, 4, 5}, 4},
    };
    for (const Case& c : kCases) {
        Bytes output(c.capacity);
        uint32_t written;
        EXPECT_FALSE(
            ZRImageRLEDecodeBytes(c.stream.data(), uint32_t(c.stream.size()), output.data(), c.capacity, &written));
    }
    // 0x82 announces a run of two, but its unit is a four-byte word and only three bytes follow.
    const Bytes words = {0x82, 0, 0, 0};
    uint32_t pixels[4];
    uint32_t written;
    EXPECT_FALSE(ZRImageRLEDecodeWords(words.data(), uint32_t(words.size()), pixels, 4, &written));
}

TEST(ImageRLE, LayoutsByColourCount)
{
    struct Case {
        const char* label;
        uint32_t colours;
        bool transparent;
        uint32_t depth;
        bool planes, data, mask;
    };
    // At depth 8, two colours are stored as planes and more as packed indices, with colorCount
    // leaving out transparency. At 300 colours the pixels themselves are stored as words of depth
    // 32. Transparency adds a separate mask in every layout.
    const Case kCases[] = {
        {"two colours as planes", 2, false, 8, true, false, false},
        {"two colours and transparency", 2, true, 8, true, false, true},
        {"ten colours as nibbles", 10, false, 8, false, true, false},
        {"ten colours and transparency", 10, true, 8, false, true, true},
        {"twenty colours as bytes", 20, false, 8, false, true, false},
        {"twenty colours and transparency", 20, true, 8, false, true, true},
        {"300 colours as pixel words", 300, false, 32, false, true, false},
        {"300 colours and transparency", 300, true, 32, false, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        std::vector<uint32_t> pixels = Colours(c.colours);
        // Every colour twice, so runs and literals both occur, and a transparent pixel in the middle.
        pixels.insert(pixels.end(), pixels.begin(), pixels.end());
        // The colour overwritten at index 3 also occurs in the other half of the list, so the
        // number of opaque colours stays as the case states.
        if (c.transparent)
            pixels[3] = 0;
        // The last row is filled up with the first colour, which adds no new one. Two colours give
        // four pixels and grow to five, a single row.
        const uint32_t width = 5;
        while (pixels.size() % width != 0)
            pixels.push_back(pixels[0]);
        Bitmap bitmap = MakeBitmap(width, uint32_t(pixels.size()) / width, pixels);
        ZRImageCompressedBitmap* record;
        ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap.get(), &record));
        Record owned(record);
        EXPECT_EQ(record->depth, c.depth);
        EXPECT_EQ(record->planes != nullptr, c.planes);
        EXPECT_EQ(record->data != nullptr, c.data);
        EXPECT_EQ(record->mask != nullptr, c.mask);
        if (c.depth == 8) {
            EXPECT_EQ(record->colorCount, c.colours);
        }
        Bitmap back = DecodeRecord(record);
        EXPECT_EQ(Pixels(back.get()), pixels);
        EXPECT_EQ(back->hasMask, c.transparent);
        // A deep copy decodes the same.
        ZRImageCompressedBitmap* copy;
        ASSERT_TRUE(ZRImageCompressedBitmapCopy(record, &copy));
        // The copy has its own owner, so record and copy are freed separately and must not share
        // buffers.
        Record copyOwned(copy);
        EXPECT_EQ(Pixels(DecodeRecord(copy).get()), pixels);
    }
}

TEST(ImageRLE, NibblesPutTheFirstPixelLow)
{
    // Ten colours in one row fill five bytes exactly, with no half byte left over. The header 5
    // counts those bytes and not the pixels.
    std::vector<uint32_t> pixels = Colours(10);
    Bitmap bitmap = MakeBitmap(10, 1, pixels);
    ZRImageCompressedBitmap* record;
    ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap.get(), &record));
    Record owned(record);
    // Indices 0..9 in order: five bytes 0x10, 0x32, 0x54, 0x76, 0x98 as one literal.
    EXPECT_EQ(Bytes(record->data, record->data + record->dataSize), (Bytes{5, 0x10, 0x32, 0x54, 0x76, 0x98}));
}

TEST(ImageRLE, PartialAlphaIsStoredAsWordsWithAMask)
{
    // Three pixels with few colours still get depth 32 because of the alpha 0x80. The mask can
    // only say drawn or not drawn, so that pixel comes back with its colour kept and alpha 0xFF.
    Bitmap bitmap = MakeBitmap(3, 1, {0x80FF0000, 0x00000000, 0xFF00FF00});
    ZRImageCompressedBitmap* record;
    ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap.get(), &record));
    Record owned(record);
    EXPECT_EQ(record->depth, 32u);
    Bitmap back = DecodeRecord(record);
    EXPECT_EQ(Pixels(back.get()), (std::vector<uint32_t>{0xFFFF0000, 0, 0xFF00FF00}));
}

TEST(ImageRLE, OnlyTransparent)
{
    // There is no opaque colour here, yet the record still counts one. The white colour bytes of
    // the transparent pixels are lost, and decoding gives 0.
    Bitmap bitmap = MakeBitmap(3, 2, std::vector<uint32_t>(6, 0x00FFFFFF));
    ZRImageCompressedBitmap* record;
    ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap.get(), &record));
    Record owned(record);
    EXPECT_EQ(record->colorCount, 1u);
    EXPECT_EQ(Pixels(DecodeRecord(record).get()), std::vector<uint32_t>(6, 0));
}

// The record is damaged after a valid compression, so the decoder meets sizes and counts that
// contradict the bitmap's dimensions or the room for planes.
TEST(ImageRLE, DamagedRecordsFailToDecode)
{
    Bitmap bitmap = MakeBitmap(4, 4, std::vector<uint32_t>(16, 0xFF000000));
    ZRImageCompressedBitmap* record;
    ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap.get(), &record));
    Record owned(record);
    ASSERT_EQ(record->colorCount, 1u);
    // A plane shorter than its rows.
    record->planeSizes[0] = 1;
    ZRImageFrame frame = {};
    EXPECT_FALSE(ZRImageCompressedBitmapDecodeRLE(record, &frame));
    // More colours than plane slots.
    record->planeSizes[0] = 0;
    record->colorCount = 3;
    EXPECT_FALSE(ZRImageCompressedBitmapDecodeRLE(record, &frame));
    // The true count is put back before the owner frees the record, so that freeing sees the
    // record as it was built.
    record->colorCount = 1;
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(ImageCompressed, PaintCompressionChoosesTheFormat)
{
    struct Case { uint32_t setting; std::vector<uint32_t> pixels; uint32_t compression; };
    // Setting 6 picks run-length coding for opaque pixels but PNG as soon as an alpha of 0x80
    // appears, since the run-length record cannot keep partial alpha. Settings 7, 5 and 4 name
    // PNG, JPEG and GIF directly.
    const Case kCases[] = {
        {6, {0xFF000000, 0xFFFFFFFF}, kZRImageCompressionRLE},
        {6, {0x80000000, 0xFFFFFFFF}, kZRImageCompressionPNG},
        {7, {0xFF000000, 0xFFFFFFFF}, kZRImageCompressionPNG},
        {5, {0xFF000000, 0xFFFFFFFF}, kZRImageCompressionJPEG},
        {4, {0xFF000000, 0xFFFFFFFF}, kZRImageCompressionGIF},
    };
    // The setting is a global shared with other tests, so its value is saved here and restored
    // after the loop.
    const uint32_t saved = ZRpaintcompression;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.setting);
        ZRpaintcompression = c.setting;
        Bitmap bitmap = MakeBitmap(2, 1, c.pixels);
        ZRImageCompressedBitmap* record;
        ASSERT_TRUE(ZRImageBitmapCompress(bitmap.get(), false, &record));
        Record owned(record);
        EXPECT_EQ(record->compression, c.compression);
        // A run-length record is not an image file, so only the other formats can be checked with
        // the ordinary decoder.
        if (c.compression != kZRImageCompressionRLE) {
            const Decoded decoded = Decode(Bytes(record->data, record->data + record->dataSize));
            EXPECT_TRUE(decoded.frames);
            EXPECT_EQ(decoded.width, 2u);
        }
    }
    ZRpaintcompression = saved;
}

TEST(ImageCompressed, ExportDispatchesByFormatAndPalette)
{
    Bitmap bitmap = MakeBitmap(2, 1, {0xFFFF0000, 0x00000000});
    struct Case { uint32_t format; uint32_t paletteType; ZRImageFileFormat sniffed; };
    // The format numbers are the first column, and the result is recognised from the written
    // bytes. Palette types 1 and 2 take the path through a reduced palette and must still end in
    // the same file format.
    const Case kCases[] = {
        {4, 0, kZRImageFormatGIF}, {5, 0, kZRImageFormatJPEG}, {7, 0, kZRImageFormatPNG}, {27, 0, kZRImageFormatBMP},
        {3, 0, kZRImageFormatNetPBM}, {4, 1, kZRImageFormatGIF}, {7, 2, kZRImageFormatPNG}, {27, 1, kZRImageFormatBMP},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.format << " palette " << c.paletteType);
        const ZRImagePaletteSpec palette = {c.paletteType, nullptr, 16};
        ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
        ZRIOHandle* mask = ZRIOHandleCreateMemoryWriter();
        ASSERT_TRUE(ZRImageBitmapExport(bitmap.get(), c.format, &palette, false, nullptr, stream, mask));
        void* buffer;
        uint64_t length;
        // Closing hands the buffer over to the test, which has to deallocate it after copying the
        // bytes out. The same happens with the mask stream below.
        ASSERT_EQ(ZRIOHandleTakeBufferAndClose(stream, &buffer, &length), kZRIOStatusNormal);
        const Decoded decoded = Decode(Bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length));
        ZRMemoryDeallocate(buffer);
        EXPECT_EQ(decoded.format, c.sniffed);
        ASSERT_TRUE(decoded.frames);
        // Only the alpha and the top bit of each channel are compared, because JPEG and reduced
        // palettes may shift a colour a little. Pure red, 0xFFFF0000, becomes 0xFF800000 under
        // this filter.
        EXPECT_EQ(Pixels(decoded.bitmaps[0].get())[0] & 0xFF808080, 0xFF800000u);
        ASSERT_EQ(ZRIOHandleTakeBufferAndClose(mask, &buffer, &length), kZRIOStatusNormal);
        // The mask is a binary PBM of 2 x 1 pixels. Its one data byte 0x80 has the bit set for the
        // opaque red pixel and clear for the transparent one, whatever the image format.
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length),
                  (Bytes{'P', '4', '\n', '2', ' ', '1', '\n', 0x80}));
        ZRMemoryDeallocate(buffer);
    }
}

TEST(ImageCompressed, PNGDataOfABitmap)
{
    Bitmap bitmap = MakeBitmap(1, 1, {0xFF123456});
    ZRDataRef data;
    ASSERT_TRUE(ZRImageBitmapEncodePNG(bitmap.get(), &data));
    EXPECT_TRUE(ZRImageDataIsPNG(data));
    // The bytes are copied out of the data object before it is released, so decoding does not
    // depend on its lifetime.
    const Decoded decoded = Decode(Bytes(ZRDataGetBytePtr(data), ZRDataGetBytePtr(data) + ZRDataGetLength(data)));
    ZRValueRelease(data);
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get())[0], 0xFF123456u);
}

TEST(ImageCompressed, ColourListsOfGivenPalettes)
{
    ZRUIContext screen;
    // The global points to a local variable, so it has to be set back to null before the test
    // returns.
    ZRscreen = &screen;
    struct Case { const char* text; bool parses; std::vector<uint32_t> reds; };
    // Channels of 0 to 255 are widened by 257, so 255 becomes 65535. One bad line fails the whole
    // list, and the newline at the end of the last case leaves an empty line that counts as bad.
    const Case kCases[] = {
        {"255,0,0\n0,0,255", true, {255 * 257, 0}},
        {"white", true, {65535}},
        {"10,0,0\nnot a colour", false, {}},
        {"", false, {}},
        {"10,0,0\n", false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRStringRef text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, &text));
        ZRImagePaletteEntry* colors = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(ZRImageParseColorList(text, &colors, &count), c.parses);
        EXPECT_FALSE(ZRErrorIsPending());
        ZRValueRelease(text);
        // After a failed parse there is no list to compare or to free.
        if (!c.parses)
            continue;
        ASSERT_EQ(count, c.reds.size());
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(colors[i].red, c.reds[i]);
        ZRMemoryDeallocate(colors);
    }
    ZRscreen = nullptr;
}

TEST(ImageCompressed, MetadataFromAScriptArray)
{
    struct Case { const char* density; uint32_t flags; double value; };
    // A density that reads as a number sets the flag and is taken over, fraction included. Text
    // that is not a number and a missing entry both give the default of 72 with no flag, and
    // neither makes the call fail.
    const Case kCases[] = {{"300", 1, 300}, {"72.5", 1, 72.5}, {"dense", 0, 72}, {nullptr, 0, 72}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.density == nullptr ? "none" : c.density);
        ZRArrayRef array;
        ASSERT_TRUE(ZRArrayCreateMutable(&array));
        if (c.density != nullptr) {
            ZRStringRef value;
            ASSERT_TRUE(ZRStringCreateWithCString(c.density, &value));
            // The key is passed with its length, 7 for Density. The test then drops its own
            // reference to the value and leaves the array to hold it.
            ASSERT_TRUE(ZRArrayStoreValueForNativeKey(array, false, "Density", 7, value));
            ZRValueRelease(value);
        }
        ZRExecContext context;
        // Both fields start at 9, a value no case expects, so the test notices if the defaults are
        // not written.
        ZRImageMetadata metadata = {9, 9};
        EXPECT_TRUE(ZRImageMetadataFromArray(context, array, &metadata));
        EXPECT_EQ(metadata.flags, c.flags);
        EXPECT_EQ(metadata.density, c.value);
        ZRValueRelease(array);
    }
}
