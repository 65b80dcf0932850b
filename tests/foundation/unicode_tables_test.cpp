// The foundation's own Unicode tables: the boundary entries of each range table, and the native
// compositions checked against ICU's decompositions of every Windows-1252 character.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include "foundation/unicode.h"

namespace {

// Most rows sit on either side of a range's edge, so an entry that is off by one shows up as a
// single traced code point. Composition is tested from two directions: chosen pairs, including
// ones that must be refused, and then each byte from 80 to FF, decomposed by ICU and composed
// back. The tests share no state and can run in any order.
TEST(UnicodeTables, CombiningMarks)
{
    struct Case { char32_t codepoint; bool mark; };
    // The table's answers are not Unicode's mark category: U+0370 and U+1E00 are letters there but
    // count as marks here. Swapping in an ICU category lookup would change these results.
    static constexpr Case kCases[] = {
        {0x0300, true},  {0x0301, true},  {0x034F, true},   {0x0370, true},    {0x0371, false},
        {0x0482, false}, {0x0483, true},  {0x05BF, true},   {0x1E00, true},    {0x1E01, false},
        {0x20F0, true},  {0x20F1, false}, {0x10A0D, true},  {0x1D242, true},   {0x1D245, true},
        {0x1D246, false}, {0x0041, false}, {0x10FFFF, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint));
        EXPECT_EQ(ZRUnicodeIsCombiningMark(c.codepoint), c.mark);
    }
}

TEST(UnicodeTables, BreakAnywhere)
{
    struct Case { char32_t codepoint; bool anywhere; };
    // Neighbours differ on purpose: U+3042 allows a break and the small kana U+3043 does not.
    // U+20000 is an ideograph, yet lies outside the table and answers false.
    static constexpr Case kCases[] = {
        {0x0E01, true},  {0x0E3A, true},  {0x0E3B, false}, {0x0E84, true},  {0x0E85, false},
        {0x3042, true},  {0x3043, false}, {0x4E00, true},  {0x9FBB, true},  {0x9FBC, false},
        {0xAC00, true},  {0xD7A3, true},  {0xFFE4, true},  {0xFFE5, false}, {0x20000, false},
        {0x0041, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint));
        EXPECT_EQ(ZRUnicodeIsBreakAnywhere(c.codepoint), c.anywhere);
    }
}

TEST(UnicodeTables, LineBreakRestrictions)
{
    struct Case { char32_t codepoint; ZRLineBreakRestriction restriction; };
    // U+034F and U+0362 forbid a break on both sides while their neighbours forbid it only before,
    // so these single code points must stay separate from the ranges around them.
    static constexpr Case kCases[] = {
        {0x0028, kZRLineBreakNotAfter}, {0x0029, kZRLineBreakNotBefore}, {0x00A0, kZRLineBreakNeither},
        {0x0061, kZRLineBreakFree},     {0x0000, kZRLineBreakNotBefore}, {0x0008, kZRLineBreakNotBefore},
        {0x0009, kZRLineBreakFree},     {0x034E, kZRLineBreakNotBefore}, {0x034F, kZRLineBreakNeither},
        {0x0350, kZRLineBreakNotBefore}, {0x0362, kZRLineBreakNeither},  {0x0363, kZRLineBreakNotBefore},
        {0x201F, kZRLineBreakNotAfter}, {0x2020, kZRLineBreakFree},      {0xFEFF, kZRLineBreakNeither},
        {0xFFFB, kZRLineBreakNotBefore}, {0xFFFC, kZRLineBreakFree},     {0x1F600, kZRLineBreakFree},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint));
        EXPECT_EQ(ZRUnicodeGetLineBreakRestriction(c.codepoint), c.restriction);
    }
}

TEST(UnicodeTables, ComposeToNativeEdgeCases)
{
    struct Case { char32_t base; char32_t mark; bool composes; uint8_t native; };
    // The last two rows have the low 16 bits of 0041 and 030A, so cutting either argument to 16
    // bits would wrongly produce C5. A with caron exists in Unicode but has no Windows-1252 byte,
    // so it is refused.
    static constexpr Case kCases[] = {
        {0x41, 0x030A, true, 0xC5},  {0x53, 0x030C, true, 0x8A},  {0x41, 0x030C, false, 0},
        {0x79, 0x0308, true, 0xFF},  {0x59, 0x0308, true, 0x9F},  {0x7A, 0x030C, true, 0x9E},
        {0x63, 0x0327, true, 0xE7},  {0x41, 0x10030A, false, 0},  {0x10041, 0x030A, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.base) << " " << uint32_t(c.mark));
        uint8_t native = 0;
        EXPECT_EQ(ZRUnicodeComposeToNative(c.base, c.mark, &native), c.composes);
        // For a refused pair this also requires the output byte to be 0 after the call.
        EXPECT_EQ(native, c.native);
    }
}

// Every Windows-1252 character whose canonical decomposition is an ASCII letter and one mark must
// compose back from that pair; with the table's 58 entries that leaves no room for others.
TEST(UnicodeTables, ComposeToNativeAgreesWithICU)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &status);
    // The instance belongs to ICU and must not be closed, unlike the converter.
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    // ICU calls return at once when status already holds a failure, so one check covers both.
    ASSERT_TRUE(U_SUCCESS(status));
    int composed = 0;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(testing::Message() << std::hex << byte);
        char source = char(byte);
        UChar unit[2];
        status = U_ZERO_ERROR;
        int32_t units = ucnv_toUChars(converter, unit, 2, &source, 1, &status);
        // Room for a base, a mark and a terminator. Byte C5, for example, becomes U+00C5 and then
        // 0041 030A, a length of 2.
        UChar decomposed[4];
        int32_t length = unorm2_normalize(nfd, unit, units, decomposed, 4, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        uint8_t native = 0;
        if (length == 2 && decomposed[0] < 0x80) {
            ++composed;
            EXPECT_TRUE(ZRUnicodeComposeToNative(decomposed[0], decomposed[1], &native));
            EXPECT_EQ(native, byte);
        }
    }
    ucnv_close(converter);
    // The count also catches a loop that skipped pairs, which the checks inside it could not
    // notice.
    EXPECT_EQ(composed, 58);
}

}  // namespace
