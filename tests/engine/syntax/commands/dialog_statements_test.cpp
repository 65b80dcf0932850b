// answer and ask from script: the forms that parse and the parse errors of the rest, the request
// each form leaves in "dialogdata", what a missing dialog stack changes (nothing), the secure
// mode's refusals, and the colour chooser's custom colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "exec/secure_mode.h"
#include "support/script_harness.h"
#include "system/system.h"

namespace {

// The fields of the dialog data are separated by null characters, and a plain string literal would
// end at the first one. Turning them into bars lets the expected requests be written as ordinary
// text.
std::string Visible(std::string text)
{
    std::replace(text.begin(), text.end(), '\0', '|');
    return text;
}

// One harness serves all the runs of a test, so the dialogData left by one script can be read by a
// later run. The system is started before each test and shut down after it.
class DialogStatements : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRSystemInitialize()); }
    void TearDown() override
    {
        // Cleared here too, because a failed assertion can leave a test before its own reset, and
        // the refusals would then reach the tests that follow.
        ZRsecuremode = 0;
        ZRSystemFinalize();
    }
    // Runs the statements in a handler (which starts with "it" holding "kept"), then probes "it",
    // the result and the dialog data. "setResult" leaves "r" in the result.
    void Run(const std::string& statements)
    {
        // The probe comes last, so it records the state the statements left. The result is filled
        // by a return, which needs a handler of its own because a return in t would skip the
        // probe.
        ASSERT_TRUE(m_harness.SetScript("on t\nget \"kept\"\n" + statements +
                                        "\nprobe it, the result, the dialogData\nend t\non setResult\nreturn \"r\"\nend setResult"))
            << statements << testing::PrintToString(m_harness.ParseErrorCodes());
        // Run may be called several times in a test; a probe from an earlier run must not satisfy
        // the check below.
        m_harness.ClearProbes();
        m_harness.ClearErrors();
        m_harness.Send("t");
        // The status of Send is not looked at: an error that ends the handler also keeps it from
        // the probe, and the missing probe fails here.
        ASSERT_FALSE(m_harness.Probes().empty()) << statements << testing::PrintToString(m_harness.ExecErrors());
    }
    std::string It() const { return m_harness.Probe().it; }
    // Positions follow the probe line in Run: 0 is "it", 1 the result, 2 the dialogData.
    std::string Result() const { return m_harness.Probe().parameters.at(1); }
    std::string DialogData() const { return Visible(m_harness.Probe().parameters.at(2)); }

    ScriptHarness m_harness;
};

}  // namespace

