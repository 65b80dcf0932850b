// Character sets from coverage: which set a face of a given coverage answers, the codes of the
// Windows sets, and the answer for faces the machine has (Latin faces and an Arabic one).
#include "runtime/font_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "objects/charset.h"
#include "runtime/font.h"

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Coverage pieces that faces of each kind hold.
const Ranges kAscii = {{0x20, 0x7E}};
const Ranges kLatin1 = {{0xA0, 0xFF}};
// Capital and small letters from alpha to omega; the case "Greek short of omega" stops at 0x3C8
// and so misses the last one.
const Ranges kGreek = {{0x391, 0x3A9}, {0x3B1, 0x3C9}};
const Ranges kCyrillic = {{0x400, 0x45F}};
const Ranges kHebrew = {{0x5D0, 0x5EA}};
const Ranges kArabic = {{0x600, 0x6FF}};
const Ranges kThai = {{0xE01, 0xE5B}};
const Ranges kKana = {{0x3041, 0x30FF}};
const Ranges kHangul = {{0xAC00, 0xD7A3}};
// Han characters as each standard holds them: the shared ones, and those only it has.
const Ranges kSharedHan = {{0x4E00, 0x4E10}, {0x6642, 0x6642}, {0x66F8, 0x66F8}};
const Ranges kJapaneseForms = {{0x99C5, 0x99C5}, {0x56F3, 0x56F3}, {0x58F2, 0x58F2}, {0x6C17, 0x6C17}};
// The traditional partners of the last two, 0x6642 and 0x66F8, stand in kSharedHan instead of
// kTraditionalForms, because Japanese writes them too.
const Ranges kSimplifiedForms = {
    {0x4EEC, 0x4EEC}, {0x8FD9, 0x8FD9}, {0x8BF4, 0x8BF4}, {0x65F6, 0x65F6}, {0x4E66, 0x4E66}};
const Ranges kTraditionalForms = {{0x5011, 0x5011}, {0x9019, 0x9019}, {0x8AAA, 0x8AAA}};

Ranges Join(std::initializer_list<Ranges> pieces)
{
    Ranges joined;
    for (const Ranges& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    return joined;
}

// Both ends are included, and the range may be covered by several pieces together, since each
// character is looked up by itself. One missing character makes the whole range unheld: 0xC0 to
// 0xFF fails against a piece that ends at 0xFE.
bool Holds(const Ranges& coverage, uint32_t first, uint32_t last)
{
    for (uint32_t character = first; character <= last; ++character) {
        bool held = false;
        for (const auto& [from, to] : coverage)
            held = held || (character >= from && character <= to);
        if (!held)
            return false;
    }
    return true;
}

}  // namespace

