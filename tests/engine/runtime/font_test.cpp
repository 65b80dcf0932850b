// The font cache: keys and sharing, style flags, chunking, and measures against the platform text
// layer's own widths of the same text in the same face.
#include "runtime/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "graphics/graphics.h"
#include "support/allocation_faults.h"

namespace {

// Exercises font creation, metrics and measuring on a graphics layer that is started before each
// test and shut down after it. Create turns a C string into a name key and stores the font in a
// Held, whose destructor releases it when the test body ends, and so before TearDown frees the
// platform fonts and closes the layer. Sharing is checked by comparing font pointers, and measures
// are checked against the platform's own widths. The tests of style flags and chunk lengths work
// on plain numbers and UTF-16 units, so they do without the fixture.
class Fonts : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRGInitialize()); }
    void TearDown() override
    {
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        // Catches an error that a call in the test body left pending without the test noticing.
        EXPECT_FALSE(ZRErrorIsPending());
    }

    // Owns one font reference; an unused one releases null, which is allowed. Use a fresh Held for
    // each Create, as a second font would overwrite the first without releasing it, and don't copy
    // one, as both copies would release the same reference.
    struct Held {
        ZRFont* font = nullptr;
        ~Held() { ZRFontRelease(font); }
    };

    // The returned pointer is the one in held and carries no reference of its own, so it must not
    // be released or used after held is gone.
    static ZRFont* Create(Held& held, const char* name, uint32_t flags, uint32_t size)
    {
        ZRAutoRef<ZRStringRef> text;
        ZRAutoRef<ZRNameRef> key;
        // EXPECT stands here because the ASSERT macros work only in functions that return void.
        EXPECT_TRUE(ZRStringCreateWithCString(name, text.Out()) && ZRNameCreate(text.Get(), key.Out()));
        EXPECT_TRUE(ZRFontCreate(key.Get(), flags, size, &held.font));
        return held.font;
    }

    static std::string Face(ZRFont* font)
    {
        ZRAutoRef<ZRStringRef> face;
        EXPECT_TRUE(ZRGPlatformFontCopyFace(ZRFontGetPlatformFont(font)->handle, face.Out()));
        char* bytes = nullptr;
        EXPECT_TRUE(ZRStringConvertToUTF8String(face.Get(), &bytes));
        std::string text(bytes);
        // The UTF-8 bytes are the caller's to free, which is why they are copied into the string
        // first.
        ZRMemoryDeallocate(bytes);
        return text;
    }
};

// The reference is held by the returned object. In a call such as Text(u" ").Get() that temporary
// lasts until the end of the full expression, long enough for the measuring call but not for a
// pointer kept afterwards.
ZRAutoRef<ZRStringRef> Text(const std::u16string& units)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), text.Out()));
    return text;
}

}  // namespace

TEST(FontStyles, FlagsFollowTheStyleWord)
{
    struct Case { ZRTextStyle style; uint32_t flags; ZRTextStyle back; };
    // The way back is not exact, because a flag keeps less than the style word. 0x0065 and 0x0045
    // keep only expanded and condensed, and return as 0x0075 and 0x0035; 0x0056 returns as 0x0057.
    static constexpr Case kCases[] = {
        {0x0055, 0, 0x0055},
        {0x0057, kZRFontFlagBold, 0x0057},
        {0x0056, kZRFontFlagBold, 0x0057},  // any weight above medium is bold
        {0x0155, kZRFontFlagItalic, 0x0155},
        {0x0255, kZRFontFlagOblique, 0x0255},
        {0x0065, kZRFontFlagExpanded, 0x0075},
        {0x0045, kZRFontFlagCondensed, 0x0035},
        {0x1157, kZRFontFlagBold | kZRFontFlagItalic, 0x0157},  // decorations are not the font's
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.style);
        EXPECT_EQ(ZRFontStyleToFlags(c.style), c.flags);
        EXPECT_EQ(ZRFontFlagsToStyle(c.flags), c.back);
    }
    // With both width flags set, condensed wins.
    EXPECT_EQ(ZRFontFlagsToStyle(kZRFontFlagCondensed | kZRFontFlagExpanded), 0x0035);
}

