// Chunk expressions inside scripts: reading chunks of parameters and locals, and delimiters set
// by the script.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/script_harness.h"

TEST(ChunkScripts, ReadChunksOfVariables)
{
    struct Case {
        const char* expression;
        const char* value;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"word 2 of x", "one two three", "two"},
        {"item 2 of line 2 of x", "a\nb,c,d", "c"},
        {"the last char of x", "hello", "o"},
        {"char 2 to -2 of x", "hello", "ell"},
        {"line 2 of x", "no delimiter", ""},
        {"word 1 of line 1 of x", "  lead\nnext", "lead"},
        {"token 2 of x", "put \"a\" into y", "a"},
        {"item 0 to 2147483647 of x", "a,b", "a,b"},
        {"line 1 to 2147483647 of x", "a\nb", "a\nb"},
        // Bytes are data, also below a text chunk.
        {"(byte 1 to 2 of line 2 of x) is strictly a binary string", "ab\ncd", "true"},
        {"the number of bytes of byte 2 to 3 of item 2 of x", "a,bcd", "2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t x\nprobe ") + c.expression + "\nend t"));
        EXPECT_EQ(harness.Send("t", {c.value}), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.result});
    }
}

TEST(ChunkScripts, PutIntoChunksOfVariables)
{
    struct Case {
        const char* statements;
        const char* value;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"put \"x\" into item 5 of v", "a,b", "a,b,,,x"},
        {"put \"x\" before word 2 of v", "one two", "one xtwo"},
        {"put \"!\" after line 1 of v", "a\nb", "a!\nb"},
        {"put \"q\" into char 1 of line 2 of v", "ab\ncd", "ab\nqd"},
        {"put \"new\" into v", "old", "new"},
        {"put \"z\" into the last item of v", "a,b,c", "a,b,z"},
        // Bytes inside a text chunk lie where that chunk lies in the whole value.
        {"put \"Z\" into byte 1 of line 2 of v", "ab\ncd", "ab\nZd"},
        {"put \"Z\" after byte 2 of line 2 of v", "ab\ncd\nef", "ab\ncdZ\nef"},
        {"delete byte 1 of line 2 of v", "ab\ncd", "ab\nd"},
        {"delete byte -1 of item 1 of line 2 of v", "x\na,b", "x\n,b"},
        {"put \"Z\" into byte 1 of line 3 of v", "a", "a\n\nZ"},
        {"put \"Z\" into byte 2 of item 2 of line 2 of v", "a", "a\n,Z"},
        // Ranges that overlap lose what any of them names, nothing more.
        {"delete word 1 of v and word 1 of v", "a b c", "b c"},
        {"delete char 1 to 3 of v and char 2 to 4 of v", "abcdef", "ef"},
        {"delete char 2 to 5 of v and char 3 of v", "abcdef", "af"},
        {"delete char 1 to 10 of v and char 3 of v and char 6 of v", "abcdefghijkl", "kl"},
        {"delete char 1 of v and char 3 of v", "abcd", "bd"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statements);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t v\n") + c.statements + "\nprobe v\nend t"));
        EXPECT_EQ(harness.Send("t", {c.value}), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.result});
    }
    // An element path is no text chunk and no whole variable: the store fails and the variable
    // keeps its value.
    struct Refused {
        const char* statement;
        int error;
    };
    static constexpr Refused kRefused[] = {
        {"put 1 into element 2 of v", 97},
        {"put 1 after element 1 of v", 97},
        {"add 1 to element 2 of v", 94},
    };
    for (const Refused& c : kRefused) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t v\ntry\n") + c.statement +
                                      "\ncatch e\nend try\nprobe v, item 1 of e\nend t"));
        EXPECT_EQ(harness.Send("t", {"kept"}), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, (std::vector<std::string>{"kept", std::to_string(c.error)}));
    }
    // A destination that names no variable is a parse error of the put.
    ScriptHarness harness;
    EXPECT_FALSE(harness.SetScript("on t\nput 1 into line 2 of \"x\"\nend t"));
}

TEST(ChunkScripts, RepeatForEachChunk)
{
    struct Case {
        const char* unit;
        const char* value;
        const char* joined;
        const char* last;
    };
    static constexpr Case kCases[] = {
        {"item", "a,b,,c", "a;b;;c;", "c"},
        {"line", "one\ntwo\n", "one;two;", "two"},
        {"word", "  alpha \"b c\" d ", "alpha;\"b c\";d;", "d"},
        {"char", "xyz", "x;y;z;", "z"},
        {"token", "put 1 into x", "put;1;into;x;", "x"},
        {"item", "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.unit << " of " << c.value);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t v\nput empty into r\nrepeat for each ") + c.unit +
                                      " x in v\nput x & \";\" after r\nput \"changed\" into x\nend repeat\n"
                                      "probe r, x\nend t"));
        EXPECT_EQ(harness.Send("t", {c.value}), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, (std::vector<std::string>{c.joined, c.last}));
    }
}

