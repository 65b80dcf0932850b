// select, choose, copy and cut when run: the tool each form of choose (and setting the tool) names,
// and the errors of targets these commands cannot find or mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/globals.h"
#include "support/script_harness.h"

namespace {

// The fixture's harness serves all the cases of one test, so Run replaces the script and drops the
// old errors each time. The tool is different: it lives in the global ZRtool, outside the harness,
// and has to be put back by hand.
class ClipboardStatementTest : public testing::Test {
protected:
    // Without this, the tool chosen by the last case would still be set when another test in the
    // same process starts.
    ~ClipboardStatementTest() override { ZRtool = 1; }

    // Runs the lines as the body of a handler and gives the status of the send.
    ZRExecStatus Run(const std::string& lines)
    {
        // ASSERT_TRUE cannot be used in a function that returns a value, so a script that does not
        // parse is recorded as a failure and the send still takes place.
        EXPECT_TRUE(m_harness.SetScript("on test\n" + lines + "\nend test\n"))
            << testing::PrintToString(m_harness.ParseErrorCodes());
        // Codes left from parsing or from the case before would otherwise be taken for errors of
        // this send.
        m_harness.ClearErrors();
        return m_harness.Send("test");
    }
    bool ExecErrorsHold(int code)
    {
        std::vector<int> codes = m_harness.ExecErrorCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    ScriptHarness m_harness;
};

}  // namespace

TEST_F(ClipboardStatementTest, ChooseAndSettingTheToolNameIt)
{
    struct Case { const char* statement; const char* tool; int error; };
    // Three matching characters are enough, so "reg" names the regular polygon tool and "browser"
    // the browse tool. "po" is too short, and "Pointer" fails on its capital letter.
    static constexpr Case kCases[] = {
        {"choose round rect tool", "rounded rectangle tool", 0},
        {"choose the regular polygon tool", "regular polygon tool", 0},
        {"choose eye", "dropper tool", 0},
        {"choose \"poi\"", "pointer tool", 0},
        {"choose \"browser\"", "browse tool", 0},
        {"choose \"text tool\"", "text tool", 0},
        {"choose \"scr\" & \"oll\" tool", "scrollbar tool", 0},
        // The first three characters are compared exactly.
        {"choose \"Pointer\"", "browse tool", 61},
        {"choose \"po\"", "browse tool", 61},
        {"choose \"zzz\"", "browse tool", 61},
        {"choose can tool", "browse tool", 61},
        // Setting the tool chooses it by name.
        {"set the tool to \"pencil tool\"", "pencil tool", 0},
        {"set the tool to \"reg\"", "regular polygon tool", 0},
        {"set the tool to \"nothing\"", "browse tool", 61},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        // The case before may have chosen another tool, and the error cases need a known start to
        // show that a failed choice changes nothing.
        ZRtool = 1;
        // The name goes into a global variable so that it can be read after the handler has ended.
        const ZRExecStatus status = Run("global gTool\n" + std::string(c.statement) + "\nput the tool into gTool");
        if (c.error == 0) {
            EXPECT_EQ(status, kZRExecStatusNormal);
            EXPECT_EQ(m_harness.Global("gTool"), c.tool);
        } else {
            EXPECT_TRUE(ExecErrorsHold(c.error)) << testing::PrintToString(m_harness.ExecErrorCodes());
            // The global ZRtool is checked here rather than gTool, because gTool is filled only by
            // the line after the statement that failed.
            EXPECT_EQ(ZRtool, 1u);
        }
    }
}

// A text chunk and a whole object in one copy give 640 in either order. A missing button gives a
// code that depends on the command and the form: 524 for select, 641 for copying a chunk of it,
// 126 for copying or cutting the button itself.
TEST_F(ClipboardStatementTest, TargetsThatAreMissingOrMixed)
{
    struct Case { const char* statement; int error; };
    static constexpr Case kCases[] = {
        {"select button 99", 524},
        {"select button 99 and button 98", 524},
        {"select text of button 99", 524},
        {"select before text of button 99", 524},
        {"select char 1 of button 99", 524},
        {"copy char 1 of me and me", 640},
        {"copy me and char 1 of me", 640},
        {"copy char 1 of button 99", 641},
        {"cut button 99", 126},
        {"copy button 99 to this card", 126},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        EXPECT_NE(Run(c.statement), kZRExecStatusNormal);
        EXPECT_TRUE(ExecErrorsHold(c.error)) << testing::PrintToString(m_harness.ExecErrorCodes());
    }
}
