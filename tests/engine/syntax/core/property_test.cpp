// The property node: how references parse (global, keyed, global-or-object, words that are no
// reference), and reading and setting global properties from scripts, errors included.
#include <gtest/gtest.h>

#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "runtime/globals.h"
#include "library/global_properties.h"
#include "parse_fixture.h"
#include "script_cases.h"
#include "support/script_harness.h"
#include "syntax/expression_parser.h"

namespace {

// Gives these tests a suite name of their own while keeping the resets of ParseTest.
class PropertyParse : public ParseTest {};

// What one parse leaves behind, copied into plain values so that it outlives the tree and the
// global error list.
struct Outcome {
    ZRParseStatus status;
    std::string tree;
    std::vector<int> errors;
    std::string rest;
};

Outcome Parse(const std::string& text)
{
    // Tests call this in a loop, and the fixture clears the list only around a whole test; without
    // this line the errors of one case would show up in the next.
    ZRErrorListClear(&ZRparseerrors);
    ZRScriptPoint sp;
    OpenLine(sp, text);
    ZRExpression* root = nullptr;
    Outcome outcome;
    outcome.status = sp.ParseExpression(false, false, &root);
    outcome.tree = TreeText(root);
    // Taken before the rest of the line is read, because reading on may meet a fault of its own
    // and must not add it to the errors of the expression.
    outcome.errors = ParseErrorCodes();
    outcome.rest = RestOfLine(sp);
    // The tree belongs to the caller, also after an error, when part of it may exist. A null root
    // is fine for delete.
    delete root;
    return outcome;
}

TEST_F(PropertyParse, References)
{
    struct Case {
        const char* text;
        const char* tree;
        const char* rest;
    };
    // The tree shows the name of the property code, not the word in the text, so itemDelimiter and
    // itemdelimiter both print as itemdel. Codes without a name print as numbers; 361 stands for
    // "foo" both with and without a key, as the word itself is not printed.
    const Case kCases[] = {
        {"the itemdelimiter", "(the itemdel)", ""},
        {"itemDelimiter", "(the itemdel)", ""},  // global only: no "the" needed
        {"the effective stacklimit", "(the effective stacklimit)", ""},
        {"the numberformat & 1", "(& (the numberformat) 1)", ""},
        {"the textsize div 2", "(div (the textsize) 2)", ""},
        {"the textsize", "(the textsize)", ""},
        {"the clipboarddata[\"k\"]", "(the clipboarddata [k])", ""},
        {"the clipboarddata + 1", "(+ (the clipboarddata) 1)", ""},
        {"the home folder", "(the home)", ""},
        {"the tool()", "(the tool)", ""},
        {"the casesensitive then", "(the casesensitive)", "then"},
        // A property word without "the" or "of" stands for a name; "the" and an unknown word
        // without "of" is a call.
        {"name", "name", ""},
        {"the foo", "(call foo)", ""},
        // Properties of objects, built in, by adjective and custom.
        {"the name of me", "(the name)", ""},
        {"the short name of me + 1", "(+ (the 218) 1)", ""},
        {"the long id of me", "(the 224)", ""},
        {"the long owner of me", "(the 360)", ""},
        {"the textstyle[\"bold\"] of me", "(the textstyle [bold])", ""},
        {"the foo of me", "(the 361)", ""},
        {"the foo[\"k\"] of me then", "(the 361 [k])", "then"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Parse(c.text);
        // The error codes are printed on failure, since the status alone does not tell why a text
        // was refused.
        EXPECT_EQ(outcome.status, kZRParseNormal) << testing::PrintToString(outcome.errors);
        EXPECT_EQ(outcome.tree, c.tree);
        EXPECT_EQ(outcome.rest, c.rest);
    }
}

TEST_F(PropertyParse, Errors)
{
    struct Case {
        const char* text;
        std::vector<int> errors;
    };
    // Codes run from the innermost fault outward: in "the clipboarddata[+]" the key reports 117
    // before the property adds 442. A missing word and a wrong word differ: "the home" at the
    // line's end gives 146, "the home stack" gives 145, and "the long" and "the long foo" follow
    // the same pattern.
    const Case kCases[] = {
        {"the name", {294}},
        {"the effective", {295}},
        {"the home", {146}},
        {"the home stack", {145}},
        {"the tool(", {125}},
        {"the clipboarddata[1", {443}},
        {"the clipboarddata[+]", {117, 442}},
        {"the url", {294}},
        {"the textstyle )", {114, 36, 290}},  // textstyle reads whatever follows as its object
        {"the name of )", {114, 36, 290}},
        {"the foo of )", {114, 36, 290}},
        {"the foo[1 of me", {291}},
        // Adjectives: a keyword must follow; functions that take none; screen rectangles only working.
        {"the long foo", {145}},
        {"the long", {146}},
        {"the long length", {144}},
        {"the long screenrect", {122}},
        {"the internet files", {122}},
        {"the internet time", {122}},
        {"the english long date", {292}},
        {"the short textfont", {292}},
        {"the number of lines", {293}},     // a text chunk is counted only in a container
        {"the number of lines + 1", {298}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Parse(c.text);
        EXPECT_EQ(outcome.status, kZRParseError);
        EXPECT_EQ(outcome.errors, c.errors);
    }
}

// A property word without "the": only a key, "(" or "of" after it makes a reference; whatever else
// follows (an operator, a word, a string, the line's end, a comment) leaves a name, and a fault in
// what follows is reported as when reading on.
TEST_F(PropertyParse, PropertyWordsWithoutThe)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        const char* tree;
        std::vector<int> errors;
        const char* rest;
    };
    // A key commits the text to a property reference, so name["k"] without "of" is an error, with
    // no tree and the reading position back at the bracket. Elsewhere the name stands and reading
    // stops before what does not belong to it: "name, 2" leaves ", 2". A fault after an operator
    // keeps the half-built tree, "(& name _)", while a fault right after the name leaves none.
    const Case kCases[] = {
        {"name of me", kZRParseNormal, "(the name)", {}, ""},
        {"name on me", kZRParseNormal, "(the name)", {}, ""},
        {"name(me)", kZRParseNormal, "(the name)", {}, ""},
        {"name[\"k\"] of me", kZRParseNormal, "(the name [k])", {}, ""},
        {"name[\"k\"] + 1", kZRParseError, "_", {117}, "[ k ] + 1"},
        {"name + 1", kZRParseNormal, "(+ name 1)", {}, ""},
        {"left bitand 255", kZRParseNormal, "(bitand left 255)", {}, ""},
        {"name then", kZRParseNormal, "name", {}, "then"},
        {"name, 2", kZRParseNormal, "name", {}, ", 2"},
        {"name -- a comment", kZRParseNormal, "name", {}, ""},
        {"name & \"abc", kZRParseError, "(& name _)", {268}, ""},
        {"name \"abc", kZRParseError, "_", {268}, ""},
        {"name /* open", kZRParseError, "_", {267}, ""},
        {"effective name of me", kZRParseNormal, "(the effective name)", {}, ""},
        {"the effective name of me", kZRParseNormal, "(the effective name)", {}, ""},
        {"the \"abc", kZRParseError, "_", {268}, ""},
        {"the /* open", kZRParseError, "_", {267}, ""},
        {"the effective", kZRParseError, "_", {295}, ""},
        {"the effective \"abc", kZRParseError, "_", {268, 295}, ""},
        {"the effective /* open", kZRParseError, "_", {267, 295}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = Parse(c.text);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.tree, c.tree);
        EXPECT_EQ(outcome.errors, c.errors);
        EXPECT_EQ(outcome.rest, c.rest);
    }
}

TEST_F(PropertyParse, PropertyWordUnderExplicitVariables)
{
    // The fixture's TearDown switches this off again, so it does not reach other tests.
    ZRexplicitvariables = true;
    // With the flag on, a bare property word is no longer accepted as a name. A reference with
    // "the" is not affected.
    EXPECT_EQ(Parse("name").errors, std::vector<int>{297});
    EXPECT_EQ(Parse("the itemdel").tree, "(the itemdel)");
}

// Compares the lookup with a plain scan over the table, for codes with and without rows. When rows
// are added or reordered, the lookup has to keep returning the first row that fits.
TEST(GlobalPropertyTable, IndexAgreesWithFirstMatchScan)
{
    for (uint32_t code = 0; code < 1000; ++code) {
        // The two low bits of the counter give the four combinations of the flags: 2, for example,
        // means keyed but not effective.
        for (int kind = 0; kind < 4; ++kind) {
            const bool effective = (kind & 1) != 0;
            const bool keyed = (kind & 2) != 0;
            const ZRPropertyInfo* first = nullptr;
            for (uint32_t i = 0; i < ZRglobalproperties.count && first == nullptr; ++i) {
                const ZRPropertyInfo& row = ZRglobalproperties.rows[i];
                // A row that is not paired serves both the effective and the ordinary form; a
                // paired one serves only the form it names. The keyed flag must match in either
                // case.
                if (row.code == code && row.keyed == keyed && (!row.paired || row.effective == effective))
                    first = &row;
            }
            SCOPED_TRACE(testing::Message() << code << " effective " << effective << " keyed " << keyed);
            // Pointers are compared, so an equal row elsewhere in the table would not do. For a
            // code without a row both sides must be null.
            EXPECT_EQ(ZRGlobalPropertyFind(ZRPropertyCode(code), effective, keyed), first);
        }
    }
}

TEST(GlobalProperties, ScriptsReadAndSetThem)
{
    // The case that probes caseSensitive without setting it expects false right after a case that
    // set it to true, so no setting may carry over. Joining with empty turns 1/3 into text, which
    // is where the number format applies and gives 0.33.
    const ScriptCase kCases[] = {
        {"set the itemDelimiter to \";\"\n probe the itemDelimiter", ";"},
        {"set itemdel to \"/\"\n probe itemdelimiter", "/"},
        {"probe the lineDelimiter is return", "true"},
        {"set the caseSensitive to true\n probe the caseSensitive", "true"},
        {"probe the caseSensitive", "false"},
        {"set the numberFormat to \"0.00\"\n probe the numberFormat", "0.00"},
        {"set the numberFormat to \"0.00\"\n probe 1/3 & empty", "0.33"},
        {"set the wholeMatches to \"true\"\n probe the wholeMatches", "true"},
        {"probe the effective stackLimit > 0", "true"},
    };
    RunScriptCases(kCases);
}

// Engine-wide settings outlive a harness: each case puts back what it may change.
class InterfaceSettings : public testing::Test {
protected:
    // Writes back the values saved when the fixture was built. It only assigns, so it can run more
    // than once, and the table test below calls it by hand after each case.
    void TearDown() override
    {
        ZRidlerate = m_idleRate;
        ZRjpegquality = m_jpegQuality;
        ZRlockscreen = m_lockScreen;
        ZRgridon = m_grid;
        ZRdragdelta = m_dragDelta;
        ZRusermodify = m_userModify;
    }

