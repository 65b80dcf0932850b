// The dispatcher: main stacks and their families found by name, number and file name, the end of
// the message path (stacks in use, back scripts, pass kept, the depth guard), the file names tried
// for a stack name, library mappings, the order in which it deletes its stacks, and the defaults
// its property table gives.
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/default_stack.h"
#include "library/global_property_bodies.h"
#include "objects/keyed_object_target.h"
#include "objects/library_load.h"
#include "objects/property_table.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "stack_fixture.h"

namespace {

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class Dispatcher : public StackTest {};

// Copies by the reported length rather than up to a terminator, so a null character inside a
// string would still show in a comparison.
std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(text, length);
}

}  // namespace

// A family is a main stack with its substacks. A name or a quoted "stack" reference is matched
// across the family from whichever member asks, but a number is read against the asking stack's
// own substacks. So "2" from Home is Second, while "2" from First is nothing even though "Second"
// from First succeeds.
TEST_F(Dispatcher, StacksAreFoundByNameNumberAndFileNameInTheirFamily)
{
    ZRStack* home = NewMainStack("Home");
    ZRStack* first = NewSubstack(home, "First");
    ZRStack* second = NewSubstack(home, "Second");
    ZRStack* other = NewMainStack("Other");
    ASSERT_TRUE(other->SetFileName(ZRSTR("/tmp/other.zr")));
    struct Case {
        ZRStack* from;
        const char* name;
        ZRStack* expected;
    };
    // Within the family a number counts the main stack's substacks; a substack has none.
    const Case familyCases[] = {
        {home, "2", second},   {home, "1", first},        {home, "0", nullptr},
        {home, "3", nullptr},  {first, "2", nullptr},     {first, "Second", second},
        {first, "home", home}, {home, "stack \"First\"", first}, {second, "Other", nullptr},
    };
    // Numbers start at 1: with two substacks, both "0" and "3" must give null rather than the
    // nearest one.
    for (const Case& c : familyCases) {
        SCOPED_TRACE(testing::Message() << "from " << Text(ZRNameGetString(c.from->GetName())) << ": " << c.name);
        EXPECT_EQ(c.from->FindSubstackByName(ZRSTR(c.name)), c.expected);
    }
    // Beyond the family every loaded stack is searched, by name or by file name.
    const Case cases[] = {
        {second, "Other", other}, {home, "/tmp/other.zr", other}, {home, "missing", nullptr}, {other, "1", first},
    };
    // The last case shows that numbers, too, are tried beyond the family: Other has no substacks,
    // so "1" falls through to Home's first substack.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << Text(ZRNameGetString(c.from->GetName())) << ": " << c.name);
        EXPECT_EQ(c.from->FindStackByName(ZRSTR(c.name)), c.expected);
    }
    // The dispatcher's own search has no starting stack, yet it still reaches into a family to
    // find a substack.
    EXPECT_EQ(ZRdispatcher->FindStack(ZRSTR("Second")), second);
    EXPECT_EQ(ZRdispatcher->FindStack(ZRSTR("")), nullptr);
    EXPECT_TRUE(ZRdispatcher->IsMainStack(home));
    EXPECT_FALSE(ZRdispatcher->IsMainStack(first));
    EXPECT_EQ(first->GetMainStack(), home);

    ZRAutoRef<ZRStringRef> names;
    // The list has one name per line in the order the main stacks were made, with no substacks and
    // no line end after the last name.
    ASSERT_TRUE(ZRdispatcher->ListMainStacks(names.Out()));
    EXPECT_EQ(Text(names.Get()), "Home\nOther");
}

