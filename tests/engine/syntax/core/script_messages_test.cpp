// Messages carry their values to the handlers they reach: sent messages, timed messages, the
// debugger's messages, "scriptParsingError" with the parse errors and "messageHandled" with the
// handler's kind and name. Handlers see them as their formal parameters.
#include <gtest/gtest.h>

#include <map>

#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "runtime/message_parameters.h"
#include "support/script_harness.h"

namespace {

using Variables = std::map<std::string, std::string>;

// The result owns the string. The check is an EXPECT because gtest's ASSERT macros return without
// a value and so can't be used in a function that returns one.
ZRAutoRef<ZRStringRef> String(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

TEST(ScriptMessages, SentValuesBindToFormals)
{
    struct Case {
        std::vector<std::string> values;
        Variables variables;
    };
    // Values bind by position. With formals a and b, "1", "2", "3" gives a = 1 and b = 2 and the
    // third value is dropped, while a lone "1" leaves b empty. The whole map is compared, so "it"
    // has to be listed in each case too.
    const Case cases[] = {
        {{"1", "two"}, {{"a", "1"}, {"b", "two"}, {"it", ""}}},
        {{"1"}, {{"a", "1"}, {"b", ""}, {"it", ""}}},
        {{"1", "2", "3"}, {{"a", "1"}, {"b", "2"}, {"it", ""}}},
        {{}, {{"a", ""}, {"b", ""}, {"it", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        // A new harness for each case keeps the probe of one case from answering for the next.
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on test a, b\n  probe\nend test\n"));
        EXPECT_EQ(harness.Send("test", c.values), kZRExecStatusNormal);
        EXPECT_EQ(harness.Probe().variables, c.variables);
    }
}

TEST(ScriptMessages, EngineMessagesCarryTheirValues)
{
    // The three handlers sit on the card while the messages below are aimed at the button. The
    // button has no handler for them, so each one has to travel on to the card with its values
    // intact.
    ScriptHarness harness;
    // The traceBreak handler runs this after its probe, so the flag is already up when the
    // debugger's send looks for permission to go on.
    harness.AddCommand("letGo", [](ZRExecContext&, const std::vector<std::string>&) {
        ZRtracereturn = true;
        return kZRExecStatusNormal;
    });
    ASSERT_TRUE(harness.SetScript("on pingMe a, b\n  probe\nend pingMe\n"
                                  "on traceBreak h, l, c\n  probe\n  letGo\nend traceBreak\n"
                                  "on scriptParsingError e\n  probe\nend scriptParsingError\n",
                                  harness.Card()))
        << testing::PrintToString(harness.ParseErrors());

    // A timed message delivered to the button.
    ZRAutoRef<ZRStringRef> first = String("x"), second = String("y");
    // The array only borrows the strings. The references first and second own them and must live
    // until the debugger message below, which sends the same array again.
    ZRValueRef values[] = {first.Get(), second.Get()};
    ZRMessageParameters* parameters = nullptr;
    ASSERT_TRUE(ZRMessageParameters::Create(values, &parameters));
    harness.Button()->Timer(ZRNAME("pingMe"), parameters);
    // The test created the parameters and destroys them itself, once the timer call has returned.
    ZRMessageParameters::Destroy(parameters);
    // The count is checked before each look at Probe(), which gives the latest probe: a message
    // that never arrived would otherwise be judged by the values of the one before it.
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probe().variables, (Variables{{"a", "x"}, {"b", "y"}, {"it", ""}}));

    // A debugger message, sent from a context running in the button.
    ZRExecContext ctxt(harness.Button(), nullptr, nullptr);
    // Only two values go to a handler with three formals, so h and l are checked and c is left
    // alone.
    EXPECT_EQ(ctxt.DebugSendMessage(ZRNAME("traceBreak"), values), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 2u);
    EXPECT_EQ(harness.Probe().variables.at("h"), "x");
    EXPECT_EQ(harness.Probe().variables.at("l"), "y");

    // A script that does not compile tells its owner why.
    harness.ParseErrors();
    ZRAutoRef<ZRStringRef> broken = String("on test\n  probe\n");
    // The script is set on the button directly and then parsed by hand, so that the button's own
    // parse sends "scriptParsingError" up to the card.
    harness.Button()->SetScript(broken.Get());
    EXPECT_FALSE(harness.Button()->ParseScript(true, false));
    ASSERT_EQ(harness.Probes().size(), 3u);
    std::string errors = harness.Probe().variables.at("e");
    // The newline at the front of the searched text means that the row naming the button must
    // follow another row, not open the list.
    EXPECT_NE(errors.find("\n1,0,0,button id 1003"), std::string::npos) << errors;
}

TEST(ScriptMessages, HandledMessagesAnnounceTheirHandler)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on messageHandled handlerKind, handlerName\n  probe\nend messageHandled\n", harness.Card()));
    ASSERT_TRUE(harness.SetScript("on test\n  probe\nend test\n"));
    // The flag is global. It goes up just before the send and comes down before the ASSERT below,
    // which would leave the test at once and keep the flag set for the tests that follow.
    ZRmessagemessages = true;
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ZRmessagemessages = false;
    // One send leaves two probes: the card's messageHandled and the button's test. The
    // announcement is at index 0, so it runs before the body of the handler it announces.
    ASSERT_EQ(harness.Probes().size(), 2u);
    EXPECT_EQ(harness.Probes()[0].variables.at("handlerKind"), "message");
    EXPECT_EQ(harness.Probes()[0].variables.at("handlerName"), "test");
}

// Message messages and the trace stack switched on and off by a running handler reach the very
// next call it makes of its own handler.
TEST(ScriptMessages, HooksSwitchedInsideAHandlerReachItsNextCall)
{
    ScriptHarness harness;
    std::string log;
    // Builds a command that appends a fixed text. The log is held by reference so that all
    // commands write to one string in the order they run; the text pointer is copied, since the
    // parameter is gone when the command is called.
    auto logged = [&log](const char* text) {
        return [&log, text](ZRExecContext&, const std::vector<std::string>&) {
            log += text;
            return kZRExecStatusNormal;
        };
    };
    harness.AddCommand("announced", logged("announced;"));
    // ZRtrace is read when the command runs, so the log shows whether the call of helper around it
    // was traced.
    harness.AddCommand("note", [&log](ZRExecContext&, const std::vector<std::string>&) {
        log += ZRtrace ? "traced;" : "plain;";
        return kZRExecStatusNormal;
    });
    // This runs as a command inside the test handler, so tracing starts while that handler is
    // already under way.
    harness.AddCommand("traceOn", [&harness](ZRExecContext&, const std::vector<std::string>&) {
        ZRtracestack.Assign(harness.Stack());
        return kZRExecStatusNormal;
    });
    harness.AddCommand("traceOff", [](ZRExecContext&, const std::vector<std::string>&) {
        ZRtracestack.Clear();
        return kZRExecStatusNormal;
    });
    harness.AddCommand("letGo", [](ZRExecContext&, const std::vector<std::string>&) {
        ZRtracereturn = true;
        return kZRExecStatusNormal;
    });
    // The card stands in for the debugger: it takes the trace messages and lets the handler go on.
    ASSERT_TRUE(harness.SetScript("on messageHandled k, n\n  announced\nend messageHandled\n"
                                  "on trace h, l, c\n  letGo\nend trace\n",
                                  harness.Card()));
    // The four calls of helper take the hooks in turn. With messageMessages on, the card logs
    // "announced;" and note adds "plain;". With it off there is only "plain;". With the trace
    // stack set note logs "traced;", and once it is cleared "plain;" again. A switch noticed one
    // call late would move or drop a word in this order.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  set the messageMessages to true\n  helper\n"
                                  "  set the messageMessages to false\n  helper\n"
                                  "  traceOn\n  helper\n  traceOff\n  helper\n"
                                  "end test\n"
                                  "on helper\n  note\nend helper\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(log, "announced;plain;plain;traced;plain;");
    // Both hooks are globals, so the script has to leave them off for the tests that run after
    // this one.
    EXPECT_FALSE(ZRmessagemessages);
    EXPECT_FALSE(ZRtracestack.IsValid());
}

}  // namespace
