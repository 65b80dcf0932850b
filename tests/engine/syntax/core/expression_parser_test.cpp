// The expression parser: trees by precedence, where parsing stops, errors, literals, the "the"
// form, partial trees after failures, allocation faults and random token streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "parse_fixture.h"
#include "support/allocation_faults.h"
#include "syntax/comma_operator.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/literal.h"
#include "syntax/operators.h"

namespace {

// What one parse left behind, as text, so that it outlives the tree and the script point.
struct Parsed {
    ZRParseStatus status;
    std::string tree;
    std::string rest;
};

// Note that the two flags go to ParseExpression in the opposite order. The error list is neither
// cleared nor read here; callers look at it afterwards.
Parsed Parse(const std::string& text, bool allowComma = false, bool singleFactor = false)
{
    ZRScriptPoint sp;
    OpenLine(sp, text);
    ZRExpression* root = nullptr;
    Parsed parsed;
    parsed.status = sp.ParseExpression(singleFactor, allowComma, &root);
    // The tree must be written out before it is deleted below, and the rest is read from where the
    // parser stopped.
    parsed.tree = TreeText(root);
    parsed.rest = RestOfLine(sp);
    delete root;
    return parsed;
}

}  // namespace

using ExpressionParser = ParseTest;

// Trees are written operator first, so "(+ 2 (* 3 4))" adds 2 to the product. Parentheses in the
// source survive as a "group" node, which tells "(-2)" from "-2".
TEST_F(ExpressionParser, BuildsTreesByPrecedence)
{
    struct Case {
        const char* text;
        const char* tree;
    };
    // Rows with a repeated operator fix its direction: "10 - 4 - 3 - 2" nests to the left and
    // gives 1, while "2 ^ 3 ^ 2" nests to the right and means 2 ^ 9. Unary minus binds tighter
    // than "^", so "-2 ^ 2" raises -2 and not 2.
    static constexpr Case kCases[] = {
        {"2 + 3 * 4", "(+ 2 (* 3 4))"},
        {"2 * 3 + 4", "(+ (* 2 3) 4)"},
        {"2 ^ 3 ^ 2", "(^ 2 (^ 3 2))"},
        {"2 ^ 2 ^ 3 ^ 0", "(^ 2 (^ 2 (^ 3 0)))"},
        {"a ^ b ^ c ^ d + 1", "(+ (^ a (^ b (^ c d))) 1)"},
        {"2 * 3 ^ 2 ^ 2", "(* 2 (^ 3 (^ 2 2)))"},
        {"2 ^ -3 ^ 2 ^ 2", "(^ 2 (^ (- 3) (^ 2 2)))"},
        {"(2) ^ 3 ^ 2 ^ 1", "(^ (group 2) (^ 3 (^ 2 1)))"},
        {"10 - 4 - 3 - 2", "(- (- (- 10 4) 3) 2)"},
        // A type test that read its own type word is one operand for what follows it.
        {"a is a number & b", "(& (is a) b)"},
        {"a is not a number + 1", "(+ (is a) 1)"},
        {"a is strictly a string ^ 2", "(^ (is a) 2)"},
        {"b and a is an integer & c", "(and b (& (is a) c))"},
        {"a is a number = b", "(= (is a) b)"},
        {"a & b is a point or c", "(or (is (& a b)) c)"},
        {"10 - 4 - 3", "(- (- 10 4) 3)"},
        {"not a = b", "(= (not a) b)"},
        {"a and b or c", "(or (and a b) c)"},
        {"a or b and c", "(or a (and b c))"},
        {"a & b = c", "(= (& a b) c)"},
        {"a = b and c = d", "(and (= a b) (= c d))"},
        {"-2 ^ 2", "(^ (- 2) 2)"},
        {"3 * -2", "(* 3 (- 2))"},
        {"(-2)", "(group (- 2))"},
        {"(1, 2)", "(group (, 1 2))"},
        {"(1 + 2) * 3", "(* (group (+ 1 2)) 3)"},
        {"2 * (3 + 4) - 1", "(- (* 2 (group (+ 3 4))) 1)"},
        {"((1))", "(group (group 1))"},
        {"a bitand b bitor c bitxor d", "(bitor (bitand a b) (bitxor c d))"},
        {"a && b & c", "(& (&& a b) c)"},
        {"x mod 2 = 0", "(= (mod x 2) 0)"},
        {"a contains b and a <> c", "(and (contains a b) (<> a c))"},
        {"1 < 2 = true", "(= (< 1 2) true)"},
        {"\"ab\" & \"c d\"", "(& ab c d)"},
        {"not not a", "(not (not a))"},
        {"2 ^ -1", "(^ 2 (- 1))"},
        {"a wrap 3 + 1", "(+ (wrap a 3) 1)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Parsed parsed = Parse(c.text);
        EXPECT_EQ(parsed.status, kZRParseNormal);
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.rest, "");
        // The list is not cleared between rows, so a code logged by a parse that still returned
        // normal fails its own row and the ones after it.
        EXPECT_EQ(ParseErrorCodes(), std::vector<int>{});
    }
}

