// Operand evaluation with debugger retry: who is asked when an operand fails, and what is recorded.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "syntax/expression.h"

namespace {

// An operand that fails with error 5 while failures remain, then gives its text.
class FixtureExpression : public ZRExpression {
public:
    FixtureExpression(const char* text, int failures) : m_text(text), m_failures(failures) {}
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override
    {
        ++m_evaluations;
        // The post-decrement runs on each evaluation, so a count of 1 fails the first call (1 > 0)
        // and lets the second through (0 > 0 is false). A count of 0 never fails, however often
        // the operand is evaluated.
        if (m_failures-- > 0) {
            ctxt.ThrowError(5);
            return;
        }
        ZRStringRef string;
        ASSERT_TRUE(ZRStringCreateWithCString(m_text, &string));
        ZRExecValueSetWithValueRef(out, string);
    }
    int m_evaluations = 0;

private:
    const char* m_text;
    int m_failures;
};

// Gives the recorded errors as text, one "code,line,column" per line, oldest first. The check is
// EXPECT because gtest's ASSERT macros need a function that returns void.
std::string ErrorText()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

// The error list, suppression count and try depth are globals that outlive a test, so they are put
// back after each one. The context is a member, and gtest builds a new fixture for each test.
class RetryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZREngineCreateNames());
        ZRErrorListClear(&ZRexecerrors);
        // This position is the "4,2" in the expected error texts.
        m_context.SetLineAndColumn(4, 2);
    }
    void TearDown() override
    {
        ZRErrorListClear(&ZRexecerrors);
        ZRsuppresserrors = 0;
        ZRtrydepth = 0;
        ZRDebugReset();
        ZREngineReleaseNames();
    }
    ZRExecContext m_context;
};

}  // namespace

TEST_F(RetryTest, WhoIsAskedWhenAnOperandFails)
{
    struct Case { const char* name; bool tracing; int32_t tryDepth; bool debuggerAsked; const char* errors; };
    static const Case kCases[] = {
        // No debugger: the inner error, then the operand's code at the context's position.
        {"no debugger", false, 0, false, "5,4,2\n490,4,2"},
        // Inside try the debugger is never asked.
        {"inside try", true, 1, false, "5,4,2\n490,4,2"},
        // The debugger is asked; it reports and clears the errors, and nothing more is recorded
        // for this run.
        {"debugger", true, 0, true, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Rows share the globals and the context, so each starts from an empty list, a zero count
        // and normal status.
        ZRErrorListClear(&ZRexecerrors);
        ZRsuppresserrors = 0;
        ZRtrace = c.tracing;
        ZRtrydepth = c.tryDepth;
        // Fails once and would then give "true", so a silent second evaluation would show up as
        // success and a count of 2.
        FixtureExpression condition("true", 1);
        bool value = true;
        m_context.SetStatus(kZRExecStatusNormal);
        // The 9s differ from the context's 4 and 2, so the expected text also proves which
        // position is recorded.
        EXPECT_FALSE(m_context.EvalExprAsBoolWithRetry(&condition, 9, 9, 490, &value));
        EXPECT_EQ(m_context.GetStatus(), kZRExecStatusError);
        EXPECT_EQ(condition.m_evaluations, 1);
        EXPECT_EQ(ZRsuppresserrors, c.debuggerAsked ? 1 : 0);
        EXPECT_EQ(ErrorText(), c.errors);
    }
}

TEST_F(RetryTest, ValuesConvertAsTheirTargetsNeed)
{
    // A `real` of 0 marks text that must fail to convert to a number, so a numeric zero can't be a
    // row here.
    struct Case { const char* text; bool truth; double real; };
    static const Case kCases[] = {
        {"TRUE", true, 0},
        {"false", false, 0},
        {"2.5", false, 2.5},
        {"-3", false, -3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        FixtureExpression operand(c.text, 0);
        // Starts as the opposite of the expected answer, so a call that succeeds without writing
        // its output is caught.
        bool truth = !c.truth;
        ASSERT_TRUE(m_context.EvalExprAsBoolWithRetry(&operand, 1, 1, 490, &truth));
        EXPECT_EQ(truth, c.truth);
        double real = -1;
        if (c.real != 0) {
            ASSERT_TRUE(m_context.EvalExprAsRealWithRetry(&operand, 1, 1, 496, &real));
            EXPECT_EQ(real, c.real);
        } else {
            EXPECT_FALSE(m_context.EvalExprAsRealWithRetry(&operand, 1, 1, 496, &real));
            // The operand itself succeeds here, so only the conversion's code is recorded, with no
            // inner error 5 before it.
            EXPECT_EQ(ErrorText(), "496,4,2");
            ZRErrorListClear(&ZRexecerrors);
            m_context.SetStatus(kZRExecStatusNormal);
        }
        ZRAutoRef<ZRValueRef> value;
        ASSERT_TRUE(m_context.EvalExprAsValueWithRetry(&operand, 1, 1, 489, value.Out()));
        // The value keeps the operand's text as it was: "TRUE" is not turned into "true" or a
        // boolean.
        EXPECT_STREQ(ZRStringGetCString(ZRStringRef(value.Get())), c.text);
    }
}

TEST_F(RetryTest, AParameterWithoutOperandIsEmpty)
{
    ZRParameter parameter;
    ZRExecValue value;
    ASSERT_TRUE(m_context.EvalParameterWithRetry(&parameter, 1, 1, 572, value));
    ASSERT_EQ(value.m_type, kZRExecValueTypeStringRef);
    EXPECT_TRUE(ZRStringIsEmpty(value.m_stringRef));
    // Released before the same variable is passed as the output of the next call.
    ZRExecValueRelease(value);
    parameter.m_expression = new (std::nothrow) FixtureExpression("x", 1);
    EXPECT_FALSE(m_context.EvalParameterWithRetry(&parameter, 1, 1, 572, value));
    EXPECT_EQ(ErrorText(), "5,4,2\n572,4,2");
}
