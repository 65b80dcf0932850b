/*
 * Checks how an execution context evaluates an operand, converts the result to the wanted type and
 * reports a failure under the code its caller passes in. Small ZRExpression nodes stand for the
 * operands: a constant string, an unboxed integer and ones that fail. Each check looks at the
 * returned flag, the context's status or the text of the global ZRexecerrors, which together show
 * who reported what. The fixture fixes the position at 3,5 and empties the list after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "syntax/expression.h"

namespace {

// A constant operand: gives a new reference to its value.
class ConstantNode : public ZRExpression {
public:
    explicit ConstantNode(const char* text) { ZRStringCreateWithCString(text, &m_value); }
    ~ConstantNode() override { ZRValueRelease(m_value); }
    // The node keeps its own reference and hands out an extra one, so it can be evaluated
    // repeatedly while the receiver releases what it got.
    void Eval(ZRExecContext&, ZRExecValue& out) override { ZRExecValueSetWithValueRef(out, ZRRetain(m_value)); }

private:
    ZRStringRef m_value = nullptr;
};

// An operand whose evaluation fails with its own error 7.
class FailingNode : public ZRExpression {
public:
    // The output is left untouched: the failure is visible only through the context's status,
    // which the evaluating method has to check before using the value.
    void Eval(ZRExecContext& ctxt, ZRExecValue&) override { ctxt.ThrowError(7); }
};

// An operand giving the integer 10 unboxed.
class TenNode : public ZRExpression {
public:
    void Eval(ZRExecContext&, ZRExecValue& out) override { ZRExecValueSetInt(out, 10); }
};

std::string ExecErrors()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

class EvalTest : public testing::Test {
protected:
    void SetUp() override { m_context.SetLineAndColumn(3, 5); }
    void TearDown() override { ZRErrorListClear(&ZRexecerrors); }
    ZRExecContext m_context;
};

TEST_F(EvalTest, AFailingOperandListsTheInnerErrorThenItsCode)
{
    FailingNode failing;
    uint32_t number;
    EXPECT_FALSE(m_context.EvalExprAsUInt(&failing, 300, &number));
    EXPECT_EQ(m_context.GetStatus(), kZRExecStatusError);
    // The operand's own error 7 comes first, then the caller's code 300 at the same position, so
    // the list reads from the cause outwards.
    EXPECT_EQ(ExecErrors(), "7,3,5\n300,3,5");
}

TEST_F(EvalTest, AConversionFailureListsOnlyTheCode)
{
    // Evaluating this operand succeeds and only turning "abc" into a number fails, so there is no
    // inner error and 301 stands alone.
    ConstantNode text("abc");
    int32_t number;
    EXPECT_FALSE(m_context.EvalExprAsInt(&text, 301, &number));
    EXPECT_EQ(ExecErrors(), "301,3,5");
}

TEST_F(EvalTest, BooleansLooseAndStrict)
{
    // The loose reading succeeds for any text here and gives false unless it is "true" in some
    // letter case. The strict one accepts only the two words, so "" and "x" fail.
    struct Case { const char* text; bool loose; bool strictOk; };
    static constexpr Case kCases[] = {
        {"TRUE", true, true}, {"false", false, true}, {"", false, false}, {"x", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ConstantNode node(c.text);
        // Starting from the opposite of the expected value makes the check fail if the method
        // returns without writing its result.
        bool value = !c.loose;
        EXPECT_TRUE(m_context.EvalExprAsBool(&node, 1, &value));
        EXPECT_EQ(value, c.loose);
        EXPECT_EQ(m_context.EvalExprAsStrictBool(&node, 1, &value), c.strictOk);
        // The context is shared by all the cases, so the error status of a failed strict reading
        // must not carry over into the next one.
        m_context.SetStatus(kZRExecStatusNormal);
    }
}

TEST_F(EvalTest, EmptyOperandsAndDefaults)
{
    ConstantNode empty("");
    uint32_t number = 99;
    EXPECT_TRUE(m_context.EvalExprAsUInt(&empty, 1, &number));
    EXPECT_EQ(number, 0u);
    // The same empty operand that just read as 0 is refused here, and the refusal is listed under
    // the caller's code 44.
    EXPECT_FALSE(m_context.EvalNonEmptyExprAsUInt(&empty, 44, &number));
    EXPECT_EQ(ExecErrors(), "44,3,5");
    m_context.SetStatus(kZRExecStatusNormal);

    ZRStringRef text = nullptr;
    // A null expression stands for an operand left out. The default comes back with a reference of
    // its own, which the caller releases as it would an evaluated string.
    ASSERT_TRUE(m_context.EvalOptionalExprAsString(nullptr, kZRCommaString, 1, &text));
    EXPECT_EQ(text, kZRCommaString);
    ZRValueRelease(text);
    ASSERT_TRUE(m_context.EvalOptionalExprAsNullableString(nullptr, 1, &text));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(ExecErrors(), "44,3,5");

    TenNode ten;
    double real;
    ASSERT_TRUE(m_context.EvalOptionalExprAsDouble(&ten, 1.5, 1, &real));
    EXPECT_EQ(real, 10);
    ASSERT_TRUE(m_context.EvalOptionalExprAsDouble(nullptr, 1.5, 1, &real));
    EXPECT_EQ(real, 1.5);
    ASSERT_TRUE(m_context.EvalExprAsString(&ten, 1, &text));
    EXPECT_STREQ(ZRStringGetCString(text), "10");
    ZRValueRelease(text);
}

TEST_F(EvalTest, OptionalColoursAndArraysGoOnAfterFailure)
{
    ConstantNode bad("nocolour");
    ZRColor storage, fallback{1, 2, 3};
    ZRColor* color = &storage;
    // A bad colour is listed under 55, yet the call succeeds and the status stays normal. The
    // caller learns of it by its pointer being set to null.
    EXPECT_TRUE(m_context.EvalOptionalExprAsColor(&bad, &fallback, 55, &color));
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(m_context.GetStatus(), kZRExecStatusNormal);
    EXPECT_EQ(ExecErrors(), "55,3,5");
    color = &storage;
    EXPECT_TRUE(m_context.EvalOptionalExprAsColor(nullptr, &fallback, 55, &color));
    // For an omitted operand the pointer is redirected to the fallback itself, and nothing is
    // copied into the storage.
    EXPECT_EQ(color, &fallback);

    FailingNode failing;
    ZRArrayRef array;
    EXPECT_TRUE(m_context.EvalExprAsArrayOrEmpty(&failing, 66, &array));
    EXPECT_EQ(m_context.GetStatus(), kZRExecStatusNormal);
    // Even after a failed operand the caller receives an array it has to release. The code 66 is
    // not listed, only the operand's own 7.
    ZRValueRelease(array);
    EXPECT_EQ(ExecErrors(), "55,3,5\n7,3,5");
}

TEST_F(EvalTest, NotHandledCountsAsFailure)
{
    class NotHandledNode : public ZRExpression {
    public:
        // This sets a status without throwing, so the operand lists nothing and the caller's 12 is
        // the sole line, with the status turned into an error.
        void Eval(ZRExecContext& ctxt, ZRExecValue&) override { ctxt.SetStatus(kZRExecStatusNotHandled); }
    } node;
    ZRValueRef value;
    EXPECT_FALSE(m_context.EvalExprAsValue(&node, 12, &value));
    EXPECT_EQ(m_context.GetStatus(), kZRExecStatusError);
    EXPECT_EQ(ExecErrors(), "12,3,5");
}

}  // namespace