// A token that cannot continue the expression is no error: the status is normal and the token
// stays unread for whoever parses next.
TEST_F(ExpressionParser, StopsUnreadWhereTheExpressionCannotGoOn)
{
    struct Case {
        const char* text;
        bool allowComma;
        bool singleFactor;
        const char* tree;
        const char* rest;
    };
    // A comma is an operator only when allowComma is set, and then lists nest to the left. With
    // singleFactor, reading ends after one operand, but a leading minus or a whole parenthesised
    // group still belongs to that operand. The last row accepts a comma with nothing before it and
    // gives an empty tree, whereas an entirely empty line is an error in the next test.
    static constexpr Case kCases[] = {
        {"1, 2", false, false, "1", ", 2"},
        {"1, 2", true, false, "(, 1 2)", ""},
        {"1, 2, 3", true, false, "(, (, 1 2) 3)", ""},
        {"x into y", false, false, "x", "into y"},
        {"a + b to c", false, false, "(+ a b)", "to c"},
        {"1 ) 2", false, false, "1", ") 2"},
        {"(1) ) 2", false, false, "(group 1)", ") 2"},
        {"5 of x", false, false, "5", "of x"},
        {"3 + 4", false, true, "3", "+ 4"},
        {"-3 + 4", false, true, "(- 3)", "+ 4"},
        {"(3 + 4) * 2", false, true, "(group (+ 3 4))", "* 2"},
        {"1 2", false, false, "1", "2"},
        {", 2", false, false, "", ", 2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Parsed parsed = Parse(c.text, c.allowComma, c.singleFactor);
        EXPECT_EQ(parsed.status, kZRParseNormal);
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(parsed.rest, c.rest);
        EXPECT_EQ(ParseErrorCodes(), std::vector<int>{});
    }
}

// Codes are compared as a complete list in order, so an extra or missing follow-up code fails the
// row as much as a wrong first one.
TEST_F(ExpressionParser, FailsWithTheErrorOfWhatWentWrong)
{
    struct Case {
        const char* text;
        bool allowComma;
        std::vector<int> errors;
    };
    // Neighbouring rows differ in what stands at the point of failure. A missing operand gives 112
    // before an operator or comma, but 114 at the end of the text or before ")". An open "(" gives
    // 116 at the end of the text and 119 before another token. "0x1FFFFFFFF" needs 33 bits and
    // fails with the same code as the malformed "12abc".
    const Case kCases[] = {
        {"not -1", false, {112}},
        {"1 + * 2", false, {112}},
        {"1, , 2", true, {112}},
        {"()", false, {114}},
        {"", false, {114}},
        {"1 +", false, {114}},
        {")", false, {114}},
        {"(1 +)", false, {114}},
        {"( 1 + 2", false, {116}},
        {"(1 2)", false, {119}},
        {"12abc", false, {118}},
        {"0x1FFFFFFFF", false, {118}},
        {"into", false, {117}},
        {"[", false, {117}},
        {"the templatebutton", false, {110}},
        {"date", false, {124, 141, 110}},
        {"1 not 2", false, {113}},
        {"line 1 of", false, {41, 109}},
        {"the name", false, {294}},
        {"\"abc", false, {268, 114}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Every row here leaves codes behind, so the list must be emptied before the next parse
        // for the exact comparison to hold.
        ZRErrorListClear(&ZRparseerrors);
        Parsed parsed = Parse(c.text, c.allowComma);
        EXPECT_EQ(parsed.status, kZRParseError);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
    }
}

// Where the parser looks ahead (after a word, after "is", after a parameter's comma), what the
// next token is decides the reading, and a fault there is reported as it always was: an open
// comment once for every look at it.
TEST_F(ExpressionParser, LookingAheadReadsWhatFollows)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        const char* tree;
        std::vector<int> errors;
        const char* rest;
    };
    const Case kCases[] = {
        {"x - (1)", kZRParseNormal, "(- x (group 1))", {}, ""},
        {"x -(1)", kZRParseNormal, "(- x (group 1))", {}, ""},
        {"x --(1)", kZRParseNormal, "x", {}, ""},
        {"x /(2)", kZRParseNormal, "(/ x (group 2))", {}, ""},
        {"x /* c */ (2)", kZRParseNormal, "(call x)", {}, ""},
        {"x // c", kZRParseNormal, "x", {}, ""},
        {"x /* open", kZRParseError, "_", {267, 267}, ""},
        {"x <(2)", kZRParseNormal, "(< x (group 2))", {}, ""},
        {"x & \"a\"", kZRParseNormal, "(& x a)", {}, ""},
        {"x \"a", kZRParseError, "_", {268}, ""},
        {"x \\\n(1)", kZRParseNormal, "(call x)", {}, ""},
        {"the foo /* c */ (2)", kZRParseNormal, "(call foo)", {}, ""},
        {"the foo - (2)", kZRParseNormal, "(- (call foo) (group 2))", {}, ""},
        {"a is not b", kZRParseNormal, "(is a b)", {}, ""},
        {"a is not in b", kZRParseNormal, "(is a b)", {}, ""},
        {"a is in b", kZRParseNormal, "(is a b)", {}, ""},
        {"a is a number", kZRParseNormal, "(is a)", {}, ""},
        {"a is not a number", kZRParseNormal, "(is a)", {}, ""},
        {"a is strictly nothing", kZRParseNormal, "(is a)", {}, ""},
        {"a is not strictly a string", kZRParseNormal, "(is a)", {}, ""},
        {"a is quote", kZRParseNormal, "(is a \")", {}, ""},
        {"a is", kZRParseError, "a", {205}, ""},
        {"a is not", kZRParseError, "a", {205}, ""},
        {"a is \"b", kZRParseError, "a", {268, 205}, ""},
        {"a is /* open", kZRParseError, "a", {267, 267, 267, 267}, ""},
        {"a is not /* open", kZRParseError, "a", {267, 267, 267}, ""},
        {"f(a, b)", kZRParseNormal, "(call f)", {}, ""},
        {"f(a, )", kZRParseNormal, "(call f)", {}, ""},
        {"f(a, , b)", kZRParseError, "(call f)", {122, 143, 117}, "b )"},
        {"f(a,", kZRParseError, "(call f)", {114, 265, 122, 143, 117}, ""},
        {"f(a, \"b", kZRParseError, "(call f)", {268, 114, 265, 122, 143, 117}, ""},
        {"f(a, /* open", kZRParseError, "(call f)", {267, 267, 267, 114, 265, 122, 143, 117, 267}, ""},
        {"f(a, -b)", kZRParseNormal, "(call f)", {}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Needed because failing and succeeding rows are mixed: codes from one would otherwise be
        // counted in the next.
        ZRErrorListClear(&ZRparseerrors);
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(parsed.status, c.status);
        EXPECT_EQ(parsed.tree, c.tree);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
        EXPECT_EQ(parsed.rest, c.rest);
    }
}

TEST_F(ExpressionParser, UndeclaredWords)
{
    // A word that names nothing stands for itself, unless variables must be declared.
    EXPECT_EQ(Parse("foo").tree, "foo");
    EXPECT_EQ(Parse("name").tree, "name");  // a property word without "the"
    // From here on the same two words must fail, each with its own code: 118 for the plain word
    // and 297 for the property word.
    ZRexplicitvariables = true;
    EXPECT_EQ(Parse("foo").status, kZRParseError);
    EXPECT_EQ(ParseErrorCodes(), std::vector<int>{118});
    // Without this the second check would see 118 as well as 297.
    ZRErrorListClear(&ZRparseerrors);
    EXPECT_EQ(Parse("name").status, kZRParseError);
    EXPECT_EQ(ParseErrorCodes(), std::vector<int>{297});
}

// Rows share one handler and one handler list, so their order matters: a variable declared by one
// row is already known to those that follow.
TEST_F(ExpressionParser, WordsInAHandlerAreItsVariables)
{
    ZRScriptHandler handler(kZRScriptHandlerTypeCommand, false);
    // Makes p a formal parameter, so it is found as a variable without being added to the locals
    // counted at the end.
    ASSERT_TRUE(handler.AddParameter(ZRNAME("p"), 0));
    ZRScriptHandlerList list;
    struct Case {
        const char* text;
        bool inHandler;
        const char* tree;
    };
    // Variables print as "var" with the name and, if there are any, the number of subscripts:
    // "p[1][2]" gives "(var p 2)". "FOO" finds the foo declared by the row before it, because
    // names match without regard to case.
    static constexpr Case kCases[] = {
        // A formal; an undeclared word, declared as a local reading as its own name.
        {"p + foo", true, "(+ (var p) (var foo))"},
        {"FOO & p[1][2]", true, "(& (var foo) (var p 2))"},
        // Before "[" an undeclared name is declared holding empty.
        {"bar[p]", true, "(var bar 1)"},
        {"f(bar)", true, "(call f)"},
        // Outside handlers a word declares a script local.
        {"zz", false, "(var zz)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRScriptPoint sp;
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, text.Out()));
        // The point is given the list so that a word read outside a handler has somewhere to be
        // declared; the last row checks this with zz.
        ASSERT_TRUE(ZRScriptPointInitForObject(sp, nullptr, &list, text.Get()));
        if (c.inHandler)
            sp.SetHandler(&handler);
        ZRExpression* root = nullptr;
        EXPECT_EQ(sp.ParseExpression(false, false, &root), kZRParseNormal);
        EXPECT_EQ(TreeText(root), c.tree);
        delete root;
    }
    // Only foo and bar were added, in that order. "FOO" and the bar in "f(bar)" reused them, so a
    // count above 2 would mean a repeated declaration.
    ASSERT_EQ(handler.GetLocalCount(), 2u);
    // The initial value tells the two kinds of local apart: null for foo, which reads as its own
    // name, and the empty string for bar, which was first met before "[".
    EXPECT_EQ(handler.GetLocal(0).initialValue, nullptr);
    EXPECT_EQ(handler.GetLocal(1).initialValue, kZREmptyString);
    ASSERT_NE(list.GetFirstScriptLocal(), nullptr);
    EXPECT_TRUE(list.GetFirstScriptLocal()->IsValueOwnName());
}

