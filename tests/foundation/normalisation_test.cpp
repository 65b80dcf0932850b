// Normalisation forms, locale case mapping and the fold of UTF-16 runs, with the allocation
// failures of their result arrays.
#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/testing.h"
#include "foundation/unicode.h"

namespace {

using Transform = bool (*)(const char16_t*, uint32_t, char16_t**, uint32_t*);

// Runs a transform and returns its result as a string, checking the terminator.
std::u16string Apply(Transform transform, const std::u16string& text)
{
    char16_t* out = nullptr;
    uint32_t count = 0;
    // A failure becomes the marker "(failed)", which none of the tables expect, so the comparison
    // in the calling test reports it. The pending error is cleared here so that it cannot leak
    // into the next case.
    if (!transform(text.data(), uint32_t(text.size()), &out, &count)) {
        ZRErrorReset();
        return u"(failed)";
    }
    // The count leaves the terminator out, so the block holds count + 1 units and this read stays
    // inside it even when the count is 0.
    EXPECT_EQ(out[count], 0);
    std::u16string result(out, count);
    // The caller owns the block a transform returns. It may be given back only after the units
    // have been copied into the string above.
    ZRMemoryDeallocate(out);
    return result;
}

TEST(Normalisation, Forms)
{
    struct Case { Transform transform; const char* form; std::u16string text; std::u16string expected; };
    // The ligature U+FB01 has only a compatibility mapping, so the K forms split it and NFD keeps
    // it. Jamo U+1100 and U+1161 compose to one syllable. In the row with U+1D15E the marks are
    // already in canonical order and the note splits into two supplementary characters, so 5 units
    // grow to 7.
    const Case kCases[] = {
        {ZRUnicodeNormaliseNFKD, "NFKD", u"\uFB01", u"fi"},
        {ZRUnicodeNormaliseNFD, "NFD", u"\uFB01", u"\uFB01"},
        {ZRUnicodeNormaliseNFKC, "NFKC", u"\uFB01", u"fi"},
        {ZRUnicodeNormaliseNFC, "NFC", u"e\u0301", u"\u00E9"},
        {ZRUnicodeNormaliseNFD, "NFD", u"\u00E9", u"e\u0301"},
        {ZRUnicodeNormaliseNFC, "NFC", u"", u""},
        {ZRUnicodeNormaliseNFC, "NFC", u"\u1100\u1161", u"\uAC00"},
        {ZRUnicodeNormaliseNFKD, "NFKD", u"\uFDFA", u"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
        {ZRUnicodeNormaliseNFD, "NFD", u"a\u0323\u0302\U0001D15E", u"a\u0323\u0302\U0001D157\U0001D165"},
        {ZRUnicodeNormaliseNFC, "NFC", u"\xD800x", u"\xD800x"},  // a lone surrogate passes through
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.form << " of " << c.text.size() << " units");
        EXPECT_EQ(Apply(c.transform, c.text), c.expected);
    }
}

TEST(Normalisation, FailedAllocationLeavesOutOfMemoryPending)
{
    // NFKD of U+FDFA grows eighteenfold, so the first guess is too small and a second block is made.
    const std::u16string text = u"\uFDFA";
    // The loop fails the first allocation, then the second, and so on, until a run finishes before
    // reaching the armed one. It therefore covers each allocation without fixing their number
    // here.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        char16_t* out = nullptr;
        uint32_t count = 0;
        ZRTestingFailAllocation(nth);
        bool done = ZRUnicodeNormaliseNFKD(text.data(), 1, &out, &count);
        // This must be read before the next line disarms the counter. An armed failure that is no
        // longer pending has been used up, so an allocation really failed in this run.
        bool failed = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (done) {
            // Success is allowed only when no allocation failed; a transform that swallowed a
            // failure and returned true would be caught here.
            EXPECT_FALSE(failed);
            EXPECT_EQ(count, 18u);
            ZRMemoryDeallocate(out);
            break;
        }
        EXPECT_TRUE(ZRErrorIsPending());
        // A failed call leaves the output null, so there is no block to free on this path.
        EXPECT_EQ(out, nullptr);
        // Without this reset the pending check of the next round could pass on the error of this
        // one.
        ZRErrorReset();
    }
}

