// disable, enable, hilite, unhilite, group, ungroup, place, relayer and the create forms of
// controls and widgets: the forms that parse and the parse errors of the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/script_harness.h"

TEST(ObjectStatements, ParseErrors)
{
    struct Case { const char* statement; int error; };
    static constexpr Case kCases[] = {
        {"disable", 79},
        {"enable", 79},
        {"hilite", 79},
        {"unhilite", 79},
        {"dehilite +", 79},
        {"place", 272},
        {"place group 1", 273},
        {"place group 1 onto", 273},
        {"relayer", 519},
        {"relayer button 1 to", 520},
        {"relayer button 1 to top of card 1", 520},
        {"relayer button 1 to front card 1", 521},
        {"relayer button 1 to back of", 521},
        {"relayer button 1 before", 521},
        {"relayer button 1 after layer", 521},
        {"create widget", 67},
        {"create widget \"w\"", 67},
        {"create widget \"w\" as", 67},
        {"create document", 67},
        {"create button \"b\" in", 65},
        {"create", 71},
        {"create \"button\"", 70},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(ObjectStatements, FormsThatParse)
{
    for (const char* statement :
         {"disable button 1", "enable button 1 and field 2", "hilite line 2 of button 1", "unhilite me",
          "dehilite me", "disable menuItem 3 of button \"m\"", "group", "group button 1 and button 2",
          "group me", "ungroup", "ungroup group 1", "place group 1 onto card 2",
          "place group \"g\" into onto card \"c\"", "relayer button 1 to front of this card",
          "relayer me to back of owner", "relayer me before button 2", "relayer me after layer 3",
          "relayer me layer 2", "create button", "create button \"b\" in group 1",
          "new field", "create invisible button", "create menu \"m\"", "create background",
          "create bg \"b\" in card 2", "create grp", "create stack \"s\" with group 1",
          "create widget as \"com.x.y\"", "create invisible widget \"w\" as \"com.x\" in card 1",
          "clone invisible button 1 as \"b\"", "create scrollbar",
          "create invisible scrollbar \"s\" in group 1", "create graphic \"g\" in group 1",
          "create invisible player", "create image \"i\" in group 1", "create EPS \"e\" in group 1"}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}

// Kinds whose controls have no class yet fail to compile, as an unbuilt command does, and so do
// words after "group" and "ungroup" that name nothing.
TEST(ObjectStatements, FormsThatDoNotParse)
{
    for (const char* statement : {"ungroup 1 2"}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"));
    }
}

// The harness's objects are no controls and its stack has no templates: what runs reaches the
// checks made before any control is touched (the end-to-end cases run the rest).
TEST(ObjectStatements, RunErrors)
{
    struct Case { const char* statement; std::vector<int> errors; };
    const Case cases[] = {
        {"disable button 99", {145}},
        {"hilite line 1 of me", {145}},
        {"ungroup button 99", {606}},
        {"place button 99 onto card 1", {387}},
        {"relayer button 99 to front of this card", {769}},
        {"create button in this stack", {131}},
        {"create widget as \"\" in this stack", {131}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t\n") + c.statement + "\nend t"));
        harness.ClearErrors();
        EXPECT_EQ(harness.Send("t"), kZRExecStatusError);
        const std::vector<int> codes = harness.ExecErrorCodes();
        for (int code : c.errors)
            EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << testing::PrintToString(codes);
    }
}
