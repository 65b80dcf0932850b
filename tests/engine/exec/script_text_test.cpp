// Script text run from a context: "do" of a text as statements and "value" of a text as an
// expression, with the errors each reports.
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"

namespace {

ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

std::string ErrorText(const ZRErrorList& list)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(list.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

class ScriptTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZREngineCreateNames());
        ClearErrors();
    }
    void TearDown() override
    {
        ClearErrors();
        ZREngineReleaseNames();
    }
    void ClearErrors()
    {
        ZRErrorListClear(&ZRparseerrors);
        ZRErrorListClear(&ZRexecerrors);
    }
};

}  // namespace

TEST_F(ScriptTextTest, DoReportsParseFailuresAtTheAskingStatement)
{
    // The failure of the text itself is an execution error, so that a try around the "do" catches
    // it; the reader's own detail stays in the parse errors.
    struct Case { const char* text; ZRExecStatus status; const char* parseErrors; const char* execErrors; };
    static const Case kCases[] = {
        {"", kZRExecStatusNormal, "", ""},
        {"\n\n", kZRExecStatusNormal, "", ""},
        // Parsed; running it fails, since no handler takes the command.
        {"someHandler 1, 2\nother", kZRExecStatusError, "", "573"},
        // A non-command keyword of the command table names itself.
        {"else", kZRExecStatusError, "", "167,7,3,else"},
        {"1 2", kZRExecStatusError, "", "166,7,3,1"},
        // A statement that does not parse: the whole text is the hint, and nothing runs.
        {"someHandler\nput 1 by x", kZRExecStatusError, "302,8,5,by", "161,7,3,someHandler"},
        // The reader stops at a string that never ends.
        {"put \"abc", kZRExecStatusError, "", "161,7,3,put \"abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ClearErrors();
        ZRExecContext context;
        context.DoScriptText(Text(c.text).Get(), 7, 3);
        EXPECT_EQ(context.GetStatus(), c.status);
        EXPECT_EQ(ErrorText(ZRparseerrors).substr(0, strlen(c.parseErrors)), c.parseErrors);
        EXPECT_EQ(ErrorText(ZRexecerrors).substr(0, strlen(c.execErrors)), c.execErrors);
        if (*c.execErrors == 0) {
            EXPECT_EQ(ErrorText(ZRexecerrors), "");
        }
    }
}

TEST_F(ScriptTextTest, ValueNeedsExactlyOneExpression)
{
    ZRExecContext context;
    ZRAutoRef<ZRValueRef> value;
    ASSERT_TRUE(context.EvalExpressionText(Text("42").Get(), value.Out()));
    // A number literal keeps its text as written.
    ASSERT_EQ(ZRValueGetTypeCode(value.Get()), kZRValueTypeCodeName);
    EXPECT_STREQ(ZRStringGetCString(ZRNameGetString(ZRNameRef(value.Get()))), "42");
    EXPECT_EQ(context.GetStatus(), kZRExecStatusNormal);

    // More after the expression: the status fails and no execution error is recorded.
    ASSERT_FALSE(context.EvalExpressionText(Text("1 2").Get(), value.Out()));
    EXPECT_EQ(context.GetStatus(), kZRExecStatusError);
    EXPECT_TRUE(ZRexecerrors.IsEmpty());

    // An expression that fails to evaluate ends with 831.
    ZRExecContext failing;
    ZRExecValue result;
    ASSERT_FALSE(failing.EvalExpressionTextAsExecValue(Text("missing()").Get(), result));
    EXPECT_EQ(failing.GetStatus(), kZRExecStatusError);
    std::string errors = ErrorText(ZRexecerrors);
    EXPECT_EQ(errors.substr(errors.rfind('\n') + 1, 4), "831,");
}