TEST(FontChunks, CutAtSpacesSlashesAndLetters)
{
    const std::u16string letters(200, u'a');
    std::u16string spaced(100, u'a');
    spaced[10] = u' ';
    spaced[95] = u' ';
    std::u16string slashed(100, u'a');
    slashed[30] = u'/';
    std::u16string marked = u"a" + std::u16string(100, u'\u0301');
    std::u16string pairs;
    for (int i = 0; i < 40; ++i)
        pairs += u"\U0001F600";
    struct Case { const char* name; std::u16string units; bool fromEnd; uint32_t chunk; };
    // A text of up to 63 units is one chunk, even with a space in it. In spaced, the chunk from
    // the front stops before the space at 10, and the one from the end takes the 4 units after the
    // space at 95. In pairs, 63 units would split a surrogate pair from either side, so 62 are
    // taken. In marked, no cut is allowed between the letter and its marks, so the chunk grows
    // past the limit to 101.
    const Case kCases[] = {
        {"short", std::u16string(63, u'a'), false, 63},
        {"short with a space", u"ab cd", false, 5},
        {"letters", letters, false, 63},
        {"letters from the end", letters, true, 63},
        {"a space ends the chunk", spaced, false, 10},
        {"a space from the end", spaced, true, 4},
        {"a slash wins over letters", slashed, false, 30},
        {"marks stay with their letter", marked, false, 101},
        {"pairs stay whole", pairs, false, 62},
        {"pairs from the end", pairs, true, 62},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZRFontChunkLength(c.units.data(), uint32_t(c.units.size()), c.fromEnd), c.chunk);
    }
    // Every chunk of a text is at least one unit long.
    for (const std::u16string& units : {letters, spaced, slashed, marked, pairs}) {
        uint32_t start = 0;
        while (start < units.size()) {
            const uint32_t chunk = ZRFontChunkLength(units.data() + start, uint32_t(units.size()) - start, false);
            // After the first cut in spaced the rest begins with the space itself; a length of 0
            // there would keep this loop from ever ending.
            ASSERT_GT(chunk, 0u);
            start += chunk;
        }
    }
}

TEST_F(Fonts, SameKeyOrSamePlatformFontIsOneFont)
{
    Held a, b, c, d, e;
    ZRFont* font = Create(a, "DejaVu Sans", 0, 12);
    EXPECT_EQ(Create(b, "DejaVu Sans", 0, 12), font);
    // Size 0 finds the 12-point font, which a still holds at this point.
    EXPECT_EQ(Create(c, "DejaVu Sans", 0, 0), font);  // any size of the name
    EXPECT_NE(Create(d, "DejaVu Sans", kZRFontFlagBold, 12), font);
    EXPECT_NE(Create(e, "DejaVu Sans", 0, 13), font);
    EXPECT_EQ(ZRFontGetSize(font), 12u);
    EXPECT_FALSE(ZRFontIsPrinterFont(font));
    EXPECT_EQ(ZRFontGetAscent(nullptr), 0);
    ZRFontRelease(nullptr);
}

// A face that runs out of memory while it is made is reported and not kept: the try after it
// makes the face, which measures text.
TEST_F(Fonts, AFaceThatCannotBeMadeIsNotKept)
{
    ZRAutoRef<ZRStringRef> name = Text(u"Liberation Serif");
    ZRAutoRef<ZRNameRef> key;
    ASSERT_TRUE(ZRNameCreate(name.Get(), key.Out()));
    ZRAutoRef<ZRStringRef> sample = Text(u"Wide enough");
    // The text layer starts once, outside the fault run: only the face is to meet the failures.
    Held started;
    ASSERT_GT(ZRFontMeasureText(Create(started, "DejaVu Sans", 0, 12), sample.Get()), 0);
    Held held;
    // Key and sample were made beforehand, so their allocations are outside the run. Bold at 17
    // matches nothing held in this test, so the call has to make a new face instead of finding
    // one.
    ExpectCleanAllocationFailures([&] { return ZRFontCreate(key.Get(), kZRFontFlagBold, 17, &held.font); },
                                  [&] { EXPECT_EQ(held.font, nullptr); });
    ASSERT_NE(held.font, nullptr);
    EXPECT_NE(ZRFontGetPlatformFont(held.font)->handle, nullptr);
    EXPECT_GT(ZRFontMeasureText(held.font, sample.Get()), 0);
}