    // The initialisers run when the fixture object is created, before the test body, so the
    // members hold the settings as they were before the test touched them.
    uint32_t m_idleRate = ZRidlerate;
    uint32_t m_jpegQuality = ZRjpegquality;
    uint16_t m_lockScreen = ZRlockscreen;
    bool m_grid = ZRgridon;
    uint16_t m_dragDelta = ZRdragdelta;
    bool m_userModify = ZRusermodify;
};

TEST_F(InterfaceSettings, SettersKeepTheirRules)
{
    struct Case {
        const char* statements;
        const char* probe;
        const char* expected;
    };
    // The idle rate is in milliseconds and a tick is a sixtieth of a second. Setting ticks cuts
    // the fraction: 1 tick is 16.67 and becomes 16, 3 ticks are 50. Reading ticks rounds: a rate
    // of 10 is 0.6 ticks and reads as 1. A rate of 0 is raised to 1. The screen lock counts, so
    // two locks and one unlock leave it locked, and an unlock without a lock changes nothing.
    const Case kCases[] = {
        {"set the idleRate to 0", "the idleRate", "1"},
        {"set the idleTicks to 3", "the idleRate & comma & the idleTicks", "50,3"},
        {"set the idleTicks to 0", "the idleRate & comma & the idleTicks", "1,0"},
        {"set the idleTicks to 1", "the idleRate & comma & the idleTicks", "16,1"},
        {"set the idleTicks to 2", "the idleRate & comma & the idleTicks", "33,2"},
        {"set the idleRate to 10", "the idleTicks", "1"},
        {"set the idleTicks to 65535", "the idleRate", "1092250"},
        {"set the jpegQuality to 150", "the jpegQuality", "100"},
        {"set the lockScreen to true\n set the lockScreen to true\n set the lockScreen to false", "the lockScreen",
         "true"},
        {"set the lockScreen to false", "the lockScreen", "false"},
        {"set the lockScreen to true\n set the lockScreen to false", "the lockScreen", "false"},
        {"set the grid to true", "the grid", "true"},
        {"set the dragDelta to 7", "the dragDelta", "7"},
        // Settings whose families come later keep the value the engine starts with.
        {"set the multiEffect to true", "the multiEffect", "false"},
        {"set the editMenus to false", "the editMenus", "true"},
        {"set the textFont to \"Courier\"", "the textFont", ""},
        {"set the bufferMode to \"256\"", "the bufferMode & comma & the colorMap", "millions,fixed"},
        {"set the userModify to false", "the userModify", "true"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statements);
        ScriptHarness harness;
        // Each case runs as a handler of its own: the statements first, then one probe whose value
        // the harness records.
        ASSERT_TRUE(harness.SetScript(std::string("on test\n ") + c.statements + "\n probe " + c.probe +
                                      "\nend test\n"))
            << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        // Stops the test before Probe is used with no recorded probe to return.
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.expected});
        // Restores the settings between cases. The case that locks twice and unlocks once leaves
        // the screen locked, and the one after it, which only unlocks, expects false.
        TearDown();
    }
}

