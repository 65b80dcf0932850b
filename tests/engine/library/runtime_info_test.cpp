// Run-time information: fixed answers, the vocabulary lists, the globals that hold a value, the
// target and the script rings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/runtime_info.h"
#include "objects/object.h"
#include "runtime/globals.h"
#include "support/script_harness.h"

namespace {

// A delimiter at the end adds no empty last entry, and empty text gives an empty list: "a\nb\n"
// yields two lines, not three. The counts below rely on this.
std::vector<std::string> Lines(const std::string& text, char delimiter = '\n')
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line, delimiter);)
        lines.push_back(line);
    return lines;
}

// Runs one getter on a fresh context, so no handler is running and no earlier status shows. The
// getter hands over a string that is released here once its text has been copied. The tests create
// a ScriptHarness before calling this.
std::string Eval(void (*body)(ZRExecContext&, ZRStringRef&))
{
    ZRExecContext ctxt;
    ZRStringRef text = nullptr;
    body(ctxt, text);
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
    std::string result = ScriptHarness::Text(text);
    ZRValueRelease(text);
    return result;
}

}  // namespace

TEST(RuntimeInfo, FixedAnswers)
{
    ScriptHarness harness;
    struct Case { void (*body)(ZRExecContext&, ZRStringRef&); const char* text; };
    const Case kCases[] = {
        {ZRRuntimeEvalVersion, "9.6.8"},
        {ZRRuntimeEvalPlatform, "Win32"},
        {ZRRuntimeEvalEnvironment, "installer command line"},
        {ZRRuntimeEvalMachine, "x86_64"},
        {ZRRuntimeEvalSystemVersion, "NT 10.0"},
        {ZRRuntimeEvalScriptLimits, "0,0,0,0"},
        {ZRRuntimeGetScriptParsingErrors, ""},
        {ZRRuntimeEvalTarget, ""},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Eval(c.body), c.text);
    // The environment text depends on this global: the table above expects the command line
    // wording, and clearing the flag drops it.
    ZRnoui = false;
    EXPECT_EQ(Eval(ZRRuntimeEvalEnvironment), "installer");
    int32_t build = 0;
    ZRExecContext ctxt;
    ZRRuntimeEvalBuildNumber(ctxt, build);
    // Only the length is checked, so a positive build number may be anything from 10000 to 99999.
    EXPECT_EQ(std::to_string(build).size(), 5u);
}

TEST(RuntimeInfo, VocabularyComesFromTheTables)
{
    ScriptHarness harness;
    std::vector<std::string> commands = Lines(Eval(ZRRuntimeEvalCommandNames));
    // The counts in this test are exact, so adding or removing a word in a vocabulary means
    // changing the number here as well.
    EXPECT_EQ(commands.size(), 141u);
    EXPECT_EQ(commands.front(), "_internal");
    // Words that only structure a script are not commands and must stay out of the list.
    for (const char* structure : {"else", "end", "then", "case"})
        EXPECT_EQ(std::find(commands.begin(), commands.end(), structure), commands.end()) << structure;
    std::vector<std::string> constants = Lines(Eval(ZRRuntimeEvalConstantNames));
    // This has to stop the test on a mismatch, since front() and back() on an empty list would be
    // undefined.
    ASSERT_EQ(constants.size(), 49u);
    EXPECT_EQ(constants.front(), "arrow");
    EXPECT_EQ(constants.back(), "zero");
    EXPECT_EQ(Lines(Eval(ZRRuntimeEvalFunctionNames)).size(), 322u);
    EXPECT_EQ(Lines(Eval(ZRRuntimeEvalPropertyNames)).size(), 744u);
}

TEST(RuntimeInfo, GlobalNamesOmitEmptyGlobals)
{
    ScriptHarness harness;
    ZRVariable* held = nullptr;
    ZRVariable* declared = nullptr;
    // Ensuring a global creates it without a value, which is the state that the list has to skip.
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("gDeclared"), &declared));
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("gHeld"), &held));
    held->SetReal(1);
    // Global names are separated by commas, unlike the vocabularies, which use one line for each
    // word.
    std::vector<std::string> names = Lines(Eval(ZRRuntimeEvalGlobalNames), ',');
    EXPECT_NE(std::find(names.begin(), names.end(), "gHeld"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "gDeclared"), names.end());
}

TEST(RuntimeInfo, ScriptRingsListLiveEntries)
{
    ScriptHarness harness;
    // Two entries go in, but the one whose flag is true must not be listed, so a single line is
    // expected.
    ZRfrontscripts.push_back({harness.Button()->GetHandle(), false});
    ZRfrontscripts.push_back({harness.Card()->GetHandle(), true});
    std::string text = Eval(ZRRuntimeEvalFrontScripts);
    EXPECT_EQ(Lines(text).size(), 1u);
    EXPECT_NE(text.find("1003"), std::string::npos) << text;
    // Nothing was added to the back scripts, so entries in the front list must not show up here.
    EXPECT_EQ(Eval(ZRRuntimeEvalBackScripts), "");
}

TEST(RuntimeInfo, ParametersOfTheRunningHandler)
{
    ScriptHarness harness;
    std::vector<std::string> seen;
    // The command runs inside the handler that called it, so the context it receives describes
    // that handler's parameters. It records them in a list captured by reference, which must
    // outlive both sends.
    harness.AddCommand("report", [&seen](ZRExecContext& ctxt, const std::vector<std::string>&) {
        ZRStringRef params = nullptr;
        ZRRuntimeEvalParams(ctxt, params);
        int32_t count = 0;
        ZRRuntimeEvalParamCount(ctxt, count);
        ZRValueRef name = nullptr, beyond = nullptr;
        // Index 0 is the handler's name and parameters count from 1. Index 5 lies past the end and
        // gives empty text, not an error.
        ZRRuntimeEvalParam(ctxt, 0, name);
        ZRRuntimeEvalParam(ctxt, 5, beyond);
        seen.push_back(ScriptHarness::Text(params) + "|" + std::to_string(count) + "|" + ScriptHarness::Text(name) +
                       "|" + ScriptHarness::Text(beyond));
        // All three values belong to the caller of the getters, and are released only after their
        // texts have been joined above.
        for (ZRValueRef value : {ZRValueRef(params), name, beyond})
            ZRValueRelease(value);
        return kZRExecStatusNormal;
    });
    // The same command is reached in two ways: from a message handler with two parameters, and
    // from a function called by "test" with one.
    ASSERT_TRUE(harness.SetScript("on foo a, b\n  report\nend foo\n"
                                  "on test\n  get bar(5)\nend test\n"
                                  "function bar x\n  report\n  return x\nend bar\n"));
    EXPECT_EQ(harness.Send("foo", {"1", "a"}), kZRExecStatusNormal);
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The fields are the call text, the count, the name and the missing parameter. A message reads
    // as name, space, values; a function puts its values in parentheses. Values are quoted even
    // when they are numbers.
    EXPECT_EQ(seen, (std::vector<std::string>{"foo \"1\",\"a\"|2|foo|", "bar(\"5\")|1|bar|"}));
    // Both handlers have finished, and a context without a handler gives empty text.
    EXPECT_EQ(Eval(ZRRuntimeEvalParams), "");
}
