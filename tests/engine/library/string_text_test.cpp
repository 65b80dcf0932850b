// Text bodies of the script library called directly: offsets, match/replace/filter, characters
// and case, encodings and code point properties, the string operators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/testing.h"
#include "library/format_and_merge.h"
#include "library/regex.h"
#include "library/string_characters.h"
#include "library/string_encodings.h"
#include "library/string_matching.h"
#include "library/string_offsets.h"
#include "library/string_operators.h"

namespace {

// Keeps the bytes as given, so "\xE9" stays one native byte and the tests of native storage can
// start from here. The check is EXPECT and not ASSERT because ASSERT returns without a value and
// compiles only in void functions; after a failed creation the caller still gets whatever the
// reference holds.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// The length counts UTF-16 units, so U+1F600 counts as two. Lone surrogates are passed on as they
// are, which the failure rows below rely on.
ZRAutoRef<ZRStringRef> Utf16(const std::u16string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateUnicodeWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// Turns a result into text that outlives it: the std::string is a copy, so the value may be
// released afterwards. The copy ends at the first zero byte.
std::string Str(ZRValueRef value)
{
    // The casts check nothing, so the type code has to decide first; whatever is not a number is
    // taken to be a string. Going through int64_t drops the fraction and prints 3.0 as "3", where
    // std::to_string of the real would give "3.000000".
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeNumber)
        return std::to_string(int64_t(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(value))));
    return ZRStringGetCString(reinterpret_cast<ZRStringRef>(value));
}

// Copies the data, so the vector stays valid when the same reference is later filled with another
// result, and a mismatch prints byte by byte.
std::vector<uint8_t> Bytes(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    return std::vector<uint8_t>(bytes, bytes + ZRDataGetLength(data));
}

// Adds nothing to Text: line breaks stay as they are written, and splitting is left to the
// function under test.
ZRAutoRef<ZRStringRef> Lines(const std::string& text)
{
    return Text(text);
}

#include "unicode_oracle.inc"

// A UTF-32 text as a string.
ZRAutoRef<ZRStringRef> FromUtf32(const char32_t* text)
{
    // The zero ends the loop, so a text that contains U+0000 cannot be passed in this form.
    std::u16string units;
    for (; *text != 0; ++text) {
        char16_t pair[2];
        // The array is filled while the arguments are evaluated, before append reads it, and only
        // the reported number of units is taken: one for U+00E9, two (D83D DE00) for U+1F600. The
        // rest of the array stays uninitialised and unread.
        units.append(pair, ZRStringCodepointToSurrogates(*text, pair));
    }
    return Utf16(units);
}

// Tests that call a body expected to fail, or any body that compiles a pattern, need this fixture,
// because the error list and the regex cache are shared by the whole process and outlive a test.
class TextBodies : public testing::Test {
protected:
    void TearDown() override
    {
        ZRRegexCacheClear();
        // Without this, FirstErrorCode in a later test would read the line left by an earlier one,
        // since it looks at the front of the list.
        ZRErrorListClear(&ZRexecerrors);
    }
    // The code of the first error line, 0 when there is none.
    static int FirstErrorCode()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        // atoi takes the leading digits and stops at the first other character, so only the number
        // that opens the text counts. Errors add up, so a test that provokes several and wants
        // each code clears the list in between.
        return std::atoi(ZRStringGetCString(text.Get()));
    }
};

}  // namespace

// All bodies share one signature, so one table drives them by function pointer. Results are
// counted from the end of the skipped part: "c" in "abcabc" with 3 skipped is searched in the
// second "abc" and gives 3, not 6.
TEST_F(TextBodies, OffsetsCountFromTheFirstChunkAfterTheSkip)
{
    using Body = void (*)(ZRExecContext&, ZRStringRef, ZRStringRef, uint32_t, uint32_t&);
    // "whole" is the text searched, while "whole_" is the whole-matches setting of the context;
    // the two are unrelated. "r" is the expected offset, 0 meaning not found.
    struct Case { const char* what; Body body; const char* part; const char* whole; uint32_t skip; bool whole_; uint32_t r; };
    // With whole matches a chunk has to equal the part, without them it has to contain it: "cd" in
    // "ab cde cd" is word 3 or word 2. In "b\nab\nb" with one line skipped, "ab" does not count as
    // whole and the last line is number 2 of those left. "C" finds "c" because a new context
    // ignores case.
    const Case kCases[] = {
        {"offset", ZRStringsEvalOffset, "c", "abcabc", 0, false, 3},
        {"offset", ZRStringsEvalOffset, "c", "abcabc", 3, false, 3},
        {"offset", ZRStringsEvalOffset, "x", "abc", 0, false, 0},
        {"offset", ZRStringsEvalOffset, "", "abc", 0, false, 0},
        {"offset", ZRStringsEvalOffset, "C", "abcabc", 4, false, 2},
        {"line", ZRStringsEvalLineOffset, "b", "a\nb\nbb", 0, false, 2},
        {"line", ZRStringsEvalLineOffset, "b", "ab\nb", 0, true, 2},
        {"line", ZRStringsEvalLineOffset, "b", "ab\nb", 0, false, 1},
        {"line", ZRStringsEvalLineOffset, "b", "ab\nbc", 0, true, 0},
        {"line", ZRStringsEvalLineOffset, "b", "b\nab\nb", 1, true, 2},
        {"item", ZRStringsEvalItemOffset, "c", "a,b,c", 1, false, 2},
        {"item", ZRStringsEvalItemOffset, "c", "a,b,c", 3, false, 0},
        {"word", ZRStringsEvalWordOffset, "cd", "ab cde cd", 0, true, 3},
        {"word", ZRStringsEvalWordOffset, "cd", "ab cde cd", 0, false, 2},
        {"token", ZRStringsEvalTokenOffset, "+", "a + b", 0, false, 2},
        {"codepoint", ZRStringsEvalCodepointOffset, "b", "abc", 0, true, 2},
        // No text has that many chunks to skip.
        {"word", ZRStringsEvalWordOffset, "b", "a b c b", 0xFFFFFFFF, false, 0},
        {"codeunit", ZRStringsEvalCodeunitOffset, "b", "abcb", 0xFFFFFFFF, false, 0},
        {"paragraph", ZRStringsEvalParagraphOffset, "b", "a\nb", 0xFFFFFFFF, true, 0},
        {"line", ZRStringsEvalLineOffset, "b", "a\nb", 0xFFFFFFFF, false, 0},
        {"offset", ZRStringsEvalOffset, "b", "abcb", 0xFFFFFFFF, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.part << " in " << c.whole << " skip " << c.skip);
        // The setting below stays with the context, so a shared one would carry it from row to
        // row.
        ZRExecContext ctxt;
        ctxt.SetWholeMatches(c.whole_);
        // No row expects 99, so a body that returns without setting the result is noticed.
        uint32_t r = 99;
        // The temporary strings live until the end of the full expression, so the pointers from
        // Get hold for the whole call.
        c.body(ctxt, Text(c.part).Get(), Text(c.whole).Get(), c.skip, r);
        EXPECT_EQ(r, c.r);
        EXPECT_FALSE(ctxt.HasError());
    }
}