TEST_F(Dispatcher, AStackNameBecomesALowerCaseFileNameWithoutSpecialCharacters)
{
    struct Case {
        const char* name;
        const char* extension;
        const char* expected;
    };
    // Each special character becomes one underscore and the letters are lowered, so "My Stack"
    // gives "my_stack". The long case puts one special character between each pair of letters from
    // a to t, so a character dropped or doubled shifts the result. The extension is appended as it
    // stands, its dot untouched.
    static constexpr Case kCases[] = {
        {"My Stack", ".zr", "my_stack.zr"},
        {"My Stack", ".wex", "my_stack.wex"},
        {"a*b?c<d>e/f\\g(h)i[j]k{l}m|n'o`p\"q\tr\ns\rt", ".zr", "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t.zr"},
        {"Plain", ".zr", "plain.zr"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> fileName;
        ASSERT_TRUE(ZRDispatcherStackFileName(ZRSTR(c.name), c.extension, fileName.Out()));
        EXPECT_EQ(Text(fileName.Get()), c.expected);
    }
}

// Walks the path stage by stage: card, stack, stacks in use, then back scripts. The shared log
// tells which handlers ran and the returned status tells how the walk ended, and both are needed
// because a passing handler runs without ending the message.
TEST_F(Dispatcher, AMessageGoesFromCardToStackToTheEndOfThePath)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    EXPECT_EQ(card->SendMessage(ZRNAME("nobody")), kZRExecStatusNotHandled);

    AddHandler(stack, kZRScriptHandlerTypeCommand, "onStack", [this](ZRExecContext&) { m_log += "stack;"; });
    EXPECT_EQ(card->SendMessage(ZRNAME("onStack")), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "stack;");

    // A library stack sees what the path left; a back script that passes leaves pass.
    ZRStack* library = NewMainStack("Library");
    // Put straight into the global list, with no script command involved, so that only the message
    // path itself is under test.
    ZRstacksinuse.push_back(library);
    AddHandler(library, kZRScriptHandlerTypeCommand, "lib", [this](ZRExecContext&) { m_log += "library;"; });
    AddHandler(library, kZRScriptHandlerTypeCommand, "both", [this](ZRExecContext&) { m_log += "library;"; });
    ZRStack* back = NewMainStack("Back");
    // A back script is listed by its object's handle together with a removed flag, here false for
    // a live entry.
    ZRbackscripts.push_back({back->GetHandle(), false});
    AddHandler(back, kZRScriptHandlerTypeCommand, "passing", [this](ZRExecContext&) { m_log += "back;"; },
               kZRExecStatusPass);
    AddHandler(back, kZRScriptHandlerTypeCommand, "both", [this](ZRExecContext&) { m_log += "back;"; });

    struct Case {
        const char* message;
        ZRExecStatus status;
        const char* log;
    };
    static constexpr Case kCases[] = {
        {"lib", kZRExecStatusNormal, "library;"},
        {"passing", kZRExecStatusPass, "back;"},
        {"both", kZRExecStatusNormal, "library;"},  // handled in use: back scripts never see it
        {"nobody", kZRExecStatusNotHandled, ""},
    };
    // Handlers append to the same log, so it is emptied before each message. "passing" runs the
    // back script yet still reports pass, which differs from "nobody", where nothing ran.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        m_log.clear();
        EXPECT_EQ(card->SendMessage(ZRNAME(c.message)), c.status);
        EXPECT_EQ(m_log, c.log);
    }
}

// The library handles "go" and passes it, then the back script is offered the message and has no
// handler for it. The later "not handled" must not overwrite the earlier pass, or the sender would
// believe that nobody had seen the message.
TEST_F(Dispatcher, APassFromALibraryIsNotTurnedBackIntoNotHandled)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRStack* library = NewMainStack("Library");
    ZRstacksinuse.push_back(library);
    AddHandler(library, kZRScriptHandlerTypeCommand, "go", nullptr, kZRExecStatusPass);
    ZRStack* back = NewMainStack("Back");
    ZRbackscripts.push_back({back->GetHandle(), false});
    EXPECT_EQ(stack->GetCurrentCard()->SendMessage(ZRNAME("go")), kZRExecStatusPass);
    // A removed back script is skipped.
    AddHandler(back, kZRScriptHandlerTypeCommand, "stop", [this](ZRExecContext&) { m_log += "back;"; });
    // The entry is flagged and stays in the list, so the walk itself has to look at the flag. The
    // stack does have a handler for "stop"; an empty log and "not handled" prove it was skipped.
    ZRbackscripts.back().removed = true;
    EXPECT_EQ(stack->GetCurrentCard()->SendMessage(ZRNAME("stop")), kZRExecStatusNotHandled);
    EXPECT_EQ(m_log, "");
}