TEST_F(Fonts, FacesAndMetrics)
{
    struct Case { const char* name; uint32_t flags; const char* face; };
    static constexpr Case kCases[] = {
        {"DejaVu Sans", 0, "DejaVu Sans"},
        {"Helvetica", 0, "Liberation Sans"},
        {"Times", 0, "Liberation Serif"},
        {"Courier", 0, "Liberation Mono"},
        {"Liberation Serif,unicode", kZRFontFlagItalic, "Liberation Serif"},
        {"(Text)", 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Held held;
        ZRFont* font = Create(held, c.name, c.flags, 12);
        if (c.face != nullptr) {
            EXPECT_EQ(Face(font), c.face);
        }
        // A 12-point font has a cell of 15 pixels; the ascent and descent share the space above the em.
        EXPECT_GT(ZRFontGetAscent(font), ZRFontGetDescent(font));
        EXPECT_GT(ZRFontGetDescent(font), 0);
        EXPECT_GE(ZRFontGetAscent(font) + ZRFontGetDescent(font), 15);
        EXPECT_LE(ZRFontGetAscent(font) + ZRFontGetDescent(font), 18);
        EXPECT_GT(ZRFontGetXHeight(font), 0);
    }
}

// A size whose cell would need more than 16 bits (a font can be asked for any 16-bit size) shares
// the tallest cell instead of wrapping round to a small one.
TEST_F(Fonts, HugeSizesKeepTheTallestCell)
{
    Held smaller, huge;
    ZRFont* below = Create(smaller, "DejaVu Sans", 0, 32767);
    // At the ratio of 12 points to 15 pixels, 65535 would need about 81900 pixels, which cut to 16
    // bits leaves some 16400, far below the 41000 or so of size 32767. Equality is allowed, since
    // both sizes may end at the same tallest cell.
    ZRFont* above = Create(huge, "DejaVu Sans", 0, 65535);
    EXPECT_GE(ZRFontGetAscent(above) + ZRFontGetDescent(above), ZRFontGetAscent(below) + ZRFontGetDescent(below));
}

TEST_F(Fonts, MonospacedFontsHaveAFixedAdvance)
{
    Held mono, proportional;
    ZRFont* font = Create(mono, "Liberation Mono", 0, 12);
    const float space = ZRFontMeasureTextFloat(font, Text(u" ").Get());
    // The fixed advance is the width of a space rounded to the nearest whole pixel; 0 marks a
    // proportional font, as the last check shows.
    EXPECT_EQ(ZRFontGetFixedAdvance(font), uint32_t(std::floor(space + 0.5f)));
    EXPECT_GT(ZRFontGetFixedAdvance(font), 0u);
    EXPECT_EQ(ZRFontGetFixedAdvance(Create(proportional, "DejaVu Sans", 0, 12)), 0u);
}

TEST_F(Fonts, MeasuresAddUpTheChunks)
{
    Held held;
    ZRFont* font = Create(held, "DejaVu Sans", 0, 12);
    const ZRPlatformFont* platform = ZRFontGetPlatformFont(font);
    const ZRGFont argument{platform->handle, platform->size, 0, 0, 0, 0, 0};
    struct Case { const char* name; std::u16string units; };
    // The label fits in one chunk, while 300 letters without a space are cut into four chunks of
    // 63 and one of 48.
    const Case kCases[] = {
        {"label", u"Cancel"},
        {"long word", std::u16string(300, u'w')},
        {"sentence", u"The quick brown fox jumps over the lazy dog, and the lazy dog sleeps on and on and on."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The platform takes the length in bytes, two for each UTF-16 unit, and measures the text
        // in one piece.
        const float whole = ZRGPlatformMeasureTextWidth(nullptr, c.units.data(), uint32_t(c.units.size() * 2), argument);
        ZRAutoRef<ZRStringRef> text = Text(c.units);
        // The tolerance grows with the length, as small differences add up over the chunks: about
        // 0.016 for "Cancel" and 0.31 for the 300 letters.
        EXPECT_NEAR(ZRFontMeasureTextFloat(font, text.Get()), whole, 0.01 + 0.001 * double(c.units.size()));
        EXPECT_EQ(ZRFontMeasureText(font, text.Get()), int32_t(std::floor(ZRFontMeasureTextFloat(font, text.Get()))));
    }
    ZRAutoRef<ZRStringRef> text = Text(u"Hello World");
    // A range is a start and a length: 6 and 5 pick "World" out of the 11 units.
    EXPECT_EQ(ZRFontMeasureTextSubstringFloat(font, text.Get(), ZRRange{6, 5}),
              ZRFontMeasureTextFloat(font, Text(u"World").Get()));
    EXPECT_EQ(ZRFontMeasureTextSubstringFloat(font, text.Get(), ZRRange{6, 0}), 0);
    // A start beyond the text measures 0 like an empty range, and TearDown confirms that it raises
    // no error.
    EXPECT_EQ(ZRFontMeasureTextSubstringFloat(font, text.Get(), ZRRange{60, 5}), 0);
    const ZRGRectangle bounds = ZRFontMeasureTextImageBounds(font, text.Get());
    EXPECT_NEAR(bounds.size.width, ZRFontMeasureTextFloat(font, text.Get()), 0.01);
    EXPECT_LT(bounds.origin.y, 0);
}