TEST_F(TextBodies, OffsetCountsCharactersAndByteOffsetBytes)
{
    ZRExecContext ctxt;
    uint32_t r = 0;
    // e + combining acute is one character, so "x" is the third.
    ZRStringsEvalOffset(ctxt, Text("x").Get(), Utf16(u"ae\u0301x").Get(), 0, r);
    EXPECT_EQ(r, 3u);
    ZRAutoRef<ZRDataRef> whole, part, empty;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("abcabc"), 6, whole.Out()));
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("ca"), 2, part.Out()));
    ASSERT_TRUE(ZRDataCreateWithBytes(nullptr, 0, empty.Out()));
    // In "abcabc" the bytes "ca" start at byte 3. With 3 bytes skipped only "abc" is left, and an
    // occurrence that began before that point no longer counts, so the next call gives 0.
    ZRStringsEvalByteOffset(ctxt, part.Get(), whole.Get(), 0, r);
    EXPECT_EQ(r, 3u);
    ZRStringsEvalByteOffset(ctxt, part.Get(), whole.Get(), 3, r);
    EXPECT_EQ(r, 0u);
    // An empty part is never found, the same rule as for an empty text in the table above.
    ZRStringsEvalByteOffset(ctxt, empty.Get(), whole.Get(), 0, r);
    EXPECT_EQ(r, 0u);
}