// The call ends at the word itself, so "+ 1" is applied to its result and is not taken as an
// argument. Without "the", the same word outside a handler is just a literal.
TEST_F(ExpressionParser, TheFormOfAnUnknownWordCallsAUserFunction)
{
    Parsed parsed = Parse("the foo + 1");
    EXPECT_EQ(parsed.status, kZRParseNormal);
    EXPECT_EQ(parsed.tree, "(+ (call foo) 1)");
    // Without "(" there is no parameter list to look for, and so no error.
    EXPECT_EQ(ParseErrorCodes(), (std::vector<int>{}));
}

TEST_F(ExpressionParser, UserFunctionCalls)
{
    Parsed parsed = Parse("f(1, 2) & g()");
    EXPECT_EQ(parsed.status, kZRParseNormal);
    EXPECT_EQ(parsed.tree, "(& (call f) (call g))");
    // The missing parameter gives the same three codes as "f(a, , b)" above, so spacing around the
    // commas makes no difference. The exact comparison also shows that the first parse logged
    // nothing.
    EXPECT_EQ(Parse("f(1,,2)").status, kZRParseError);
    EXPECT_EQ(ParseErrorCodes(), (std::vector<int>{122, 143, 117}));
}

// A number literal holds a name whose string is the source text, so "2.50" prints unchanged while
// its numeric value is 2.5.
TEST_F(ExpressionParser, NumbersKeepTheirTextAndCacheTheirValue)
{
    struct Case {
        const char* text;
        double number;
    };
    // Hexadecimal is read as a signed 32-bit number: 0x1F is 16 + 15 = 31, but 0xFFFFFFFF is
    // 4294967295 - 4294967296 = -1.
    static constexpr Case kCases[] = {{"0x1F", 31}, {"1e3", 1000}, {"2.50", 2.5}, {".5", 0.5}, {"0xFFFFFFFF", -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ZRExpression* root = nullptr;
        ASSERT_EQ(sp.ParseExpression(false, false, &root), kZRParseNormal);
        const auto* literal = dynamic_cast<const ZRLiteral*>(root);
        // Stops the test before the literal is used, since the cast gives null if the parser built
        // another kind of node.
        ASSERT_NE(literal, nullptr);
        ZRStringRef text = ZRNameGetString(ZRNameRef(literal->GetValue()));
        EXPECT_EQ(TreeText(root), c.text);
        double number = 0;
        EXPECT_TRUE(ZRStringGetNumericValue(text, &number));
        EXPECT_EQ(number, c.number);
        delete root;
    }
}

// One point reads line after line, as a script is read: every literal keeps its own number, also
// once the point's places for the names it keeps have been taken by others and reused.
TEST_F(ExpressionParser, NumbersOfManyLinesOnOnePointKeepTheirOwnValues)
{
    // Indexed by i % 7, so it needs the seven entries for exponents 0 to 6.
    static constexpr double kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    std::string script;
    std::vector<std::pair<std::string, double>> literals;
    // The second pass repeats the same 400 texts, so each one comes back after many others have
    // been read on the same point. That makes 800 lines in all.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 400; ++i) {
            char text[32];
            double number = i;
            // The remainder picks the notation, so neighbouring lines always differ in form. The
            // expected number is worked out beside the text and not by parsing it.
            switch (i % 5) {
            case 0:
                std::snprintf(text, sizeof text, "%d", i);
                break;
            case 1:
                std::snprintf(text, sizeof text, "%d.25", i);
                // A quarter is exact in binary, which lets the test compare doubles with plain
                // equality.
                number = i + 0.25;
                break;
            case 2:
                // Both spellings occur because i is 2, 7, 12 and so on, alternately even and odd:
                // 12 gives "0xC" and 17 gives "0X11".
                std::snprintf(text, sizeof text, i % 2 == 0 ? "0x%X" : "0X%x", i);
                break;
            case 3:
                // For example, i = 8 gives "1e1" and expects 10.
                std::snprintf(text, sizeof text, "1e%d", i % 7);
                number = kPowers[i % 7];
                break;
            default:
                // Leading zeros must not change the base: i = 14 gives "014", which is 14 and not
                // octal 12. Texts also recur within a pass, as 4 and 104 both give "004".
                std::snprintf(text, sizeof text, "%03d", i % 100);
                number = i % 100;
                break;
            }
            literals.emplace_back(text, number);
            script += std::string(text) + "\n";
        }
    }
    // One point serves all the lines on purpose; a new one for each line would never have to reuse
    // its places for names.
    ZRScriptPoint sp;
    OpenLine(sp, script);
    for (const auto& [text, number] : literals) {
        SCOPED_TRACE(text);
        ZRExpression* root = nullptr;
        ASSERT_EQ(sp.ParseExpression(false, false, &root), kZRParseNormal);
        const auto* literal = dynamic_cast<const ZRLiteral*>(root);
        ASSERT_NE(literal, nullptr);
        double cached = 0;
        EXPECT_TRUE(ZRStringGetNumericValue(ZRNameGetString(ZRNameRef(literal->GetValue())), &cached));
        EXPECT_EQ(cached, number);
        delete root;
        // Parsing stops at the end of the expression, so the point has to be moved past the line
        // before the next literal can be read.
        ASSERT_EQ(sp.SkipToEndOfLine(), kZRParseNormal);
    }
}