TEST(CaseMapping, LocaleRules)
{
    struct Case { const char* locale; bool upper; std::u16string text; std::u16string expected; };
    // These are full mappings, so lengths may change: the 6 units of the first row become 7, and
    // U+0130 lowers to i plus U+0307. The locale decides the partner of i, and a sigma at the end
    // of a word lowers to U+03C2 instead of U+03C3.
    const Case kCases[] = {
        {"en_US", true, u"stra\u00DFe", u"STRASSE"},
        {"en_US", false, u"STRASSE", u"strasse"},
        {"en_US", true, u"i", u"I"},
        {"tr_TR", true, u"i", u"\u0130"},
        {"tr_TR", false, u"I", u"\u0131"},
        {"en_US", false, u"\u0130", u"i\u0307"},
        {"en_US", false, u"\u039F\u0394\u039F\u03A3", u"\u03BF\u03B4\u03BF\u03C2"},  // final sigma
        {"en_US", true, u"\uFB01", u"FI"},
        {"en_US", true, u"\U00010428", u"\U00010400"},
        {"en_US", true, u"", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.locale << (c.upper ? " upper" : " lower") << " of "
                                        << c.text.size() << " units");
        ZRLocaleRef locale;
        ASSERT_TRUE(ZRLocaleCreateWithCString(c.locale, &locale));
        char16_t* out = nullptr;
        uint32_t count = 0;
        auto map = c.upper ? ZRUnicodeUppercase : ZRUnicodeLowercase;
        ASSERT_TRUE(map(locale, c.text.data(), uint32_t(c.text.size()), &out, &count));
        EXPECT_EQ(out[count], 0);
        EXPECT_EQ(std::u16string(out, count), c.expected);
        ZRMemoryDeallocate(out);
        ZRLocaleRelease(locale);
    }
    // An empty text may come without units, as the other services take it.
    for (auto map : {ZRUnicodeUppercase, ZRUnicodeLowercase}) {
        char16_t* out = nullptr;
        // The count starts at 1 so that the zero below proves the call wrote it. The output must
        // still be a real block holding just the terminator.
        uint32_t count = 1;
        ASSERT_TRUE(map(kZRDefaultLocale, nullptr, 0, &out, &count));
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(out[0], 0);
        ZRMemoryDeallocate(out);
    }
}

TEST(CaseMapping, FoldIsSimpleLowercase)
{
    struct Case { std::u16string text; std::u16string expected; };
    // The fold takes no locale or context and maps one code point to one: U+0130 gives a bare i,
    // U+00DF stays single and a sigma becomes U+03C3 even at the end. Surrogate pairs fold as one
    // character, while a lone surrogate is kept.
    const Case kCases[] = {
        {u"\u0130", u"i"},
        {u"\u00DF", u"\u00DF"},
        {u"ABC xyz", u"abc xyz"},
        {u"\U00010400!", u"\U00010428!"},
        {u"\u03A3", u"\u03C3"},
        {u"\xDC00", u"\xDC00"},
        {u"", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " units starting " << std::hex
                                        << (c.text.empty() ? 0 : uint32_t(c.text[0])));
        EXPECT_EQ(Apply(ZRUnicodeFold, c.text), c.expected);
    }
}

TEST(Normalisation, BoundariesAndTheFixedBufferForm)
{
    struct Boundary {
        char32_t codepoint;
        bool before;
    };
    // The answer is false for a character that can combine with the one before it: an accent, a
    // vowel jamo or a trailing consonant. A leading consonant such as U+1100 starts a new
    // syllable, so it is true there.
    const Boundary kBoundaries[] = {
        {u'a', true}, {0x2FF, true}, {0x301, false}, {0x1161, false}, {0x11A8, false}, {0x1100, true}, {0x4E00, true},
    };
    for (const Boundary& b : kBoundaries) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(b.codepoint));
        EXPECT_EQ(ZRUnicodeHasNFCBoundaryBefore(b.codepoint), b.before);
    }

    // Five units compose to three: the accented e, one Hangul syllable and x. The capacity of 3
    // used below is thus smaller than the input but enough for the output.
    const std::u16string text = u"e\u0301\u1100\u1161x";
    char16_t buffer[8];
    uint32_t count = 0;
    ASSERT_TRUE(ZRUnicodeNormaliseNFCIntoBuffer(text.data(), uint32_t(text.size()), buffer, 3, &count));
    EXPECT_EQ(std::u16string(buffer, count), u"\u00E9\uAC00x");  // an exact fit needs no terminator
    EXPECT_FALSE(ZRUnicodeNormaliseNFCIntoBuffer(text.data(), uint32_t(text.size()), buffer, 2, &count));
    // A buffer that is too small is reported by the false result alone, with no error left
    // pending.
    EXPECT_FALSE(ZRErrorIsPending());
    const std::u16string expanding = u"\uFB2C";  // one unit whose NFC form has three
    ASSERT_TRUE(ZRUnicodeNormaliseNFCIntoBuffer(expanding.data(), 1, buffer, 3, &count));
    EXPECT_EQ(count, 3u);
}

TEST(CaseMapping, FailedAllocationLeavesOutOfMemoryPending)
{
    const std::u16string text = u"stra\u00DFe";
    for (auto map : {ZRUnicodeUppercase, ZRUnicodeLowercase}) {
        char16_t* out = nullptr;
        uint32_t count = 0;
        ZRTestingFailAllocation(1);
        EXPECT_FALSE(map(kZRDefaultLocale, text.data(), uint32_t(text.size()), &out, &count));
        ZRTestingFailAllocation(0);
        EXPECT_TRUE(ZRErrorIsPending());
        // Each failure is cleared at once, so the next pending check speaks only for its own call.
        ZRErrorReset();
    }
    // The fold has no locale parameter and so cannot join the loop over the two case maps.
    char16_t* out = nullptr;
    uint32_t count = 0;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRUnicodeFold(text.data(), uint32_t(text.size()), &out, &count));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
}

}  // namespace
