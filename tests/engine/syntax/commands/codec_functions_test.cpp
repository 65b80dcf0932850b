// The codec functions from script text: base64, compression, the byte tables, URL coding and the
// digests, in both their forms, with their errors.
#include <gtest/gtest.h>

#include "engine/syntax/core/eval_fixture.h"
#include "support/script_harness.h"

using CodecFunctions = EvalTest;

// Results that are bytes rather than text, such as digests and compressed data, are wrapped in
// base64Encode so that they can be compared as plain strings.
TEST_F(CodecFunctions, OneOperandFilters)
{
    // Decoding is lenient: the space inside "YW Jj" is skipped, and the unfinished escape in "x%4"
    // stays as written. The compressed form of empty is compared whole, so compress has to give
    // the same bytes on each run.
    ExpectValues({
        {"base64Encode(\"abc\")", "YWJj"},
        {"the base64Encode of \"hi\"", "aGk="},
        {"base64Decode(\"YW Jj\")", "abc"},
        {"urlEncode(\"a b&c\")", "a+b%26c"},
        {"urlDecode(\"a+b%26c\")", "a b&c"},
        {"urlDecode(\"x%4\")", "x%4"},
        {"decompress(compress(\"round trip\"))", "round trip"},
        {"base64Encode(compress(empty))", "H4sIAAAAAAAAAwMAAAAAAAAAAAA="},
        {"base64Encode(md5Digest(\"abc\"))", "kAFQmDzST7DWlj99KOF/cg=="},
        {"base64Encode(sha1Digest(empty))", "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
        {"base64Encode(isoToMac(\"\xE9\"))", "jg=="},
        {"base64Encode(macToIso(isoToMac(\"\xE9\")))", "6Q=="},
    });
    // The two codes tell apart data that is no gzip member at all, 141, and a member that begins
    // properly but is damaged or ends too soon, 142.
    ExpectExecErrors({
        {"decompress(\"not a gzip member\")", {141}},
        // A flipped checksum bit, and a member cut short.
        {"decompress(base64Decode(\"H4sIAAAAAAACA8tIzcnJVyjPL8pJAQCEEUoNCwAAAA==\"))", {142}},
        {"decompress(base64Decode(\"H4sIAAAAAAACA8tIhRFKDQsAAAA=\"))", {142}},
    });
    // The function form and the "the" form fail in different ways: empty brackets give 26, a
    // second parameter to compress gives 54, and "the urlEncode" without "of" and an operand gives
    // 123.
    ExpectParseErrors({
        {"base64Encode()", {26}},
        {"compress(1,2)", {54}},
        {"the urlEncode", {123}},
    });
}

TEST_F(CodecFunctions, FormatFollowsTheCLibrary)
{
    // Some rows fix results that are easy to change by accident. A negative width given through *
    // aligns to the left, so -3 turns "a" into "a  ". A negative precision given that way counts
    // as 0, so 3.14159 becomes 3. "%hd" keeps 16 bits: 70000 - 65536 = 4464. "%d" rounds, so 2.5
    // gives 3, and 2.25 to one decimal gives 2.2. "\x4g" takes the single digit 4 and leaves the g
    // as text.
    ExpectValues({
        {"format(\"%5s|%-5s\", \"ab\", \"cd\")", "   ab|cd   "},
        {"format(\"%d%%\", 50)", "50%"},
        {"format(\"%05s\", \"ab\")", "000ab"},
        {"format(\"%-05s|\", \"ab\")", "ab|"},
        {"format(\"%2s\", \"abc\")", "abc"},
        {"format(\"%*s|\", -3, \"a\")", "a  |"},
        {"format(\"%*d|\", 4, 7)", "   7|"},
        {"format(\"%.*f\", 2, 3.14159)", "3.14"},
        {"format(\"%.*f\", -2, 3.14159)", "3"},
        {"format(\"%3.1f\", 2.25)", "2.2"},
        {"format(\"%e\", 12345.678)", "1.234568e+04"},
        {"format(\"%g|%G\", 0.0001, 1e-10)", "0.0001|1E-10"},
        {"format(\"%+.3E\", -3.5)", "-3.500E+00"},
        {"format(\"%#o %x %X\", 8, 255, 255)", "010 ff FF"},
        {"format(\"%5.2f|%-8.3f|%08.3f\", 3.14159, 2.5, -2.5)", " 3.14|2.500   |-002.500"},
        {"format(\"%u %x\", 4294967295, 4294967295)", "4294967295 ffffffff"},
        {"format(\"%i %ld\", -2147483648, 12)", "-2147483648 12"},
        {"format(\"%hd %hu\", 70000, -1)", "4464 65535"},
        {"format(\"%c% d\", 65, 42)", "A 42"},
        {"format(\"%d\", 2.5)", "3"},
        {"format(\"a\\tb\")", "a\tb"},
        {"format(\"\\101\\x41\\x4g\")", "AA\x04g"},
        {"format(\"q\\\"q\")", "q\"q"},
        // A list inside the list leaves backslashes escaping quotes in the rest of the outer one.
        {"format(format(\"a\") & \"b\\\"c\")", "ab\"c"},
        {"format(matchText(\"a\", \"a\") & \"\\\"\")", "true\""},
        {"format(\"x%%y\")", "x%y"},
        {"base64Encode(uniEncode(format(\"\\x80\")))", "rCA="},
    });
    // Escapes that give character 0: "\q" and "\x" without a digit. A trailing backslash escapes
    // nothing and stays.
    ExpectValues({
        {"base64Encode(format(\"a\\qb\\xg\"))", "YQBiAGc="},
        {"base64Encode(format(base64Decode(\"YVw=\")))", "YVw="},
        // A character outside the basic plane after a backslash is dropped whole, not half of it.
        {"base64Encode(uniEncode(format(numToChar(92) & numToCodepoint(128512) & \"x\")))", "AAB4AA=="},
    });
    // One code, 218, covers a missing value, a value that is no number, an unknown or unfinished
    // conversion, a width or precision that is too large, and a number outside 32 bits. The limits
    // are close: "%u" accepts 4294967295 above, while 4294967296 is refused here, and -2147483648
    // passes where -2147483649 does not.
    ExpectExecErrors({
        {"format(\"%d\")", {218}},
        {"format(\"%s %s\", 1)", {218}},
        {"format(\"%d\", \"x\")", {218}},
        {"format(\"%q\", 1)", {218}},
        {"format(\"abc%\")", {218}},
        {"format(\"%n\", 1)", {218}},
        {"format(\"%99999d\", 1)", {218}},
        {"format(\"%.70000f\", 1)", {218}},
        {"format(\"%*d\", 70000, 1)", {218}},
        {"format(\"%d\", 4294967296)", {218}},
        {"format(\"%d\", -2147483649)", {218}},
    });
    // The word without brackets lists two codes, 124 and 140, where the empty brackets list only
    // 140.
    ExpectParseErrors({
        {"format()", {140}},
        {"format", {124, 140}},
    });
}

// Packed data can hold zero bytes and bytes that are not printable, so each call is wrapped by the
// lambda hex, which puts base64Encode around it. The expected strings are therefore base64, not
// hexadecimal digits.
TEST_F(CodecFunctions, BinaryEncodePacksValues)
{
    // The bytes as hexadecimal, through binaryDecode itself.
    auto hex = [](const char* encode) { return std::string("base64Encode(") + encode + ")"; };
    // The strings made by hex are temporaries that live until this whole call ends, so their c_str
    // pointers are good only inside it. Moving the rows into a named table would leave the
    // pointers dangling. In the rows with an encoding in braces the number counts encoded bytes:
    // "a\xE9" needs 1 + 2 = 3 bytes in UTF-8, so 4 has room for both characters and 2 does not.
    // Numbers that are too large, such as 257 for "C" or 1e300 for "f", still give bytes and no
    // error.
    ExpectValues({
        {hex("binaryEncode(\"a5\", \"hi\")").c_str(), "aGkAAAA="},
        {hex("binaryEncode(\"A5\", \"hi\")").c_str(), "aGkgICA="},
        {hex("binaryEncode(\"B8\", \"10000001\")").c_str(), "gQ=="},
        {hex("binaryEncode(\"b8\", \"10000001\")").c_str(), "gQ=="},
        {hex("binaryEncode(\"B4\", \"1\")").c_str(), "gA=="},
        {hex("binaryEncode(\"H4\", \"1aF2\")").c_str(), "GvI="},
        {hex("binaryEncode(\"h2\", \"1a\")").c_str(), "oQ=="},
        {hex("binaryEncode(\"n\", -2)").c_str(), "//4="},
        {hex("binaryEncode(\"M\", 4294967295)").c_str(), "/////w=="},
        {hex("binaryEncode(\"i2\", 1, 2)").c_str(), "AQAAAAIAAAA="},
        {hex("binaryEncode(\"C\", 257)").c_str(), "AQ=="},
        {hex("binaryEncode(\"c\", -1.9)").c_str(), "/w=="},
        {hex("binaryEncode(\"x3a0\", \"\", \"z\")").c_str(), "AAAA"},
        {hex("binaryEncode(\"u{utf-8}4\", \"a\xE9\")").c_str(), "YcOpAA=="},
        {hex("binaryEncode(\"u{utf-8}2\", \"a\xE9\")").c_str(), "YQA="},
        {hex("binaryEncode(\"U{utf-16le}6\", \"a\")").c_str(), "YQAgACAA"},
        // The single-byte sets that textEncode reaches through their code pages.
        {hex("binaryEncode(\"u{iso-8859-1}3\", \"a\xE9\")").c_str(), "YekA"},
        {hex("binaryEncode(\"U{macroman}3\", \"\xE9\")").c_str(), "jiAg"},
        {hex("binaryEncode(\"u{Mac Roman}*\", \"\xE9\")").c_str(), "jg=="},
        {hex("binaryEncode(\"d\", 1)").c_str(), "AAAAAAAA8D8="},
        {hex("binaryEncode(\"f\", 1e300)").c_str(), "AACAfw=="},
    });
    // Code 50 means that the values ran out: "i2" asks for two and gets one. Code 49 covers a
    // value that does not suit its letter, such as the digit 2 for "B" or g for "H", and also an
    // unknown letter.
    ExpectExecErrors({
        {"binaryEncode(\"i2\", 1)", {50}},
        {"binaryEncode(\"i\", \"nan\")", {49}},
        {"binaryEncode(\"i\", \"x\")", {49}},
        {"binaryEncode(\"@\", 1)", {49}},
        {"binaryEncode(\"B\", \"2\")", {49}},
        {"binaryEncode(\"H\", \"g\")", {49}},
    });
    // A count beyond 32 bits does not parse and writes nothing; an unknown encoding fails.
    ExpectValues({{"the number of bytes in binaryEncode(\"a99999999999\", \"x\")", "0"}});
    // EvalText is called directly because only the failure is checked here, not a particular error
    // code.
    Evaluated e = EvalText("binaryEncode(\"u{klingon}\", \"x\")");
    EXPECT_FALSE(e.ok);
    ExpectParseErrors({{"binaryEncode()", {29}}, {"binaryDecode()", {28}}});
}

TEST_F(CodecFunctions, DigestsAndIdentifiers)
{
    // A random identifier cannot be compared whole, so its length and version digit are checked.
    // The first two groups and their hyphens take 8 + 1 + 4 + 1 = 14 characters, which makes
    // character 15 the version: 4 for random. The identifiers made from a name are the same on
    // each run and show 3 for md5 and 5 for SHA1 in that place. The second of them also shows that
    // capitals are accepted in the type and in the namespace.
    ExpectValues({
        {"base64Encode(messageDigest(\"abc\", \"SHA-256\"))", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
        {"messageDigest(\"abc\", \"md5\") is md5Digest(\"abc\")", "true"},
        {"the number of chars of uuid()", "36"},
        {"char 15 of uuid(\"random\")", "4"},
        {"uuid(\"md5\", \"6ba7b810-9dad-11d1-80b4-00c04fd430c8\", \"python.org\")",
         "6fa459ea-ee8a-3ca4-894e-db77e160355e"},
        {"uuid(\"SHA1\", \"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\", \"python.org\")",
         "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
    });
    // Code 784 is a wrong number of parameters for the type: md5 needs a namespace and a name, and
    // random takes neither. An unknown type gives 785, and a namespace without its hyphens gives
    // 787.
    ExpectExecErrors({
        {"uuid(\"md5\")", {784}},
        {"uuid(\"random\", \"a\", \"b\")", {784}},
        {"uuid(\"v7\")", {785}},
        {"uuid(\"md5\", \"6ba7b8109dad11d180b400c04fd430c8\", \"x\")", {787}},
    });
    // The digest name needs its hyphen, as in "SHA-256" above. An unknown name makes the
    // evaluation fail without an execution error code, so both facts are checked.
    Evaluated e = EvalText("messageDigest(\"abc\", \"sha256\")");
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.execErrors.empty());
    // The parser already refuses two parameters to uuid, whatever they are. One or three get
    // through, and their number is then checked against the type at run time.
    ExpectParseErrors({
        {"uuid(1, 2)", {524}},
        {"messageDigest(\"abc\")", {578}},
        {"messageDigest(\"a\", \"b\", \"c\")", {578}},
    });
}

TEST_F(CodecFunctions, UnicodeCoding)
{
    // The second parameter names the coding of the single-byte or multibyte side, while the other
    // side is always UTF-16. The two bytes \xC3\xA9 read as utf8 and the one byte \xE9 read as
    // ANSI are the same character, so both give "6QA=". Characters outside ANSI are built with
    // numToByte and numToCodepoint.
    ExpectValues({
        {"base64Encode(uniEncode(\"ab\"))", "YQBiAA=="},
        {"uniDecode(uniEncode(\"h\xE9\"))", "h\xE9"},
        {"base64Encode(uniEncode(\"a\xE9\", \"ansi\"))", "YQDpAA=="},
        {"base64Encode(uniDecode(uniEncode(\"\xE9\"), \"UTF8\"))", "w6k="},
        {"base64Encode(uniEncode(\"\xC3\xA9\", \"utf8\"))", "6QA="},
        // Other languages read and write their ANSI code pages; a name that is no language is ANSI.
        {"base64Encode(uniEncode(numToByte(198), \"russian\"))", "FgQ="},
        {"base64Encode(uniEncode(numToByte(147) & numToByte(250), \"Japanese\"))", "5WU="},
        {"base64Encode(uniDecode(uniEncode(numToCodepoint(26085)), \"japanese\"))", "k/o="},
        {"base64Encode(uniDecode(uniEncode(numToCodepoint(19968)), \"simpleChinese\"))", "0rs="},
        {"base64Encode(uniDecode(uniEncode(\"a\xE9\"), \"greek\"))", "YT8="},
        {"base64Encode(uniEncode(\"\xE9\", \"klingon\"))", "6QA="},
        {"base64Encode(uniEncode(\"\xE9\", \"roman\"))", "6QA="},
    });
    ExpectParseErrors({{"uniEncode()", {432}}});
}

// Expressions and statements inside the template use the variables of the handler that calls
// merge. A statement can also set one for a later construct: z is given 9 in the second probe and
// read by the "[[z]]" after it.
TEST(CodecScripts, MergeEvaluatesInTheRunningHandler)
{
    ScriptHarness harness;
    // The backslash in "<?\?>" keeps the compiler from seeing the trigraph for a closing brace.
    // Each probe statement makes one entry with a string for each of its parameters, so the last
    // line, with three merges, is still a single entry.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put 5 into x[1]\n"
                                  "  put \"q\" into y\n"
                                  "  probe merge(\"1+1=[[1+1]] [[x[1]]] [[y & y]]\")\n"
                                  "  probe merge(\"<?return y & 1?>|<?put 9 into z?>[[z]]|<?\?>[[]]\")\n"
                                  "  put \"[[1+]] [[nosuchfunction()]] <?nosuchcommand?> [[y & \" & quote & \"[[1+1]]\" & quote & \"]]\" into t\n"
                                  "  probe merge(t)\n"
                                  "  probe merge(\"[[x[1] \"), merge(\"]] ?> [[ <?\"), merge(empty)\n"
                                  "end test"))
        << testing::PrintToString(harness.ParseErrors());
    // Clearing here makes the two checks for empty error lists at the end speak only of what
    // happens during the send.
    harness.ClearErrors();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 4u);
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"1+1=2 5 qq"}));
    // The statements' result is taken and cleared.
    EXPECT_EQ(harness.Probes()[1].parameters, (std::vector<std::string>{"q1|9|"}));
    EXPECT_EQ(harness.Result(), "");
    // Failing constructs stay as written, and inserted text is not scanned again.
    EXPECT_EQ(harness.Probes()[2].parameters,
              (std::vector<std::string>{"[[1+]] [[nosuchfunction()]] <?nosuchcommand?> q[[1+1]]"}));
    EXPECT_EQ(harness.Probes()[3].parameters, (std::vector<std::string>{"[[x[1] ", "]] ?> [[ <?", ""}));
    // The constructs that could not be parsed or run must leave no codes in either list, since
    // merge deals with their failure by keeping their text.
    EXPECT_TRUE(harness.ExecErrorCodes().empty());
    EXPECT_TRUE(harness.ParseErrorCodes().empty());
}

