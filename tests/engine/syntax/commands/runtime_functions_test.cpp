// Functions about the running handler and the engine, run inside handlers: parameters, the
// result, the target, engine names, and the random seed as a global property.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/script_harness.h"

namespace {

using Texts = std::vector<std::string>;

// A script is installed, a message is sent to it, and the probe command in the script records its
// evaluated operands as text, one record for each probe that runs. The checks then read those
// records, so SetScript and Send must come first. Each test has a harness of its own, which keeps
// records and errors apart.
TEST(RuntimeFunctions, HandlerParametersAndResult)
{
    ScriptHarness harness;
    // The call to u sits between the second and third probes so that "the result" holds what u
    // returned by the time it is read.
    ASSERT_TRUE(harness.SetScript("on t a, b\n"
                                  "  probe the paramCount, paramCount(), param(1), param(2), param(0), param(9)\n"
                                  "  probe the params\n"
                                  "  u\n"
                                  "  probe the result, the target, target\n"
                                  "end t\n"
                                  "on u\n"
                                  "  return \"done\"\n"
                                  "end u\n"));
    EXPECT_EQ(harness.Send("t", {"x", "y"}), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    // The records are indexed next, so a wrong number of them must end the test here.
    ASSERT_EQ(harness.Probes().size(), 3u);
    // param(0) is the name of the handler, and an index past the last parameter, such as 9, gives
    // empty and no error.
    EXPECT_EQ(harness.Probes()[0].parameters, (Texts{"2", "2", "x", "y", "t", ""}));
    // The params rebuild the message as text, with each value in quotes and a comma without a
    // space between them.
    EXPECT_EQ(harness.Probes()[1].parameters, (Texts{"t \"x\",\"y\""}));
    EXPECT_EQ(harness.Probes()[2].parameters, (Texts{"done", "button \"Probe\"", "button \"Probe\""}));
}

TEST(RuntimeFunctions, EngineNames)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on t\n"
                                  "  probe the platform, the version, the buildNumber, the scriptLimits\n"
                                  "  probe \"put\" is among the lines of the commandNames, \"abs\" is among the lines "
                                  "of the functionNames\n"
                                  "  probe the commandName, commandArguments(1), the commandArguments is empty\n"
                                  "end t\n"));
    EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
    EXPECT_EQ(harness.ParseErrorCodes(), std::vector<int>{});
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), 3u);
    // These are exact strings, so a change to the reported platform, version, build or limits has
    // to be made here too.
    EXPECT_EQ(harness.Probes()[0].parameters, (Texts{"Win32", "9.6.8", "15036", "0,0,0,0"}));
    EXPECT_EQ(harness.Probes()[1].parameters, (Texts{"true", "true"}));
    EXPECT_EQ(harness.Probes()[2].parameters, (Texts{"", "", "true"}));  // no command line in tests
}

TEST(RuntimeFunctions, RandomSeedRestartsTheGenerator)
{
    ScriptHarness harness;
    // Joining two draws checks the order of the sequence and not just its first number. The seed
    // is read after two further draws and must still be 42, so the property reports the value that
    // was set and not the generator's progress.
    ASSERT_TRUE(harness.SetScript("on t\n"
                                  "  set the randomSeed to 42\n"
                                  "  put random(1000000) & random(1000000) into a\n"
                                  "  set the randomSeed to 42\n"
                                  "  probe a = random(1000000) & random(1000000), the randomSeed\n"
                                  "end t\n"));
    EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probe().parameters, (Texts{"true", "42"}));
}

TEST(RuntimeFunctions, ValueSeesTheHandler)
{
    ScriptHarness harness;
    // The expressions are plain strings when the script compiles, so x has to be found in the
    // running handler: 20 + 1 gives 21 and 20 * 2 gives 40. Both the function form and "the value
    // of" are covered.
    ASSERT_TRUE(harness.SetScript("on t\n"
                                  "  put 20 into x\n"
                                  "  probe value(\"x + 1\"), the value of \"x * 2\"\n"
                                  "end t\n"));
    EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probe().parameters, (Texts{"21", "40"}));
}

}  // namespace