TEST_F(ExpressionParser, ConstantsAndEmptyOperands)
{
    // The constant empty prints as nothing, which leaves two spaces after "&", and quote prints as
    // a single quotation mark.
    EXPECT_EQ(Parse("empty & quote").tree, "(& " + std::string("") + " \")");
    // std::to_string writes six decimals, so the text compared is "3.141593".
    EXPECT_EQ(Parse("pi").tree, std::to_string(3.141592653589793));
}

// A failed parse may still hand back the part it had built, and the caller owns it. Deleting it
// must neither leak nor free a node twice.
TEST_F(ExpressionParser, PartialTreesDeleteCleanly)
{
    // The texts break off at different places: inside nested groups, after a unary operator, in a
    // comma list, on the right of "^" and within a call's parameters.
    static constexpr const char* kTexts[] = {"1 + (2 * (3 -", "a and not", "(1, 2, (3", "2 ^ 3 ^", "f(1, (2"};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        ZRScriptPoint sp;
        OpenLine(sp, text);
        ZRExpression* root = nullptr;
        EXPECT_EQ(sp.ParseExpression(false, false, &root), kZRParseError);
        EXPECT_FALSE(ParseErrorCodes().empty());
        delete root;
    }
}

TEST_F(ExpressionParser, AllocationFaultsFailCleanly)
{
    ZRScriptPoint start;
    // One line that passes through many node kinds: groups, a call with parameters, a string, a
    // constant, a hexadecimal number and a comma list. The space in "- -empty" matters, because
    // "--" would start a comment and cut the line short.
    OpenLine(start, "(a + 2) * f(3, \"x\") & b - -empty ^ 0x1F, pi");
    ExpectCleanAllocationFailures(
        [&start] {
            // Each run works on a copy, so it starts at the beginning of the line however far the
            // run before it got.
            ZRScriptPoint sp(start);
            ZRExpression* root = nullptr;
            const ZRParseStatus status = sp.ParseExpression(false, true, &root);
            delete root;
            // Runs are repeated, so each one removes the errors it logged along with its tree and
            // leaves nothing for the next.
            ZRErrorListClear(&ZRparseerrors);
            return status == kZRParseNormal;
        },
        [] {});
}

