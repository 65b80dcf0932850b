// Variables that statements declare as they parse: loop counters, catch variables, globals
// declared in a handler or for the whole script, script locals, and formals that alias the
// caller's variable. A "repeat with" loop stores into its variable, so it stands in for "put".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "exec/result.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "support/script_harness.h"

namespace {

using Variables = std::map<std::string, std::string>;

// Reduces each probe to its first parameter, in probe order. A probe called with nothing yields
// "-", so the list keeps one entry per probe and a comparison can still tell how many probes ran.
std::vector<std::string> Firsts(const std::vector<ScriptProbe>& probes)
{
    std::vector<std::string> firsts;
    for (const ScriptProbe& probe : probes)
        firsts.push_back(probe.parameters.empty() ? "-" : probe.parameters.front());
    return firsts;
}

// A script whose "test" handler runs cleanly, with what its last probe saw.
struct ProbeCase {
    const char* script;
    // The only parameter of the script's last probe, as text. Earlier probes in the same script
    // are not compared.
    const char* expected;
};

// Taking the array by reference lets N be deduced, so a table can grow without a count to
// maintain. The ASSERT checks return from this helper alone: a script that fails to parse or never
// probes also skips the cases after it, while a wrong value or status is recorded and the loop
// goes on.
template <size_t N>
void ExpectLastProbes(const ProbeCase (&cases)[N])
{
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Built inside the loop so that the probes and errors read below come from this case's
        // script.
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(c.script)) << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        ASSERT_FALSE(harness.Probes().empty());
        // Compares the whole parameter list, so a last probe with two parameters fails even if the
        // first one matches.
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.expected});
    }
}

// Neither x nor e is declared or stored to before the statement that introduces it, so the parser
// has to create both variables while reading "repeat with" and "catch".
TEST(ScriptVariables, LoopAndCatchVariablesAreDeclared)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat with x = 1 to 3\n"
                                  "    probe x\n"
                                  "  end repeat\n"
                                  "  try\n"
                                  "    throw \"boom\"\n"
                                  "  catch e\n"
                                  "    probe e\n"
                                  "  end try\n"
                                  "  probe \"end\"\n"
                                  "end test\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(Firsts(harness.Probes()), (std::vector<std::string>{"1", "2", "3", "boom", "end"}));
    // The last probe runs after both blocks, so it shows what they leave behind. The counter stays
    // at 3, the last value the body saw, and is not stepped to 4 on the way out.
    EXPECT_EQ(harness.Probe().variables.at("x"), "3");
    EXPECT_EQ(harness.Probe().variables.at("e"), "boom");
}

// The unknown command on the script's third line raises an error that the catch block receives as
// text. The "pass" inside that block must then still end the handler with an error, although the
// try caught the first one.
TEST(ScriptVariables, CatchSeesErrorLinesAndPassRethrows)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  try\n"
                                  "    nowhere\n"
                                  "  catch e\n"
                                  "    probe e\n"
                                  "    pass test\n"
                                  "  end try\n"
                                  "end test\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusError);
    ASSERT_EQ(harness.Probes().size(), 1u);
    // Calling rfind with position 0 can match only at the start, so this is a prefix test. The
    // second field, 3, is the script line that holds "nowhere"; adding a line above it in the
    // script changes the expected text.
    EXPECT_EQ(harness.Probe().parameters.front().rfind("573,3,", 0), 0u) << harness.Probe().parameters.front();
    std::vector<int> codes = harness.ExecErrorCodes();
    // Searched for anywhere in the list, since other codes may be recorded around it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 603), codes.end()) << testing::PrintToString(codes);
}