// Stacks in use are offered a message from the end of the list to its start, and a handler may
// shorten the list during that walk. The walk must then neither repeat a library, nor skip one
// that is still listed, nor call one that was removed.
TEST_F(Dispatcher, ALibraryThatStopsUsingAnotherIsNotOfferedTheMessageTwice)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRStack* libraries[3];
    int removed = 0;
    for (int i = 0; i < 3; ++i) {
        // Tags run from A to C in list order, so C is offered the message first. Each handler
        // keeps its own copy of the tag, while the array and the removed index are captured by
        // reference so that the cases below can change them.
        std::string tag(1, char('A' + i));
        libraries[i] = NewMainStack(tag.c_str());
        // The last one, offered first, stops using one of them (maybe itself) meanwhile.
        AddHandler(libraries[i], kZRScriptHandlerTypeCommand, "go", [this, tag, &libraries, &removed](ZRExecContext&) {
            m_log += tag;
            if (tag == "C")
                std::erase(ZRstacksinuse, libraries[removed]);
        }, kZRExecStatusPass);
    }
    struct Case {
        int removed;
        const char* log;
    };
    // If C removes A, only B is left to run: "CB". If it removes B, the walk goes on to A: "CA".
    // If it removes itself, both others still follow: "CBA".
    static constexpr Case kCases[] = {{0, "CB"}, {1, "CA"}, {2, "CBA"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.removed);
        // The previous case erased an entry, so the list is filled again with all three libraries.
        ZRstacksinuse.assign(libraries, libraries + 3);
        removed = c.removed;
        m_log.clear();
        EXPECT_EQ(stack->GetCurrentCard()->SendMessage(ZRNAME("go")), kZRExecStatusPass);
        EXPECT_EQ(m_log, c.log);
    }
    // The list is global, so its pointers to this test's stacks are dropped before the test ends.
    ZRstacksinuse.clear();
}

TEST_F(Dispatcher, TooDeepAPathGivesErrorTwoAndTheFirstMainStackAsErrorObject)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRrecursionlimit = 0;  // any depth is too deep
    // The guard has to be told of the new limit; assigning the global comes first, then this
    // update.
    ZRRecursionGuardUpdate();
    EXPECT_EQ(ZRdispatcher->HandleMessage(kZRScriptHandlerTypeCommand, ZRNAME("deep"), nullptr, stack),
              kZRExecStatusError);
    // The message was refused before a handler could run, so there is no script object to blame,
    // and the main stack stands in as the error object.
    EXPECT_EQ(ZRerrorobject.Get(), stack);
    ZRAutoRef<ZRStringRef> errors;
    // The error text begins with code 2, the one for a path that is too deep, followed by two
    // zeros.
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    EXPECT_EQ(Text(errors.Get()), "2,0,0");
}

// The announcement goes to the object the message was first sent to. Its handler runs normally,
// yet the sender still gets "not handled", because the status belongs to the original message and
// not to the announcement.
TEST_F(Dispatcher, WithMessageMessagesAnUnhandledMessageIsAnnouncedToTheTarget)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    AddHandler(card, kZRScriptHandlerTypeCommand, "messageNotHandled", [this](ZRExecContext&) { m_log += "told;"; });
    ZRmessagemessages = true;
    EXPECT_EQ(card->SendMessage(ZRNAME("nobody")), kZRExecStatusNotHandled);
    // The switch is global, so it is turned off again as soon as the message has been sent.
    ZRmessagemessages = false;
    EXPECT_EQ(m_log, "told;");
}

