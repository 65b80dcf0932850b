// Colour text and palettes: the number, hex and name forms, the names list and both palettes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "runloop_fixture.h"
#include "runtime/globals.h"

namespace {

// Borrows the run loop fixture for its m_screen, which the colour calls go through.
class Colors : public RunloopTest {};

ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

std::string Native(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(chars, length);
}

// Widens 8-bit channels to 16 bits by repeating the byte: 257 is 0x101, so 0x12 becomes 0x1212 and
// 255 becomes exactly 65535.
constexpr ZRColor Rgb(int red, int green, int blue)
{
    return {uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)};
}

}  // namespace

TEST_F(Colors, ParseReadsEveryForm)
{
    // The colour counts only when ok is set. The last field tells whether the parser hands back a
    // name, which it does for hex and names but not for numbers.
    struct Case {
        const char* text;
        bool ok;
        ZRColor color;
        bool named;
    };
    // Hex digits split evenly over three channels, so "#F00F" fails. Short channels are filled by
    // repeating from their top digit: 1 gives 0x1111 and abc gives 0xabca. Listed numbers are
    // clamped to 0 to 255, even when too long for an integer, and may follow blanks but not
    // precede them. A single number is an index: 1 is white, and up to 215 the entries step down
    // by 51 with blue fastest. So 215 is 214 = 5 * 36 + 5 * 6 + 4 steps on, giving (0, 0, 51).
    // Below 1 reads as white, 999 as black.
    const Case kCases[] = {
        {"#F00", true, {65535, 0, 0}, true},
        {"#ff0000", true, {65535, 0, 0}, true},
        {"#123", true, {0x1111, 0x2222, 0x3333}, true},
        {"#abcdef012", true, {0xabca, 0xdefd, 0x0120}, true},
        {"#000100020003", true, {1, 2, 3}, true},
        {"255,0,0", true, {65535, 0, 0}, false},
        {" 1, +2,\t3", true, Rgb(1, 2, 3), false},
        {"300,0,0", true, {65535, 0, 0}, false},
        {"-4,256,99999999999999999999", true, Rgb(0, 255, 255), false},
        {"1", true, Rgb(255, 255, 255), false},
        {"0", true, Rgb(255, 255, 255), false},
        {"-5", true, Rgb(255, 255, 255), false},
        {"2", true, Rgb(255, 255, 204), false},
        {"215", true, Rgb(0, 0, 51), false},
        {"216", true, Rgb(238, 0, 0), false},
        {"255", true, Rgb(17, 17, 17), false},
        {"999", true, {0, 0, 0}, false},
        {"light gray", true, Rgb(160, 159, 157), true},
        {"LIGHTGRAY", true, Rgb(160, 159, 157), true},
        {"AliceBlue", true, Rgb(239, 247, 255), true},
        {"transparent", true, Rgb(0, 0, 0), true},
        {"Medium Forest Green", true, Rgb(107, 142, 35), true},
        {"YellowGreen", true, Rgb(154, 205, 50), true},
        {"#F00F", false, {}, false},
        {"#", false, {}, false},
        {"#ggg", false, {}, false},
        {" #F00", false, {}, false},
        {"1,2", false, {}, false},
        {"1,2,3,4", false, {}, false},
        {"1,2,", false, {}, false},
        {"1,", false, {}, false},
        {"255,0,0 ", false, {}, false},
        {"1a", false, {}, false},
        {"Alice", false, {}, false},
        {"AliceBlueX", false, {}, false},
        {"", false, {}, false},
        {"-", false, {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> text = Text(c.text);
        ZRColor color{7, 7, 7};
        ZRStringRef name = nullptr;
        // Starts with a real string so that a stale name shows. If "old" stayed, the unnamed and
        // failing cases would find a name where null is expected, and the named ones would find
        // the wrong text.
        ASSERT_TRUE(ZRStringCreateWithCString("old", &name));
        EXPECT_EQ(m_screen->ParseColor(text.Get(), &color, &name), c.ok);
        EXPECT_FALSE(ZRErrorIsPending());
        if (c.ok) {
            EXPECT_EQ(color, c.color);
        }
        EXPECT_EQ(name != nullptr, c.named);
        if (name != nullptr) {
            // The name is the text as it was written, not the table's spelling: "LIGHTGRAY" keeps
            // its capitals. The caller owns it and releases it.
            EXPECT_EQ(Native(name), c.text);
            ZRValueRelease(name);
        }
        ZRColor plain{7, 7, 7};
        // The lookup without a name must accept exactly the same texts and agree on the colour.
        EXPECT_EQ(m_screen->LookupColor(text.Get(), &plain), c.ok);
        if (c.ok) {
            EXPECT_EQ(plain, c.color);
        }
    }
}

TEST_F(Colors, NameLookupTakesOnlyHexAndNames)
{
    ZRColor color;
    EXPECT_TRUE(m_screen->LookupColorName(Text("#0000FF").Get(), &color));
    EXPECT_EQ(color, Rgb(0, 0, 255));
    EXPECT_TRUE(m_screen->LookupColorName(Text("gray 50").Get(), &color));
    EXPECT_EQ(color, Rgb(128, 128, 128));
    EXPECT_FALSE(m_screen->LookupColorName(Text("255,0,0").Get(), &color));
    EXPECT_FALSE(m_screen->LookupColorName(Text("1").Get(), &color));
    EXPECT_FALSE(m_screen->LookupColorName(Text("a name far longer than any colour name at all").Get(), &color));
}

TEST_F(Colors, NamesAreListedInTableOrderAndAllResolve)
{
    ZRAutoRef<ZRStringRef> list;
    ASSERT_TRUE(m_screen->ListColorNames(list.Out()));
    std::string text = Native(list.Get());
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(text.substr(start, end - start));
    // The list has no line feed after its last name, so the loop leaves that one over. A trailing
    // line feed would add an empty name here and fail the count.
    names.push_back(text.substr(start));
    ASSERT_EQ(names.size(), 552u);
    EXPECT_EQ(names.front(), "AliceBlue");
    // An entry from inside the list, so that a change of order between the two ends is noticed
    // too.
    EXPECT_EQ(names[61], "CornSilk");
    EXPECT_EQ(names.back(), "YellowGreen");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ZRColor color;
        EXPECT_TRUE(m_screen->LookupColorName(Text(name.c_str()).Get(), &color));
    }
}

TEST_F(Colors, SystemPaletteRows)
{
    struct Case {
        uint32_t index;
        ZRColor color;
    };
    // From 10 to 225 the rows fit a 6 x 6 x 6 cube in steps of 0x33 with blue fastest: 11 is one
    // step of blue, 16 is six entries on and one step of green, and 225 = 10 + 215 is white.
    // Indexes past 255 give black.
    const Case kCases[] = {
        {0, Rgb(0, 0, 0)},          {1, Rgb(0x80, 0, 0)},          {9, Rgb(0xA6, 0xCA, 0xF0)},
        {10, Rgb(0, 0, 0)},         {11, Rgb(0, 0, 0x33)},         {16, Rgb(0, 0x33, 0)},
        {225, Rgb(255, 255, 255)},  {226, Rgb(0x10, 0x10, 0x10)},  {245, Rgb(0xF4, 0xF4, 0xF4)},
        {246, Rgb(0xFF, 0xF6, 0xF0)}, {255, Rgb(255, 255, 255)},  {256, Rgb(0, 0, 0)},
        {0xFFFFFFFF, Rgb(0, 0, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        ZRColor color{7, 7, 7};
        m_screen->GetPaletteColor(c.index, &color);
        EXPECT_EQ(color, c.color);
    }
}

namespace {

// A screen whose every snapshot is one pixel of a fixed colour, or nothing.
class OnePixelScreen : public ZRUIContext {
public:
    ZRImageBitmap* Snapshot(ZRRectangle* rect, ZRWindowRef, const ZRPoint*) override
    {
        // Keeps the rectangle as it was asked for, so the test can check what the caller
        // requested.
        asked = *rect;
        ZRImageBitmap* bitmap = nullptr;
        if (hasPixels && ZRImageBitmapCreate(1, 1, &bitmap))
            bitmap->pixels[0] = 0xFF1280FF;
        return bitmap;
    }
    bool hasPixels = true;
    ZRRectangle asked = {};
};

}  // namespace

TEST_F(Colors, PixelColorsComeFromTheSnapshotOrArePickedForPainting)
{
    OnePixelScreen screen;
    ZRColor color{7, 7, 7};
    screen.GetPixelColorAt(nullptr, 30, -4, &color);
    EXPECT_EQ(color, Rgb(0x12, 0x80, 0xFF));
    // The point is passed on unchanged, negative coordinates included, as a rectangle of one
    // pixel.
    EXPECT_EQ(screen.asked.x, 30);
    EXPECT_EQ(screen.asked.y, -4);
    EXPECT_EQ(screen.asked.width, 1);
    EXPECT_EQ(screen.asked.height, 1);

    screen.hasPixels = false;
    screen.GetPixelColorAt(nullptr, 0, 0, &color);
    // A failed snapshot still writes the colour: black, not the 7, 7, 7 or the pixel read before.
    EXPECT_EQ(color, screen.GetBlack());

    // Without an answer the colour is picked: the pen's, or the brush's while control is down.
    const ZRColor pen = ZRpencolor, brush = ZRbrushcolor;
    // Pen, brush and modifiers are globals shared with other tests, so they are saved here and put
    // back below.
    const uint16_t modifiers = ZRmodifierstate;
    screen.hasPixels = true;
    ZRmodifierstate = 0;
    screen.GetPixelColorAt(nullptr, 0, 0, nullptr);
    EXPECT_EQ(ZRpencolor, Rgb(0x12, 0x80, 0xFF));
    EXPECT_EQ(ZRbrushcolor, brush);
    // Restored before the second pick, so that the last check can show that picking for the brush
    // leaves the pen alone.
    ZRpencolor = pen;
    ZRmodifierstate = 2;
    screen.GetPixelColorAt(nullptr, 0, 0, nullptr);
    EXPECT_EQ(ZRbrushcolor, Rgb(0x12, 0x80, 0xFF));
    EXPECT_EQ(ZRpencolor, pen);
    ZRbrushcolor = brush;
    ZRmodifierstate = modifiers;
}
