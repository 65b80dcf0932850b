// The object, screen and file-system functions with operand grammars of their own: what parses,
// what each evaluates to without a window system, and their errors. Functions that need objects
// are checked end to end (e2e case object_functions).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/syntax/core/eval_fixture.h"
#include "exec/secure_mode.h"
#include "graphics/platform_text.h"
#include "runtime/globals.h"

namespace {

using ObjectFunctions = EvalTest;

// Each table row is a script expression with the text or the error codes it must give, evaluated
// through the helpers of the shared fixture. Most rows run with the state the fixture provides.
// Where an answer depends on a global, the test changes ZRnoui or ZRsecuremode around the
// evaluation and puts it back itself, because later tests in the process read the same variables.
// The listing test builds a real temporary folder, asks about it through script text and removes
// it at the end.
TEST_F(ObjectFunctions, ParseErrors)
{
    // A bad operand brings its own codes ahead of the function's. "intersect(this card)" is merely
    // one operand short and gives 202, while the trailing comma in "intersect(this card, this
    // card, )" starts a third operand that is empty and adds 114.
    ExpectParseErrors({
        {"exists()", {114, 36, 142}},
        {"textHeightSum()", {114, 36, 142}},
        {"the me", {242}},
        {"intersect this card", {124}},
        {"intersect(this card)", {202}},
        {"intersect(this card, this card, )", {114, 202}},
        {"within(this card)", {452}},
        {"within this card", {124}},
        {"controlAtLoc()", {522}},
        {"topStack(1, 2)", {421}},
        {"files(1, 2, 3)", {575}},
        {"folders(1, 2, 3)", {576}},
        {"drives(1, 2)", {92}},
        {"driverNames(1, 2)", {91}},
        {"mouse(1, 2)", {246}},
        {"getResource(1, 2)", {350}},
        {"getResources()", {350}},
        {"copyResource(1, 2, 3)", {350}},
        {"setResource(1, 2, 3, 4, 5)", {350}},
        {"screenRect(1)", {141}},
        {"selectedText(", {41, 142}},
        {"fontNames(1, 2)", {137}},
        {"fontStyles(\"a\")", {139}},
        {"the fontSizes", {123}},
        {"the selectedButton family 1", {123}},
        {"the selectedButton of card 1", {367}},
        {"the selectedButton of family", {114, 122}},
        {"the selectedButton of background family 2 of", {41, 368}},
    });
}

TEST_F(ObjectFunctions, HeadlessAnswers)
{
    // Asking for something absent is no error here: a missing folder, a point with no control
    // under it and an empty selection all evaluate to empty. The seven font lines are fixed
    // entries that run from "(Default)" to "(System)".
    ExpectValues({
        {"the drives", "/"},
        {"volumes()", "/"},
        {"the driverNames", ""},
        {"the mouse", "up"},
        {"mouse(1)", "up"},
        {"the topStack", ""},
        {"topStack(3)", ""},
        {"controlAtLoc(\"1,1\")", ""},
        {"controlAtScreenLoc(\"1,1\")", ""},
        {"getResources(\"/tmp\")", ""},
        {"getResource(\"/tmp\", \"ICON\", \"1\")", ""},
        {"copyResource(\"a\", \"b\", \"c\", \"d\")", ""},
        {"files(\"/no/such/folder\")", ""},
        {"the selectedText", ""},
        {"the menus", ""},
        {"the menuButton", ""},
        {"the number of lines of the fontNames", "7"},
        {"line 1 of fontNames(\"printer\") & line 7 of the fontNames", "(Default)(System)"},
        {"fontLanguage(\"Arial,Unicode\")", "ansi"},
        {"the selection", ""},
        {"selectedChunk()", ""},
        {"the selectedLines", ""},
        {"selectedLoc()", ""},
    });
    // These all parse, since the operands are well-formed expressions, and fail on the values. A
    // location needs exactly two numbers, so both "x" and "1,2,3" give 777. The two setResource
    // rows leave a different operand empty, the third and then the fourth, and share code 509.
    ExpectExecErrors({
        {"files(\"/tmp\", \"short\")", {905}},
        {"folders(\"/tmp\", \"x\")", {906}},
        {"setResource(\"a\", \"b\", \"\", \"n\", \"f\", \"d\")", {509}},
        {"setResource(\"a\", \"b\", \"1\", \"\", \"f\", \"d\")", {509}},
        {"topStack(\"x\")", {598}},
        {"controlAtLoc(\"x\")", {777}},
        {"controlAtScreenLoc(\"1,2,3\")", {777}},
        {"mouse(\"left\")", {323}},
        {"fontStyles(\"Arial\", empty)", {217}},
        {"the selectedButton of family \"x\"", {526}},
    });
}

TEST_F(ObjectFunctions, FontSizesAndStylesNeedAUserInterface)
{
    const bool noui = ZRnoui;
    ZRnoui = true;
    ExpectValues({
        {"fontSizes(\"Arial\")", ""},
        {"fontStyles(\"Arial\", 12)", ""},
    });
    // The same questions get real answers once the flag is off, so the empty ones above come from
    // the flag and not from an unknown font.
    ZRnoui = false;
    ExpectValues({
        {"the fontSizes of \"Arial\"", "0"},
        {"fontStyles(\"Arial\", 12)", "plain\nbold\nitalic\nbold-italic"},
    });
    ZRnoui = noui;
}

TEST_F(ObjectFunctions, FontNamesListThePlatformFamiliesSorted)
{
    const bool noui = ZRnoui;
    ZRnoui = false;
    // The platform text layer must be up while the names are listed. The answer is held in names,
    // so the layer can be shut down before the text is examined.
    ZRGPlatformTextInitialize();
    const Evaluated names = EvalText("the fontNames");
    ZRGPlatformTextFinalize();
    // Restored ahead of the ASSERT below, which leaves the test at once when it fails and would
    // otherwise carry the changed flag into later tests.
    ZRnoui = noui;
    ASSERT_TRUE(names.ok);
    std::vector<std::string> lines;
    std::istringstream stream(names.text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    // Guards the indexing that follows: lines[6] and begin() + 7 need the seven fixed entries, and
    // one more line proves that at least one family was listed.
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(lines[0], "(Default)");
    EXPECT_EQ(lines[6], "(System)");
    // The fixed entries keep an order of their own, so the sort check starts after them, at index
    // 7.
    const std::vector<std::string> families(lines.begin() + 7, lines.end());
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    // A count of exactly one catches both a missing family and one listed twice. These fonts have
    // to be installed on the machine that runs the test.
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Mono"})
        EXPECT_EQ(std::count(families.begin(), families.end(), family), 1) << family;
}

TEST_F(ObjectFunctions, FilesAndFoldersOfAFolder)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-listing-XXXXXX").string();
    // mkdtemp replaces the six X characters inside pattern itself, so the string has to be
    // writable and names the new folder only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    // The temporary stream closes at the end of the statement, so the three bytes are written
    // before the listing; the detailed rows look for that size in "one.txt,3,".
    std::ofstream(folder / "one.txt") << "abc";
    std::ofstream(folder / "two");
    std::filesystem::create_directory(folder / "sub");
    const std::string quoted = "\"" + folder.string() + "\"";

    struct Case { std::string text; std::string value; };
    // Files and folders are listed apart: "sub" does not count among the two files, and folders
    // puts ".." ahead of it, which makes two lines there as well. The format word is accepted in
    // either case.
    const Case kCases[] = {
        {"the number of lines of files(" + quoted + ")", "2"},
        {"\"one.txt\" is among the lines of files(" + quoted + ")", "true"},
        {"folders(" + quoted + ")", "..\nsub"},
        {"\"one.txt,3,\" is in files(" + quoted + ", \"Detailed\")", "true"},
        {"\"one.txt,3,\" is in files(" + quoted + ", \"detailed-utf8\")", "true"},
        {"the number of lines of folders(" + quoted + ", \"detailed\")", "2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const Evaluated e = EvalText(c.text);
        ASSERT_TRUE(e.ok) << testing::PrintToString(e.execErrors);
        EXPECT_EQ(e.text, c.value);
    }

    // Barred disk access is refused before anything is listed.
    ZRsecuremode |= 1u << kZRSecurityCategoryDisk;
    const Evaluated barred = EvalText("files(" + quoted + ")");
    // The bit is cleared before the outcome is checked, so a failed check cannot leave disk access
    // barred.
    ZRsecuremode &= ~(1u << kZRSecurityCategoryDisk);
    EXPECT_FALSE(barred.ok);
    // front() on an empty vector is undefined, so a missing error is compared as 0 and shows up as
    // an ordinary mismatch with 679.
    EXPECT_EQ(barred.execErrors.empty() ? 0 : barred.execErrors.front(), 679);
    std::filesystem::remove_all(folder);
}

}  // namespace