// Splitting at the first colon lets a path contain colons itself: "ssl:/usr/lib/a:b" maps ssl to
// "/usr/lib/a:b". Adding a name again replaces its path.
TEST_F(Dispatcher, LibraryMappingsSplitAtTheFirstColonAndTheLastOneWins)
{
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("ssl:/usr/lib/a:b")));
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("zip:/one")));
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("zip:/two")));
    // A name with nothing after the colon is accepted by the call but leaves no mapping, as the
    // check below shows.
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("empty:")));
    ZRAutoRef<ZRStringRef> path;
    // Looked up in capitals although added in lower case: this lookup ignores case.
    ASSERT_TRUE(ZRdispatcher->LookupLibraryMapping(ZRSTR("SSL"), path.Out()));
    EXPECT_EQ(Text(path.Get()), "/usr/lib/a:b");
    ASSERT_TRUE(ZRdispatcher->LookupLibraryMapping(ZRSTR("zip"), path.Out()));
    EXPECT_EQ(Text(path.Get()), "/two");
    EXPECT_FALSE(ZRdispatcher->HasLibraryMapping(ZRSTR("empty")));
    EXPECT_FALSE(ZRdispatcher->HasLibraryMapping(ZRSTR("none")));
}

TEST_F(Dispatcher, LibraryNamesFromHereGoThroughTheMappings)
{
    ZRdispatcher->SetEngineFolder(ZRSTR("/opt/engine"));
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("inside:./lib/inside.so")));
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("elsewhere:/usr/lib/elsewhere.so")));
    ASSERT_TRUE(ZRdispatcher->AddLibraryMapping(ZRSTR("mod/name:/srv/mod/../name.so")));
    struct Case {
        const char* name;
        const char* path;
    };
    // A leading "./" is taken off and the rest is looked up. A mapped path that is itself relative
    // is placed in the engine folder, so "./inside" goes through "./lib/inside.so" to
    // "/opt/engine/lib/inside.so". An absolute one is kept, with ".." steps folded:
    // "/srv/mod/../name.so" becomes "/srv/name.so". An unmapped name lands in the engine folder
    // with no suffix added.
    static constexpr Case kCases[] = {
        {"./inside", "/opt/engine/lib/inside.so"},
        {"./elsewhere", "/usr/lib/elsewhere.so"},
        {"./mod/name", "/srv/name.so"},
        {"./unmapped", "/opt/engine/unmapped"},
        // Only a name from here is looked up; others are for the loader's own search.
        {"inside", "inside"},
        {"libc.so.6", "libc.so.6"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> path;
        ASSERT_TRUE(ZRLibraryPathResolve(ZRSTR(c.name), path.Out()));
        EXPECT_EQ(Text(path.Get()), c.path);
    }
}

TEST_F(Dispatcher, TheLibraryMappingPropertyIsTheTableLibrariesLoadBy)
{
    ZRdispatcher->SetEngineFolder(ZRSTR("/opt/engine"));
    ZRExecContext ctxt;
    ZRRuntimeSetWexLibraryMapping(ctxt, ZRKeyedObjectTarget(nullptr, 0, ZRNAME("lib")), ZRSTR("./sub/lib.so"));
    ASSERT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
    ZRAutoRef<ZRStringRef> read, path;
    // Reading the property gives the path as it was set; it is made absolute only when a library
    // name is resolved.
    ZRRuntimeGetWexLibraryMapping(ctxt, ZRKeyedObjectTarget(nullptr, 0, ZRNAME("lib")), *read.Out());
    EXPECT_EQ(Text(read.Get()), "./sub/lib.so");
    ASSERT_TRUE(ZRLibraryPathResolve(ZRSTR("./lib"), path.Out()));
    EXPECT_EQ(Text(path.Get()), "/opt/engine/sub/lib.so");
    // The property's keys are exact; a missing one is error 907.
    ZRAutoRef<ZRStringRef> missing;
    // The same name in capitals fails here, unlike in the dispatcher's caseless lookup, and the
    // output stays null.
    ZRRuntimeGetWexLibraryMapping(ctxt, ZRKeyedObjectTarget(nullptr, 0, ZRNAME("LIB")), *missing.Out());
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
    EXPECT_EQ(missing.Get(), nullptr);
    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    EXPECT_EQ(Text(errors.Get()).substr(0, 4), "907,");
    ZRErrorListClear(&ZRexecerrors);
}

