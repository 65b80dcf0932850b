// The parse halves of user handler calls: the call record's name and parameters, and the errors
// a call adds after those of its parameters.
#include <gtest/gtest.h>

#include "exec/parameter.h"
#include "foundation/name.h"
#include "parse_fixture.h"
#include "syntax/handler_call.h"

using HandlerCallParse = ParseTest;

TEST_F(HandlerCallParse, CommandCallsReadTheirParameters)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        int count;
        // Codes in the order they were recorded. Both failing rows end in 395, which the call adds
        // after the code left by its parameter list, 396 for "1 2" and 394 for "1,".
        std::vector<int> errors;
    };
    const Case kCases[] = {
        {"", kZRParseNormal, 0, {}},
        {"1, x & y", kZRParseNormal, 2, {}},
        {"1 2", kZRParseError, 0, {396, 395}},
        {"1,", kZRParseError, 0, {394, 395}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The error list is shared by the cases: without this, the 396 and 395 of "1 2" would
        // still stand before the codes of "1,".
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint sp;
        OpenLine(sp, c.text);
        ZRCommandCall* call = ZRCommandCallCreate(ZRNAME("doIt"));
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->Parse(sp), c.status);
        int count = 0;
        for (ZRParameter* parameter = call->m_call.m_parameters; parameter != nullptr; parameter = parameter->m_next)
            ++count;
        // A failed parse must leave no parameters on the call, so "1 2" counts 0 although its
        // first parameter reads well.
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(call->m_call.m_byReferenceCount, 0);
        EXPECT_EQ(call->m_call.m_flags, 0);
        EXPECT_EQ(ParseErrorCodes(), c.errors);
        delete call;
    }
}

TEST_F(HandlerCallParse, FunctionCallsNeedParentheses)
{
    ZRScriptPoint sp;
    // The closing parenthesis is left out on purpose; both parameters are readable, yet the call
    // must end up holding neither.
    OpenLine(sp, "(1, 2");
    ZRFunctionCall* call = ZRFunctionCallCreate(ZRNAME("f"));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Parse(sp, false), kZRParseError);
    EXPECT_EQ(ParseErrorCodes(), (std::vector<int>{125, 143}));
    EXPECT_EQ(call->m_call.m_parameters, nullptr);
    delete call;
}