TEST(DialogForms, ParseErrors)
{
    struct Case { const char* statement; int error; };
    // The code tells which part is wrong. 19 is ask without a prompt, even after a kind word as in
    // "ask warning"; 20 is a bad "with" part of ask; 13 is "titled" without a text; 11 is "page"
    // without "setup". 12 covers the rest, including "as" without "sheet" in both statements.
    for (const Case& c : {Case{"answer", 12}, Case{"answer page", 11}, Case{"answer page 3", 11},
                          Case{"answer \"x\" with", 12}, Case{"answer \"x\" with \"a\" or", 12},
                          Case{"answer \"x\" titled", 13}, Case{"answer \"x\" as", 12},
                          Case{"answer \"x\" as window", 12}, Case{"answer file", 12},
                          Case{"answer file \"p\" of \"t\"", 12}, Case{"answer file \"p\" of type", 12},
                          Case{"answer file \"p\" with type", 12}, Case{"answer file \"p\" with filter", 12},
                          Case{"answer file \"p\" with \"i\" with \"j\"", 12},
                          Case{"answer files \"p\" with type \"a\" or type", 12}, Case{"answer folder", 12},
                          Case{"answer folder \"p\" with", 12}, Case{"answer color with", 12},
                          Case{"answer printer as", 12}, Case{"ask", 19}, Case{"ask \"q\" with", 20},
                          Case{"ask \"q\" with hint", 20}, Case{"ask warning", 19}, Case{"ask password clear", 19},
                          Case{"ask \"q\" titled", 13}, Case{"ask \"q\" as", 12}, Case{"ask file", 19},
                          Case{"ask file \"p\" with", 20}, Case{"ask file \"p\" with \"i\" with \"j\"", 20},
                          Case{"ask file \"p\" with type", 20}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(DialogForms, FormsThatParse)
{
    // These scripts are parsed but sent no message, so no dialog is requested. In the last one
    // "color" begins the prompt's expression and is no kind word.
    for (const char* statement :
         {"answer \"x\"", "answer x & y with \"OK\" or \"Cancel\" and z titled \"t\" as sheet", "answer error \"e\"",
          "answer info \"i\"", "answer process \"p\"", "answer color", "answer color with \"red\" titled \"t\"",
          "answer effect", "answer record", "answer printer as sheet", "answer page setup",
          "answer page setup as sheet", "answer file \"p\"", "answer file \"p\" with \"i\"",
          "answer file \"p\" of type \"TEXT\"", "answer file \"p\" with filter \"*.c\"",
          "answer file \"p\" with \"i\" with filter \"*.c\" titled \"t\"",
          "answer files \"p\" with type \"a\" or type \"b\" or types \"c\" as sheet",
          "answer directory \"p\" with \"/tmp\"", "answer folder \"p\"", "ask \"q\"", "ask \"q\" with \"d\"",
          "ask question \"q\" with hint \"d\" titled \"t\" as sheet", "ask password \"p\"",
          "ask password clear \"p\" with \"d\"", "ask file \"f\"", "ask file \"f\" with \"i\" with filter \"*\"",
          "ask file \"f\" with type \"a\" or type \"b\"", "ask color & \"s\""}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}

// Without the dialog stacks nothing else changes, but the request is left in "dialogdata".
TEST_F(DialogStatements, RequestsWithoutDialogStacks)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct Case { const char* statements; std::string request; };
    // The plain forms hold the kind, title, prompt, then buttons or default text; their last field
    // is true in the row whose prompt has no native form. The file forms hold title, prompt,
    // filter, initial path and types. "of type" fills the filter field, while "with type" fills
    // the last, several types being joined by newlines. Null characters in operands are dropped,
    // since a kept one would look like the end of a field. The path "a/../b" is resolved against
    // the current directory.
    const Case kCases[] = {
        {"answer warning \"Disk full\" with \"OK\" or \"Retry\" titled \"Oops\"",
         "answer warning|Oops|Disk full|OK\nRetry|false"},
        {"answer \"a\" & numToChar(0) & \"b\" with (\"O\" & numToChar(0) & \"K\")", "answer plain||ab|OK|false"},
        {"answer question \"q\" with \"Yes\" and \"No\" or \"Maybe\"", "answer question||q|Yes\nNo\nMaybe|false"},
        {"answer information \"i\"", "answer information||i||false"},
        {"answer program \"p\"", "answer program||p||false"},
        // (The probe shows a character without a native form as "?".)
        {"answer numToCodepoint(1488)", "answer plain||?||true"},
        // Kind words without a dialog of their own show the plain one.
        {"answer sheet \"s\"", "answer plain||s||false"},
        {"answer hint \"h\"", "answer plain||h||false"},
        {"answer types \"t\"", "answer plain||t||false"},
        {"answer setup \"u\"", "answer plain||u||false"},
        {"answer color", "answer color||"},
        {"answer color with \"255,128,0\" titled \"c\"", "answer color|c|255,128,0"},
        {"answer file \"p\"", "answer file||p|||"},
        {"answer files \"p\" with \"/tmp/x\" with filter \"*.txt\"", "answer files||p|*.txt|/tmp/x|"},
        {"answer file \"p\" of type \"TEXT\"", "answer file||p|TEXT||"},
        {"answer file \"p\" with type \"a\" or type \"b\" or types \"c\"", "answer file||p|||a\nb\nc"},
        {"answer file \"p\" with \"i\" with type (\"a\" & return & \"b\")", "answer file||p||i|a\nb"},
        {"answer folder \"f\" with \"/tmp\" titled \"t\"", "answer folder|t|f||/tmp"},
        {"answer folder \"f\" with \"a/../b\"", "answer folder||f||" + cwd + "/b"},
        {"ask \"q\" with \"d\" titled \"t\"", "ask plain|t|q|d|false"},
        {"ask warning \"w\"", "ask warning||w||false"},
        {"ask error \"e\" with hint \"h\"", "ask error||e|h|false"},
        {"ask effect & \"s\"", "ask question||effects||false"},
        {"ask password \"p\" with \"d\"", "ask password||p|d"},
        {"ask password clear \"p\"", "ask clear||p|"},
        {"ask file \"f\" with \"/x\"", "ask file||f||/x|"},
        {"ask file \"f\" with filter \"*.c\"", "ask file||f|*.c||"},
        {"ask file \"f\" with type \"a\" or type \"b\" titled \"t\"", "ask file|t|f|||a\nb"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statements);
        Run(c.statements);
        EXPECT_EQ(DialogData(), Visible(c.request));
        // No dialog ran, so nothing replaces the value set at the start of the handler.
        EXPECT_EQ(It(), "kept");
        EXPECT_TRUE(m_harness.ExecErrors().empty()) << testing::PrintToString(m_harness.ExecErrors());
    }
}

TEST_F(DialogStatements, ChoosersWithoutDiskAccess)
{
    for (const char* statement : {"answer file \"p\"", "answer files \"p\" with type \"t\"", "answer folder \"p\"",
                                  "ask file \"p\"", "ask file \"p\" with filter \"*\""}) {
        SCOPED_TRACE(statement);
        // The mode is a mask with a bit for each category, and only disk access is refused here.
        ZRsecuremode = 1u << kZRSecurityCategoryDisk;
        // The dialogData gets a known value first, so the last check can tell that the refusal
        // comes before any request is written.
        ASSERT_TRUE(m_harness.SetScript(std::string("on t\nset the dialogData to \"before\"\n") + statement +
                                        "\nend t"));
        m_harness.ClearErrors();
        EXPECT_EQ(m_harness.Send("t"), kZRExecStatusError);
        const std::vector<int> codes = m_harness.ExecErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), 679), codes.end()) << testing::PrintToString(codes);
        ZRsecuremode = 0;
        // The refused handler ended at the error, so an empty run is used to read the dialogData
        // it left.
        Run("");
        EXPECT_EQ(DialogData(), "before");
    }
}