// Brackets inside an expression pair up before "]]" can close it, however the markers nest; a
// text full of markers that never close is merged in one pass (it took minutes).
TEST(CodecScripts, MergeFindsEachClosingMarkerAsTheBracketsNest)
{
    struct Case {
        const char* text;
        const char* merged;
    };
    // In "[[x[1]]]" the first closing bracket belongs to x[1], so the last two end the construct
    // and give 5. In "[[[1]]" the first bracket stays as text and the remaining "[[1]]" gives 1.
    // Closing markers that are left over, as in "[[ 1 ]]]]", are copied to the result.
    static constexpr Case kCases[] = {
        {"[[[1]]", "[1"},
        {"[[[[1]]", "[[1"},
        {"a[[1+1]]b[[", "a2b[["},
        {"[[1]][[2", "1[[2"},
        {"[[ 1 ]]]]", "1]]"},
        {"[[x[1]]]", "5"},
        {"[[x[1] & \"]\"]]", "5]"},
        {"<? <?return 2?>", "<? <?return 2?>"},
        {"<?return 3?>?>", "3?>"},
        {"[[ <?return 4?>", "[[ 4"},
        {"]][[1]]<?", "]]1<?"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ScriptHarness harness;
        // The template is passed as a parameter, so its quotes and brackets need no escaping in
        // the script.
        ASSERT_TRUE(harness.SetScript("on test t\n  put 5 into x[1]\n  probe merge(t)\nend test"));
        EXPECT_EQ(harness.Send("test", {c.text}), kZRExecStatusNormal);
        ASSERT_EQ(harness.Probes().size(), 1u);
        EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{c.merged}));
    }

    ScriptHarness harness;
    // The variable t holds 200000 pairs of opening markers without a closing one and must come
    // back unchanged. The variable u is 200000 opening brackets followed by "1]]".
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat 200000 times\n    put \"[[<?\" after t\n    put \"[\" after u\n  end repeat\n"
                                  "  put \"1]]\" after u\n"
                                  "  probe merge(t) is t, the number of chars of merge(u), char -3 to -1 of merge(u)\n"
                                  "end test"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 1u);
    // Only the last two brackets of u join "1]]" as a construct. That leaves 200000 - 2 = 198
    // thousand and 1998 brackets, or 199998, plus the digit 1, which makes 199999 characters
    // ending in "[[1".
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"true", "199999", "[[1"}));
}