TEST_F(TextBodies, MatchTextAndMatchChunkFillGroups)
{
    ZRExecContext ctxt;
    // The bodies put values into these slots and the caller owns them, so each must be released
    // once.
    ZRValueRef results[3] = {};
    bool r = false;
    // Two groups for three slots: the search stops at the first match, and the slot left over
    // receives an empty string.
    ZRStringsEvalMatchText(ctxt, Text("2017-03-14").Get(), Text("(\\d+)-(\\d+)").Get(), results, 3, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(Str(results[0]), "2017");
    EXPECT_EQ(Str(results[1]), "03");
    EXPECT_EQ(Str(results[2]), "");
    // The exchange empties the slot along with the release, so no stale pointer is left when the
    // next call fills the same array.
    for (ZRValueRef& value : results)
        ZRValueRelease(std::exchange(value, nullptr));

    // Each group takes two slots, its first and last position. "c" is the third character and one
    // long, so both are 3; there is no second group, so the third slot is empty text.
    ZRStringsEvalMatchChunk(ctxt, Text("abcd").Get(), Text("b(c)").Get(), results, 3, r);
    ASSERT_TRUE(r);
    EXPECT_EQ(Str(results[0]), "3");
    EXPECT_EQ(Str(results[1]), "3");
    EXPECT_EQ(Str(results[2]), "");
    for (ZRValueRef& value : results)
        ZRValueRelease(std::exchange(value, nullptr));

    // Character positions, not code units.
    ZRStringsEvalMatchChunk(ctxt, Utf16(u"e\u0301xy").Get(), Text("(xy)").Get(), results, 2, r);
    ASSERT_TRUE(r);
    // The accented e is one character made of two units, so "xy" covers characters 2 to 3; counted
    // in units it would be 3 to 4.
    EXPECT_EQ(Str(results[0]), "2");
    EXPECT_EQ(Str(results[1]), "3");
    for (ZRValueRef& value : results)
        ZRValueRelease(std::exchange(value, nullptr));

    ZRStringsEvalMatchText(ctxt, Text("abc").Get(), Text("(x)").Get(), results, 1, r);
    EXPECT_FALSE(r);
    // A failed match still fills the slot, with empty text, so it has to be released as after a
    // success.
    EXPECT_EQ(Str(results[0]), "");
    ZRValueRelease(results[0]);

    // The group is never closed, so the pattern does not compile. No slots are offered, so there
    // is nothing to release afterwards. The replace function reports the same kind of failure with
    // 501 instead of 301.
    ZRStringsEvalMatchText(ctxt, Text("abc").Get(), Text("(").Get(), results, 0, r);
    EXPECT_TRUE(ctxt.HasError());
    EXPECT_EQ(FirstErrorCode(), 301);
}

TEST_F(TextBodies, ReplaceTextStopsAtAnEmptyMatchAndAfterAnAnchoredOne)
{
    struct Case { const char* text; const char* pattern; const char* with; const char* result; };
    // "^a" replaces only the first "a" of "aaa", since the next search starts past the beginning
    // of the text. "x*" matches nothing at the start of "abc", and that empty match ends the loop
    // with the text unchanged. The replacement is inserted literally, so "\\1" does not stand for
    // a group. In "bb" the second "b" still sees the original "b" before it, not the "x", and
    // stays.
    static constexpr Case kCases[] = {
        {"aaa", "a", "b", "bbb"},
        {"aaa", "^a", "b", "baa"},
        {"abc", "x*", "y", "abc"},
        {"a1b22c", "[0-9]+", "#", "a#b#c"},
        {"abc", "b", "\\1", "a\\1c"},
        {"", "a", "b", ""},
        // Each search after a replacement still sees the text before it.
        {"xx", "\\bx", "y", "yx"},
        {"bb", "(?<!b)b", "x", "xb"},
        {"ab", "(?<=a)b|a", "_", "__"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " in " << c.text);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        ZRStringsEvalReplaceText(ctxt, Text(c.text).Get(), Text(c.pattern).Get(), Text(c.with).Get(), out.Out());
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_STREQ(ZRStringGetCString(out.Get()), c.result);
    }
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> out;
    ZRStringsEvalReplaceText(ctxt, Text("a").Get(), Text("[").Get(), Text("b").Get(), out.Out());
    EXPECT_TRUE(ctxt.HasError());
    EXPECT_EQ(FirstErrorCode(), 501);
}

// The subject keeps its storage, and a result whose every piece is native is stored native, so
// that later searches of either take the native way.
TEST_F(TextBodies, ReplaceTextKeepsNativeTextNative)
{
    // Texts are written in UTF-16 for every row; "wide" tells whether the subject stays that way
    // or is first turned into a native copy.
    struct Case {
        bool wide;
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* with;
        bool nativeResult;
    };
    static const Case kCases[] = {
        {false, u"a caf\u00E9 b", u"a", u"x", true},
        {false, u"a caf\u00E9 b", u"\u00E9", u"\u2192", false},
        {false, u"a caf\u00E9 b", u"z", u"x", true},
        {true, u"a\u2192b", u"\u2192", u"-", true},
        {true, u"a\u2192b", u"b", u"-", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> text = Utf16(c.text), with = Utf16(c.with), out;
        if (!c.wide) {
            // Only the subject is converted. Pattern and replacement are still built from UTF-16,
            // so a native result also shows that their form does not spread to it.
            ASSERT_TRUE(ZRStringNativeCopy(Utf16(c.text).Get(), text.Out()));
        }
        ZRStringsEvalReplaceText(ctxt, text.Get(), Utf16(c.pattern).Get(), with.Get(), out.Out());
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_EQ(ZRStringIsNative(text.Get()), !c.wide);
        EXPECT_EQ(ZRStringIsNative(out.Get()), c.nativeResult);
    }
}

TEST_F(TextBodies, ReplaceTextFailsCleanlyWhenMemoryRunsOut)
{
    // Created before any failure is armed, so the allocations counted in the loop are those made
    // while the call runs.
    ZRAutoRef<ZRStringRef> text = Text("a caf\xE9 a"), pattern = Text("a"), with = Text("xy");
    // Each pass lets a later allocation fail, so every failure point is reached in turn. Once the
    // call needs fewer than nth allocations it succeeds and the test ends; the limit of 99 only
    // stops a call that never does.
    for (uint64_t nth = 1; nth < 100; ++nth) {
        SCOPED_TRACE(nth);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        ZRTestingFailAllocation(nth);
        ZRStringsEvalReplaceText(ctxt, text.Get(), pattern.Get(), with.Get(), out.Out());
        // Disarmed before the checks, which may allocate themselves and must not be hit.
        ZRTestingFailAllocation(0);
        // A failure has to show in the context's status; an error left pending would be blamed on
        // a later, unrelated call.
        EXPECT_FALSE(ZRErrorIsPending());
        EXPECT_TRUE(ZRStringIsNative(text.Get()));
        // Success must give the complete text: the three "a" of "a caf\xE9 a" each become "xy",
        // including the one inside the word. Leaving the loop any other way is reported as a
        // failure below.
        if (ctxt.GetStatus() == kZRExecStatusNormal) {
            EXPECT_STREQ(ZRStringGetCString(out.Get()), "xy cxyf\xE9 xy");
            return;
        }
    }
    ADD_FAILURE() << "never succeeded";
}

// A native subject keeps its storage through the pattern functions and the regex filter, so that
// later searches of the variable take the native way; the answers are those of UTF-16 text.
TEST_F(TextBodies, MatchAndFilterKeepNativeTextNative)
{
    enum class Op { kMatchText, kMatchChunk, kFilter };
    struct Case {
        Op op;
        ZRStringOptions options;
        const char* text;
        const char* pattern;
        const char* result;  // the first group, its first position, or the kept lines
    };
    // The dot has to take \xE9 as one character. With exact options "CAF\xC9" does not match
    // "caf\xE9", so the answer is empty. The byte \x80 is found by its code point, 20AC, so
    // patterns work on characters and not on raw bytes; it is the fifth character, after \xE9, t,
    // \xE9 and the space. The caseless row keeps "TH\xC9" for "^th".
    static constexpr Case kCases[] = {
        {Op::kMatchText, kZRStringOptionExact, "le caf\xE9 noir", "(caf.) ", "caf\xE9"},
        {Op::kMatchText, kZRStringOptionExact, "le caf\xE9 noir", "(CAF\xC9)", ""},
        {Op::kMatchChunk, kZRStringOptionExact, "\xE9t\xE9 \x80 fin", "(\\x{20AC})", "5"},
        {Op::kFilter, kZRStringOptionExact, "caf\xE9\nth\xE9\nlait", "^th", "th\xE9"},
        {Op::kFilter, kZRStringOptionCaseless, "caf\xE9\nTH\xC9\nlait", "^th", "TH\xC9"},
        {Op::kFilter, kZRStringOptionNormalized, "caf\xE9", "f\xE9", "caf\xE9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
        ZRExecContext ctxt;
        ctxt.SetStringOptions(c.options);
        // Held in a variable, not a temporary, because its storage is examined after the call.
        ZRAutoRef<ZRStringRef> text = Text(c.text);
        ZRValueRef results[2] = {};
        bool r = false;
        std::string answer;
        switch (c.op) {
        case Op::kMatchText:
            ZRStringsEvalMatchText(ctxt, text.Get(), Text(c.pattern).Get(), results, 1, r);
            answer = Str(results[0]);
            break;
        case Op::kMatchChunk:
            ZRStringsEvalMatchChunk(ctxt, text.Get(), Text(c.pattern).Get(), results, 2, r);
            answer = Str(results[0]);
            break;
        case Op::kFilter: {
            ZRAutoRef<ZRStringRef> out;
            // The two flags select keeping the matching pieces and splitting into lines; with the
            // first one true the matching pieces would be dropped instead.
            ZRStringsExecFilterRegex(ctxt, text.Get(), false, false, Text(c.pattern).Get(), out.Out());
            answer = ZRStringGetCString(out.Get());
            break;
        }
        }
        // The answer is already a copy. Releasing comes before the ASSERT, which leaves the test
        // at once and would leak the values.
        for (ZRValueRef value : results)
            ZRValueRelease(value);
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_EQ(answer, c.result);
        EXPECT_TRUE(ZRStringIsNative(text.Get()));
    }
}

// The text a function reads but does not own (a format, a pattern, a text to decompose) may be a
// literal's constant or a variable's value: native, it stays native for its other holders, and its
// text is unchanged; the answers are those of UTF-16 text.
TEST_F(TextBodies, ReadArgumentsKeepTheirNativeStorage)
{
    enum class Op { kFormat, kMatchText, kMatchChunk, kReplaceText, kFilter, kNormalize };
    struct Case {
        Op op;
        const char* argument;  // the native text read: the format, the pattern or the text
        const char* other;     // the subject, the format's value or the normal form
        const char* result;
    };
    // "\xE9+" takes both accented letters in one match, so "caf\xE9\xE9" becomes "cafe" and not
    // "cafee". NFD splits \xE9 into "e" and U+0301, which is CC 81 in UTF-8. NFKD also breaks up
    // the one-half sign \xBD into "1", U+2044 and "2".
    static constexpr Case kCases[] = {
        {Op::kFormat, "caf\xE9 %s\n", "noir", "caf\xE9 noir\n"},
        {Op::kMatchText, "(caf.)", "le caf\xE9", "caf\xE9"},
        {Op::kMatchChunk, "(\xE9)", "caf\xE9", "4"},
        {Op::kReplaceText, "\xE9+", "caf\xE9\xE9", "cafe"},
        {Op::kFilter, "^th\xE9", "caf\xE9\nth\xE9", "th\xE9"},
        {Op::kNormalize, "caf\xE9", "NFD", "cafe\xCC\x81"},
        {Op::kNormalize, "\xBD\xE9", "NFKD", "1\u20442e\u0301"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> argument = Text(c.argument), other = Text(c.other);
        ZRAutoRef<ZRStringRef> out;
        ZRValueRef results[2] = {};
        bool r = false;
        switch (c.op) {
        case Op::kFormat: {
            // The array only borrows the value; "other" keeps the ownership, so there is nothing
            // to release here.
            ZRValueRef values[] = {other.Get()};
            ZRStringsEvalFormat(ctxt, argument.Get(), values, 1, out.Out());
            break;
        }
        case Op::kMatchText:
            // The argument is the pattern here and "other" the subject, the reverse of the roles
            // in the previous test, because the storage checked at the end is the pattern's.
            ZRStringsEvalMatchText(ctxt, other.Get(), argument.Get(), results, 1, r);
            break;
        case Op::kMatchChunk:
            ZRStringsEvalMatchChunk(ctxt, other.Get(), argument.Get(), results, 2, r);
            break;
        case Op::kReplaceText:
            ZRStringsEvalReplaceText(ctxt, other.Get(), argument.Get(), Text("e").Get(), out.Out());
            break;
        case Op::kFilter:
            ZRStringsExecFilterRegex(ctxt, other.Get(), false, false, argument.Get(), out.Out());
            break;
        case Op::kNormalize:
            ZRStringsEvalNormalizeText(ctxt, argument.Get(), other.Get(), out.Out());
            break;
        }
        std::string answer;  // native text, UTF-8 for the normal forms
        // The match functions write to the slots and leave "out" null, which is how the branches
        // tell the results apart. Decomposed text is compared in UTF-8 because a combining accent
        // need not have a native form.
        if (c.op == Op::kNormalize && out.Get() != nullptr) {
            char* utf8;
            ASSERT_TRUE(ZRStringConvertToUTF8String(out.Get(), &utf8));
            answer = utf8;
            // The converted buffer belongs to the caller. It can be freed here because the answer
            // has copied it.
            ZRMemoryDeallocate(utf8);
        } else if (out.Get() != nullptr) {
            answer = Str(out.Get());
        } else if (results[0] != nullptr) {
            answer = Str(results[0]);
        }
        for (ZRValueRef value : results)
            ZRValueRelease(value);
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_EQ(answer, c.result);
        EXPECT_TRUE(ZRStringIsNative(argument.Get()));
        // Storage alone would not show a changed text, so the argument is also compared with a new
        // string made from the same bytes, exactly, so that a change of case counts too.
        EXPECT_TRUE(ZRStringIsEqualTo(argument.Get(), Text(c.argument).Get(), kZRStringOptionExact));
    }
}

TEST_F(TextBodies, MatchTextOfNativeTextFailsCleanlyWhenMemoryRunsOut)
{
    ZRAutoRef<ZRStringRef> text = Text("un caf\xE9 noir"), pattern = Text("(caf.)");
    for (uint64_t nth = 1; nth < 100; ++nth) {
        SCOPED_TRACE(nth);
        ZRExecContext ctxt;
        ZRValueRef results[1] = {};
        bool r = false;
        ZRTestingFailAllocation(nth);
        ZRStringsEvalMatchText(ctxt, text.Get(), pattern.Get(), results, 1, r);
        ZRTestingFailAllocation(0);
        EXPECT_FALSE(ZRErrorIsPending());
        EXPECT_TRUE(ZRStringIsNative(text.Get()));
        // Normal status is not enough here: the match must also be found before the text of the
        // group is checked.
        if (ctxt.GetStatus() == kZRExecStatusNormal && r) {
            EXPECT_EQ(Str(results[0]), "caf\xE9");
            ZRValueRelease(results[0]);
            return;
        }
        // The array is declared anew in each pass, so whatever a failed attempt left in the slot
        // must be released now. The list is cleared so that reports do not pile up over the
        // passes.
        ZRValueRelease(results[0]);
        ZRErrorListClear(&ZRexecerrors);
    }
    ADD_FAILURE() << "never succeeded";
}

TEST_F(TextBodies, FilterKeepsPiecesByPattern)
{
    struct Case { const char* source; bool regex; bool without; bool items; const char* pattern; const char* result; };
    // With lines, the comma in "a,b" does not split. "?*" needs at least one character, so
    // dropping its matches from "a\n\nb\n" leaves the one empty line, which appears as "\n".
    // Keeping them in "a\nb\n" gives "a\nb" without the final break. A regex may match inside a
    // piece: "an" keeps "Banana". "^[a-c]" drops all three lines, "Banana" too, since case is
    // ignored by default.
    static constexpr Case kCases[] = {
        {"a,b\nc", false, false, false, "a*", "a,b"},
        {"a\n\nb\n", false, true, false, "?*", "\n"},
        {"a\nb\n", false, false, false, "?*", "a\nb"},
        {"x1,y,x2", false, false, true, "x*", "x1,x2"},
        {"apple\nBanana\ncherry", true, false, false, "an", "Banana"},
        {"apple\nBanana\ncherry", true, true, false, "^[a-c]", ""},
        {"", false, true, false, "?*", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " on " << c.source);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        if (c.regex)
            ZRStringsExecFilterRegex(ctxt, Lines(c.source).Get(), c.without, c.items, Text(c.pattern).Get(),
                                     out.Out());
        else
            ZRStringsExecFilterWildcard(ctxt, Lines(c.source).Get(), c.without, c.items, Text(c.pattern).Get(),
                                        out.Out());
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_STREQ(ZRStringGetCString(out.Get()), c.result);
    }
}

TEST_F(TextBodies, CharactersAndNumbers)
{
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> text;
    // Above U+FFFF the code point is split: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits
    // give D83D and lower ten bits DE00.
    ZRStringsEvalNumToCodepoint(ctxt, 0x1F600, text.Out());
    ASSERT_EQ(ZRStringGetLength(text.Get()), 2u);
    EXPECT_EQ(ZRStringGetCharAtIndex(text.Get(), 0), 0xD83D);
    EXPECT_EQ(ZRStringGetCharAtIndex(text.Get(), 1), 0xDE00);
    // One past the last code point, so the replacement character comes back instead of an error.
    ZRStringsEvalNumToCodepoint(ctxt, 0x110000, text.Out());
    EXPECT_EQ(ZRStringGetCharAtIndex(text.Get(), 0), 0xFFFD);
    // 256 does not fit in one byte and gives "?".
    ZRStringsEvalNumToNativeChar(ctxt, 256, text.Out());
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "?");

    // Starts at 9 so that the 0 for an empty text must come from the call.
    uint32_t u = 9;
    ZRStringsEvalNativeCharToNum(ctxt, Text("").Get(), u);
    EXPECT_EQ(u, 0u);
    ZRStringsEvalCodepointToNum(ctxt, Utf16(u"\U0001F600").Get(), u);
    EXPECT_EQ(u, 0x1F600u);
    // Exactly one code point is accepted; two letters are an error.
    ZRStringsEvalCodepointToNum(ctxt, Text("ab").Get(), u);
    EXPECT_TRUE(ctxt.HasError());
    // The context is used again below, and the error status would otherwise stay set for the
    // remaining calls.
    ctxt.SetStatus(kZRExecStatusNormal);

    int32_t i = 0;
    ZRStringsEvalByteToNum(ctxt, Text("ab").Get(), i);
    EXPECT_EQ(FirstErrorCode(), 667);
    ctxt.SetStatus(kZRExecStatusNormal);
    ZRStringsEvalLength(ctxt, Utf16(u"e\u0301a").Get(), i);
    EXPECT_EQ(i, 2);

    // One byte with "useUnicode": nothing is read past the data.
    ZRAutoRef<ZRValueRef> number;
    ctxt.SetUseUnicode(true);
    ZRStringsEvalCharToNum(ctxt, Text("A").Get(), number.Out());
    EXPECT_EQ(ZRNumberFetchAsUnsignedInteger(reinterpret_cast<ZRNumberRef>(number.Get())), 4294967295u);
    // With Unicode on, two bytes form one unit, low byte first: 0x41 and 0x42 read as 0x4241. The
    // reverse call writes 0x20AC as AC 20.
    ZRStringsEvalCharToNum(ctxt, Text("AB").Get(), number.Out());
    EXPECT_EQ(ZRNumberFetchAsUnsignedInteger(reinterpret_cast<ZRNumberRef>(number.Get())), 0x4241u);
    ZRStringsEvalNumToChar(ctxt, 0x20AC, number.Out());
    EXPECT_EQ(Bytes(reinterpret_cast<ZRDataRef>(number.Get())), (std::vector<uint8_t>{0xAC, 0x20}));
    ctxt.SetUseUnicode(false);
    // Without Unicode only the first byte counts, so "AB" gives 65, the code of "A".
    ZRStringsEvalCharToNum(ctxt, Text("AB").Get(), number.Out());
    EXPECT_EQ(ZRNumberFetchAsUnsignedInteger(reinterpret_cast<ZRNumberRef>(number.Get())), 65u);

    // The result can be longer than the input: the sharp s becomes "SS", so six characters turn
    // into seven.
    ZRStringsEvalUpper(ctxt, Utf16(u"stra\u00DFe").Get(), text.Out());
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "STRASSE");
    ZRStringsEvalLower(ctxt, Text("ABC").Get(), text.Out());
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "abc");
}

TEST_F(TextBodies, EncodingNamesReduceToTwelveEntries)
{
    struct Case { const char* name; int encoding; };
    // -1 marks a name that must be refused. Case, spaces and hyphens make no difference, and
    // "utf08" is taken as UTF-8 although "utf-80" is not. A common alias such as "latin-1" is
    // refused even though "ISO-8859-1" is known.
    static constexpr Case kCases[] = {
        {"UTF-8", kZRStringEncodingUTF8}, {"utf 8", kZRStringEncodingUTF8}, {"Utf8", kZRStringEncodingUTF8},
        {"ISO-8859-1", 3}, {"UTF-16LE", kZRStringEncodingUTF16LE}, {"utf-32BE", kZRStringEncodingUTF32BE},
        {"CP1252", kZRStringEncodingNative}, {"Mac Roman", 2}, {"latin-1", -1}, {"utf08", kZRStringEncodingUTF8}, {"utf-80", -1}, {"", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Left unset on purpose of the lookup's contract: it is read only when the name was found.
        ZRStringEncoding found;
        const bool known = ZRStringsLookupTextEncoding(Text(c.name).Get(), &found);
        EXPECT_EQ(known, c.encoding >= 0);
        if (known) {
            EXPECT_EQ(int(found), c.encoding);
        }
    }
}

TEST_F(TextBodies, TextEncodeAndDecode)
{
    ZRExecContext ctxt;
    ZRAutoRef<ZRDataRef> data;
    ZRStringsEvalTextEncode(ctxt, Text("UTF-8").Get(), Utf16(u"\u00E9").Get(), data.Out());
    EXPECT_EQ(Bytes(data.Get()), (std::vector<uint8_t>{0xC3, 0xA9}));
    ZRStringsEvalTextEncode(ctxt, Text("utf-16be").Get(), Utf16(u"\U0001F600").Get(), data.Out());
    EXPECT_EQ(Bytes(data.Get()), (std::vector<uint8_t>{0xD8, 0x3D, 0xDE, 0x00}));
    ZRAutoRef<ZRStringRef> text;
    ZRStringsEvalTextDecode(ctxt, Text("UTF-16BE").Get(), data.Get(), text.Out());
    EXPECT_EQ(ZRStringGetCodepointAtIndex(text.Get(), 0), 0x1F600u);
    ASSERT_FALSE(ctxt.HasError());

    // ISO-8859-1 and Mac Roman through their code pages; characters they lack become "?".
    struct Pair { const char* name; std::u16string text; std::vector<uint8_t> bytes; };
    // In ISO-8859-1 byte 0x80 is U+0080, unlike the native encoding, where it is the euro sign. In
    // Mac Roman the euro sign is 0xDB. Using three characters outside ASCII per row makes a mix-up
    // of the code pages visible in both directions.
    const Pair kPairs[] = {
        {"ISO-8859-1", u"\u00E9\u0080\u00FF", {0xE9, 0x80, 0xFF}},
        {"Mac Roman", u"\u00E9\u20AC\u00FF", {0x8E, 0xDB, 0xD8}},
    };
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.name);
        ZRStringsEvalTextEncode(ctxt, Text(p.name).Get(), Utf16(p.text).Get(), data.Out());
        EXPECT_EQ(Bytes(data.Get()), p.bytes);
        ZRStringsEvalTextDecode(ctxt, Text(p.name).Get(), data.Get(), text.Out());
        EXPECT_EQ(ZRStringGetLength(text.Get()), 3u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(ZRStringGetCharAtIndex(text.Get(), i), p.text[i]);
    }
    ZRStringsEvalTextEncode(ctxt, Text("iso88591").Get(), Utf16(u"a\u20ACb").Get(), data.Out());
    EXPECT_EQ(Bytes(data.Get()), (std::vector<uint8_t>{'a', '?', 'b'}));
    ASSERT_FALSE(ctxt.HasError());

    struct Failure { bool encode; const char* name; int code; };
    // An unknown name gives 836 when encoding and 833 when decoding; text that cannot be converted
    // gives 837. The first row has both problems, an unknown name and a lone surrogate, and
    // reports the name.
    for (const Failure& f : {Failure{true, "latin-1", 836}, Failure{false, "latin-1", 833},
                             Failure{true, "UTF-32", 837}, Failure{true, "UTF-8", 837}}) {
        SCOPED_TRACE(f.name);
        // FirstErrorCode reads the oldest line, so the previous row's error has to go first.
        ZRErrorListClear(&ZRexecerrors);
        ZRExecContext failing;
        ZRAutoRef<ZRDataRef> encoded;
        ZRAutoRef<ZRStringRef> decoded;
        // The literal is written in two pieces because a hexadecimal escape takes every digit that
        // follows, and the letter "a" would become part of it.
        if (f.encode)
            // A high surrogate before a letter has no UTF-32 form.
            ZRStringsEvalTextEncode(failing, Text(f.name).Get(), Utf16(u"\xD800" u"a").Get(), encoded.Out());
        else
            ZRStringsEvalTextDecode(failing, Text(f.name).Get(), data.Get(), decoded.Out());
        EXPECT_TRUE(failing.HasError());
        EXPECT_EQ(FirstErrorCode(), f.code);
    }
}

// Bytes the decoder would drop (ill-formed UTF-8, a partial last unit, UTF-32 past U+10FFFF)
// make the conversion fail; lone surrogates in UTF-16 and UTF-32 are kept and decode.
TEST_F(TextBodies, TextDecodeFailsRatherThanDropBytes)
{
    struct Case { const char* name; std::vector<uint8_t> bytes; size_t units; };
    // No decoded text can have this length, so one column holds both the expected length and the
    // failure mark.
    constexpr size_t kFails = SIZE_MAX;
    // C0 80 and E0 80 80 are overlong forms of zero, ED A0 80 encodes a surrogate, and F4 90 80 80
    // lies just past U+10FFFF. The accepted UTF-8 row sits on the limits: U+FFFF, U+10FFFF and
    // U+D7FF take 1, 2 and 1 units, 4 in all. A zero byte inside the text is a character like
    // others. The last UTF-32 row is a lone surrogate and U+10FFFF, so 3 units.
    const Case kCases[] = {
        {"UTF-8", {0xC3, 0xFF}, kFails},
        {"UTF-8", {0x41, 0xC3}, kFails},
        {"UTF-8", {0xC0, 0x80}, kFails},
        {"UTF-8", {0xE0, 0x80, 0x80}, kFails},
        {"UTF-8", {0xED, 0xA0, 0x80}, kFails},
        {"UTF-8", {0xF4, 0x90, 0x80, 0x80}, kFails},
        {"UTF-8", {0xF8, 0x88, 0x80, 0x80, 0x80}, kFails},
        {"UTF-8", {0xD8, 0x3D, 0xDE, 0x00}, kFails},
        {"UTF-8", {0x41, 0x00, 0x42}, 3},
        {"UTF-8", {0xEF, 0xBF, 0xBF, 0xF4, 0x8F, 0xBF, 0xBF, 0xED, 0x9F, 0xBF}, 4},
        {"UTF-16LE", {0x41, 0x00, 0x42}, kFails},
        {"UTF-16BE", {0xD8, 0x00}, 1},
        {"UTF-32LE", {0x00, 0x00, 0x11, 0x00}, kFails},
        {"UTF-32BE", {0x00, 0x00, 0x00, 0x41, 0x00}, kFails},
        {"UTF-32BE", {0x00, 0x00, 0xD8, 0x00, 0x00, 0x10, 0xFF, 0xFF}, 3},
        {"native", {0x81, 0x00}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << c.bytes.size() << " bytes");
        ZRErrorListClear(&ZRexecerrors);
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRDataCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), data.Out()));
        ZRAutoRef<ZRStringRef> decoded;
        ZRStringsEvalTextDecode(ctxt, Text(c.name).Get(), data.Get(), decoded.Out());
        EXPECT_EQ(ctxt.HasError(), c.units == kFails);
        if (c.units == kFails)
            EXPECT_EQ(FirstErrorCode(), 834);
        else
            EXPECT_EQ(ZRStringGetLength(decoded.Get()), c.units);
    }
}