// Stacks added as 1, 2, 3 must go as 3, 2, 1. Each one notes its tag from its destructor, so the
// string records the real order of deletion.
TEST_F(Dispatcher, DeletingTheDispatcherDeletesTheLastMainStackFirst)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static std::string s_order;
    class NotingStack : public ZRStack {
    public:
        explicit NotingStack(char tag) : m_tag(tag) {}
        ~NotingStack() override { s_order += m_tag; }

    private:
        char m_tag;
    };
    s_order.clear();
    for (char tag : {'1', '2', '3'}) {
        auto* stack = new NotingStack(tag);
        // Built by hand since the stacks must be of the noting class; parent and list entry are
        // both set here, and from then on the dispatcher deletes them.
        stack->SetParent(ZRdispatcher);
        ZRdispatcher->AddMainStack(stack);
    }
    delete ZRdispatcher;
    // Cleared at once so the global does not keep pointing at the deleted dispatcher.
    ZRdispatcher = nullptr;
    EXPECT_EQ(s_order, "321");
}

TEST_F(Dispatcher, StartUpGoesToTheDefaultStacksCurrentCard)
{
    ZRStack* stack = NewMainStack("Main", 2);
    // The state is read while the message is being handled: it must be set during the handler and
    // cleared again once the call has returned.
    AddHandler(stack->GetCurrentCard(), kZRScriptHandlerTypeCommand, "startUp", [this, stack](ZRExecContext&) {
        m_log += stack->GetState(kZRStackStateStartingUp) ? "starting;" : "started;";
    });
    // Emptied explicitly so that the first call does not depend on whether making a stack chose a
    // default.
    ZRdefaultstack.Clear();
    EXPECT_EQ(ZRdispatcher->SendStartup(), nullptr);  // no default stack
    ZRdefaultstack.Assign(stack);
    EXPECT_EQ(ZRdispatcher->SendStartup(), stack);
    EXPECT_EQ(m_log, "starting;");
    EXPECT_FALSE(stack->GetState(kZRStackStateStartingUp));
}