// Each one-pass loop acts as a single store: "repeat with gScript = 2 to 2" leaves 2 in gScript.
// The three loops cover a global declared inside the handler, one declared for the whole script,
// and a script local.
TEST(ScriptVariables, GlobalsAndScriptLocals)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("global gScript\n"
                                  "local sCount = 5\n"
                                  "on test\n"
                                  "  global gHandler\n"
                                  "  repeat with gHandler = 1 to 1\n  end repeat\n"
                                  "  repeat with gScript = 2 to 2\n  end repeat\n"
                                  "  repeat with sCount = 7 to 7\n  end repeat\n"
                                  "end test\n"))
        << testing::PrintToString(harness.ParseErrors());
    // Read before any message is sent, so the 5 comes from the declaration's initialiser when the
    // script is set, not from running the handler.
    EXPECT_EQ(harness.ScriptLocal("sCount"), "5");
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Global("gHandler"), "1");
    EXPECT_EQ(harness.Global("gScript"), "2");
    EXPECT_EQ(harness.ScriptLocal("sCount"), "7");
    EXPECT_TRUE(harness.ExecErrors().empty());

    // Declarations that must be refused while parsing. Only the first reported code is compared,
    // so follow-on errors do not matter.
    struct Case {
        const char* script;
        std::vector<int> codes;
    };
    const Case failures[] = {
        {"on test\n  global 12\nend test\n", {148}},
        {"on test\n  global a b\nend test\n", {399}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE(harness.SetScript(c.script));
        std::vector<int> codes = harness.ParseErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), c.codes.front());
    }
}

// A formal written with "@" shares the caller's variable, so a store inside the called handler
// shows up in the caller. This is tried through a command and through a function.
TEST(ScriptVariables, ByReferenceFormalsAliasTheCallersVariable)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat with x = 1 to 1\n  end repeat\n"
                                  "  bump x\n"
                                  "  probe x\n"
                                  "  probe twice(x), x\n"
                                  "end test\n"
                                  "on bump @v\n"
                                  "  repeat with v = 2 to 2\n  end repeat\n"
                                  "end bump\n"
                                  "function twice @v\n"
                                  "  repeat with v = 4 to 4\n  end repeat\n"
                                  "end twice\n"
                                  "on misuse\n"
                                  "  bump 3\n"
                                  "end misuse\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 2u);
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"2"}));
    // The function stores 4 through its formal and returns nothing, hence the empty first
    // parameter. The second reads x after that call and gives 4, which also fixes that parameters
    // are evaluated from left to right.
    EXPECT_EQ(harness.Probes()[1].parameters, (std::vector<std::string>{"", "4"}));
    // Has to come before "misuse" is sent, because that message is meant to add an execution
    // error.
    EXPECT_TRUE(harness.ExecErrors().empty());

    // The literal 3 is no variable that "@v" could alias. The script was accepted above, so the
    // mistake surfaces only when the call runs.
    EXPECT_EQ(harness.Send("misuse"), kZRExecStatusError);
    std::vector<int> codes = harness.ExecErrorCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 242);
}