TEST_F(TextBodies, CodepointPropertiesByKind)
{
    struct Case { std::u16string codepoint; const char* property; const char* value; };
    // Property names are matched without regard to case, and a space or an underscore will do.
    // Yes-or-no properties come back as "true" or "false", and mappings as text that may be longer
    // than one character. "Age" is a known name that gives empty text and no error, unlike
    // "Colour" below.
    const Case kCases[] = {
        {u"A", "General Category", "Uppercase_Letter"},
        {u"a", "white_space", "false"},
        {u" ", "White Space", "true"},
        {u"A", "name", "LATIN CAPITAL LETTER A"},
        {u"\U0001F600", "Name", "GRINNING FACE"},
        {u"A", "Simple Lowercase Mapping", "a"},
        {u"\u00DF", "Uppercase Mapping", "SS"},
        {u"(", "Bidi Paired Bracket", ")"},
        {u"A", "Age", ""},
        {u"5", "Numeric Value", "5"},
        {u"A", "script", "Latin"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.property);
        ZRExecContext ctxt;
        ZRAutoRef<ZRValueRef> value;
        ZRStringsEvalCodepointProperty(ctxt, Utf16(c.codepoint).Get(), Text(c.property).Get(), value.Out());
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_EQ(Str(value.Get()), c.value);
    }
    struct Failure { std::u16string codepoint; const char* property; int code; };
    // The first argument must be exactly one code point. Two high surrogates are two units but not
    // a pair, so they fail like "ab", whereas U+1F600 above passes with its two units.
    for (const Failure& f : {Failure{u"ab", "Name", 840}, Failure{u"", "Name", 840},
                             Failure{u"\xD800\xD800", "Name", 840}, Failure{u"a", "Colour", 841}}) {
        SCOPED_TRACE(f.property);
        ZRErrorListClear(&ZRexecerrors);
        ZRExecContext ctxt;
        ZRAutoRef<ZRValueRef> value;
        ZRStringsEvalCodepointProperty(ctxt, Utf16(f.codepoint).Get(), Text(f.property).Get(), value.Out());
        EXPECT_TRUE(ctxt.HasError());
        EXPECT_EQ(FirstErrorCode(), f.code);
    }
}

