// put to the message box and the output words, return, quit, wait, do, include and assert, run
// from scripts on the harness's button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "exec/variable.h"
#include "foundation/string.h"
#include "library/runtime_commands.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "support/script_harness.h"

namespace {

// The text ends with a newline, so a caller can append a second handler directly behind it, as the
// msgchanged and assertError tests do.
std::string Handler(const std::string& body)
{
    return "on test\n" + body + "\nend test\n";
}

// Looks for the code at any position, because one failure can record several rows and these tests
// care about just one of them.
bool Contains(const std::vector<int>& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

// Every put to the message box writes the box's whole new content to the output, not only the
// piece that was added. Putting a and then b after it therefore prints a and then ab.
TEST(PutStatement, ToTheMessageBoxHeadless)
{
    struct Case { const char* body; const char* msg; const char* output; };
    // The output line gets a newline only when the text does not end in one already: hi is printed
    // with one added, while line followed by return is printed as it is. The box itself keeps the
    // text without the added newline.
    static const Case kCases[] = {
        {"put \"hi\"", "hi", "hi\n"},
        {"put \"line\" & return", "line\n", "line\n"},
        {"put \"a\" after msg\nput \"b\" after msg", "ab", "a\nab\n"},
        {"put \"x\" into msg box\nput \"y\" before message", "yx", "x\nyx\n"},
        {"put \"x\" into message box", "x", "x\n"},
        {"put \"x\" onto msg\nput \"z\" before msg", "zx", "x\nzx\n"},
        {"put 1,2", "1,2", "1,2\n"},
        {"put \"a\"\nput \"b\"", "b", "a\nb\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(Handler(c.body)));
        harness.CaptureOutput();
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        EXPECT_EQ(harness.TakeOutput(), c.output);
        EXPECT_EQ(harness.Msg(), c.msg);
    }
}

// The content of the box is set in both cases. What the handler decides is whether the text is
// also written out: it is held back when msgchanged is handled and written when the handler passes
// it on.
TEST(PutStatement, MsgChangedHandlerTakesTheMessage)
{
    struct Case { const char* handler; const char* output; };
    static const Case kCases[] = {
        {"on msgchanged\nend msgchanged", ""},
        {"on msgchanged\npass msgchanged\nend msgchanged", "hi\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.handler);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(Handler("put \"hi\"") + c.handler));
        harness.CaptureOutput();
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        EXPECT_EQ(harness.TakeOutput(), c.output);
        EXPECT_EQ(harness.Msg(), "hi");
    }
}

// The two bytes of ab, 0x61 and 0x62, are taken as one UTF-16 unit with the low byte first, which
// gives the single character 0x6261.
TEST(PutStatement, UnicodeReadsTheDataAsUtf16)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript(Handler("put unicode \"ab\"")));
    harness.CaptureOutput();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // Taken and dropped, since the check is on the variable and not on what was printed.
    harness.TakeOutput();
    ZRAutoRef<ZRStringRef> text;
    ZRExecContext ctxt;
    // The variable behind the message box is read directly here, so that the length and the code
    // unit can be checked on the engine's own string.
    ASSERT_TRUE(ctxt.ConvertToString(ZRmessagevariable->GetValueRef(), text.Out()));
    ASSERT_EQ(ZRStringGetLength(text.Get()), 1u);
    EXPECT_EQ(ZRStringGetCharAtIndex(text.Get(), 0), char16_t(0x6261));
}

