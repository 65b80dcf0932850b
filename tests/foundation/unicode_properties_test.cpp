// Character properties through the foundation's property indices: the index table's mapping onto
// ICU, the letter codes of the mapping and text operations, and whole-run evaluation with its
// result types.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/testing.h"
#include "foundation/unicode.h"

namespace {

// Checks property lookups first one code point at a time through the typed getters, then over
// UTF-16 runs through ZRUnicodeGetPropertyOfChars. Both routes take the same property code; the
// run call adds a result type, which fixes the element width of the buffer the caller supplies,
// one element per UTF-16 unit. Numeric indices select binary and integer properties, while ASCII
// letters select numeric values, mappings and texts. A pending error is the one state that can
// leak from test to test, so each expected failure is followed by ZRErrorReset.
TEST(UnicodeProperties, IndicesReachTheirProperties)
{
    // Binary properties expect 0 or 1 in value; the others expect ICU's own enum number for the
    // class, script or break type.
    struct Case { char32_t codepoint; uint32_t property; int32_t value; };
    // The mask row is the category row in another form: A has category 1, so its mask is 1 << 1,
    // which is 2. An index beyond the table reads as 0 and is not an error.
    static constexpr Case kCases[] = {
        {U'A', kZRUnicodePropertyAlphabetic, 1},
        {U'1', kZRUnicodePropertyAlphabetic, 0},
        {U' ', kZRUnicodePropertyWhiteSpace, 1},
        {U'a', kZRUnicodePropertyLowercase, 1},
        {U'a', kZRUnicodePropertyUppercase, 0},
        {U'_', kZRUnicodePropertyIdContinue, 1},
        {U'_', kZRUnicodePropertyIdStart, 0},
        {U'f', 48, 1},                                        // posix xdigit
        {U'g', 48, 0},
        {0x05D0, kZRUnicodePropertyBidiClass, 1},             // R
        {0x0627, kZRUnicodePropertyBidiClass, 13},            // AL
        {U'5', kZRUnicodePropertyBidiClass, 2},               // EN
        {U'A', kZRUnicodePropertyGeneralCategory, 1},         // Lu
        {0x0301, kZRUnicodePropertyCanonicalCombiningClass, 230},
        {0x0E01, kZRUnicodePropertyScript, 38},               // Thai
        {0x1F1E6, kZRUnicodePropertyGraphemeClusterBreak, 12},// regional indicator
        {U'(', kZRUnicodePropertyBidiPairedBracketType, 1},   // open
        {U'A', kZRUnicodePropertyGeneralCategoryMask, 1 << 1},
        {U'A', 95, 0},                                        // past the table
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint) << std::dec << " property "
                                        << c.property);
        EXPECT_EQ(ZRUnicodeGetIntegerProperty(c.codepoint, c.property), c.value);
        // Past the last binary index the yes/no query answers false even when the integer value
        // happens to be 1, as for the general category of A, so an enum value is never taken for a
        // yes.
        if (c.property <= kZRUnicodePropertyLastBinary)
            EXPECT_EQ(ZRUnicodeHasProperty(c.codepoint, c.property), c.value == 1);
        else
            EXPECT_FALSE(ZRUnicodeHasProperty(c.codepoint, c.property));
    }
}

TEST(UnicodeProperties, CodepointMappings)
{
    struct Case { char32_t codepoint; uint32_t code; char32_t mapping; };
    // U+0130 under R and U+00DF under U come back unchanged, although the text codes Z and ^ give
    // each of them two units; a single code point cannot carry such a result. That differs from
    // kZRUnicodeNoMapping, which answers a code that selects no mapping at all, such as the
    // numeric code P.
    static constexpr Case kCases[] = {
        {U'A', 'R', U'a'},       {U'A', 'S', U'a'},        {U'a', 'U', U'A'},
        {0x01C6, 'T', 0x01C5},   {U'(', 'Q', U')'},        {U'[', 'V', U']'},
        {0x0130, 'R', 0x0130},   {0x00DF, 'U', 0x00DF},    {U'A', 'P', kZRUnicodeNoMapping},
        {U'A', 'W', kZRUnicodeNoMapping}, {U'A', 'A', kZRUnicodeNoMapping},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint) << " " << char(c.code));
        EXPECT_EQ(ZRUnicodeGetCodepointMappingProperty(c.codepoint, c.code), c.mapping);
    }
}

