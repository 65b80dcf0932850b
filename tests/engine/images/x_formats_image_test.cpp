// The X Window System's formats: bitmaps, pixmaps and window dumps.
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_codecs.h"
#include "runtime/ui_context.h"

using namespace image_test;

// The texts stop at the opening brace, so this test covers the header alone and never asks for
// frames.
TEST(XBMImage, ReadsSizeHotSpotNameAndBits)
{
    struct Case { std::string text; bool reads; uint32_t width, height; int32_t hotX, hotY; std::string name; };
    // The expected hot spot is half the size in every case that reads, even where a_x_hot says 1:
    // 16 x 8 gives 8, 4 and 4 x 2 gives 2, 1. The name is what stands before "_bits", and only
    // sizes with that same prefix count, so b_width is passed over and b_bits with a_ sizes is
    // refused.
    const Case kCases[] = {
        {"#define icon_width 16\n#define icon_height 8\nstatic char icon_bits[] = {\n", true, 16, 8, 8, 4, "icon"},
        {"#define a_x_hot 1\n#define a_width 4\n#define a_height 2\n#define a_y_hot 1\nstatic char a_bits[] = {\n",
         true, 4, 2, 2, 1, "a"},
        {"#define a_width 4\n#define b_width 9\n#define a_height 2\nchar a_bits[] = {\n", true, 4, 2, 2, 1, "a"},
        {"#define a_width 4\n#define a_height 2\nchar b_bits[] = {\n", false, 0, 0, 0, 0, ""},
        {"#define a_width 4\nchar a_bits[] = {\n", false, 0, 0, 0, 0, ""},
        // Lines ended the Windows way, or with blanks after the value, read as their numbers.
        {"#define icon_width 16\r\n#define icon_height 8\r\nstatic char icon_bits[] = {\r\n", true, 16, 8, 8, 4,
         "icon"},
        {"#define a_width 4 \n#define a_height 2\t\nchar a_bits[] = {\n", true, 4, 2, 2, 1, "a"},
        {"#define a_width four\n#define a_height 2\nchar a_bits[] = {\n", false, 0, 0, 0, 0, ""},
        {"#define a_width 4x\n#define a_height 2\nchar a_bits[] = {\n", false, 0, 0, 0, 0, ""},
        {"#define a_width 4\n#define a_height 2\n", false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Decoded decoded = Decode(BytesOf(c.text));
        // The format is recognised even for texts whose header is then refused.
        EXPECT_EQ(decoded.format, kZRImageFormatXBM);
        EXPECT_EQ(decoded.header, c.reads);
        if (!c.reads)
            continue;
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.hotSpotX, c.hotX);
        EXPECT_EQ(decoded.hotSpotY, c.hotY);
        EXPECT_EQ(decoded.name, c.name);
    }
}

TEST(XBMImage, BitsAreLeastSignificantFirstAndSetBitsWhite)
{
    // Ten pixels take two bytes a row, and the six spare bits of the second byte are padding.
    const std::string head = "#define a_width 10\n#define a_height 2\nstatic char a_bits[] = {\n";
    const uint32_t w = 0xFFFFFFFF, k = 0xFF000000;
    const Decoded decoded = Decode(BytesOf(head + "0x01, 0x02,\n  0x80,0x03 };\n"));
    ASSERT_TRUE(decoded.frames);
    // Row one: 0x01 sets pixel 0 and 0x02 sets bit 1 of the second byte, pixel 9. Row two: 0x80
    // sets pixel 7 and 0x03 sets pixels 8 and 9.
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()),
              (std::vector<uint32_t>{w, k, k, k, k, k, k, k, k, w, k, k, k, k, k, k, k, w, w, w}));
    // A space before the comma loses the rest of the line.
    const Decoded skipped = Decode(BytesOf(head + "0x01 , 0x02, 0x03,\n0x80, 0x03, 0x00, };\n"));
    ASSERT_TRUE(skipped.frames);
    // The bytes kept are 0x01, 0x80, 0x03, 0x00. In row one the 0x80 falls on bit 15, in the
    // padding, so only pixel 0 is white; row two then starts with 0x03, which whitens pixels 0 and
    // 1.
    EXPECT_EQ(Pixels(skipped.bitmaps[0].get()),
              (std::vector<uint32_t>{w, k, k, k, k, k, k, k, k, k, w, w, k, k, k, k, k, k, k, k}));
    // Two rows need four bytes; with two, the header may read but the frames must not.
    EXPECT_FALSE(Decode(BytesOf(head + "0x01, 0x02,\n")).frames);
}

namespace {

// Points the global ZRscreen at a context owned by the fixture. TearDown clears it before m_screen
// is destroyed, so the global never dangles between tests.
class XPMImage : public testing::Test {
protected:
    void SetUp() override { ZRscreen = &m_screen; }
    void TearDown() override { ZRscreen = nullptr; }

    // Builds a whole pixmap file. The values string holds width, height, number of colours and
    // characters per key; colors and rows must bring their own quotes, commas and line ends, since
    // they are pasted in unchanged.
    static std::string Pixmap(const std::string& colors, const std::string& rows, const std::string& values)
    {
        return "/* XPM */\nstatic char *x[] = {\n/* values */\n\"" + values + "\",\n" + colors + rows + "};\n";
    }

private:
    ZRUIContext m_screen;
};

}  // namespace