TEST_F(InterfaceSettings, SixteenBitSettingsRefuseLargerValues)
{
    ScriptHarness harness;
    // 70000 is above 65535, the largest value a 16-bit setting can hold.
    ASSERT_TRUE(harness.SetScript("on test\n set the dragDelta to 70000\nend test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusError);
    const std::vector<int> codes = harness.ExecErrorCodes();
    // Looks for the code anywhere in the list, so the codes around it are left open.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 453), codes.end()) << testing::PrintToString(codes);
    // A refused value must leave the setting as it was, not store the low 16 bits, which would be
    // 70000 - 65536 = 4464.
    EXPECT_EQ(ZRdragdelta, m_dragDelta);
}

TEST(GlobalProperties, SettingsLastForTheHandlerThatSetThem)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  " set the itemDelimiter to \";\"\n"
                                  " other\n"
                                  " probe the itemDelimiter\n"
                                  "end test\n"
                                  "on other\n"
                                  " probe the itemDelimiter\n"
                                  "end other\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
    // Checks the count before the indexing below. The probes are in the order they ran, so the one
    // from the called handler comes first.
    ASSERT_EQ(harness.Probes().size(), 2u);
    EXPECT_EQ(harness.Probes()[0].parameters, std::vector<std::string>{","});
    EXPECT_EQ(harness.Probes()[1].parameters, std::vector<std::string>{";"});
}

TEST(GlobalProperties, Errors)
{
    struct Case {
        const char* body;
        std::vector<int> errors;
    };
    // A failed set ends its list with 535, after the code for the reason; a failed read has no
    // 535. 448 comes up where the property cannot be set at all. The number 4000000000 would fit
    // in 32 bits, but ticks are refused with 453, the code that a too large 16-bit setting gets as
    // well.
    const Case kCases[] = {
        // Properties that parse but that no row serves.
        {"probe the lockColormap", {456}},
        {"set the privateColors to true", {448, 535}},
        {"set the editScripts to true", {448, 535}},
        // The effective stack limit is read-only.
        {"set the effective stackLimit to 100000", {448, 535}},
        {"set the caseSensitive to \"maybe\"", {535}},
        // Without a key the full clipboard has no answer.
        {"probe the fullClipboardData", {874}},
        {"set the errorMode to \"debugger\"", {855, 535}},
        {"set the idleTicks to 4000000000", {453, 535}},
        {"set the backdrop to \"no such colour\"", {415, 535}},
        {"set the stackFileVersion to \"8.2\"", {632, 535}},
        {"set the stackFileVersion to \"1.0\"", {632, 535}},
        {"set the stackFileVersion to \"99999999999999999999.0\"", {632, 535}},
        {"set the traceStack to \"no such stack\"", {454, 535}},
        {"set the dashes to \"4,300\"", {233, 535}},
        {"probe the wexLibraryMapping[\"none\"]", {907}},
        {"set the printerOutput to \"paper\"", {438, 535}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        // A new harness for each case, so that errors recorded for one script do not appear under
        // the next.
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n ") + c.body + "\nend test\n"))
            << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusError);
        std::vector<int> codes = harness.ExecErrorCodes();
        // Keeps only as many codes as the case lists, since the levels further out add their own.
        // Taking the smaller size means a list that is too short stays short and fails the
        // comparison, instead of being filled up with zeros.
        codes.resize(std::min(codes.size(), c.errors.size()));
        EXPECT_EQ(codes, c.errors) << testing::PrintToString(harness.ExecErrors());
    }
}

TEST(SetStatement, ParseErrors)
{
    struct Case {
        const char* line;
        int error;
    };
    // 375 is for a missing "to", 372 for a missing value, and 373 for a property that cannot be
    // read. The last case is one of these because "name" belongs to an object and none is given.
    const Case kCases[] = {
        {"set the itemdel \",\"", 375},
        {"set the itemdel to", 372},
        {"set the to 1", 373},
        {"set the name to 1", 373},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ScriptHarness harness;
        // The script must already be refused when it is set; nothing is sent to it.
        EXPECT_FALSE(harness.SetScript(std::string("on test\n ") + c.line + "\nend test\n"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        // Only the presence of the code matters here. The next test pins down whole lists.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

// The errors a fault where the property starts leaves, in order: an open comment there is met
// twice, once looking for "effective" and once for the property word.
TEST(SetStatement, FaultsWhereThePropertyStarts)
{
    struct Case {
        const char* line;
        std::vector<int> errors;
    };
    // The fault in the text comes first, then what the set statement makes of it, and each list
    // ends in 166, 165. Without "the", a fault gives 374; with it, 295 and 373. Once "effective"
    // has been read, the open comment is met a single time, so 267 appears once.
    const Case kCases[] = {
        {"set \"abc", {268, 374, 166, 165}},
        {"set /* open", {267, 374, 166, 165}},
        {"set the \"abc", {268, 295, 373, 166, 165}},
        {"set the /* open", {267, 267, 295, 373, 166, 165}},
        {"set the effective /* open", {267, 295, 373, 166, 165}},
        {"set", {295, 373, 166, 165}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n ") + c.line + "\nend test\n"));
        // Compares the complete list, so a code reported twice or in another order fails the test.
        EXPECT_EQ(harness.ParseErrorCodes(), c.errors);
    }
}

TEST(SetStatement, EmptiesTheResultBeforeStoring)
{
    // The run without the set statement is the control: it shows that the helper's "r" is still
    // there at the end of the handler. Only then does the empty result of the other run prove that
    // the set statement cleared it.
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n helper\n") + (set ? " set the itemdel to \";\"\n" : "") +
                                      "end test\n"
                                      "on helper\n"
                                      " return \"r\"\n"
                                      "end helper\n"))
            << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        EXPECT_EQ(harness.Result(), set ? "" : "r");
    }
}

}  // namespace