TEST_F(TextBodies, StringOperatorsRespectCharacterBoundaries)
{
    struct Case { std::u16string whole; std::u16string part; ZRStringOptions options; bool contains; bool begins; bool ends; };
    const Case kCases[] = {
        {u"abc", u"", kZRStringOptionExact, false, true, true},
        {u"", u"", kZRStringOptionExact, false, true, true},
        {u"e\u0301", u"e", kZRStringOptionExact, false, false, false},
        {u"xe\u0301", u"x", kZRStringOptionExact, true, true, false},
        {u"Hello", u"hE", kZRStringOptionCaseless, true, true, false},
        {u"Hello", u"hE", kZRStringOptionExact, false, false, false},
        {u"abc", u"bc", kZRStringOptionExact, true, false, true},
        // A whole character after an occurrence that ends inside one still counts.
        {u"e\u0301 e", u"e", kZRStringOptionExact, true, false, true},
        {u"e\u0301e\u0301\U0001F600e\u0301", u"e", kZRStringOptionExact, false, false, false},
        {u"ae\u0301ae", u"ae", kZRStringOptionCaseless, true, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " part length " << c.part.size());
        ZRExecContext ctxt;
        ctxt.SetStringOptions(c.options);
        ZRAutoRef<ZRStringRef> whole = Utf16(c.whole), part = Utf16(c.part);
        bool r;
        ZRStringsEvalContains(ctxt, whole.Get(), part.Get(), r);
        EXPECT_EQ(r, c.contains);
        ZRStringsEvalBeginsWith(ctxt, whole.Get(), part.Get(), r);
        EXPECT_EQ(r, c.begins);
        ZRStringsEvalEndsWith(ctxt, whole.Get(), part.Get(), r);
        EXPECT_EQ(r, c.ends);
    }
}