TEST(PutStatement, OutputWordsAndTheirErrors)
{
    // The field parses decides how code is read: as a parse error when false, as an execution
    // error when true, and with 0 meaning that the statement runs without one.
    struct Case { const char* body; bool parses; int code; };
    static const Case kCases[] = {
        {"put unicode header \"x\"", false, 302},
        {"put unicode binary \"x\"", false, 302},
        {"put secure \"x\" into msg", false, 302},
        {"put \"x\" by msg", false, 302},
        {"put \"x\" into", false, 300},
        {"put header \"x\"", true, 467},
        {"put new header \"x\"", true, 467},
        {"put content \"x\"", true, 467},
        {"put unicode markup \"x\"", true, 467},
        {"put binary \"x\"", true, 467},
        // A cookie is accepted and goes nowhere.
        {"put secure httponly cookie \"n\" for \"/\" on \"h\" with \"v\" until 5", true, 0},
        {"put cookie \"a\" \"b\"", true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        if (!c.parses) {
            EXPECT_FALSE(harness.SetScript(Handler(c.body)));
            EXPECT_TRUE(Contains(harness.ParseErrorCodes(), c.code));
            // A script that was refused has nothing to send, so the rest of the loop is for the
            // bodies that parse.
            continue;
        }
        ASSERT_TRUE(harness.SetScript(Handler(c.body)));
        harness.CaptureErrorOutput();
        EXPECT_EQ(harness.Send("test"), c.code == 0 ? kZRExecStatusNormal : kZRExecStatusError);
        harness.TakeErrorOutput();
        if (c.code != 0) {
            EXPECT_TRUE(Contains(harness.ExecErrorCodes(), c.code));
        }
        // Holds for failing and accepted bodies alike: none of these output words may end up
        // writing to the message box.
        EXPECT_EQ(harness.Msg(), "");
    }
}

// The put behind return 7 would leave text in the message box, so an empty box shows that the
// handler stopped there.
TEST(ReturnStatement, SetsTheResultAndEndsTheHandler)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript(Handler("return 7\nput \"not reached\"")));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Result(), "7");
    EXPECT_EQ(harness.Msg(), "");

    // The same phrase is refused in a getprop handler with 573 and accepted in a message handler
    // further down. An unknown word after for is a different error, 574.
    EXPECT_FALSE(harness.SetScript("getprop p\nreturn 1 for value\nend p\n"));
    EXPECT_TRUE(Contains(harness.ParseErrorCodes(), 573));
    EXPECT_FALSE(harness.SetScript(Handler("return 1 for nothing")));
    EXPECT_TRUE(Contains(harness.ParseErrorCodes(), 574));
    ASSERT_TRUE(harness.SetScript(Handler("return 1 for value")));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The message came from outside any script, so the mode that for value sets is still there to
    // be read after the send.
    EXPECT_EQ(ZRresultmode, 1u);
    // The value in front of with urlresult is the one that becomes the result; the 3 does not
    // replace it.
    ASSERT_TRUE(harness.SetScript(Handler("return 2 with urlresult 3")));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Result(), "2");
}

// Quitting is not an error: the send ends normally, and the request shows in the two globals
// ZRquit and ZRexitcode.
TEST(QuitStatement, StoresTheExitCode)
{
    struct Case { const char* body; int code; };
    static const Case kCases[] = {
        {"quit 3", 3},
        {"quit", 0},
        {"quit 4 +", 0},  // a tail that does not parse is dropped
        {"quit -1", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(Handler(c.body)));
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        EXPECT_TRUE(ZRquit);
        EXPECT_EQ(ZRexitcode, c.code);
    }
}

// Three puts stand where control could wrongly continue: in the loop, after the loop, and in test
// after the call to leave. Only the text printed before the call may appear, so quit has to unwind
// the loop and both handlers.
TEST(QuitStatement, NothingOfTheRunningHandlersRunsAfterIt)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n  put \"before\"\n  leave\n  put \"after the call\"\nend test\n"
                                  "on leave\n  repeat 3 times\n    quit 2\n    put \"in the loop\"\n  end repeat\n"
                                  "  put \"after the loop\"\nend leave\n"));
    harness.CaptureOutput();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.TakeOutput(), "before\n");
    EXPECT_TRUE(ZRquit);
    EXPECT_EQ(ZRexitcode, 2);
}

TEST(QuitStatement, AbandonedUnlessTheRequestPasses)
{
    // An empty cardScript means that no handler hears the request, which counts the same as
    // passing it: the quit goes ahead. Handling it without a pass calls the quit off.
    struct Case { const char* cardScript; bool quits; };
    static const Case kCases[] = {
        {"", true},
        {"on shutDownRequest\npass shutDownRequest\nend shutDownRequest", true},
        {"on shutDownRequest\nend shutDownRequest", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cardScript);
        ScriptHarness harness;
        // The default stack, whose current card hears the request.
        auto* stack = new ZRStack();
        ZRObject* card = stack->EnsureCurrentCard();
        ASSERT_NE(card, nullptr);
        ZRdefaultstack.Assign(stack);
        ZRAutoRef<ZRStringRef> cardScript;
        // The shutDown handler prints a word, so the output tells whether the second message went
        // out, which must happen only when the request got through.
        const std::string text = std::string(c.cardScript) + "\non shutDown\nput \"down\"\nend shutDown\n";
        ASSERT_TRUE(ZRStringCreateWithCString(text.c_str(), cardScript.Out()));
        card->SetScript(cardScript.Get());
        ASSERT_TRUE(card->ParseScript(false, true));
        harness.CaptureOutput();
        ZRExecContext ctxt;
        // Called directly with a context of its own, so the outcome depends on the request and not
        // on a script that is running.
        ZRRuntimeExecQuit(ctxt, 5);
        EXPECT_EQ(harness.TakeOutput(), c.quits ? "down\n" : "");
        EXPECT_EQ(ZRquit, c.quits);
        // The third case follows one that quit with 5 and still expects no quit and code 0. The
        // test thus relies on each round beginning with both globals reset.
        EXPECT_EQ(ZRexitcode, c.quits ? 5 : 0);
        // The global has to let go of the stack before it is deleted, or it would go on referring
        // to a destroyed object.
        ZRdefaultstack.Clear();
        delete stack;
    }
}