TEST(FontCharset, CoverageGivesTheWindowsSet)
{
    struct Case {
        const char* label;
        Ranges coverage;
        uint8_t charset;
    };
    // Most rows mix scripts to pin which one wins. With ASCII and the Latin-1 letters the answer
    // is 0 whatever else is held; with 0xFF missing, the Cyrillic row falls through to 204. Hangul
    // outranks kana and Han (129), and the Japanese forms outrank the traditional ones (128). Kana
    // with shared Han alone proves no set and gives 1, the same answer as for symbols or for no
    // coverage.
    const Case kCases[] = {
        {"Latin with many scripts", Join({kAscii, kLatin1, kGreek, kCyrillic, kHebrew, kArabic}), 0},
        {"Latin with a pan-CJK set",
         Join({kAscii, kLatin1, kKana, kHangul, kSharedHan, kJapaneseForms, kSimplifiedForms, kTraditionalForms}), 0},
        {"ASCII without the Latin-1 letters, and Greek", Join({kAscii, kGreek}), 161},
        {"Latin-1 short of one letter, and Cyrillic", Join({kAscii, {{0xC0, 0xFE}}, kCyrillic}), 204},
        {"Korean with kana and Han", Join({kAscii, kHangul, kKana, kSharedHan, kTraditionalForms}), 129},
        {"Japanese", Join({kAscii, kKana, kSharedHan, kJapaneseForms, kTraditionalForms}), 128},
        {"Japanese without its own forms is not", Join({kKana, kSharedHan}), 1},
        {"simplified Chinese with kana", Join({kAscii, kKana, kSharedHan, kSimplifiedForms}), 134},
        {"traditional Chinese with kana", Join({kAscii, kKana, kSharedHan, kTraditionalForms}), 136},
        {"Cyrillic alone", kCyrillic, 204},
        {"Hebrew alone", kHebrew, 177},
        {"Arabic alone", kArabic, 178},
        {"Thai alone", kThai, 222},
        {"Greek short of omega", {{0x391, 0x3A9}, {0x3B1, 0x3C8}}, 1},
        {"symbols", {{0x2190, 0x21FF}}, 1},
        {"nothing", {}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // The function learns about coverage through this callback alone, so the test needs no
        // installed font and no graphics layer.
        EXPECT_EQ(ZRFontWindowsCharsetOfCoverage(
                      [&c](uint32_t first, uint32_t last) { return Holds(c.coverage, first, last); }),
                  c.charset);
    }
}

TEST(FontCharset, WindowsSetsHaveTheirCodes)
{
    struct Case {
        uint8_t windows;
        uint8_t code;
        const char* name;
    };
    // Several Windows values may share one code: 178, 179 and 180 all become 5, and 177 and 181
    // both become 6. Values without a set of their own, such as 130, 162 and 238, fall back to 0,
    // and so does 1, the value the coverage test gets when nothing matches.
    static constexpr Case kCases[] = {
        {0, 0, "ansi"},
        {1, 0, "ansi"},
        {2, 0, "ansi"},
        {128, 2, "japanese"},
        {129, 4, "korean"},
        {130, 0, "ansi"},
        {134, 13, "simpleChinese"},
        {136, 3, "chinese"},
        {161, 12, "greek"},
        {162, 0, "ansi"},
        {177, 6, "hebrew"},
        {178, 5, "arabic"},
        {179, 5, "arabic"},
        {180, 5, "arabic"},
        {181, 6, "hebrew"},
        {204, 7, "russian"},
        {222, 14, "thai"},
        {238, 0, "ansi"},
        {255, 0, "ansi"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.windows));
        EXPECT_EQ(ZRCharsetFromWindowsCharset(c.windows), c.code);
        // The name is looked up by the converted code, not by the Windows value, so this also
        // shows that both functions number the sets alike.
        EXPECT_STREQ(ZRCharsetGetName(ZRCharsetFromWindowsCharset(c.windows)), c.name);
    }
}

TEST(FontCharset, TheMachinesFacesAnswerTheirSets)
{
    // Needed before any face can be opened. The answers come from fonts installed on the machine,
    // so the test depends on its setup as well as on the code.
    ASSERT_TRUE(ZRGInitialize());
    struct Case {
        const char* font;
        const char* name;
    };
    static constexpr Case kCases[] = {
        {"DejaVu Sans", "ansi"},
        {"Liberation Serif", "ansi"},
        {"DejaVu Sans Mono", "ansi"},
        // An Arabic face without Latin letters (tools/setup.sh installs it).
        {"KacstOne", "arabic"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.font);
        ZRAutoRef<ZRStringRef> font;
        ASSERT_TRUE(ZRStringCreateWithCString(c.font, font.Out()));
        EXPECT_STREQ(ZRCharsetGetName(ZRFontGetCharset(font.Get())), c.name);
        // The charset comes back as a plain value with no sign of failure, so an error met on the
        // way would show up only here.
        EXPECT_FALSE(ZRErrorIsPending());
    }
    // The cached platform fonts belong to the graphics layer and have to go before it is shut
    // down.
    ZRFontFreePlatformFonts();
    ZRGFinalize();
}
