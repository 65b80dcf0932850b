// Scripts of script-only stacks: a loaded script is checked (no handlers, a parse error, each
// reported on the standard error stream with the file's name), and a stack script set from text
// compiles on demand and answers the messages its cards pass on.
#include <gtest/gtest.h>

#include <string>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/globals.h"
#include "stack_fixture.h"

namespace {

class StackScript : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZREngineInitGlobals());
        ASSERT_TRUE(ZRExecVariablesInitialize());
    }
    void TearDown() override
    {
        ZRExecVariablesFinalize();
        ZREngineReleaseGlobals();
        StackTest::TearDown();
    }
};

}  // namespace

TEST_F(StackScript, ALoadedScriptMustCompileAndHaveHandlers)
{
    struct Case {
        const char* script;
        bool accepted;
        const char* error;
    };
    static constexpr Case kCases[] = {
        {"on startUp\n  pass startUp\nend startUp\n", true, ""},
        {"-- nothing but a comment\n", false, "main.zr: Script has no handlers\n"},
        {"", false, "main.zr: Script has no handlers\n"},
        {"on startUp\n  put 1 into\nend startUp\n", false, "main.zr: Script parsing error at line 2, column"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ZRStack* stack = NewMainStack("wexScript");
        testing::internal::CaptureStderr();
        EXPECT_EQ(stack->CheckLoadedScript(ZRSTR(c.script), "main.zr"), c.accepted);
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(StackScript, AStackScriptAnswersWhatItsCardPassesOn)
{
    ZRStack* stack = NewMainStack("Main");
    ASSERT_TRUE(stack->SetScriptFromText(ZRSTR("on greet\n  pass greet\nend greet\n")));
    EXPECT_TRUE(stack->IsScriptOnly());
    ZRCard* card = stack->GetCurrentCard();
    ASSERT_NE(card, nullptr);  // setting the script gave the stack its first card
    // The stack's handler ran: it passed the message on, which only a handler can do.
    EXPECT_EQ(card->SendMessage(ZRNAME("greet")), kZRExecStatusPass);
    EXPECT_EQ(card->SendMessage(ZRNAME("other")), kZRExecStatusNotHandled);
}