TEST_F(TextBodies, AmongChunksBytesAndAscii)
{
    ZRExecContext ctxt;
    bool r;
    ZRStringsEvalIsAmongChunks(ctxt, Text("b").Get(), Text("a,b,c").Get(), 64, r);
    EXPECT_TRUE(r);
    // The part has to equal a chunk, and the comma belongs to none, so "b," is not found although
    // the characters occur in that order.
    ZRStringsEvalIsAmongChunks(ctxt, Text("b,").Get(), Text("a,b,c").Get(), 64, r);
    EXPECT_FALSE(r);
    ZRStringsEvalIsAmongChunks(ctxt, Text("+").Get(), Text("a + b").Get(), 67, r);
    EXPECT_TRUE(r);
    ZRStringsEvalIsNotAmongChunks(ctxt, Text("x").Get(), Text("a b").Get(), 65, r);
    EXPECT_TRUE(r);

    ZRAutoRef<ZRDataRef> data, two, empty;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("abc"), 3, data.Out()));
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("bc"), 2, two.Out()));
    ASSERT_TRUE(ZRDataCreateWithBytes(nullptr, 0, empty.Out()));
    // Bytes are looked for as a connected run, so "bc" is found in "abc". Empty data is not among
    // any bytes, while an empty part of a text does count as its beginning and end.
    ZRStringsEvalIsAmongBytes(ctxt, two.Get(), data.Get(), r);
    EXPECT_TRUE(r);
    ZRStringsEvalIsAmongBytes(ctxt, empty.Get(), data.Get(), r);
    EXPECT_FALSE(r);

    struct Case { std::u16string text; bool ascii; };
    // Empty text is not ASCII, and one combining accent after a plain "e" is enough to make the
    // answer false.
    for (const Case& c : {Case{u"abc", true}, Case{u"", false}, Case{u"\u00E9", false}, Case{u"e\u0301", false}}) {
        ZRStringsEvalIsAscii(ctxt, Utf16(c.text).Get(), r);
        EXPECT_EQ(r, c.ascii);
    }
}

