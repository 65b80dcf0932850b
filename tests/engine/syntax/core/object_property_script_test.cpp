// Properties of objects read and set from scripts: built-in properties "of me", custom properties
// with their getProp and setProp handlers and their sets, the script property, and the errors of
// unknown or read-only properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/object.h"
#include "runtime/globals.h"
#include "support/script_harness.h"

namespace {

// Runs the lines as the body of "test" in the card ("me") and answers what "probe" saw.
std::vector<std::string> RunTest(ScriptHarness& harness, const std::string& body, const std::string& more = "")
{
    // A script that does not parse fails here with its body and parse errors, but EXPECT lets the
    // run go on, so the caller's own comparison still takes place. The text in more lands after
    // "end test", which makes it the place for further handlers of the same card.
    EXPECT_TRUE(harness.SetScript("on test\n" + body + "\nend test\n" + more, harness.Card()))
        << body << testing::PrintToString(harness.ParseErrors());
    // A test may call this twice on one harness. Without the clearing, a body that probes nothing
    // would answer with what the run before it saw.
    harness.ClearProbes();
    harness.Send("test", {}, harness.Card());
    // With several probes in one body the answer is that of the last one; earlier ones must be
    // read from harness.Probes(). No probe gives an empty list, so a body that stops early shows
    // up as a mismatch.
    return harness.Probes().empty() ? std::vector<std::string>{} : harness.Probe().parameters;
}

TEST(ObjectPropertyScript, BuiltInPropertiesOfMe)
{
    struct Case {
        const char* body;
        std::vector<std::string> probed;
    };
    // Several values are worked out on the way in or out. The altId keeps 16 bits: 70000 - 65536 =
    // 4464. Setting the loc moves the centre and keeps the size, so a 10 by 10 rect at 100,100
    // becomes 95,95,105,105. A colour part of 300 is held to 255, and 255,0,0 read as one number
    // is 255 * 65536 = 16711680. Without "effective" an unset property reads as its own empty or
    // 0, not as the value in force.
    const Case cases[] = {
        {"probe the short name of me, the id of me, the name of me", {"card id 1002", "1002", "card id 1002"}},
        {"set the name of me to \"Other\"\nprobe the short name of me, the long name of me", {"Other", "card \"Other\" of stack \"Harness\""}},
        {"set the altId of me to 70000\nprobe the altId of me", {"4464"}},
        {"set the textFont of me to \"Arial\"\nprobe the textFont of me, the effective textSize of me",
         {"Arial", "14"}},
        {"probe the textFont of me, the effective textFont of me", {"", "Helvetica"}},
        {"set the rect of me to 0,0,10,10\nset the loc of me to 100,100\nprobe the rect of me", {"95,95,105,105"}},
        {"set the backColor of me to \"300,0,0\"\nprobe the backColor of me, the backPixel of me",
         {"255,0,0", "16711680"}},
        {"probe the effective backPixel of me, the backPixel of me", {"16777215", "0"}},
        {"set the textStyle of me to \"bold, italic\"\nprobe the textStyle of me, the textStyle[\"bold\"] of me",
         {"bold,italic", "true"}},
        {"probe the visible of me, the blendLevel of me", {"true", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case needs a harness of its own: the bodies change the card, and a name or colour
        // set by one would alter what a later one reads.
        ScriptHarness harness;
        EXPECT_EQ(RunTest(harness, c.body), c.probed);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
    }
}

TEST(ObjectPropertyScript, UnknownAndReadOnlyPropertiesFail)
{
    struct Case {
        const char* body;
        std::vector<int> errors;
    };
    // The codes run from the innermost cause outwards. Each failing set here ends its expected
    // list with 449, after a code for the cause where there is one: "12x" gives 349 and then 449,
    // while "much" gives 449 alone. A failing read of the card's own property ends with 456
    // instead.
    const Case cases[] = {
        {"put the hilitedLines of me into x", {348, 456}},
        {"set the long id of me to 3", {361, 449}},
        {"set the blendLevel of me to \"much\"", {449}},
        {"set the layer of me to \"12x\"", {349, 449}},
        {"set the textStyle of me to \"bold,\"", {346, 449}},
        // Ranges of text have properties in fields and buttons only.
        {"put the textFont of word 1 of me into x", {65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        RunTest(harness, c.body);
        std::vector<int> codes = harness.ExecErrorCodes();
        // The handler's own failure line follows the property's.
        ASSERT_GE(codes.size(), c.errors.size());
        // Only the leading codes are compared, as more lines may follow them. The size check above
        // must stay an ASSERT, because begin() plus the expected count would otherwise run past
        // the end of a shorter list.
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + long(c.errors.size())), c.errors);
    }
}

TEST(ObjectPropertyScript, CustomPropertiesGoThroughGetPropAndSetProp)
{
    // Inside its own getprop handler "the price of me" reads the stored value and does not call
    // the handler again, which is why 3 comes back as "$3". The setprop handler decides whether
    // anything is stored: "pass price" lets the value through, while "exit price" drops it, so -3
    // leaves the price empty and the probe sees a bare "$".
    const std::string handlers =
        "getprop price\n  return \"$\" & the price of me\nend price\n"
        "setprop price newValue\n  if newValue < 0 then exit price\n  pass price\nend price\n";
    struct Case {
        const char* body;
        std::vector<std::string> probed;
    };
    // The handlers run only for the default set with messages unlocked. Under lockMessages -1 is
    // stored although the setprop handler would refuse it, and it reads back without "$". In the
    // set "extra" the 5 stays plain too, since the messages then carry the name of the set and not
    // "price". A property without handlers, such as colour, is stored and read directly.
    const Case cases[] = {
        {"set the price of me to 3\nprobe the price of me", {"$3"}},
        {"set the price of me to -3\nprobe the price of me", {"$"}},
        {"set the colour of me to \"red\"\nprobe the colour of me, the customKeys of me", {"red", "colour"}},
        {"set the lockMessages to true\nset the price of me to -1\nprobe the price of me", {"-1"}},
        {"probe the missing of me", {""}},
        {"set the customPropertySet of me to \"extra\"\nset the price of me to 5\n"
         "probe the customPropertySet of me, the customKeys of me, the extra[\"price\"] of me",
         {"extra", "price", "5"}},
        {"set the cp[\"k\"] of me to 4\nprobe the cp[\"k\"] of me, the customPropertySets of me, the customKeys[\"cp\"] of me",
         {"4", "cp", "k"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        EXPECT_EQ(RunTest(harness, c.body, handlers), c.probed);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
    }
}

TEST(ObjectPropertyScript, GetPropOfANamedSetIsNamedAfterTheSet)
{
    ScriptHarness harness;
    // The two handlers answer with different prefixes, so the result tells which one was called.
    // For a named set the property's name arrives as the bracketed parameter; for the default set
    // that parameter is empty.
    const std::string handlers = "getprop extra[pName]\n  return \"set:\" & pName\nend extra\n"
                                 "getprop heft[pName]\n  return \"default:\" & pName\nend heft\n";
    // This run must come first: the second one leaves "extra" as the current set of the same card,
    // and SetScript replaces the script, not the card's properties.
    EXPECT_EQ(RunTest(harness, "probe the heft of me", handlers), std::vector<std::string>{"default:"});
    EXPECT_EQ(RunTest(harness, "set the customPropertySet of me to \"extra\"\nprobe the heft of me", handlers),
              std::vector<std::string>{"set:heft"});
}

TEST(ObjectPropertyScript, CustomPropertySetsAndKeys)
{
    ScriptHarness harness;
    // The property a goes into the default set and b into "one". Writing the list "two" then does
    // two things at once: it makes the set "two" and removes "one" together with b. Emptying the
    // customKeys afterwards acts on the current set, so it is a that goes.
    std::vector<std::string> probed = RunTest(harness,
                                          "set the a of me to 1\n"
                                          "set the customPropertySet of me to \"one\"\n"
                                          "set the b of me to 2\n"
                                          "set the customPropertySets of me to \"two\"\n"
                                          "probe the customPropertySets of me, the customPropertySet of me, "
                                          "the customKeys of me\n"
                                          "set the customKeys of me to empty\n"
                                          "probe the customKeys of me, the customPropertySet of me");
    // The current set "one" was not listed: it is gone, and the default set (holding a) is current.
    EXPECT_EQ(harness.Probes().size(), 2u);
    // The first probe is taken from the harness, because RunTest hands back the last one only.
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"two", "", "a"}));
    // Removing every key leaves the default set in place and current, so both the keys and the
    // set's name read as empty.
    EXPECT_EQ(probed, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
}

TEST(ObjectPropertyScript, EmptyLinesOfCustomPropertySetsLeaveTheDefaultSet)
{
    // The list never shows the default set; an empty line must not stand for it and replace it.
    struct Case {
        // A script expression, pasted into the body without quotes, so that it can use "return" or
        // read a property of the card.
        const char* list;
        const char* sets;
    };
    // For "return" alone the list is one empty line: "p" is not named and goes, and no set takes
    // its place. In the last case the set's own list comes back with a line feed added, which must
    // change nothing.
    const Case cases[] = {
        {"\"p\" & return & return & \"q\"", "p\nq"},
        {"\"p\" & return", "p"},
        {"return", ""},
        {"the customPropertySets of me & return", "p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ScriptHarness harness;
        // The body ends by making the default set current, so that a and its key are looked up
        // there. Had an empty line made a new, empty default set, both would read as empty instead
        // of "1" and "a".
        std::vector<std::string> probed =
            RunTest(harness, std::string("set the a of me to 1\nset the customPropertySet of me to \"p\"\n"
                                         "set the customPropertySets of me to ") +
                                 c.list + "\nset the customPropertySet of me to empty\n" +
                                 "probe the a of me, the customKeys of me, the customPropertySets of me");
        EXPECT_EQ(probed, (std::vector<std::string>{"1", "a", c.sets}));
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
    }
}

TEST(ObjectPropertyScript, CustomKeysSetBackKeepEveryKeyAndValue)
{
    // Keys told apart by case while caseSensitive is true stay apart when listed again.
    struct Case {
        const char* caseSensitive;
        std::vector<std::string> probed;
    };
    // With case told apart, "A" and "a" are two keys holding 1 and 2. Otherwise the second set
    // finds the key "A", keeps its first spelling and replaces 1 by 2, so one key is listed and
    // both spellings read 2.
    const Case cases[] = {
        {"true", {"A\na", "1", "2"}},
        {"false", {"A", "2", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caseSensitive);
        ScriptHarness harness;
        // The keys are written back exactly as read. Matching the listed names without regard to
        // case would merge the two keys, and building the set anew from names alone would lose the
        // values.
        std::vector<std::string> probed = RunTest(
            harness, std::string("set the caseSensitive to ") + c.caseSensitive +
                         "\nset the cp[\"A\"] of me to 1\nset the cp[\"a\"] of me to 2\n"
                         "set the customKeys[\"cp\"] of me to the customKeys[\"cp\"] of me\n"
                         "probe the customKeys[\"cp\"] of me, the cp[\"A\"] of me, the cp[\"a\"] of me");
        EXPECT_EQ(probed, c.probed);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
    }
}

TEST(ObjectPropertyScript, CustomPropertySetsListedTwiceMakeOneSet)
{
    struct Case {
        const char* body;
        std::vector<std::string> probed;
    };
    // Names are matched without regard to case and the first spelling stays: "p", "P", "q" gives p
    // and q. The expected list is one probed string with a line feed between the names, not one
    // string for each set.
    const Case cases[] = {
        {"set the customPropertySets of me to \"p\" & return & \"p\"", {"p"}},
        {"set the customPropertySets of me to \"p\" & return & \"P\" & return & \"q\"", {"p\nq"}},
        // A set that exists already, listed again in another case.
        {"set the customPropertySet of me to \"old\"\nset the customPropertySets of me to \"old\" & return & \"OLD\"",
         {"old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        EXPECT_EQ(RunTest(harness, std::string(c.body) + "\nprobe the customPropertySets of me"), c.probed);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
    }
}

TEST(ObjectPropertyScript, PropertiesArraysSetUnderALockedScreen)
{
    ScriptHarness harness;
    // This handler runs while the array is still being applied, so its probe shows the state of
    // the screen lock in the middle of the set.
    const std::string handlers = "on nameChanged pOld, pNew\n  probe pNew, the lockScreen\nend nameChanged\n";
    RunTest(harness,
            "put \"Renamed\" into tProps[\"name\"]\nput 30 into tProps[\"blendLevel\"]\n"
            "set the properties of me to tProps\nprobe the short name of me, the blendLevel of me, the lockScreen",
            handlers);
    ASSERT_EQ(harness.Probes().size(), 2u);
    // The handler's probe comes before that of "test", since the name changes inside the set
    // statement. The lock is on there and off again in the second probe, so it lasts no longer
    // than the statement.
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"Renamed", "true"}));
    EXPECT_EQ(harness.Probes()[1].parameters, (std::vector<std::string>{"Renamed", "30", "false"}));
    EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
}

TEST(ObjectPropertyScript, ScriptTextEndsWithALineFeed)
{
    struct Case {
        const char* value;
        const char* stored;
        const char* status;
        // Whether "the result" must hold text once the script has been set.
        bool errorsInResult;
    };
    // A missing final line feed is added once: text that has one already is stored unchanged, and
    // empty text stays empty instead of becoming a blank line.
    const Case cases[] = {
        {"\"on a\" & return & \"end a\"", "on a\nend a\n", "compiled", false},
        {"\"on a\" & return & \"end a\" & return", "on a\nend a\n", "compiled", false},
        {"empty", "", "compiled", false},
        // Text outside handlers is no error.
        {"\"x\"", "x\n", "compiled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScriptHarness harness;
        // The stack's script is set and not the card's, because "test" runs in the card and the
        // script of a running object is refused.
        std::vector<std::string> probed =
            RunTest(harness, std::string("set the script of this stack to ") + c.value +
                                 "\nprobe the script of this stack, the scriptStatus of this stack, the result");
        ASSERT_EQ(probed.size(), 3u);
        EXPECT_EQ(probed[0], c.stored);
        EXPECT_EQ(probed[1], c.status);
        EXPECT_EQ(probed[2].empty(), !c.errorsInResult) << probed[2];
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{});
    }
}

TEST(ObjectPropertyScript, ScriptOfARunningObjectCannotChange)
{
    ScriptHarness harness;
    // "me" is the card whose "test" handler is executing this very line, so the set is refused
    // with 360, followed by the 449 of a failing set.
    RunTest(harness, "set the script of me to \"on a\" & return & \"end a\"");
    std::vector<int> codes = harness.ExecErrorCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], 360);
    EXPECT_EQ(codes[1], 449);
}

}  // namespace