TEST_F(DialogStatements, PrinterDialogs)
{
    for (const char* statement : {"answer printer", "answer page setup as sheet"}) {
        SCOPED_TRACE(statement);
        ZRsecuremode = 1u << kZRSecurityCategoryPrinting;
        ASSERT_TRUE(m_harness.SetScript(std::string("on t\n") + statement + "\nend t"));
        m_harness.ClearErrors();
        EXPECT_EQ(m_harness.Send("t"), kZRExecStatusError);
        const std::vector<int> codes = m_harness.ExecErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), 684), codes.end()) << testing::PrintToString(codes);
        ZRsecuremode = 0;
        // With printing allowed, the missing dialog stack leaves "it" alone and asks with no values.
        Run(statement);
        EXPECT_EQ(It(), "kept");
        // Neither request has fields after its name, and "as sheet" leaves no trace in it.
        EXPECT_EQ(DialogData(), std::string(statement).find("page") != std::string::npos ? "answer pagesetup"
                                                                                         : "answer printer");
    }
}

TEST_F(DialogStatements, EffectAndRecordChooseNothing)
{
    // setResult first puts "r" in the result, so finding it empty shows that the statement cleared
    // it. Both statements do that, but only effect empties "it" as well.
    Run("setResult\nanswer effect");
    EXPECT_EQ(It(), "");
    EXPECT_EQ(Result(), "");
    Run("setResult\nanswer record");
    EXPECT_EQ(It(), "kept");
    EXPECT_EQ(Result(), "");
}

TEST_F(DialogStatements, ColorDialogColors)
{
    // Sixteen lines need fifteen newlines between them, and black is written as an empty line, so
    // this is also the text for sixteen blacks.
    const std::string blank15(15, '\n');
    struct Case { const char* value; std::string colors; };
    // Names and hex forms come back as decimal triples, and parts outside 0 to 255 are clamped:
    // 300,-5,7 becomes 255,0,7. An empty line is black and the reading goes on after it. The tails
    // bring the newlines to fifteen: the red and blue row has two of its own and adds thirteen.
    const Case kCases[] = {
        {"\"255,0,0\"", "255,0,0" + blank15},
        {"\"red\" & return & return & \"0,0,255\"", "255,0,0\n\n0,0,255" + std::string(13, '\n')},
        {"\"#00FF00\"", "0,255,0" + blank15},
        {"\"300,-5,7\"", "255,0,7" + blank15},
        {"\"0,0,0\" & return & \"1,1,1\"", "\n1,1,1" + std::string(14, '\n')},
        // A line that is no colour ends the reading: it and what follows are black.
        {"\"1,2,3\" & return & \"nonsense\" & return & \"4,5,6\"", "1,2,3" + blank15},
        {"empty", blank15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        // Setting the property replaces all sixteen colours, so none from the row before shows
        // through a shorter list.
        Run(std::string("set the colorDialogColors to ") + c.value + "\nget the colorDialogColors");
        EXPECT_EQ(It(), c.colors);
    }
    // Only sixteen colours are kept.
    Run("repeat with i = 1 to 20\nput i,i,i & return after x\nend repeat\nset the colorDialogColors to x\n"
        "get the number of lines of the colorDialogColors && line 16 of the colorDialogColors");
    // Line i holds i,i,i, so 16,16,16 at the end shows that the first sixteen are kept and the
    // last four dropped.
    EXPECT_EQ(It(), "16 16,16,16");
}
