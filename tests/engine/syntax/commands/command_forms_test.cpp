// hide, show, lock, unlock, visual, push, pop, save, cancel, insert, remove, start, stop, release,
// log, beep, breakpoint, compact, revert, define, undefine, _internal, create stack, clone, move,
// select, choose, copy, cut, paste, undo, redo, import and export
// from script: the forms that parse and the parse errors of the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/script_harness.h"

// The statement is the only line of its handler, and the test wants two things: the script is
// refused, and the expected code is among those reported. Other codes may stand beside it, because
// the parser can report more than one for a single statement. Nothing is sent, so commands such as
// save, record or cut never act on anything. The codes are written as plain numbers, so a change
// to the numbering of the parse errors has to be carried into this table.
TEST(CommandForms, ParseErrors)
{
    struct Case { const char* statement; int error; };
    // For many commands the code tells how far the reading got. With move, nothing at all gives
    // 247, an object alone 251, an unfinished "to" 248, an unfinished "from" 249, and "without"
    // lacking its proper word 250. With insert, 201 means that no script was named, 198 that the
    // object after "of" is missing, 199 that "into" is missing, and 200 that neither front nor
    // back follows it. A row that is cut one word later may therefore need another number, so the
    // shortened forms are not interchangeable.
    for (const Case& c : {Case{"hide", 179}, Case{"hide +", 179}, Case{"hide button 1 with", 178},
                          Case{"show", 381},
                          Case{"show all", 381}, Case{"show marked things", 381}, Case{"show button 1 at", 380},
                          Case{"show msg at", 380}, Case{"show button 1 with visual", 379}, Case{"lock", 222}, Case{"lock the", 222}, Case{"lock windows", 223},
                          Case{"lock \"screen\"", 223}, Case{"lock screen for nothing", 223},
                          Case{"lock screen for visual", 223}, Case{"lock screen for visual effect in", 518},
                          Case{"lock screen for visual effect in rect", 517}, Case{"unlock", 435},
                          Case{"unlock doors", 436}, Case{"unlock screen with", 434},
                          Case{"unlock screen with visual effect", 434}, Case{"visual", 448},
                          Case{"visual wipe sideways", 448}, Case{"visual wipe left right", 444},
                          Case{"visual wipe with sound", 448},
                          Case{"push", 299}, Case{"push card of", 299}, Case{"pop", 281}, Case{"pop x", 281},
                          Case{"pop card at x", 280}, Case{"pop card into", 279}, Case{"cancel", 30}, Case{"save", 355},
                          Case{"save this stack as", 356}, Case{"save this stack with", 569},
                          Case{"save this stack with newest", 569}, Case{"save this stack with format", 569},
                          Case{"insert", 201}, Case{"insert the script", 201}, Case{"insert script of", 198},
                          Case{"insert script of me", 199}, Case{"insert script of me into", 200},
                          Case{"insert script of me into middle", 200}, Case{"remove", 315},
                          Case{"remove script of me", 316}, Case{"remove script of me from", 317},
                          Case{"remove all scripts", 316}, Case{"remove all scripts from side", 317},
                          Case{"remove group 1", 315}, Case{"start", 390}, Case{"start walking", 389},
                          Case{"start editing", 388}, Case{"start using font", 388},
                          Case{"start using font file", 388}, Case{"stop", 403}, Case{"stop stack", 402},
                          Case{"stop moving", 401}, Case{"release using font", 388}, Case{"log (", 395}, Case{"compact", 53},
                          Case{"define", 76}, Case{"define 12 of button 1", 76}, Case{"define card of me", 76},
                          Case{"undefine x of", 75}, Case{"revert +", 571}, Case{"_internal", 494},
                          Case{"_internal 3", 494}, Case{"_internal Payload open", 494},
                          Case{"_internal payload", 494}, Case{"_internal vectorpath p", 494},
                          Case{"_internal Vectorpath getbbox p", 494}, Case{"_internal vectorpath getbbox", 301},
                          Case{"_internal vectorpath getbbox p q", 496},
                          Case{"_internal payload close now", 496}, Case{"create script stack", 67},
                          Case{"create script only", 67}, Case{"create script only stack \"l\" in stack 1", 67},
                          Case{"clone", 48}, Case{"clone me as", 49}, Case{"move", 247}, Case{"move me", 251},
                          Case{"move me to", 248}, Case{"move me from", 249}, Case{"move me to 1,1 without", 250},
                          Case{"move me to 1,1 without doubt", 250}, Case{"edit", 94}, Case{"edit the", 94},
                          Case{"edit \"script\" of me", 94}, Case{"edit script me", 93},
                          Case{"edit script of", 95}, Case{"edit script of me at", 536}, Case{"resolve", 534},
                          Case{"resolve button 1", 534}, Case{"resolve image", 534},
                          Case{"resolve image \"x\"", 535}, Case{"resolve image \"x\" relative me", 535},
                          Case{"resolve image id 3 relative to", 166}, Case{"select", 364}, Case{"select the", 364},
                          Case{"select text of", 366}, Case{"select before", 366}, Case{"select button 1 and", 366},
                          Case{"choose", 33}, Case{"choose the", 33}, Case{"choose (", 32}, Case{"copy to", 63},
                          Case{"cut card 1 to", 63}, Case{"copy card 1 to +", 63}, Case{"record", 314},
                          Case{"record sound", 314}, Case{"record sound file", 314}, Case{"record file +", 314},
                          Case{"export image 1 to x with metadata m", 106},
                          Case{"export image 1 to file \"f\" with standard palette", 106},
                          Case{"export image 1 to x with jpeg \"m\"", 106},
                          Case{"export widget 1 with metadata m to array a", 566},
                          Case{"import widget from array", 565}, Case{"import widget from", 194}}) {
        // The trace adds the statement to the failure message, which is the only way to tell which
        // of the many rows failed, since they all share the same checks.
        SCOPED_TRACE(c.statement);
        // The harness is made inside the loop so that the codes of one refused statement are gone
        // before the next is parsed.
        ScriptHarness harness;
        // The line breaks around the statement matter: they end it where the table ends it, so a
        // form such as "push card of" runs into the end of its line and cannot take "end test" as
        // its object.
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        // The codes are kept in one vector because the search needs both of its iterators from the
        // same object, and the failure message then prints the same list.
        const std::vector<int> codes = harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

// A parameter without a name is reported, and reading goes on.
TEST(CommandForms, VisualParameterWithoutName)
{
    ScriptHarness harness;
    // The first parameter is complete, and the "and" after it promises another that never comes.
    // The value returned by SetScript is not checked, only what was reported.
    harness.SetScript("on test\n  visual wipe with sound \"s\" and\nend test");
    // Here the whole list is compared, unlike in the test above: 471 must be reported once, and
    // reading on must add no other code.
    EXPECT_EQ(harness.ParseErrorCodes(), std::vector<int>{471});
}

// These are the counterparts of the refused forms above, and the two tables should be changed
// together. For instance, "insert the script of me into front" must parse while "into middle" is
// refused with 200, and "_internal payload open" must parse while the same words with a capital P
// are refused with 494.
TEST(CommandForms, FormsThatParse)
{
    // Several rows hold forms that a stricter parser would lose. A count can be an expression, so
    // "show x + 1 cards" has to read the whole sum before it meets the word cards. "remove group 1
    // from from card 2" keeps the doubled word acceptable, and "define foo me" does without "of"
    // or "on". The tool of choose can be a name in plain words, a string or an expression, as in
    // "choose x & \"tool\"". In the select rows, "of" may be left out of "select text field 1",
    // and "empty" may follow "the".
    for (const char* statement :
         {"hide button 1", "hide this stack with visual effect dissolve", "hide button 1 with wipe left",
          "hide message box", "hide msg", "hide groups", "hide menubar", "hide taskbar", "hide card picture",
          "hide background window", "hide picture of card 1", "hide window \"w\"", "show button 1 at 10,10",
          "show button 1 at 1,2 with visual effect iris", "show all cards", "show marked cds", "show 3 cards",
          "show x + 1 cards", "show message box at 10,10", "show titlebar", "show card 2",
          "lock screen", "lock the screen", "lock messages", "lock error dialogs", "lock dialogs", "lock recent",
          "lock moves", "lock cursor", "lock menus", "lock colormap", "lock clipboard",
          "lock screen for visual effect", "lock screen for visual effect in rect \"0,0,1,1\"", "unlock screen",
          "unlock the messages", "unlock error dialogs", "unlock screen with visual effect dissolve",
          "unlock screen with wipe left fast to black", "visual effect dissolve very fast", "visual x",
          "visual effect iris open to card with sound \"s\" and level id 3 and size 2", "push card",
          "push recent card", "push recent", "push card 2", "push this card", "pop card",
          "pop card into x", "pop card after x", "pop card before x", "cancel printing", "cancel 3",
          "cancel x + 1", "save this stack", "save stack \"s\" as \"f.wex\"",
          "save this stack with newest format", "save this stack as x with format \"7.0\"",
          "edit the script of me", "edit script of this card at \"3,4\"", "edit the name of me",
          "resolve image \"logo\" relative to me", "resolve image id 3 + 4 relative to this stack",
          "insert the script of me into front", "insert script of button 1 into back",
          "remove the script of me from front", "remove script me from back", "remove all scripts from front",
          "remove the all x from back", "remove group 1 from card 2", "remove group 1 from from card 2",
          "start using stack \"s\"", "start using this stack", "start using \"s\"", "library stack \"s\"",
          "start using font file \"f\" globally", "start editing group 1", "start player 1", "start me",
          "start session", "stop using stack \"s\"", "release library \"s\"", "stop using font file \"f\"",
          "stop editing", "stop editing group 1", "stop moving button 1", "stop playing", "stop recording",
          "stop session", "stop player 1", "log", "log a, b", "beep", "beep 3", "beep x + 1",
          "breakpoint", "compact this stack", "define foo of button 1", "undefine foo on me",
          "define foo me", "revert", "revert this stack", "revert stack \"s\"",
          "_internal payload open", "_internal payload extract \"a\" to \"b\"", "_internal canDeleteFile \"x\"",
          "_internal bounce", "create stack", "create stack \"s\" in stack \"m\"",
          "create stack \"s\" with group 1", "new script only stack \"l\"", "create invisible stack",
          "clone this card", "clone invisible stack 1 as \"x\"", "move me to 1,1", "move me rel 1,0 in 2 seconds",
          "move me from 0,0 to 9,9 without waiting", "move me to p in 3 ticks without messages", "select empty",
          "select the empty", "select button 1", "select button 1 and card 2", "select text of field 1",
          "select text field 1", "select before text of field 1", "select after line 2 of field 1",
          "select line 2 of field 1", "select the selectedObject", "choose browse tool", "choose the pointer tool",
          "choose round rect tool", "choose regular polygon", "choose \"browser\"", "choose x & \"tool\"",
          "choose t tool",
          "copy", "cut", "copy card 1", "copy card 1 and card 2 to stack \"s\"", "cut char 1 to 3 of field 1",
          "paste", "undo", "redo", "record pause", "record resume", "record sound file \"f.wav\"",
          "record \"f.wav\"", "record file x & \".wav\"", "export image 1 to x with mask \"m\" as png",
          "export widget 1 to array a", "import widget from array a", "import widget from array a into card 3",
          "import paint from file \"f\" into group 2"}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        // Parsing is all that is asked here: names such as stack "s" or button 1 need not exist,
        // because objects are looked up only when a handler runs. When a row is refused, the codes
        // in the message show which part of the statement was not understood.
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}