TEST(UnicodeProperties, NumericValues)
{
    EXPECT_EQ(ZRUnicodeGetNumericProperty(U'7', 'P'), 7.0);
    EXPECT_EQ(ZRUnicodeGetNumericProperty(0x00BD, 'P'), 0.5);
    // This is ICU's marker for a character with no numeric value. It is a whole number that a
    // double holds exactly, so plain equality works.
    EXPECT_EQ(ZRUnicodeGetNumericProperty(U'x', 'P'), -123456789.0);
    // A code that is not numeric gives NaN, which keeps it apart from a character without a
    // number. NaN never equals itself, hence isnan.
    EXPECT_TRUE(std::isnan(ZRUnicodeGetNumericProperty(U'7', 'Q')));
}

TEST(UnicodeProperties, StringProperties)
{
    struct Case { char32_t codepoint; uint32_t code; const char16_t* text; };
    // Empty text and null mean different things: ] is a text code for which A has nothing to say,
    // while Y and the mapping code R do not select a text.
    const Case kCases[] = {
        {0x00DF, 'X', u"ss"},
        {0x00DF, '^', u"SS"},
        {0x0130, 'Z', u"i\u0307"},
        {0x00DF, '[', u"LATIN SMALL LETTER SHARP S"},
        {0x1F600, '[', u"GRINNING FACE"},
        {U'A', ']', u""},
        {U'A', 'Y', nullptr},
        {U'A', 'R', nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint) << " " << char(c.code));
        const char16_t* text = ZRUnicodeGetStringProperty(c.codepoint, c.code);
        // Building a std::u16string from a null pointer is undefined, so an unexpected null is
        // turned into a visible "(none)" that fails the comparison.
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_EQ(text == nullptr ? std::u16string(u"(none)") : std::u16string(text), c.text);
    }
}

TEST(UnicodeProperties, ValueNames)
{
    EXPECT_STREQ(ZRUnicodeGetPropertyValueName(kZRUnicodePropertyGeneralCategory, 1), "Uppercase_Letter");
    EXPECT_STREQ(ZRUnicodeGetPropertyValueName(kZRUnicodePropertyScript, 38), "Thai");
    // A number that names no value of the property gives null, so callers must test the result
    // before using it as a string.
    EXPECT_EQ(ZRUnicodeGetPropertyValueName(kZRUnicodePropertyGeneralCategory, 999), nullptr);
}

TEST(UnicodeProperties, Predicates)
{
    struct Case { char32_t codepoint; bool alphabetic, whitespace, punctuation, digit, idStart, idPart; };
    // Starting and continuing an identifier are separate questions: 7, the underscore and the
    // combining acute may continue one but not start it, and $ may do neither. The underscore also
    // counts as punctuation, while $ does not.
    static constexpr Case kCases[] = {
        {U'a',    true,  false, false, false, true,  true},
        {0x05D0,  true,  false, false, false, true,  true},
        {U'7',    false, false, false, true,  false, true},
        {0x0667,  false, false, false, true,  false, true},   // Arabic-Indic seven
        {0x00BD,  false, false, false, false, false, false},  // one half: numeric, not a digit
        {U' ',    false, true,  false, false, false, false},
        {0x3000,  false, true,  false, false, false, false},
        {U'-',    false, false, true,  false, false, false},
        {0x00AB,  false, false, true,  false, false, false},  // Pi
        {U'$',    false, false, false, false, false, false},
        {U'_',    false, false, true,  false, false, true},
        {0x0301,  false, false, false, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint));
        EXPECT_EQ(ZRUnicodeIsAlphabetic(c.codepoint), c.alphabetic);
        EXPECT_EQ(ZRUnicodeIsWhitespace(c.codepoint), c.whitespace);
        EXPECT_EQ(ZRUnicodeIsPunctuation(c.codepoint), c.punctuation);
        EXPECT_EQ(ZRUnicodeIsDecimalDigit(c.codepoint), c.digit);
        EXPECT_EQ(ZRUnicodeIsIdentifierStart(c.codepoint), c.idStart);
        EXPECT_EQ(ZRUnicodeIsIdentifierPart(c.codepoint), c.idPart);
    }
}