// Random streams of factor words, numbers, strings and punctuation: no crash, no leak, and every
// failure leaves an error in the list.
TEST_F(ExpressionParser, RandomTokenStreams)
{
    std::span<const ZRKeywordRow> words = ZRKeywordTableGetRows(kZRKeywordTableFactors);
    static constexpr const char* kOthers[] = {"1", "0x1F", "2.5", "12abc", "\"s\"", "\"", ",", "(", ")", "[",
                                              "]", "-", "+", "foo", "bar", "the", "of", ";", "x", "/*"};
    // The fixed seed gives the same sequence of draws on every run, and the trace below shows the
    // text of a failing round.
    std::mt19937 random(20261213);
    // Half the streams are read inside a handler, where words declare variables.
    ZRScriptHandler handler(kZRScriptHandlerTypeCommand, false);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // One to eight tokens.
        const int count = int(random() % 8) + 1;
        for (int i = 0; i < count; ++i) {
            if (random() % 2 == 0)
                text += words[random() % words.size()].token;
            else
                text += kOthers[random() % std::size(kOthers)];
            // The space keeps tokens apart: two "-" in a row stay two operators and do not become
            // a comment.
            text += " ";
        }
        SCOPED_TRACE(text);
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, text);
        if (round % 2 == 1)
            sp.SetHandler(&handler);
        ZRExpression* root = nullptr;
        const ZRParseStatus status = sp.ParseExpression(random() % 2 == 0, random() % 2 == 0, &root);
        // Deleted whatever the status was, since a failed round may have left a partial tree.
        delete root;
        if (status != kZRParseNormal) {
            // A failure without a code would give the user no reason for it. Rounds that succeed
            // are not checked further, as a random text has no expected tree.
            ASSERT_FALSE(ParseErrorCodes().empty());
        }
    }
}