TEST(WaitStatement, WaitsOnTheClockInItsUnit)
{
    struct Case { const char* body; double seconds; };
    // A bare number counts ticks of a sixtieth of a second, so wait 2 lasts 2/60 and 6 ticks last
    // 0.1. The short, singular and plural names of a unit mean the same.
    static const Case kCases[] = {
        {"wait 2", 2.0 / 60},
        {"wait for 6 ticks", 0.1},
        {"wait 2 seconds", 2},
        {"wait 2 secs", 2},
        {"wait 2 second", 2},
        {"wait 250 milliseconds", 0.25},
        {"wait 1 second with messages", 1},
        {"wait 0", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(Handler(c.body)));
        // Only the difference to this reading is checked, so the clock may start at any value.
        const double start = harness.Clock().Seconds();
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        EXPECT_NEAR(harness.Clock().Seconds() - start, c.seconds, 1e-6);
    }
}

TEST(WaitStatement, UntilAndWhileLookFourTimesASecond)
{
    ScriptHarness harness;
    int looks = 0;
    // Serves as the condition and counts how often it is evaluated. It answers true from the fifth
    // look on, and the counter is set back to 0 before the second script uses it.
    harness.AddCommand("ready", [&looks](ZRExecContext& ctxt, const std::vector<std::string>&) {
        ctxt.SetResultToCString(++looks >= 5 ? "true" : "false");
        return kZRExecStatusNormal;
    });
    ASSERT_TRUE(harness.SetScript(Handler("wait until ready()")));
    double start = harness.Clock().Seconds();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(looks, 5);
    // The first look comes at once and the next four follow a quarter of a second apart, so the
    // fifth, which ends the wait, falls at 4 x 0.25 = 1 second.
    EXPECT_NEAR(harness.Clock().Seconds() - start, 1.0, 1e-6);

    looks = 0;
    ASSERT_TRUE(harness.SetScript(Handler("wait while not ready() with messages")));
    start = harness.Clock().Seconds();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(looks, 5);

    // The condition must come out as true or false. Any other text stops the wait with 625 when it
    // is evaluated, since the script itself parses.
    ASSERT_TRUE(harness.SetScript(Handler("wait until \"maybe\"")));
    harness.CaptureErrorOutput();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusError);
    harness.TakeErrorOutput();
    EXPECT_TRUE(Contains(harness.ExecErrorCodes(), 625));

    EXPECT_FALSE(harness.SetScript(Handler("wait")));
    EXPECT_TRUE(Contains(harness.ParseErrorCodes(), 450));
}

TEST(DoStatement, RunsTextAndRefusesWhatItCannot)
{
    ScriptHarness harness;
    // The text to run is put together while the handler runs and spans two lines. Both see the
    // same message box, so 5 followed by 6 reads 56.
    ASSERT_TRUE(harness.SetScript(Handler("do \"put 5\" & return & \"put 6 after msg\"")));
    harness.CaptureOutput();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    harness.TakeOutput();
    EXPECT_EQ(harness.Msg(), "56");

    struct Case { const char* body; int code; };
    // Each of these handlers parses, as the text given to do is only looked at when the statement
    // runs. A code of 0 means that just the failing status is checked.
    static const Case kCases[] = {
        // Called by the engine: there is no caller to run in.
        {"do \"put 1\" in caller", 778},
        {"do \"put 1\" in browser", 702},
        {"do \"put 1\" as \"javascript\"", 0},
        {"do \"put 1 by 2\"", 161},
        {"include \"a.script\"", 732},
        {"require \"a.script\"", 735},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        // All cases share one harness, so a code left by an earlier case could satisfy the check
        // of a later one.
        harness.ClearErrors();
        ASSERT_TRUE(harness.SetScript(Handler(c.body)));
        harness.CaptureErrorOutput();
        EXPECT_EQ(harness.Send("test"), kZRExecStatusError);
        harness.TakeErrorOutput();
        if (c.code != 0) {
            // Text that do cannot parse may report its code among the parse errors even though the
            // failure came during the send, so both lists are searched.
            EXPECT_TRUE(Contains(harness.ExecErrorCodes(), c.code) || Contains(harness.ParseErrorCodes(), c.code));
        }
    }
}