TEST_F(Dispatcher, ItsTableAnswersTheInheritedDefaultsAndRefusesWrites)
{
    // A local object, so the global pointer to it is reset at the end of the test, before it goes
    // out of scope.
    ZRUIContext screen;
    ZRscreen = &screen;
    struct Case {
        ZRPropertyCode code;
        const char* expected;
    };
    // Pixels are written as decimal numbers: 12632256 is 0xC0C0C0 and 16777215 is 0xFFFFFF. A
    // pixel and the colour of the same name need not agree, as the top pair shows.
    static constexpr Case kCases[] = {
        {kZRPropertyTextFont, "Helvetica"},
        {kZRPropertyTextSize, "14"},
        {kZRPropertyTextAlign, "left"},
        {kZRPropertyTextStyle, "plain"},
        {kZRPropertyTextHeight, "18"},
        {kZRPropertyForegroundPixel, "0"},
        {kZRPropertyHilitePixel, "0"},
        {kZRPropertyFourthPixel, "0"},
        {kZRPropertyBottomPixel, "0"},
        {kZRPropertyShadowPixel, "0"},
        {kZRPropertyFocusPixel, "0"},
        {kZRPropertyBackgroundPixel, "12632256"},  // the screen's light grey
        {kZRPropertyTopPixel, "16777215"},
        {kZRPropertyForegroundColor, "black"},
        {kZRPropertyBorderColor, "black"},
        {kZRPropertyTopColor, "black"},
        {kZRPropertyBottomColor, "black"},
        {kZRPropertyShadowColor, "black"},
        {kZRPropertyFocusColor, "black"},
        {kZRPropertyBackgroundColor, "white"},
        {kZRPropertyHiliteColor, "white"},
        {kZRPropertyForegroundPattern, ""},
        {kZRPropertyBackgroundPattern, ""},
        {kZRPropertyHilitePattern, ""},
        {kZRPropertyBorderPattern, ""},
        {kZRPropertyTopPattern, ""},
        {kZRPropertyBottomPattern, ""},
        {kZRPropertyShadowPattern, ""},
        {kZRPropertyFocusPattern, ""},
    };
    // Ties the cases to the table's size, so a property added to the table fails here until it
    // gets a case.
    EXPECT_EQ(kZRDispatcherPropertyTable.count, sizeof kCases / sizeof kCases[0]);
    ZRExecContext context;
    for (const Case& c : kCases) {
        // The dispatcher is the end of the inheritance chain, so the plain and the effective value
        // must be the same.
        for (bool effective : {false, true}) {
            SCOPED_TRACE(testing::Message() << "property " << c.code << (effective ? " effective" : ""));
            ZRAutoRef<ZRStringRef> text;
            ASSERT_TRUE(ZRdispatcher->GetStringProp(context, 0, c.code, effective, text.Out()));
            EXPECT_EQ(Text(text.Get()), c.expected);
        }
        SCOPED_TRACE(testing::Message() << "setting property " << c.code);
        EXPECT_FALSE(ZRdispatcher->SetStringProp(context, 0, c.code, false, ZRSTR("1")));
        // The refused write leaves an error in the context and in the global list; both are reset
        // so the next case starts afresh.
        context.SetStatus(kZRExecStatusNormal);
        ZRErrorListClear(&ZRexecerrors);
    }
    // Properties the table does not name come from the object table.
    ZRAutoRef<ZRStringRef> name;
    ASSERT_TRUE(ZRdispatcher->GetStringProp(context, 0, kZRPropertyShortName, false, name.Out()));
    EXPECT_EQ(Text(name.Get()), "dispatch");
    ZRscreen = nullptr;
}

TEST_F(Dispatcher, ClosingTheMenuClosesTheOwnersMenuAndForgetsThePopupOpener)
{
    class MenuButton : public TestControl {
    public:
        // Both flags have to be true to log "both;", so a call with either one false shows up as
        // "partly;".
        void CloseMenu(bool first, bool redraw) override { closed += first && redraw ? "both;" : "partly;"; }
        std::string closed;
    };
    ZRStack* stack = NewMainStack("Main", 1);
    auto* owner = new MenuButton();
    owner->SetParent(stack);
    stack->AddControl(owner);
    ZRdispatcher->CloseMenu();  // no owner: nothing
    ZRdispatcher->SetMenuOwner(owner);
    // Makes the owner also the opener of the popup, the case in which closing has to forget the
    // opener.
    ZRmenuobject.Assign(owner);
    ZRdispatcher->CloseMenu();
    EXPECT_EQ(owner->closed, "both;");
    EXPECT_FALSE(ZRmenuobject.IsValid());
    // Another object's popup stays remembered.
    auto* other = new MenuButton();
    other->SetParent(stack);
    stack->AddControl(other);
    ZRmenuobject.Assign(other);
    // The owner is still set after the first close, so its menu is closed a second time, while the
    // opener, now a different object, is left alone.
    ZRdispatcher->CloseMenu();
    EXPECT_EQ(owner->closed, "both;both;");
    EXPECT_TRUE(ZRmenuobject.Refers(other));
    // Both globals refer to controls of this test's stack, so they are cleared before it ends.
    ZRmenuobject.Clear();
    ZRdispatcher->ClearMenuOwner();
}
