// Operand lists: parenthesised operands and their counts, the "of" operand of the "the" form,
// user call parameters, command parameters, modifier keys and delays.
#include <gtest/gtest.h>

#include "exec/parameter.h"
#include "parse_fixture.h"
#include "syntax/function_factory.h"
#include "syntax/operand_lists.h"

namespace {

// A function node that reads its operands with the list parsers under test.
class ListNode : public ZRExpression {
public:
    // The node owns what the parsers put in its slots, so each case frees its operands when the
    // node goes out of scope, whether parsing succeeded or not.
    ~ListNode() override { ZRExpressionArrayDelete(m_operands, kZRMaxParenthesisedOperands); }
    // Left empty because the nodes here are parsed and printed, not evaluated.
    void Eval(ZRExecContext&, ZRExecValue&) override {}

    // The slots must start as null: Operands takes null for "no operand", and the destructor goes
    // over the whole array, however few were filled.
    ZRExpression* m_operands[kZRMaxParenthesisedOperands] = {};
};

// Writes "|" and the tree for each slot in use. A null slot leaves no trace, while an operand left
// out between commas is a node with empty text, so "(, b)" reads as "||b".
std::string Operands(const ListNode& node)
{
    std::string text;
    for (const ZRExpression* operand : node.m_operands) {
        if (operand != nullptr)
            text.append("|").append(TreeText(operand));
    }
    return text;
}

// Writes each parameter in brackets in list order. A null list gives an empty string, and a
// parameter left out gives "[]", which keeps the two apart.
std::string Parameters(const ZRParameter* parameter)
{
    std::string text;
    for (; parameter != nullptr; parameter = parameter->m_next)
        text.append("[").append(TreeText(parameter->m_expression)).append("]");
    return text;
}

}  // namespace

using OperandLists = ParseTest;

TEST_F(OperandLists, ParenthesisedListsHoldUpToSevenOperands)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        const char* operands;
        std::vector<int> errors;
    };
    // An eighth operand gets 125, the same code as a missing ")", since after the seventh only the
    // closing parenthesis is accepted. On failure the operands already read are gone too: "(1 2)"
    // has parsed 1 by the time it fails, yet leaves nothing in the slots.
    const Case kCases[] = {
        {"()", kZRParseNormal, "", {}},
        {"(1)", kZRParseNormal, "|1", {}},
        {"(1, 2 + 3)", kZRParseNormal, "|1|(+ 2 3)", {}},
        {"(, b)", kZRParseNormal, "||b", {}},
        {"(1,2,3,4,5,6,7)", kZRParseNormal, "|1|2|3|4|5|6|7", {}},
        {"(1,2,3,4,5,6,7,8)", kZRParseError, "", {125}},
        {"1", kZRParseError, "", {124}},
        {"(1 2)", kZRParseError, "", {126}},
        {"(1,", kZRParseError, "", {114, 122}},
        {"(1", kZRParseError, "", {125}},
        {"(1 +)", kZRParseError, "", {114, 122}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The parse errors gather in one global list, so it is emptied before each case; otherwise
        // codes of an earlier case would be compared again.
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ListNode node;
        // 99 is more than a list can hold, so the zero expected after a failure proves that the
        // parser wrote the count itself.
        uint32_t count = 99;
        EXPECT_EQ(node.ParseParenthesisedList(sp, node.m_operands, &count), c.status);
        EXPECT_EQ(Operands(node), c.operands);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
        if (c.status != kZRParseNormal) {
            EXPECT_EQ(count, 0u);
        }
    }
}

