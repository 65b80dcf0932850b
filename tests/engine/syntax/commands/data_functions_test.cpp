// Functions with operand forms of their own, evaluated from script text: keys, arrayEncode,
// baseConvert, commandArguments, target and value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/syntax/core/eval_fixture.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "support/script_harness.h"

using OwnGrammarFunctions = EvalTest;

TEST(OwnGrammarScripts, KeysAndArrayEncode)
{
    ScriptHarness harness;
    // No order of keys is relied on: those of tThree are counted and searched, or sorted by line
    // before they are compared. The array with one key lets the spellings of the function be
    // compared directly.
    ASSERT_TRUE(harness.SetScript("on t\n"
                                  "  put 1 into tOne[\"k\"]\n"
                                  "  put 1 into tThree[\"a\"]\n"
                                  "  put 2 into tThree[\"b\"]\n"
                                  "  put 3 into tThree[\"c\"]\n"
                                  "  probe keys(tOne), the keys of tOne, keys of tOne, keys(\"some text\"), keys(empty)\n"
                                  "  probe the number of lines of keys(tThree), \"b\" is among the lines of the keys of tThree\n"
                                  "  set the customProperties of this stack to tThree\n"
                                  "  put keys(the customProperties of this stack) into tKeys\n"
                                  "  sort lines of tKeys\n"
                                  "  put the keys of the customProperties of this stack into tOther\n"
                                  "  sort lines of tOther\n"
                                  "  probe tKeys, tOther, \"c\" is among the keys of the customProperties of this stack\n"
                                  "  probe arrayDecode(arrayEncode(tThree)) = tThree, "
                                  "arrayDecode(arrayEncode(tThree, \"6.0\")) = tThree\n"
                                  "  probe arrayEncode(tThree, \"6.0\") = arrayEncode(tThree), arrayEncode(tThree) is empty\n"
                                  "end t\n"));
    EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    // The indexed reads below need all five probes, so a short list must stop the test here.
    ASSERT_EQ(harness.Probes().size(), 5u);
    using Texts = std::vector<std::string>;
    // A value that is no array gives empty and not an error.
    EXPECT_EQ(harness.Probes()[0].parameters, (Texts{"k", "k", "k", "", ""}));
    EXPECT_EQ(harness.Probes()[1].parameters, (Texts{"3", "true"}));
    EXPECT_EQ(harness.Probes()[2].parameters, (Texts{"a\nb\nc", "a\nb\nc", "true"}));
    EXPECT_EQ(harness.Probes()[3].parameters, (Texts{"true", "true"}));
    // The "6.0" encoding differs from the default one, though the probe before showed that both
    // decode to an equal array.
    EXPECT_EQ(harness.Probes()[4].parameters, (Texts{"false", "false"}));
}

TEST_F(OwnGrammarFunctions, KeysAndArrayEncodeParse)
{
    // arrayEncode takes one or two parameters, so none and three give the same code.
    ExpectParseErrors({
        // "the" starts the operand unless a pasteboard word follows; a bare "the" is no operand.
        {"keys(the)", {209}},
        {"the keys of the", {209}},
        {"the keys", {123}},
        {"keys(x", {125}},
        {"arrayEncode()", {477}},
        {"arrayEncode(1, 2, 3)", {477}},
    });
}

TEST_F(OwnGrammarFunctions, BaseConvert)
{
    // -10 in base 2 is minus two, so the sign is kept apart from the digits. Digits are read in
    // either case and written in capitals.
    ExpectValues({
        {"baseConvert(255, 10, 16)", "FF"},
        {"baseconvert(\"ff\", 16, 2)", "11111111"},
        {"baseConvert(-10, 2, 16)", "-2"},
    });
    ExpectParseErrors({{"baseconvert(10, 10)", {27}}, {"baseconvert()", {27}}});
    // The source base, here 1, is refused with 41 and the target base, here 37, with 39. Nine f
    // digits make 68719476735, which does not fit in 32 bits, and give 42.
    ExpectExecErrors({
        {"baseconvert(10, 1, 10)", {41}},
        {"baseconvert(10, 10, 37)", {39}},
        {"baseconvert(\"fffffffff\", 16, 10)", {42}},
    });
}

TEST_F(OwnGrammarFunctions, RunTimeFunctions)
{
    // value reads its operand's text as an expression: the two pieces are first joined to "(4)*2"
    // and then evaluated, giving 8.
    ExpectValues({
        {"value(\"1+2\")", "3"},
        {"the value of \"2*3\"", "6"},
        {"value(empty)", ""},
        {"value(\"(4)\" & \"*2\")", "8"},
        {"target", ""},  // no message is being handled
        {"the target", ""},
        {"target()", ""},
        {"commandArguments(3)", ""},
    });
    ExpectParseErrors({
        {"value", {124}},
        {"value(\"1\", 1+1)", {441}},
        {"target(1)", {125}},
    });
    // Arguments are counted from 1, so 0 is an error, while 3 above, past the last one, is just
    // empty.
    ExpectExecErrors({{"the commandArguments of 0", {862}}});
}

namespace {

// A function node that reads one object operand, as the object functions do.
class ObjectOperand : public ZRExpression {
public:
    explicit ObjectOperand(bool required) : m_required(required) {}
    // The parse hands the chunk over through m_chunk and the node owns it from then on; it is
    // still null, and the delete does nothing, when no operand was read.
    ~ObjectOperand() override { delete m_chunk; }
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override
    {
        return ParseChunkOperand(sp, afterThe, m_required, &m_chunk);
    }
    // Left empty because the test only parses the node.
    void Eval(ZRExecContext&, ZRExecValue&) override {}

    // When true, a missing operand is a parse error; when false, "()" parses and leaves m_chunk
    // null.
    bool m_required;
    ZRChunk* m_chunk = nullptr;
};

}  // namespace

TEST_F(OwnGrammarFunctions, ChunkOperandForms)
{
    struct Case {
        const char* text;  // what follows the function word
        bool afterThe;
        bool required;
        bool parsed;
        bool hasOperand;
        // Looked up only when the parse fails; rows that parse hold 0.
        int error;
        // Compared only when the parse succeeds. In " on card 2 + 1" the operand ends after the 2,
        // so "+ 1" stays for the expression around it.
        const char* rest;  // left unread
    };
    static constexpr Case kCases[] = {
        {"(button 1)", false, true, true, true, 0, ""},
        {" of button 1", false, true, true, true, 0, ""},
        {" of button 1", true, true, true, true, 0, ""},
        {" on card 2 + 1", true, false, true, true, 0, "+ 1"},
        {"()", false, false, true, false, 0, ""},
        {" + 1", true, false, true, false, 0, "+ 1"},  // "the" form with nothing of its own
        {"()", false, true, false, false, 142, ""},
        {" + 1", true, true, false, false, 124, ""},
        {"(button 1", false, true, false, false, 125, ""},
        {" button 1", false, false, false, false, 124, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The error list is global, so codes left by the row before could satisfy the search
        // below.
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ObjectOperand node(c.required);
        EXPECT_EQ(node.Parse(sp, c.afterThe) == kZRParseNormal, c.parsed);
        EXPECT_EQ(node.m_chunk != nullptr, c.hasOperand);
        if (c.parsed)
            EXPECT_EQ(RestOfLine(sp), c.rest);
        else {
            const std::vector<int> codes = ParseErrorCodes();
            EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end());
        }
    }
}