// Each construct's replacement is put in while the merged text is built, not by moving the rest of
// the template along: a template with many constructs took quadratic time (seconds for a few
// hundred kilobytes, minutes for a megabyte).
TEST(CodecScripts, MergeOfManyConstructsTakesOnePass)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat 150000 times\n    put \"ab[[]]<?\?>\" after t\n  end repeat\n"
                                  "  put \"[[1+1]]c<?return 3?>\" after t\n"
                                  "  get merge(t)\n"
                                  "  probe the number of chars of it, char 1 to 4 of it, char -6 to -1 of it\n"
                                  "end test"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"300003", "abab", "bab2c3"}));
}

// binaryDecode returns how many values it stored and puts them into the variables named after the
// data. Each probe therefore shows the count first and then the variables, which are read after
// the call has filled them.
TEST(CodecScripts, BinaryDecodeStoresIntoVariables)
{
    ScriptHarness harness;
    // The "x2" in the first format moves over two bytes. It is given the variable skip but is not
    // counted, so the result is 2 for a and n.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put base64Decode(\"YWIAICABAv/+\") into d\n"
                                  "  probe binaryDecode(\"A5x2n\", d, a, skip, n), a, n\n"
                                  "  probe binaryDecode(\"H*\", base64Decode(\"GvI=\"), h), h\n"
                                  "  probe binaryDecode(\"i\", base64Decode(\"GvI=\"), i), i\n"
                                  "  probe binaryDecode(\"u9a2\", base64Decode(\"GvI=\"), u, t), u, t\n"
                                  "  probe binaryDecode(\"C0CS*\", d, c, s), c, s\n"
                                  "  probe binaryDecode(\"b10B3\", base64Decode(\"GvI=\"), b, bb), b, bb\n"
                                  "  put numToByte(233) & numToByte(142) & space into e\n"
                                  "  probe binaryDecode(\"u{iso-8859-1}1U{macroman}2\", e, l, m), l, m\n"
                                  "end test\n"
                                  "on bad\n"
                                  "  get binaryDecode(\"a1\", \"x\", 1 + 1)\n"
                                  "end bad\n"
                                  "on few\n"
                                  "  get binaryDecode(\"C2\", \"xy\", v)\n"
                                  "end few\n"
                                  "on nodata\n"
                                  "  get binaryDecode(\"C\")\n"
                                  "end nodata\n"
                                  "on letter\n"
                                  "  get binaryDecode(\"@\", \"x\", v)\n"
                                  "end letter\n"
                                  "on novariable\n"
                                  "  get binaryDecode(\"CC\", \"xy\", v)\n"
                                  "end novariable"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The rows stand in the order of the probe lines. A variable that was never filled gives its
    // own name, which is how "i" and "bb" show that nothing was stored: two bytes are too few for
    // "i", and "b10" leaves none for "B3". The lowercase b reads each byte from its lowest bit, so
    // \x1A gives 01011000 and the first two bits of \xF2 add 01.
    const std::vector<std::vector<std::string>> expected = {
        {"2", "ab", "-2"},
        {"1", "1af2"},
        {"0", "i"},
        // "u9" over two bytes stores nothing; "a2" then takes them.
        {"1", "u", "\x1A\xF2"},
        {"2", "97", "98"},
        {"1", "0101100001", "bb"},
        {"2", "\xE9", "\xE9"},
    };
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(harness.Probes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(harness.Probes()[i].parameters, expected[i]);
    }
    struct Failing {
        const char* handler;
        int error;
    };
    // Code 45 means that a destination is no variable, as with 1 + 1, or that a further letter has
    // none. A count that asks for more variables than are given, as in "C2", gives 47, and so does
    // a call without data. An unknown letter gives 46.
    for (const Failing& f : {Failing{"bad", 45}, Failing{"few", 47}, Failing{"nodata", 47}, Failing{"letter", 46},
                             Failing{"novariable", 45}}) {
        SCOPED_TRACE(f.handler);
        // All five handlers run in one harness and only the first code is compared, so a code from
        // the handler before would be taken for this one's.
        harness.ClearErrors();
        EXPECT_EQ(harness.Send(f.handler), kZRExecStatusError);
        // Calling front on an empty vector is undefined, so the list is checked first.
        ASSERT_FALSE(harness.ExecErrorCodes().empty());
        EXPECT_EQ(harness.ExecErrorCodes().front(), f.error);
    }
}