TEST_F(OperandLists, FixedCountsFailWithoutAnErrorOfTheirOwn)
{
    struct Case {
        const char* text;
        // True stands for the form with "the", whose operand follows "of" without parentheses.
        bool afterThe;
        int form;  // 0 none, 1 optional, 2 one, 3 up to two, 4 one or two, 5 two
        ZRParseStatus status;
        const char* operands;
        const char* rest;
    };
    // After "the", a required operand takes just the tight part and an optional one takes the
    // whole expression. So "of -5 + 1" yields (- 5) and leaves "+ 1" to the caller, which makes
    // "the abs of -5 + 1" 6 and not 4, whereas "of x + 1" yields (+ x 1). Without "of", the
    // optional form succeeds with a null operand and moves nothing.
    static constexpr Case kCases[] = {
        {"()", false, 0, kZRParseNormal, "", ""},
        {"(1)", false, 0, kZRParseError, "", ""},
        {"()", false, 1, kZRParseNormal, "", ""},
        {"(1, 2)", false, 1, kZRParseError, "", ""},
        {"(1)", false, 2, kZRParseNormal, "|1", ""},
        {"()", false, 2, kZRParseError, "", ""},
        {"(1, 2)", false, 3, kZRParseNormal, "|1|2", ""},
        {"(1, 2)", false, 5, kZRParseNormal, "|1|2", ""},
        {"(1)", false, 5, kZRParseError, "", ""},
        {"+ 1", true, 0, kZRParseNormal, "", "+ 1"},
        {"of -5 + 1", true, 2, kZRParseNormal, "|(- 5)", "+ 1"},
        {"of x + 1", true, 1, kZRParseNormal, "|(+ x 1)", ""},
        {"+ 1", true, 1, kZRParseNormal, "", "+ 1"},
        {"+ 1", true, 5, kZRParseError, "", "+ 1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The same text is tried under several forms, so the text alone would not tell which case
        // failed.
        SCOPED_TRACE(c.form);
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ListNode node;
        ZRExpression** o = node.m_operands;
        ZRParseStatus status = kZRParseError;
        switch (c.form) {
        case 0: status = node.ParseNoOperands(sp, c.afterThe); break;
        case 1: status = node.ParseOptionalOperand(sp, c.afterThe, &o[0]); break;
        case 2: status = node.ParseOneOperand(sp, c.afterThe, &o[0]); break;
        case 3: status = node.ParseUpToTwoOperands(sp, c.afterThe, &o[0], &o[1]); break;
        case 4: status = node.ParseOneOrTwoOperands(sp, c.afterThe, &o[0], &o[1]); break;
        case 5: status = node.ParseTwoOperands(sp, c.afterThe, &o[0], &o[1]); break;
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(Operands(node), c.operands);
        // A wrong count is reported by the status alone. A caller that wants a message has to add
        // its own.
        EXPECT_EQ(ParseErrorCodes(), std::vector<int>{});
        // A parenthesised list is used up even when its count is wrong, so a caller cannot go on
        // to try another form from the same point. A missing "of" leaves the text untouched.
        EXPECT_EQ(RestOfLine(sp), c.rest);
    }
}

TEST_F(OperandLists, TheFormNeedsOfWhenAnOperandIsRequired)
{
    ZRScriptPoint sp;
    OpenLine(sp, "+ 1");
    ListNode node;
    // The same text given to ParseTwoOperands fails without a code, as the test above shows. Here
    // 123 tells the caller that "of" was missing.
    EXPECT_EQ(node.ParseOneOperand(sp, true, &node.m_operands[0]), kZRParseError);
    EXPECT_EQ(ParseErrorCodes(), std::vector<int>{123});
}

TEST_F(OperandLists, UserCallParameters)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        const char* parameters;
        std::vector<int> errors;
    };
    // One comma at the start or the end stands for an empty parameter, but two in a row are an
    // error. A group in parentheses stays one parameter, so "(a, (b, c))" passes two and not
    // three.
    const Case kCases[] = {
        {"()", kZRParseNormal, "", {}},
        {"(a)", kZRParseNormal, "[a]", {}},
        {"(, b)", kZRParseNormal, "[][b]", {}},
        {"(a,)", kZRParseNormal, "[a][]", {}},
        {"(a, (b, c))", kZRParseNormal, "[a][(group (, b c))]", {}},
        {"(a,,b)", kZRParseError, "", {122}},
        {"a", kZRParseError, "", {124}},
        {"(a b)", kZRParseError, "", {126}},
        {"(a", kZRParseError, "", {125}},
        {"(a + )", kZRParseError, "", {114, 265, 122}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ListNode node;
        ZRParameter* head = nullptr;
        EXPECT_EQ(node.ParseParameterList(sp, &head), c.status);
        EXPECT_EQ(Parameters(head), c.parameters);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
        // The list belongs to the caller. This runs with a null head as well, for "()" and after
        // the errors.
        ZRParameterListDelete(head);
    }
}

TEST_F(OperandLists, CommandParameters)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        const char* parameters;
        const char* rest;
        std::vector<int> errors;
    };
    // Without parentheses the list ends at the line's end, at ";" or at "else", which is left for
    // the statement around it. A trailing comma is an error here, unlike in "(a,)" of a user call.
    const Case kCases[] = {
        {"", kZRParseNormal, "", "", {}},
        {"1, 2 + 3", kZRParseNormal, "[1][(+ 2 3)]", "", {}},
        {"a else b", kZRParseNormal, "[a]", "else b", {}},
        {"else b", kZRParseNormal, "", "else b", {}},
        {"a ; b", kZRParseNormal, "[a]", "", {}},
        {"a,", kZRParseError, "", "", {394}},
        {"a b", kZRParseError, "", "", {396}},
        {"a, )", kZRParseError, "", "", {114, 265, 394}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ZRParameter* head = nullptr;
        EXPECT_EQ(ZRStatementParseParameters(sp, &head), c.status);
        EXPECT_EQ(Parameters(head), c.parameters);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
        // The place where reading stops matters only after success; after an error the test leaves
        // it open.
        if (c.status == kZRParseNormal) {
            EXPECT_EQ(RestOfLine(sp), c.rest);
        }
        ZRParameterListDelete(head);
    }
}