TEST(AssertStatement, KindsDecideAndFailuresSendAssertError)
{
    struct Case { const char* body; bool sends; ZRExecStatus status; };
    // The kinds true and false look at the value, while success and failure look only at whether
    // evaluating raised an error. So assert success 1 = 2 holds, and assert failure 1 = 1 does
    // not. Without a kind, an expression that raises an error is not a failed assertion: it fails
    // the handler, and no assertError is sent.
    static const Case kCases[] = {
        {"assert 1 = 1", false, kZRExecStatusNormal},
        {"assert true", false, kZRExecStatusNormal},
        {"assert true 1 = 1", false, kZRExecStatusNormal},
        {"assert false 1 = 2", false, kZRExecStatusNormal},
        {"assert 1 = 2", true, kZRExecStatusNormal},
        {"assert false 1 = 1", true, kZRExecStatusNormal},
        {"assert success 1 = 2", false, kZRExecStatusNormal},
        {"assert failure 1 = 1", true, kZRExecStatusNormal},
        {"assert failure nosuchFunction()", false, kZRExecStatusNormal},
        {"assert success nosuchFunction()", true, kZRExecStatusNormal},
        {"assert nosuchFunction()", false, kZRExecStatusError},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(Handler(c.body) + "on assertError h, l, c, o\nprobe\nend assertError\n"));
        harness.CaptureErrorOutput();
        EXPECT_EQ(harness.Send("test"), c.status);
        harness.TakeErrorOutput();
        // The probe sits in the assertError handler, so the number of rows tells whether the
        // message was sent. A failed assertion alone leaves the status normal.
        EXPECT_EQ(harness.Probes().size(), c.sends ? 1u : 0u);
    }
}

// The comma list becomes the single text 1,2 when stored, so the later puts extend the whole of
// it: a goes in front of the 1 and b behind the 2.
TEST(PutStatement, IntoVariablesTheCommaJoinsValues)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript(Handler("put 1,2 into x\nput \"a\" before x\nput \"b\" after x\nprobe x")));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probes()[0].parameters, std::vector<std::string>{"a1,2b"});
}

namespace {

// A screen with an abort key that goes down at the given ask and stays down.
class AbortKeyScreen : public ZRUIContext {
public:
    explicit AbortKeyScreen(int downAt) : m_downAt(downAt) { SetHasAbortKey(true); }
    // The ask is counted before the comparison, so with downAt 4 the first three asks answer false
    // and the fourth true. Comparing with >= keeps the key down from then on.
    bool AbortKey() override { return ++asks >= m_downAt; }
    int asks = 0;

private:
    int m_downAt;
};

}  // namespace

TEST(AbortKey, StopsLoopsAndCallsOnAScreenThatHasOne)
{
    // The send asks first, then each call before it runs and each loop after each pass.
    struct Case { const char* script; int downAt; int code; int asks; };
    // In the first case the send is ask 1 and the three loop passes are asks 2 to 4, so the loop
    // stops with 488. In the third, the send, the call, the end of the pass and the next call make
    // four, so it is the call that stops, with 240. The last case is stopped at the send itself
    // and checks no code.
    static const Case kCases[] = {
        {"on test\nrepeat forever\nadd 1 to x\nend repeat\nend test\n", 4, 488, 4},
        {"on test\nrepeat forever\nget f()\nend repeat\nend test\nfunction f\nreturn 1\nend f\n", 2, 240, 2},
        {"on test\nrepeat forever\ntest2\nend repeat\nend test\non test2\nadd 1 to x\nend test2\n", 4, 240, 4},
        {"on test\nget f(1)\nend test\nfunction f n\nreturn f(n + 1)\nend f\n", 50, 240, 50},
        {"on test\nadd 1 to x\nend test\n", 1, -1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(c.script));
        ZRUIContext* plain = ZRscreen;
        AbortKeyScreen screen(c.downAt);
        ZRscreen = &screen;
        harness.CaptureErrorOutput();
        ZRExecStatus status = harness.Send("test");
        harness.TakeErrorOutput();
        // Put back before the checks, because the screen is a local of this round and the global
        // must not point to it once the round is over.
        ZRscreen = plain;
        EXPECT_EQ(status, kZRExecStatusError);
        if (c.code > 0) {
            EXPECT_TRUE(Contains(harness.ExecErrorCodes(), c.code))
                << ::testing::PrintToString(harness.ExecErrorCodes());
        }
        // The count equals downAt in every case, so once the key has been seen nothing asks again
        // while the loops and calls unwind.
        EXPECT_EQ(screen.asks, c.asks);
    }
}

// Runs on the harness's own screen with the same mix of loop and function call, where no abort may
// cut the fifty passes short.
TEST(AbortKey, AScreenWithoutOneRunsLoopsToTheirEnd)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\nrepeat 50 times\nget f(it)\nend repeat\nput it into x\nend test\n"
                                  "function f n\nreturn n + 1\nend f\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrorCodes().empty());
}
