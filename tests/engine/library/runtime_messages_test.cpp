// Message texts split into names and parameters, the send of a message nobody handles (its values
// go in as literals, never as code), "value" and "do ... in caller".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/runtime_commands.h"
#include "library/runtime_messages.h"
#include "objects/object.h"
#include "support/script_harness.h"

namespace {

// The reference returned lasts until the end of the full expression, so Text(...).Get() can be
// passed straight to a call. Keep it in a variable if the pointer is needed longer.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

}  // namespace

TEST(RuntimeMessages, MessageTextSplitsAtCommasOutsideQuotes)
{
    // The parameters are listed as they stand after evaluation, not as they were typed.
    struct Case { const char* text; const char* name; std::vector<std::string> parameters; };
    // In the third case the quoted comma does not split, and evaluation removes the quotes,
    // leaving a,b and 2. A comma at the end still starts a parameter, which is empty. A tab ends
    // the name just as a space does.
    const Case kCases[] = {
        {"foo", "foo", {}},
        {"foo 1", "foo", {"1"}},
        {"foo \"a,b\",2", "foo", {"a,b", "2"}},
        // A piece that does not evaluate passes as written, and no error is left.
        {"foo 1 2,3", "foo", {"1 2", "3"}},
        {"foo 1,", "foo", {"1", ""}},
        // An unterminated quote runs to the end of the text.
        {"foo \"a,b", "foo", {"\"a,b"}},
        {"bar\t\"x\"", "bar", {"x"}},
    };
    ScriptHarness harness;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Errors are gathered in the harness, so without this a failure in one case would be
        // blamed on the next.
        harness.ClearErrors();
        ZRExecContext ctxt;
        ZRAutoRef<ZRNameRef> name;
        ZRParameter* parameters = nullptr;
        ASSERT_TRUE(ZRRuntimeParseMessageText(ctxt, Text(c.text).Get(), name.Out(), &parameters));
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_EQ(ScriptHarness::Text(name.Get()), c.name);
        std::vector<std::string> seen;
        // The list keeps the order of the text. Values are read before the list is deleted,
        // because the caller owns it and nothing in it may be used afterwards.
        for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next)
            seen.push_back(ScriptHarness::Text(ZRParameterGetValueRef(parameter)));
        ZRParameterListDelete(parameters);
        EXPECT_EQ(seen, c.parameters);
        EXPECT_TRUE(harness.ExecErrors().empty());
        EXPECT_TRUE(harness.ParseErrors().empty());
    }
}

TEST(RuntimeMessages, UnhandledSendRunsWithItsValuesAsLiterals)
{
    ScriptHarness harness;
    std::vector<std::string> noted;
    harness.AddCommand("note", [&noted](ZRExecContext&, const std::vector<std::string>& arguments) {
        noted = arguments;
        return kZRExecStatusNormal;
    });
    // Pasted into a script unescaped, the quote would end the literal, and the part after the
    // semicolon would run as a statement of its own.
    const std::string tricky = "a\"b\nc; put 2 into msg";
    // Called as a function inside the message text, this command hands back the awkward string as
    // its result.
    harness.AddCommand("tricky", [&tricky](ZRExecContext& ctxt, const std::vector<std::string>&) {
        ctxt.SetResultToCString(tricky.c_str());
        return kZRExecStatusNormal;
    });
    ZRExecContext ctxt(harness.Button(), nullptr, nullptr);
    // No handler takes "note", so it runs as a command. tricky() is evaluated first and its result
    // then travels as one value: two parameters arrive, the first with its quote, line break and
    // semicolon intact.
    ZRRuntimeExecSend(ctxt, Text("note tricky(),\"q\"").Get(), harness.Button());
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
    EXPECT_EQ(noted, (std::vector<std::string>{tricky, "q"}));
    // Had the text inside the value been executed, the message box would now hold 2.
    EXPECT_EQ(harness.Msg(), "");
}

TEST(RuntimeMessages, SendReachesTheTargetsHandler)
{
    ScriptHarness harness;
    // The handler sits on the card only, while the context belongs to the button, so the target
    // given to the call decides who receives the message.
    ASSERT_TRUE(harness.SetScript("on greet\nput \"hello\"\nend greet\n", harness.Card()));
    ZRExecContext ctxt(harness.Button(), nullptr, nullptr);
    harness.CaptureOutput();
    ZRRuntimeExecSend(ctxt, Text("greet").Get(), harness.Card());
    ZRRuntimeExecCall(ctxt, Text("greet").Get(), harness.Card());
    // One line comes from the send and one from the call; both must reach the handler exactly
    // once.
    EXPECT_EQ(harness.TakeOutput(), "hello\nhello\n");
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
}

TEST(RuntimeCommands, ValueOfText)
{
    ScriptHarness harness;
    struct Case { const char* text; bool ok; const char* value; };
    // "1+" stops too early and "1 2" has something left over after a complete expression. Both
    // must fail with the same code, while empty text is a valid expression with an empty value.
    static const Case kCases[] = {
        {"", true, ""},
        {"1+2", true, "3"},
        {"1+", false, ""},
        {"1 2", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        harness.ClearErrors();
        ZRExecContext ctxt;
        ZRAutoRef<ZRValueRef> value;
        EXPECT_EQ(ZRRuntimeEvalValue(ctxt, Text(c.text).Get(), value.Out()), c.ok);
        if (c.ok) {
            EXPECT_EQ(ScriptHarness::Text(value.Get()), c.value);
        } else {
            ASSERT_FALSE(harness.ExecErrors().empty());
            EXPECT_EQ(harness.ExecErrors().front().code, 618);
        }
    }
}

TEST(RuntimeCommands, DoInCallerNeedsACallerEntry)
{
    ScriptHarness harness;
    // The two contexts share an object but are separate, so the check on the stack cannot be
    // satisfied by the callee itself.
    ZRExecContext caller(harness.Button(), nullptr, nullptr);
    ZRExecContext callee(harness.Button(), nullptr, nullptr);
    harness.CaptureOutput();

    // The caller pushed itself before the call: the text runs there.
    ASSERT_TRUE(ZRExecContextStackPush(&caller));
    ZRRuntimeExecDoInCaller(callee, Text("put 8").Get(), 3, 4);
    EXPECT_EQ(callee.GetStatus(), kZRExecStatusNormal);
    EXPECT_EQ(harness.Msg(), "8");
    // Running the text leaves the stack as it was found, with only the caller's entry on it.
    EXPECT_EQ(ZRExecContextStackGetDepth(), 1u);

    // With the stack full the entry below the top belongs to some other call: refused.
    std::vector<ZRExecContext> others(99);
    for (ZRExecContext& other : others)
        ASSERT_TRUE(ZRExecContextStackPush(&other));
    ZRRuntimeExecDoInCaller(callee, Text("put 9").Get(), 3, 4);
    EXPECT_EQ(callee.GetStatus(), kZRExecStatusError);
    // The refused text must not have run at all, so the value from the first call is still there.
    EXPECT_EQ(harness.Msg(), "8");
    ASSERT_FALSE(harness.ExecErrors().empty());
    EXPECT_EQ(harness.ExecErrors().front().code, 778);
    // The entries point at local contexts, so they must all be popped before these go out of
    // scope.
    while (ZRExecContextStackGetDepth() > 0)
        ZRExecContextStackPop();
    harness.TakeOutput();
}