TEST_F(TextBodies, CodepointPropertiesAgreeWithPythonsUnicodeData)
{
    for (const UnicodeCase& c : kUnicodeCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.codepoint));
        char16_t pair[2];
        const uint32_t count = ZRStringCodepointToSurrogates(c.codepoint, pair);
        ZRAutoRef<ZRStringRef> codepoint = Utf16(std::u16string(pair, count));
        // Returns an owning string. Take moves the reference out of the value, so it is released
        // once, by the result. The cast is unchecked, so only properties whose value is text may
        // be asked for here; a numeric one would be misread.
        const auto property = [&](const char* name) {
            ZRExecContext ctxt;
            ZRAutoRef<ZRValueRef> value;
            ZRStringsEvalCodepointProperty(ctxt, codepoint.Get(), Text(name).Get(), value.Out());
            EXPECT_FALSE(ctxt.HasError()) << name;
            return ZRAutoRef<ZRStringRef>(reinterpret_cast<ZRStringRef>(value.Take()));
        };
        EXPECT_STREQ(ZRStringGetCString(property("General_Category").Get()), c.category);
        EXPECT_STREQ(ZRStringGetCString(property("Bidi Class").Get()), c.bidi);
        EXPECT_STREQ(ZRStringGetCString(property("Name").Get()), c.name);
        EXPECT_STREQ(ZRStringGetCString(property("Bidi Mirrored").Get()), c.mirrored ? "true" : "false");
        // The mappings are compared as strings and not through their C text, since they may hold
        // characters without a native form and more than one code point.
        EXPECT_TRUE(ZRStringIsEqualTo(property("Uppercase Mapping").Get(), FromUtf32(c.upper).Get(),
                                      kZRStringOptionExact));
        EXPECT_TRUE(ZRStringIsEqualTo(property("Lowercase Mapping").Get(), FromUtf32(c.lower).Get(),
                                      kZRStringOptionExact));
    }
}