// Each case builds a small script around one chunk type and one container, then checks the values
// the loop variable took and what it holds afterwards.
TEST(ScriptVariables, ForEachWalksElementsKeysAndBytes)
{
    struct Case {
        const char* name;
        // Stored in the order written here. The first case lists 2, 1, 3 so that a walk in
        // insertion order would give b, a, c and fail. Cases that loop over text leave this empty.
        std::vector<std::pair<const char*, const char*>> elements;  // key, value
        const char* loop;
        const char* container;
        std::vector<std::string> seen;
        // When true, the values seen are sorted before the comparison, so the expected list must
        // be written in sorted order.
        bool sorted;  // the order is the array's own
        // Null skips the check, as it must where the array's own order decides which element comes
        // last.
        const char* after;  // the variable after the loop
    };
    // Two cases that run no pass differ in what they leave: an array without elements keeps
    // "before" in the variable, while the lines of empty set it to empty.
    const Case cases[] = {
        {"consecutive keys in key order", {{"2", "b"}, {"1", "a"}, {"3", "c"}}, "element", "makeArray()",
         {"a", "b", "c"}, false, "c"},
        {"keys", {{"x", "1"}, {"y", "2"}}, "key", "makeArray()", {"x", "y"}, true, nullptr},
        {"keys with a gap", {{"1", "a"}, {"3", "c"}}, "element", "makeArray()", {"a", "c"}, true, nullptr},
        {"no elements", {}, "element", "makeArray()", {}, false, "before"},
        // Keys that read as the integers of a run but are not written as them are still walked.
        {"a key with a plus sign", {{"1", "a"}, {"+2", "b"}, {"3", "c"}}, "element", "makeArray()",
         {"a", "b", "c"}, true, nullptr},
        {"a key with a fraction", {{"1", "a"}, {"2.5", "b"}, {"3", "c"}}, "element", "makeArray()",
         {"a", "b", "c"}, true, nullptr},
        {"a key with a space", {{"1", "a"}, {" 2", "b"}, {"3", "c"}}, "element", "makeArray()",
         {"a", "b", "c"}, true, nullptr},
        {"an empty key", {{"", "a"}, {"1", "b"}}, "element", "makeArray()", {"a", "b"}, true, nullptr},
        {"negative keys in key order", {{"0", "b"}, {"-1", "a"}, {"1", "c"}}, "element", "makeArray()",
         {"a", "b", "c"}, false, "c"},
        {"bytes", {}, "byte", "\"ab\"", {"a", "b"}, false, "b"},
        {"lines", {}, "line", "\"one\" & return & \"two\"", {"one", "two"}, false, "two"},
        {"lines of empty", {}, "line", "empty", {}, false, ""},
        {"items", {}, "item", "\"x,y,z\"", {"x", "y", "z"}, false, "z"},
        {"words", {}, "word", "\"one  two\"", {"one", "two"}, false, "two"},
        {"int4 walks characters", {}, "int4", "\"ab\"", {"a", "b"}, false, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptHarness harness;
        // The command captures its own copy of the pairs and builds a new array from them on each
        // call.
        auto elements = c.elements;
        harness.AddCommand("makeArray", [elements](ZRExecContext& ctxt, const std::vector<std::string>&) {
            ZRAutoRef<ZRArrayRef> array;
            EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
            for (const auto& [key, value] : elements) {
                ZRAutoRef<ZRStringRef> text;
                EXPECT_TRUE(ZRStringCreateWithCString(value, text.Out()));
                EXPECT_TRUE(ZRArrayStoreValue(array.Get(), false, ZRNAME(key), text.Get()));
            }
            ZRExecContextSetResult(&ctxt, array.Get());
            return kZRExecStatusNormal;
        });
        // Storing "before" first makes an untouched variable distinguishable from one the loop
        // emptied. The std::string around the chunk name makes the joins string concatenation,
        // since two plain char pointers cannot be added.
        ASSERT_TRUE(harness.SetScript("on test\n"
                                      "  put \"before\" into v\n"
                                      "  repeat for each " + std::string(c.loop) + " v in " + c.container + "\n"
                                      "    probe v\n"
                                      "  end repeat\n"
                                      "  probe \"after\"\n"
                                      "end test\n"))
            << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        std::vector<std::string> seen = Firsts(harness.Probes());
        // Drops the closing "after" probe, leaving one entry per pass. That probe also means the
        // list has an entry when the loop body never runs.
        seen.pop_back();
        if (c.after != nullptr) {
            EXPECT_EQ(harness.Probe().variables.at("v"), c.after);
        }
        if (c.sorted)
            std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.seen);
        EXPECT_TRUE(harness.ExecErrors().empty()) << testing::PrintToString(harness.ExecErrors());
    }
}

