// The print command and the printing forms of open, close and cancel: what parses, the parse
// errors of each clause, and the errors of operands that do not evaluate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/script_harness.h"

// Statements are wrapped in a handler named "test" and taken through two stages: compiling, which
// the first two tables cover, and running, which the last one does. Every row builds its own
// harness, so error codes cannot leak from one statement into the next. An operand of the wrong
// kind is a matter for the running stage, which is why some odd statements appear among the forms
// that parse.
TEST(PrintStatement, FormsThatParse)
{
    // Counts, rectangles, file names and levels are expressions, so a bare word such as x, r or f
    // is enough to compile. "initially x" parses for the same reason: the word after "initially"
    // may be an expression whose value is judged when the statement runs.
    for (const char* statement : {"print card",
                                  "print this card",
                                  "print card 2",
                                  "print this stack",
                                  "print all cards",
                                  "print marked cards",
                                  "print marked cards of this stack",
                                  "print all cards from 0,0 to 10,10",
                                  "print 3 cards",
                                  "print x cards from \"1,1\" to \"9,9\"",
                                  "print break",
                                  "print page break",
                                  "print card 1 into \"0,0,10,10\"",
                                  "print this card from 0,0 to 5,5 into rect \"0,0,9,9\"",
                                  "print anchor \"a\" at \"1,1\"",
                                  "print link to \"a\" with rect \"0,0,1,1\"",
                                  "print link to url \"http://x\" with rectangle r",
                                  "print link to anchor \"a\" with rect r",
                                  "print bookmark \"t\"",
                                  "print bookmark \"t\" with level 2 at \"0,0\" initially closed",
                                  "print bookmark t initially open",
                                  "print bookmark t initially x",
                                  "print unicode bookmark t",
                                  "open printing",
                                  "open printing with dialog",
                                  "open printing with dialog as sheet",
                                  "open printing to pdf \"x.pdf\"",
                                  "open printing to pdf f with options o",
                                  "close printing",
                                  "cancel printing"}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        // The script is compiled and never sent a message, so no row prints, opens a print job or
        // needs the named cards to exist.
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}

TEST(PrintStatement, ParseErrors)
{
    struct Case {
        const char* statement;
        int error;
    };
    // Rows of one clause break off one step later each time, so the code tells which piece is
    // missing. For the range, "from" gives 286, "from 1,1" gives 288 and "from 1,1 to" gives 289;
    // anchor, link and bookmark climb in the same way.
    for (const Case& c : {Case{"print all", 285},
                          Case{"print marked cards of", 285},

                          Case{"print card 1 from", 286},
                          Case{"print card 1 from 1,1", 288},
                          Case{"print card 1 from 1,1 to", 289},
                          Case{"print card 1 into", 287},
                          Case{"print anchor", 486},
                          Case{"print anchor \"a\"", 487},
                          Case{"print anchor \"a\" at", 488},
                          Case{"print link \"x\"", 489},
                          Case{"print link to", 490},
                          Case{"print link to \"x\"", 491},
                          Case{"print link to \"x\" with rect", 492},
                          Case{"print bookmark", 499},
                          Case{"print bookmark \"t\" with", 500},
                          Case{"print bookmark \"t\" with level", 501},
                          Case{"print bookmark \"t\" at", 502},
                          Case{"print bookmark \"t\" initially", 504},
                          Case{"print unicode \"t\"", 503},
                          Case{"open printing to", 483},
                          Case{"open printing to pdf", 484},
                          Case{"open printing to pdf f with options", 485}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        // The expected code only has to be among those reported, because a broken operand may add
        // codes of its own.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(PrintStatement, OperandErrors)
{
    struct Case {
        const char* statement;
        int error;
    };
    // These statements have complete grammar and fail on values: "nowhere" is no point, "1,2" has
    // two of the four numbers of a rectangle, and "high" is no level. "print break" has no operand
    // at all; its 411 comes from running it in a handler that holds no "open printing".
    for (const Case& c :
         {Case{"print bookmark \"t\" initially \"Closed\"", 727}, Case{"print bookmark \"t\" with level \"high\"", 725},
          Case{"print anchor \"a\" at \"nowhere\"", 712}, Case{"print \"x\" cards", 404},
          Case{"print all cards from \"a\" to \"b\"", 403}, Case{"print link to \"x\" with rect \"1,2\"", 715},
          Case{"print break", 411}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        // A statement that does not compile leaves no handler to run, so the test stops here and
        // shows the parse codes rather than a misleading lack of run-time ones.
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
        // The returned status is not examined; the recorded codes decide the row, and they say
        // which failure it was.
        harness.Send("test");
        const std::vector<int> codes = harness.ExecErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}