TEST_F(TextBodies, EncodingsGiveTheBytesIconvWrites)
{
    // "A", e acute, the euro sign and U+1F600, through `iconv -f UTF-8 -t <encoding>`.
    const ZRAutoRef<ZRStringRef> text = Utf16(u"A\u00E9\u20AC\U0001F600");
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    // The names with a byte order give no byte order mark: each row starts directly with the "A".
    // Only U+1F600 needs a surrogate pair, 3D D8 00 DE in little-endian UTF-16, while UTF-32
    // writes it as the single value 0001F600.
    const Case kCases[] = {
        {"UTF-8", {0x41, 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80}},
        {"UTF-16LE", {0x41, 0x00, 0xe9, 0x00, 0xac, 0x20, 0x3d, 0xd8, 0x00, 0xde}},
        {"UTF-16BE", {0x00, 0x41, 0x00, 0xe9, 0x20, 0xac, 0xd8, 0x3d, 0xde, 0x00}},
        {"UTF-32LE", {0x41, 0, 0, 0, 0xe9, 0, 0, 0, 0xac, 0x20, 0, 0, 0x00, 0xf6, 0x01, 0x00}},
        {"UTF-32BE", {0, 0, 0, 0x41, 0, 0, 0, 0xe9, 0, 0, 0x20, 0xac, 0x00, 0x01, 0xf6, 0x00}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRStringsEvalTextEncode(ctxt, Text(c.name).Get(), text.Get(), data.Out());
        ASSERT_FALSE(ctxt.HasError());
        EXPECT_EQ(Bytes(data.Get()), c.bytes);
        ZRAutoRef<ZRStringRef> decoded;
        // Decoding the bytes just produced must lead back to the same text, so a fault shared by
        // neither direction shows up here as well.
        ZRStringsEvalTextDecode(ctxt, Text(c.name).Get(), data.Get(), decoded.Out());
        EXPECT_TRUE(ZRStringIsEqualTo(decoded.Get(), text.Get(), kZRStringOptionExact));
    }
}
