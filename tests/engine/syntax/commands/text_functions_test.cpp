// Text functions from script text: the offset family, matchText and matchChunk with their
// variables, replaceText, the encoding and property functions, the one-operand character
// functions, with their parse and evaluation errors.
#include <gtest/gtest.h>

#include "engine/syntax/core/eval_fixture.h"
#include "exec/exec_context.h"
#include "library/regex.h"
#include "support/script_harness.h"

namespace {

// Expressions are evaluated through the shared fixture, and some tables pass a function that
// changes the execution context, so the same expression can be checked under both settings.
// Matching and replacing go through a regex cache that outlives a single evaluation, so this class
// empties it after every test. The last test needs variables in a running handler; it uses the
// script harness instead and therefore clears the cache itself.
class TextFunctions : public EvalTest {
protected:
    // The base teardown has to be called by name, since this override replaces it; the cache is
    // emptied first, while the fixture is still set up.
    void TearDown() override
    {
        ZRRegexCacheClear();
        EvalTest::TearDown();
    }
};

// Handed to ExpectValues as its last argument, to switch the context for that one table.
void WholeMatches(ZRExecContext& ctxt)
{
    ctxt.SetWholeMatches(true);
}

void UseUnicode(ZRExecContext& ctxt)
{
    ctxt.SetUseUnicode(true);
}

}  // namespace

TEST_F(TextFunctions, Offsets)
{
    // With a third operand the search skips that many chunks and counts from there: skipping 3
    // characters of "abcabc" leaves "abc", so "c" is at 3 and not 6. Skipping one item of "a,b,c"
    // puts "c" at 2. Without whole matches "is" is already found inside "this", so the word offset
    // is 1.
    ExpectValues({
        {"offset(\"c\", \"abcabc\")", "3"},
        {"offset(\"c\", \"abcabc\", 3)", "3"},
        {"offset(\"x\", \"abc\")", "0"},
        {"lineOffset(\"b\", \"a\" & return & \"b\" & return & \"bb\")", "2"},
        {"lineOffset(\"b\", \"ab\" & return & \"b\")", "1"},
        {"itemOffset(\"c\", \"a,b,c\", 1)", "2"},
        {"wordOffset(\"is\", \"this is it\")", "1"},
        {"byteOffset(\"c\", \"abc\")", "3"},
        {"byteOffset(empty, \"abc\")", "0"},
        {"codeunitOffset(\"b\", \"abc\")", "2"},
    });
    // The same two expressions as above now pass over the partial matches in "ab" and "this",
    // which moves both answers from 1 to 2.
    ExpectValues({{"lineOffset(\"b\", \"ab\" & return & \"b\")", "2"}, {"wordOffset(\"is\", \"this is it\")", "2"}},
                 {}, WholeMatches);
    ExpectParseErrors({{"offset(\"a\")", {258}}, {"lineOffset()", {258}}});
    ExpectExecErrors({{"offset(\"a\", \"b\", \"x\")", {364}}});
}

TEST_F(TextFunctions, MatchAndReplace)
{
    // The pattern may match anywhere in the text. After a replacement the search goes on without
    // treating the new position as the start, so "^a" changes one letter of "aaa". Empty matches
    // are not replaced, which leaves "abc" alone under "x*".
    ExpectValues({
        {"matchText(\"2017-03-14\", \"(\\d+)-(\\d+)\")", "true"},
        {"matchText(\"abc\", \"x\")", "false"},
        {"matchChunk(\"abcd\", \"b(c)\")", "true"},
        {"replaceText(\"aaa\", \"a\", \"b\")", "bbb"},
        {"replaceText(\"aaa\", \"^a\", \"b\")", "baa"},
        {"replaceText(\"abc\", \"x*\", \"y\")", "abc"},
    });
    ExpectParseErrors({{"matchText(\"a\")", {237}}, {"replaceText(\"a\", \"b\")", {342}}});
    // A malformed pattern is still a valid string operand, so it fails on evaluation and not while
    // parsing.
    ExpectExecErrors({{"matchText(\"a\", \"(\")", {301}}, {"replaceText(\"a\", \"[\", \"b\")", {501}}});
}

TEST_F(TextFunctions, EncodingsAndProperties)
{
    // Encoding names match in any case, and property names may use a space or an underscore.
    // Codepoint 233 lies above 127 and so takes two bytes in UTF-8.
    ExpectValues({
        {"textDecode(textEncode(\"abc\", \"UTF-16LE\"), \"utf-16le\")", "abc"},
        {"the number of bytes of textEncode(numToCodepoint(233), \"UTF-8\")", "2"},
        {"textDecode(\"abc\")", "abc"},
        {"normalizeText(\"abc\", \"nfd\")", "abc"},
        {"codepointProperty(\"A\", \"General Category\")", "Uppercase_Letter"},
        {"codepointProperty(\"a\", \"white_space\")", "false"},
    });
    ExpectExecErrors({
        {"textEncode(\"a\", \"latin-1\")", {836}},
        {"textDecode(\"a\", \"latin-1\")", {833}},
        {"normalizeText(\"a\", \"NFX\")", {838}},
        {"codepointProperty(\"ab\", \"Name\")", {840}},
        {"codepointProperty(\"a\", \"Colour\")", {841}},
    });
    ExpectParseErrors({{"normalizeText(\"a\")", {544}}, {"codepointProperty(\"a\")", {545}}});
}

TEST_F(TextFunctions, CharacterFunctions)
{
    // numToByte wraps, so 300 becomes 300 - 256 = 44, while numToNativeChar does not and answers
    // "?" for 256. Codepoint 128512 is above 65535, which checks that a character beyond 16 bits
    // survives the round trip.
    ExpectValues({
        {"toUpper(\"abc\")", "ABC"},
        {"the lower of \"ABC\"", "abc"},
        {"charToNum(\"A\")", "65"},
        {"numToChar(65)", "A"},
        {"numToNativeChar(256)", "?"},
        {"nativeCharToNum(empty)", "0"},
        {"codepointToNum(numToCodepoint(128512))", "128512"},
        {"byteToNum(numToByte(300))", "44"},
        {"length(\"abc\")", "3"},
        {"the length of empty", "0"},
        {"bidiDirection(\"abc\")", "ltr"},
    });
    // The expression that gave 65 above now gives the largest unsigned 32-bit number, so the
    // setting changes how the operand is read.
    ExpectValues({{"charToNum(\"A\")", "4294967295"}}, {}, UseUnicode);
    ExpectExecErrors({{"byteToNum(\"ab\")", {667}}});
}

TEST(TextFunctionVariables, MatchTextFillsItsVariablesOnlyWhenItMatches)
{
    ScriptHarness harness;
    // The captures of a match fill the variables in order, and matchChunk stores positions instead
    // of text: in "abcd" the group "c" starts and ends at 3. The last pattern does not match, so a
    // must keep "old".
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put \"old\" into a\n"
                                  "  put matchText(\"2017-03-14\", \"(\\d+)-(\\d+)\", y, m) into r1\n"
                                  "  put matchChunk(\"abcd\", \"b(c)\", s, e) into r2\n"
                                  "  put matchText(\"abc\", \"(x)\", a) into r3\n"
                                  "  probe y, m, s, e, a, r1, r2, r3\n"
                                  "end test"));
    ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Probe().parameters,
              (std::vector<std::string>{"2017", "03", "3", "3", "old", "true", "true", "false"}));
    // This test does not use the fixture class, so its teardown does not run here.
    ZRRegexCacheClear();
}