// The operands' texts are joined by a bare comma, without the spaces of the source. The empty last
// operand still gets its comma, hence "1,b c,".
TEST_F(ExpressionParser, CommaListsJoinTheirOperandsText)
{
    ZRScriptPoint sp;
    OpenLine(sp, "1, \"b c\", empty");
    ZRExpression* root = nullptr;
    ASSERT_EQ(sp.ParseExpression(false, true, &root), kZRParseNormal);
    ZRExecContext ctxt;
    ZRExecValue value;
    root->Eval(ctxt, value);
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
    // Must hold before m_stringRef is read below, because the type says which member of the value
    // is in use.
    ASSERT_EQ(value.m_type, kZRExecValueTypeStringRef);
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(value.m_stringRef, &length);
    EXPECT_EQ(std::string(chars, length), "1,b c,");
    // The result is released before the same variable receives the next one.
    ZRExecValueRelease(value);

    // A literal gives its own value, whatever its kind.
    root->m_right->Eval(ctxt, value);
    EXPECT_EQ(value.m_type, kZRExecValueTypeValueRef);
    // The list nests to the left, so the right child of the root is the last operand, the literal
    // empty. Comparing the references shows that evaluation gives the literal's own value and not
    // an equal one.
    EXPECT_EQ(value.m_valueRef, static_cast<ZRLiteral*>(root->m_right)->GetValue());
    ZRExecValueRelease(value);
    // Only now can the tree go, since the comparison above still reads from its literal.
    delete root;
}