// A supplementary code point's result is written into both of its units.
TEST(UnicodeProperties, RunResultsCoverBothUnitsOfAPair)
{
    // The pair takes two units, so the text has 1 + 2 + 1 = 4. The lone surrogate comes last,
    // where no following unit could complete it.
    const std::u16string text = u"a\U0001D7D8\xD800";  // a, MATHEMATICAL DOUBLE-STRUCK DIGIT ZERO, lone surrogate
    const uint32_t count = uint32_t(text.size());
    ASSERT_EQ(count, 4u);

    std::vector<uint8_t> bytes(count);
    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, kZRUnicodePropertyAlphabetic,
                                            kZRUnicodeResultBinaryAsBytes, bytes.data()));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0}));

    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, kZRUnicodePropertyGeneralCategory,
                                            kZRUnicodeResultIntegerAsBytes, bytes.data()));
    // The two 9s show that the pair was decoded as one character; its halves looked up singly
    // would each give 18, as the last unit does.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 9, 9, 18}));  // Ll, Nd, Nd, Cs

    std::vector<double> numbers(count);
    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, 'P', kZRUnicodeResultNumericAsDoubles,
                                            numbers.data()));
    EXPECT_EQ(numbers[1], 0.0);
    EXPECT_EQ(numbers[2], 0.0);

    std::vector<float> floats(count);
    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, 'P', kZRUnicodeResultNumericAsFloats, floats.data()));
    // A float cannot hold -123456789 exactly and rounds it to -123456792; the literal rounds the
    // same way, so equality still holds.
    EXPECT_EQ(floats[0], -123456789.0f);

    std::vector<char32_t> mappings(count);
    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, 'U', kZRUnicodeResultMappingAs32Bits,
                                            mappings.data()));
    // Characters without an uppercase form map to themselves, and the lone surrogate passes
    // through rather than failing the run.
    EXPECT_EQ(mappings, (std::vector<char32_t>{U'A', 0x1D7D8, 0x1D7D8, 0xD800}));

    std::vector<const char16_t*> texts(count);
    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, '[', kZRUnicodeResultStringAsPointers,
                                            texts.data()));
    EXPECT_EQ(std::u16string(texts[0]), u"LATIN SMALL LETTER A");
    // Compares addresses, not contents: both units of the pair must share one text.
    EXPECT_EQ(texts[1], texts[2]);
    EXPECT_EQ(std::u16string(texts[1]), u"MATHEMATICAL DOUBLE-STRUCK DIGIT ZERO");
    // A unit without a name gets empty text, not null.
    EXPECT_EQ(std::u16string(texts[3]), u"");
    // An unknown text code does not fail the run. It succeeds and writes null to each element,
    // replacing the names left by the previous call.
    ASSERT_TRUE(ZRUnicodeGetPropertyOfChars(text.data(), count, 'Y', kZRUnicodeResultStringAsPointers,
                                            texts.data()));
    EXPECT_EQ(texts, (std::vector<const char16_t*>(count, nullptr)));
}

TEST(UnicodeProperties, RunResultsThatDoNotFitFail)
{
    struct Case { std::u16string text; uint32_t code; uint32_t resultType; };
    // Block 326 exceeds 255, the largest value a byte element can hold, so the run must fail
    // rather than store a truncated number.
    const Case kCases[] = {
        {u"\U00011F00", kZRUnicodePropertyBlock, kZRUnicodeResultIntegerAsBytes},   // Kawi: block 326
        {u"a", kZRUnicodePropertyAlphabetic, 8},                                    // no such result type
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " type " << c.resultType);
        // Sixteen bytes give both units of the longer text room for an element of up to eight
        // bytes.
        uint64_t out[2] = {};
        EXPECT_FALSE(ZRUnicodeGetPropertyOfChars(c.text.data(), uint32_t(c.text.size()), c.code, c.resultType, out));
        EXPECT_TRUE(ZRErrorIsPending());
        // Without the reset, the error from the first case would still be pending and would
        // satisfy the check in the second.
        ZRErrorReset();
    }
    uint16_t wide[2];
    // The same character and property succeed with 16-bit elements, which shows that the width
    // alone caused the failure above.
    EXPECT_TRUE(ZRUnicodeGetPropertyOfChars(u"\U00011F00", 2, kZRUnicodePropertyBlock,
                                            kZRUnicodeResultIntegerAs16Bits, wide));
    EXPECT_GT(wide[0], 255);
}

TEST(UnicodeProperties, RunTextsFailCleanlyWithoutMemory)
{
    const std::u16string text = u"ab";
    const char16_t* texts[2];
    // Armed directly before the call, so that the memory needed for the name texts is what gets
    // refused. The contents of texts are not examined after the failure.
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRUnicodeGetPropertyOfChars(text.data(), 2, '[', kZRUnicodeResultStringAsPointers, texts));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
}

}  // namespace