TEST_F(OperandLists, ModifierKeys)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        uint8_t keys;
        std::vector<int> errors;
    };
    // Each name sets a bit and the bits are combined with or. The four names of the third case
    // give 7, that is three bits, so adding the values up would be wrong. Case does not matter in
    // the names, and "else" ends the list.
    const Case kCases[] = {
        {"shiftKey", kZRParseNormal, 1, {}},
        {"commandkey, optionKey", kZRParseNormal, 6, {}},
        {"ctrlkey,cmdkey,altkey,shiftkey else", kZRParseNormal, 7, {}},
        {"", kZRParseError, 0, {397}},
        {"shiftkey,", kZRParseError, 0, {397}},
        {"date", kZRParseError, 0, {393}},
        {"foo", kZRParseError, 0, {393}},
        {"shiftkey altkey", kZRParseError, 0, {396}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        uint8_t keys = 0;
        EXPECT_EQ(ZRStatementParseModifierKeys(sp, &keys), c.status);
        // After "shiftkey," the mask is 0 although shiftkey was recognised: a failed list hands
        // out no partial mask.
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
    }
}

TEST_F(OperandLists, Delays)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        const char* delay;
        int16_t unit;
        const char* rest;
    };
    // Without "in" nothing is read and the call still succeeds. A number without a unit gets 237,
    // the same as "ticks", and a word that is no unit, such as "with", stays for the caller. "1,
    // 2" becomes a single expression joined by the comma, not two delays.
    static constexpr Case kCases[] = {
        {"with x", kZRParseNormal, "_", 237, "with x"},
        {"in 2", kZRParseNormal, "2", 237, ""},
        {"in 2 seconds", kZRParseNormal, "2", 192, ""},
        {"in 1 second", kZRParseNormal, "1", 192, ""},
        {"in 5 secs", kZRParseNormal, "5", 192, ""},
        {"in 10 milliseconds", kZRParseNormal, "10", 129, ""},
        {"in 3 ticks", kZRParseNormal, "3", 237, ""},
        {"in 3 with", kZRParseNormal, "3", 237, "with"},
        {"in 1, 2 ticks", kZRParseNormal, "(, 1 2)", 237, ""},
        {"in", kZRParseError, "_", 237, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ZRExpression* delay = nullptr;
        // Starting from 0 shows that the parser stores the default unit itself, even without "in"
        // and when the number is missing.
        int16_t unit = 0;
        EXPECT_EQ(ZRStatementParseTimeDelay(sp, &delay, &unit), c.status);
        EXPECT_EQ(TreeText(delay), c.delay);
        EXPECT_EQ(unit, c.unit);
        if (c.status == kZRParseNormal) {
            EXPECT_EQ(RestOfLine(sp), c.rest);
        } else {
            // The failed expression adds 114 first, then the delay adds 392.
            EXPECT_EQ(ParseErrorCodes(), (std::vector<int>{114, 392}));
        }
        // The expression belongs to the caller; where no delay was read the pointer is null and
        // delete does nothing.
        delete delay;
    }
}