TEST(ChunkScripts, DelimitersBeforeCombiningMarksSplitAsTheIteratorsDo)
{
    // A delimiter followed by a combining mark ends its chunk under exact comparison only; under
    // the other options it is part of a character. Either way the number of chunks, the chunks
    // read by index, from the end, and a put all see the same chunks.
    struct Case {
        bool exact;
        const char* expression;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {true, "the number of items of v", "3"},
        {true, "the number of codeunits of item 1 of v", "1"},
        {true, "the number of codeunits of item 2 of v", "2"},
        {true, "item 3 of v", "c"},
        {true, "item -1 of v", "c"},
        {true, "the number of codeunits of line 1 of w", "1"},
        {true, "line 3 of w", "c"},
        {true, "the number of codeunits of item 2 of line 2 of w", "0"},
        {false, "the number of items of v", "2"},
        {false, "the number of codeunits of item 1 of v", "4"},
        {false, "item 2 of v", "c"},
        {false, "item -1 of v", "c"},
        {false, "the number of codeunits of item -2 of v", "4"},
        {false, "the number of lines of w", "2"},
        {false, "line -1 of w", "c"},
        {false, "the number of codeunits of line 1 of w", "4"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.expression << (c.exact ? ", exact" : ""));
        ScriptHarness harness;
        const std::string options = c.exact ? "set the caseSensitive to true\nset the formSensitive to true\n" : "";
        ASSERT_TRUE(harness.SetScript("on t\n" + options +
                                      "put numToCodepoint(0x301) into m\n"
                                      "put \"a,\" & m & \"b,c\" into v\n"
                                      "put \"a\" & return & m & \"b\" & return & \"c\" into w\n"
                                      "probe " +
                                      c.expression + "\nend t"));
        EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.result});
    }
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on t\nput \"a,\" & numToCodepoint(0x301) & \"b,c\" into v\n"
                                  "put v into e\nput \"x\" into item 2 of v\n"
                                  "set the caseSensitive to true\nset the formSensitive to true\n"
                                  "put \"x\" into item 2 of e\nprobe the number of codeunits of v, e\nend t"));
    EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
    ASSERT_FALSE(harness.Probes().empty());
    EXPECT_EQ(harness.Probe().parameters, (std::vector<std::string>{"6", "a,x,c"}));
}

TEST(ChunkScripts, ByteTargetsOfTextWithSurrogatePairsKeepThePairs)
{
    // Such text has one byte per code point: a byte target is the same code point of the text,
    // and no pair is cut in two.
    struct Case {
        const char* statement;
        const char* result;  // an expression over e, the emoji
    };
    static constexpr Case kCases[] = {
        {"put \"Z\" into byte 2 of v", "e & \"Zbc\" & return & e & \"de\""},
        {"put \"Z\" into byte 1 of v", "\"Zabc\" & return & e & \"de\""},
        {"put \"Z\" after byte -1 of v", "e & \"abc\" & return & e & \"deZ\""},
        {"put \"Z\" into byte 2 of line 2 of v", "e & \"abc\" & return & e & \"Ze\""},
        {"delete byte 1 of line 2 of v", "e & \"abc\" & return & \"de\""},
        {"delete byte 1 to 2 of v", "\"bc\" & return & e & \"de\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t\nput numToCodepoint(0x1F600) into e\n"
                                                  "put e & \"abc\" & return & e & \"de\" into v\n") +
                                      c.statement + "\nprobe v is (" + c.result + ")\nend t"));
        EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{"true"});
    }
}

TEST(ChunkScripts, CharactersOfLinesWithSurrogatePairsAreWholePairs)
{
    // Line 2 is e, "x", g, e, "y" (e and g outside the basic plane, two units each): every
    // character range starts and ends between characters, never inside a pair.
    struct Case {
        const char* statement;  // empty: read only
        const char* check;      // an expression over v, e and g
    };
    static constexpr Case kCases[] = {
        {"", "the number of chars of line 2 of v is 5"},
        {"", "char 3 of line 2 of v is g"},
        {"", "char 3 to 4 of line 2 of v is (g & e)"},
        {"", "char -2 to -1 of line 2 of v is (e & \"y\")"},
        {"", "the last char of line 2 of v is \"y\""},
        {"", "the number of chars of char 1 to 3 of line 2 of v is 3"},
        {"put \"Z\" into char 3 to 4 of line 2 of v", "line 2 of v is (e & \"xZy\")"},
        {"put \"Z\" before char 4 of line 2 of v", "line 2 of v is (e & \"x\" & g & \"Z\" & e & \"y\")"},
        {"put \"Z\" after char 3 of line 2 of v", "line 2 of v is (e & \"x\" & g & \"Z\" & e & \"y\")"},
        {"put \"Z\" after char 1 to 4 of line 2 of v", "line 2 of v is (e & \"x\" & g & e & \"Zy\")"},
        {"delete char 1 of line 2 of v", "line 2 of v is (\"x\" & g & e & \"y\")"},
        {"delete char 3 to 4 of line 2 of v", "v is (\"a\" & return & e & \"xy\" & return & \"b\")"},
        {"delete char -2 of line 2 of v", "line 2 of v is (e & \"x\" & g & \"y\")"},
        {"put \"Z\" into char 2 of word 1 of line 2 of v", "line 2 of v is (e & \"Z\" & g & e & \"y\")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.statement) + " / " + c.check);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t\nput numToCodepoint(0x1F600) into e\n"
                                                  "put numToCodepoint(0x10348) into g\n"
                                                  "put \"a\" & return & e & \"x\" & g & e & \"y\" & return & \"b\" "
                                                  "into v\n") +
                                      c.statement + "\nprobe " + c.check + "\nend t"));
        EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{"true"});
    }
}

