// Text style words: parsing the comma-separated form and formatting it back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "objects/text_style.h"

namespace {

ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    // ASSERT_TRUE cannot be used here, as it returns void and this function returns a value.
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

TEST(TextStyle, Parse)
{
    struct Case {
        const char* text;
        bool ok;
        ZRTextStyle style;
    };
    // The low four bits hold the weight, the next four the width, and the flags lie above: 0x157
    // is weight 7, width 5 and the 0x100 italic flag. "plain" and "mixed" drop the words before
    // them, and the later of box and threedbox wins. Spaces are skipped before a word but not
    // after it.
    const Case kCases[] = {
        {"", true, 0},
        {"plain", true, 0x55},
        {"bold, italic", true, 0x157},
        {"BOLD,Italic", true, 0x157},
        {"bold,plain", true, 0x55},
        {"underline,mixed,italic", true, 0x155},
        {"oblique", true, 0x255},
        {"condensed", true, 0x35},
        {"undefined", true, 0x50},  // a weight before it is a width
        {"box,threedbox", true, 0x855},
        {"threedbox,box", true, 0x455},
        {"group", true, 0x4055},
        {"link,strikeout", true, 0x6055},
        {"  bold", true, 0x57},
        {"bold ,italic", false, 0},
        {"bold,", false, 0},
        {",bold", false, 0},
        {"heavy", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // A failed parse must leave the output untouched, so this marker has to survive it.
        ZRTextStyle style = 0xFFFF;
        EXPECT_EQ(ZRTextStyleParse(Text(c.text).Get(), &style), c.ok);
        EXPECT_EQ(style, c.ok ? c.style : 0xFFFF);
    }
}

TEST(TextStyle, Format)
{
    struct Case {
        ZRTextStyle style;
        const char* text;
    };
    // Parsing gives "group" and "link" the same 0x4000 bit, which is written back as "link", so
    // "group" does not survive a round trip.
    const Case kCases[] = {
        {0x55, "plain"},
        {0, ""},
        {0x157, "bold,italic"},
        {0x1055, "underline"},
        {0x237, "bold,oblique,condensed"},
        {0x357, "bold,italic"},  // italic wins the slant
        {0x7C55, "box,threedbox,underline,strikeout,link"},
        {0x50, "undefined"},
        {0xFF, ""},  // indices beyond the words have none
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.style);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRTextStyleFormat(c.style, text.Out()));
        EXPECT_STREQ(ZRStringGetCString(text.Get()), c.text);
    }
}

}  // namespace