// "put" into a whole variable of every binding, with numbers and text over each other: a store
// into a plain local or global and one through keys, parameters or script locals must agree.
TEST(ScriptVariables, PutsIntoWholeVariables)
{
    // Some results worth tracing: in the "@r" case, 5 becomes 6 and then "66", and the second call
    // makes 67 and then "6767". "put x into y" with x never set stores the name "x", so the later
    // 6 gives "6x", yet "put after" on an unset z starts from empty and gives "!?", not "z!?".
    const ProbeCase cases[] = {
        {"on test\n put 0 into x\n repeat with i = 1 to 4\n  put x + i into x\n end repeat\n probe x\nend test", "10"},
        {"on test\n put empty into s\n repeat 3 times\n  put \"ab\" after s\n end repeat\n"
         " put \"<\" before s\n probe s\nend test",
         "<ababab"},
        {"on test\n put 1 + 1 into x\n put \"a\" after x\n put 5 after x\n put 7 into x\n probe x & x\nend test", "77"},
        {"on test\n put x into y\n put 2 * 3 into x\n probe x & y\nend test", "6x"},
        {"on test\n put \"!\" after z\n put \"?\" after z\n probe z\nend test", "!?"},
        {"on test\n global gT\n put 1 into gT\n put gT + gT into gT\n put \"x\" after gT\n probe gT\nend test", "2x"},
        {"local sT\non test\n put 3 into sT\n put sT * sT into sT\n put 1 after sT\n probe sT\nend test", "91"},
        {"on test\n twice 4\nend test\non twice p\n put p + p into p\n put \"!\" after p\n probe p\nend twice", "8!"},
        {"on test\n put 5 into v\n bump v\n bump v\n probe v\nend test\non bump @r\n put r + 1 into r\n"
         " put r after r\nend bump",
         "6767"},
        {"on test\n put 1 into a[\"k\"]\n put a[\"k\"] + 1 into a[\"k\"]\n put \"z\" after a[\"k\"]\n"
         " probe a[\"k\"]\nend test",
         "2z"},
        {"on test\n put 1 into a[1]\n put 2 + 2 into a\n probe a\nend test", "4"},
        {"on test\n repeat with i = 1 to 5\n  put i + 1 into i\n end repeat\n probe i\nend test", "6"},
        {"on test\n put 1 into x\n put x after x\n put x before x\n probe x\nend test", "1111"},
        {"on test\n set the numberFormat to \"0.00\"\n put 1 + 1 into x\n put \"\" after x\n probe x\nend test",
         "2.00"},
        {"on test\n put 2 ^ 53 into x\n put x + 1 into x\n put x - 2 ^ 53 into x\n probe x\nend test", "0"},
        {"on test\n get 2\n put it * 5 into it\n put \"-\" after it\n probe it\nend test", "10-"},
    };
    // Two cases depend on how numbers are held. Appending empty turns 2 into text under the "0.00"
    // format, giving "2.00". Adding 1 to 2 ^ 53 is lost in a double, so subtracting 2 ^ 53 leaves
    // 0.
    ExpectLastProbes(cases);
}

// A "repeat with" reads its counter after every pass, whatever the body did to it: another
// handler's store into a global counter, text put into it, a recursive call of the same handler
// with a counter of its own, a local the body declares through "do".
TEST(ScriptVariables, LoopCountersAreReadAfterEveryPass)
{
    // The counter is compared with the limit first and stepped only if another pass follows. With
    // gI from 1 to 10 and 3 added per pass, it goes 1, 4, 5, 8, 9, 12 and stops at 12.
    const ProbeCase cases[] = {
        {"on test\n global gI\n repeat with gI = 1 to 10\n  bump\n end repeat\n probe gI\nend test\n"
         "on bump\n global gI\n put gI + 3 into gI\nend bump",
         "12"},
        {"on test\n repeat with i = 1 to 9\n  put (i + 4) & empty into i\n end repeat\n probe i\nend test", "10"},
        {"on test\n probe walk(2)\nend test\nfunction walk n\n put empty into s\n repeat with i = 1 to 2\n"
         "  if n > 0 then put walk(n - 1) after s\n  put i after s\n end repeat\n return s\nend walk",
         "12112211211222"},
        {"on test\n repeat with i = 1 to 3\n  do \"local z\" & i\n  put i * 2 into i\n end repeat\n probe i\n"
         "end test",
         "6"},
        {"on test\n repeat with i = 10 down to 1\n  put i - 4 into i\n end repeat\n probe i\nend test", "1"},
    };
    // In the recursive case walk(0) gives "12", walk(1) gives "121122", and walk(2) wraps that
    // result twice with its own 1 and 2. A counter shared between the calls would break this
    // pattern. Counting down, 10 becomes 6, steps to 5, becomes 1 and ends there.
    ExpectLastProbes(cases);
}

}  // namespace
