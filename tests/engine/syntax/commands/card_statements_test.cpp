// The card commands from script: go, find, mark and unmark, create (cards, folders, aliases) and
// launch, with their parse and execution errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "support/script_harness.h"

namespace {

// A case passes when its code stands anywhere in the list, because one bad statement can report
// several codes and the order is not what these tests fix. An empty list gives false, so a
// statement that reports nothing fails its case.
bool Contains(const std::vector<int>& codes, int code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

// Each statement becomes the whole body of a handler, so nothing else in the script can cause the
// refusal. For example, "go card 1 as 0" and "go card 1 as 16" must both give 161, while "go card
// 1 as 3" parses in the test below.
TEST(CardStatements, ParseErrors)
{
    struct Case { const char* statement; int error; };
    for (const Case& c : {Case{"go", 160}, Case{"go to", 160}, Case{"go to the", 160},
                          Case{"go stack \"a\" of card 1", 152}, Case{"go card 1 of bkgnd 1 of card 2", 152},
                          Case{"go as modal", 156}, Case{"go card 1 as 0", 161}, Case{"go card 1 as 16", 161},
                          Case{"go card 1 as \"x\"", 161}, Case{"go back in", 567},
                          Case{"go card 1 cards", 159}, Case{"mark", 232}, Case{"mark all", 232},
                          Case{"mark all things", 232}, Case{"mark where x", 232}, Case{"mark cards", 231},
                          Case{"mark cards by", 233}, Case{"mark cards by finding", 234},
                          Case{"mark cards where", 230}, Case{"unmark cards then", 235}, Case{"find", 132},
                          Case{"find whole", 131}, Case{"find \"a\" in", 130}, Case{"create", 71},
                          Case{"create folder", 69}, Case{"create alias \"a\" \"b\"", 68},
                          Case{"create alias \"a\" to", 66}, Case{"launch", 212},
                          Case{"launch url \"x\" in", 568}, Case{"launch \"a\" with", 212}}) {
        SCOPED_TRACE(c.statement);
        // A new harness for each case keeps the codes of one statement from satisfying the next.
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        EXPECT_TRUE(Contains(harness.ParseErrorCodes(), c.error)) << testing::PrintToString(harness.ParseErrorCodes());
    }
}

// The scripts are only parsed and no message is sent, so forms that would create a folder, launch
// an application or delete a URL are never carried out here.
TEST(CardStatements, FormsThatParse)
{
    for (const char* statement :
         {"go next", "go to the last card", "go card id 1002", "go to card 2 of stack \"s\"", "go back 3",
          "go forth", "go recent card", "go start", "go finish card", "go home", "go card 1 as modal",
          "go card 1 as 3", "go invisible card 1 in a new window", "go to card 1 in window \"w\"",
          "go stack \"s\" in the window of this stack", "go next marked card", "go \"s\"", "mark card 1", "unmark all cds",
          "mark cards where true", "mark cards by finding whole \"a\" in field 1", "find chars \"ab\"",
          "find \"a\" in field 2", "create card", "new card \"n\" in stack \"s\"", "create folder \"f\"",
          "create alias \"a\" to file \"b\"", "launch \"app\"", "launch \"doc\" with \"app\"",
          "launch document \"d\"", "launch url \"http://x\" in widget 1", "delete url \"file:/x\""}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}

// Cards of a real stack are gone to, marked, sorted and found in the end-to-end case
// card_navigation; the harness's stand-in objects have no cards.
TEST(CardStatements, ExecErrorsAndResults)
{
    // An error of 0 means that the handler must run to its end and leave the given text in the
    // result. With another number the result column is not read.
    struct Case { const char* statement; int error; const char* result; };
    // Going to a card that cannot be found is not an execution error: the handler goes on, and "no
    // such card" is left in the result.
    for (const Case& c : {Case{"mark button 1", 297, ""}, Case{"go back in button 1", 879, ""},
                          Case{"launch url \"http://x\" in button 1", 880, ""},
                          Case{"go card 1 of stack 1 of stack \"nowhere at all\"", 0, "no such card"}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        // The probe line comes straight after the statement, so it records the result before
        // another command can change it.
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  ") + c.statement + "\n  probe the result\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
        ZRExecStatus status = harness.Send("test");
        if (c.error != 0) {
            EXPECT_NE(status, kZRExecStatusNormal);
            EXPECT_TRUE(Contains(harness.ExecErrorCodes(), c.error)) << testing::PrintToString(harness.ExecErrorCodes());
        } else {
            // This must hold before the probe is read, since a handler that stopped early would
            // not have reached its probe line.
            ASSERT_EQ(status, kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
            EXPECT_EQ(harness.Probe().parameters.at(0), c.result);
        }
    }
}