TEST_F(XPMImage, ColoursAndRows)
{
    struct Case { std::string colors; bool reads; std::vector<uint32_t> pixels; bool mask; };
    // The row is always "abz", and z has no colour entry: such a key reads as opaque black rather
    // than failing. "None" in either case gives a fully clear pixel and sets the mask flag, while
    // a colour that can't be read, or has no value, refuses the whole image.
    const Case kCases[] = {
        {"\"a c #FF0000\",\n\"b c #00ff00\",\n", true, {0xFFFF0000, 0xFF00FF00, 0xFF000000}, false},
        // "c" wins over "m" whatever the order.
        {"\"a m #000000 c #FF0000\",\n\"b c #00FF00 m #FFFFFF\",\n", true, {0xFFFF0000, 0xFF00FF00, 0xFF000000},
         false},
        {"\"a c None\",\n\"b c #00FF00\",\n", true, {0, 0xFF00FF00, 0xFF000000}, true},
        {"\"a c none\",\n/* b */\n\"b c white\",\n", true, {0, 0xFFFFFFFF, 0xFF000000}, true},
        {"\"a c no such colour\",\n\"b c #00FF00\",\n", false, {}, false},
        {"\"a c #GG0000\",\n\"b c #00FF00\",\n", false, {}, false},
        {"\"a c\",\n\"b c #00FF00\",\n", false, {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.colors);
        const Decoded decoded = Decode(BytesOf(Pixmap(c.colors, "\"abz\",\n", "3 1 2 1")));
        EXPECT_EQ(decoded.format, kZRImageFormatXPM);
        EXPECT_EQ(decoded.frames, c.reads);
        // A failed read has no bitmap to look at, so the second condition keeps an unexpected
        // failure from indexing bitmaps[0].
        if (!c.reads || !decoded.frames)
            continue;
        EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), c.pixels);
        EXPECT_EQ(decoded.bitmaps[0]->hasMask, c.mask);
        EXPECT_FALSE(decoded.bitmaps[0]->hasAlpha);
    }
}