TEST(ChunkScripts, NegativeIndexesNameTheChunksCountedFromTheEnd)
{
    // For each chunk kind and text, every range -i to -j reads, takes a put and is deleted as the
    // same range counted from the start; white space before, after and between words included.
    struct Case {
        const char* kind;
        const char* text;  // an expression
    };
    static constexpr Case kCases[] = {
        {"word", "\"  a b\" & tab & \"c  \" & return & \" d \""},
        {"word", "tab & \"one\" & return & \"two  three\" & return"},
        {"word", "\"a \" & quote & \"b c\" & quote & \" d\""},
        {"item", "\",a,,b,\""},
        {"line", "\"a\" & return & return & \"b\" & return"},
        {"char", "\"ab\" & numToCodepoint(0x1F600) & \"c\""},
        {"trueWord", "\"Hello, wide world. Again!\""},
    };
    static constexpr char kScript[] = "on t\n"
                                      "put %TEXT% into v\n"
                                      "put 0 into tWrong\n"
                                      "put the number of %KIND%s of v into n\n"
                                      "repeat with i = 1 to n\n"
                                      "  repeat with j = i to n\n"
                                      "    put i - n - 1 into a\n"
                                      "    put j - n - 1 into b\n"
                                      "    if %KIND% i to j of v is not %KIND% a to b of v then add 1 to tWrong\n"
                                      "    put v into x\n"
                                      "    put v into y\n"
                                      "    put \"#\" into %KIND% i to j of x\n"
                                      "    put \"#\" into %KIND% a to b of y\n"
                                      "    if x is not y then add 1 to tWrong\n"
                                      "    put v into x\n"
                                      "    put v into y\n"
                                      "    delete %KIND% i to j of x\n"
                                      "    delete %KIND% a to b of y\n"
                                      "    if x is not y then add 1 to tWrong\n"
                                      "  end repeat\n"
                                      "end repeat\n"
                                      "probe n > 1, tWrong\n"
                                      "end t";
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.kind) + " of " + c.text);
        std::string script = kScript;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"%TEXT%", c.text}, {"%KIND%", c.kind}})
            for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + to.size()))
                script.replace(at, from.size(), to);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(script));
        EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, (std::vector<std::string>{"true", "0"}));
    }
}

TEST(ChunkScripts, CharactersOfAnItemBeginningWithACombiningMark)
{
    // Item 2 of v begins with a combining mark that joins the comma before it in the whole text
    // (exact comparison takes such a comma for a delimiter); its characters are those of its own
    // text, as reading it first gives them: m, "b", e.
    struct Case {
        const char* statement;  // empty: read only
        const char* check;      // an expression over v, m (the mark) and e (an emoji)
    };
    static constexpr Case kCases[] = {
        {"", "char 1 of item 2 of v is m"},
        {"", "char 1 to 2 of item 2 of v is (m & \"b\")"},
        {"", "char -1 of item 2 of v is e"},
        {"", "the number of chars of item 2 of v is 3"},
        {"", "codepoint 1 of item 2 of v is m"},
        {"put \"Z\" into char 1 of item 2 of v", "v is (\"a,Zb\" & e & \",c\")"},
        {"put \"Z\" after char 1 of item 2 of v", "v is (\"a,\" & m & \"Zb\" & e & \",c\")"},
        {"delete char 2 of item 2 of v", "v is (\"a,\" & m & e & \",c\")"},
        // A byte of such text is a character: the mark, not the comma before it.
        {"put \"Z\" into byte 1 of item 2 of v", "v is (\"a,Zb\" & e & \",c\")"},
        {"delete byte 1 to 2 of item 2 of v", "v is (\"a,\" & e & \",c\")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.statement) + " / " + c.check);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t\nset the caseSensitive to true\n"
                                                  "set the formSensitive to true\nput numToCodepoint(0x301) into m\n"
                                                  "put numToCodepoint(0x1F600) into e\n"
                                                  "put \"a,\" & m & \"b\" & e & \",c\" into v\n") +
                                      c.statement + "\nprobe " + c.check + "\nend t"));
        EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{"true"});
    }
}