TEST_F(XPMImage, MalformedPixmapsAreRefused)
{
    const std::string colors = "\"a c #FF0000\",\n";
    struct Case { const char* name; std::string text; };
    // The first four cases break the agreement between the values line and what follows: two
    // characters for three pixels, one row missing, no key length, and two billion colours in a
    // tiny file. The last two are complete one-pixel images, so only the "const" or the unclosed
    // first comment can be what refuses them.
    const Case kCases[] = {
        {"short row", Pixmap(colors, "\"aa\",\n", "3 1 1 1")},
        {"missing row", Pixmap(colors, "", "3 2 1 1")},
        {"three values", Pixmap(colors, "\"aaa\",\n", "3 1 1")},
        {"more colours than bytes", Pixmap(colors, "\"aaa\",\n", "3 1 2000000000 1")},
        {"const declaration", "/* XPM */\nstatic const char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\",\n};\n"},
        {"no comment end", "/* XPM\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\",\n};\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(BytesOf(c.text)).frames);
    }
}

TEST_F(XPMImage, KeysOfSeveralCharacters)
{
    // Two characters make one key, so "baabab" is cut into ba, ab, ab. Reading it a character at a
    // time, or at overlapping positions, would give other pixels.
    const Decoded decoded =
        Decode(BytesOf(Pixmap("\"ab c #010203\",\n\"ba c #040506\",\n", "\"baabab\",\n", "3 1 2 2")));
    ASSERT_TRUE(decoded.frames);
    EXPECT_EQ(Pixels(decoded.bitmaps[0].get()), (std::vector<uint32_t>{0xFF040506, 0xFF010203, 0xFF010203}));
}

namespace {

// Builds a window dump: a 100-byte header of 25 big-endian fields, the name, 12 bytes for each
// colour, then the pixel data. Nothing checks that the arguments agree, which lets the refusal
// tests pass contradictory sizes. Missing masks and colours are written as zero.
Bytes WindowDump(uint32_t width, uint32_t height, uint32_t bits, uint32_t bytesPerLine, uint32_t colors,
                 const std::string& name, const std::vector<uint32_t>& masks, const Bytes& data,
                 const std::vector<uint32_t>& colorMap = {})
{
    Bytes bytes;
    // The first field is the length of header plus name, so the reader can find the colours. No
    // terminator is added to the name.
    const uint32_t fields[25] = {uint32_t(100 + name.size()), 7, 2, bits == 1 ? 1u : 24u, width, height, 0, 0, 32, 0,
                                 32, bits, bytesPerLine, 4, masks.size() > 0 ? masks[0] : 0,
                                 masks.size() > 1 ? masks[1] : 0, masks.size() > 2 ? masks[2] : 0, 8, colors,
                                 colors, width, height, 0, 0, 0};
    for (uint32_t field : fields)
        PutBig32(&bytes, field);
    bytes.insert(bytes.end(), name.begin(), name.end());
    for (uint32_t i = 0; i < colors; ++i) {
        const uint32_t rgb = i < colorMap.size() ? colorMap[i] : 0;
        PutBig32(&bytes, i);
        // Each channel is 16 bits with the colour in the high byte. The 0x77 in the low byte would
        // show up in the pixels if a reader took the wrong half.
        for (int shift : {16, 8, 0}) {
            bytes.push_back(uint8_t(rgb >> shift));
            bytes.push_back(0x77);
        }
        bytes.push_back(7);
        bytes.push_back(0);
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// The dump with its pixmap depth field replaced.
Bytes WithDepth(Bytes dump, uint32_t depth)
{
    // Depth is the fourth field, so it fills bytes 12 to 15, highest byte first. The dump is taken
    // by value and the caller's copy stays as it was.
    for (int i = 0; i < 4; ++i)
        dump[12 + i] = uint8_t(depth >> (24 - 8 * i));
    return dump;
}

}  // namespace

TEST(XWDImage, ReadsEachDepth)
{
    struct Case { const char* label; Bytes file; std::vector<uint32_t> pixels; };
    // The 1-bit row reads from the top bit: 0xA0 is 101, white, black, white. With low nibbles
    // first, 0x10 0x01 gives indices 0, 1, 1. Index 9 in a one-entry map is black. In the 16-bit
    // case the masked bits are moved up without filling the low ones, so all ones give F8, FC, F8
    // and not FF.
    const Case kCases[] = {
        {"1 bit", WindowDump(3, 1, 1, 4, 0, "", {}, {0xA0, 0, 0, 0}), {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
        {"4 bits, low nibble first", WindowDump(3, 1, 4, 2, 2, "", {}, {0x10, 0x01}, {0x112233, 0x445566}),
         {0xFF112233, 0xFF445566, 0xFF445566}},
        {"8 bits beyond the map", WindowDump(2, 1, 8, 2, 1, "", {}, {0, 9}, {0x112233}), {0xFF112233, 0xFF000000}},
        {"16 bits", WindowDump(1, 1, 16, 2, 0, "", {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF}), {0xFFF8FCF8}},
        {"32 bits", WindowDump(1, 1, 32, 4, 0, "", {}, {0x11, 0x22, 0x33, 0x44}), {0xFF112233}},
        {"24 bits", WindowDump(1, 1, 24, 4, 0, "", {}, {0x11, 0x22, 0x33, 0x44}), {0xFF443322}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(c.file.data(), c.file.size());
        ZRImageLoader* loader;
        // The format is named outright instead of being detected from the bytes.
        ASSERT_TRUE(ZRImageLoaderCreateForFormat(stream, kZRImageFormatXWD, &loader));
        ZRImageFrame* frames = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(loader->GetFrames(&frames, &count));
        // Compared while the loader that handed out the frames is still alive; the loader is then
        // freed before the stream it reads from.
        EXPECT_EQ(Pixels(frames[0].bitmap), c.pixels);
        ZRImageLoaderFree(loader);
        ZRIOHandleRelease(&stream);
    }
}

TEST(XWDImage, NamesAndRefusals)
{
    // The explicit length of 9 keeps the zero byte and "pad" in the string. The name read back
    // must stop at that zero.
    const Decoded named = Decode(WindowDump(1, 1, 8, 1, 1, std::string("xterm\0pad", 9), {}, {0}));
    ASSERT_TRUE(named.frames);
    EXPECT_EQ(named.name, "xterm");
    struct Case { const char* label; Bytes file; };
    // Rows of 4 pixels at 32 bits need 16 bytes, not 8, and 4 rows of 4 bytes need 16 where 8 are
    // given. The huge dump claims 60000 x 240000 bytes, about 14.4 billion, which no longer fits
    // 32 bits. In the last case 4 rows x 2^31 bytes x 2^31 planes is exactly 2^64, which wraps to
    // 0.
    const Case kCases[] = {
        {"rows too short for their pixels", WindowDump(4, 1, 32, 8, 0, "", {}, Bytes(8, 0))},
        {"data missing", WindowDump(4, 4, 8, 4, 0, "", {}, Bytes(8, 0))},
        {"name of 257 bytes", WindowDump(1, 1, 8, 1, 0, std::string(257, 'n'), {}, {0})},
        {"257 colours", WindowDump(1, 1, 8, 1, 257, "", {}, {0})},
        {"huge claimed data", WindowDump(60000, 60000, 32, 240000, 0, "", {}, {0})},
        {"rows without pixels", WindowDump(0, 0xFFFF0000, 8, 0, 0, "", {}, {})},
        // A one-bit dump stores a plane per bit of depth: none at all, or so many that the data
        // size passes 64 bits and wraps to nothing, leaves no bytes for the rows read.
        {"one bit without planes", WithDepth(WindowDump(8, 1, 1, 1, 0, "", {}, {0xFF}), 0)},
        {"one bit with planes past 64 bits",
         WithDepth(WindowDump(1, 4, 1, 0x80000000, 0, "", {}, {0xFF}), 0x80000000)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(Decode(c.file).frames);
    }
}
