// Handlers put into a list by hand: finding by kind and name, refusing a second of one name, the
// listing and the visitor.
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"

namespace {

// Fills handler lists by hand, without parsing a script, and checks what they give back. Name
// makes a name and NewHandler puts it into a handler whose first line serves as the mark that
// tells which handler a lookup returned. AddHandler takes ownership of a handler it accepts and
// leaves a refused one to the caller. The tests call SortHandlers after adding and before
// FindHandler, LookUpHandler or a listing, and again when a handler is added later.
ZRAutoRef<ZRNameRef> Name(const std::string& text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), name.Out()));
    return name;
}

// Gives the handler two lines, line and line + 1, so 3 lists as "3 4". The name made here is
// released at the end of its statement and lives on through the handler.
ZRScriptHandler* NewHandler(ZRScriptHandlerType type, const std::string& name, int16_t line, bool isPrivate = false)
{
    ZRScriptHandler* handler = new (std::nothrow) ZRScriptHandler(type, isPrivate);
    handler->SetName(Name(name).Get());
    handler->SetLines(line, int16_t(line + 1));
    return handler;
}

}  // namespace

TEST(HandlerListSearch, EveryHandlerIsFoundAfterSorting)
{
    ZRScriptHandlerList list;
    for (int index = 0; index < 300; ++index)
        ASSERT_TRUE(list.AddHandler(
            NewHandler(kZRScriptHandlerTypeFunction, std::string("f").append(std::to_string(index)), int16_t(index))));
    list.SortHandlers();
    for (int index = 0; index < 300; ++index) {
        SCOPED_TRACE(index);
        ZRScriptHandler* handler = nullptr;
        // Added with a small f and looked up with a capital one, so each lookup also checks that
        // case is ignored.
        const std::string name = std::string("F").append(std::to_string(index));
        ASSERT_EQ(list.FindHandler(kZRScriptHandlerTypeFunction, Name(name).Get(), &handler), kZRExecStatusNormal);
        // The first line equals the number in the name, so a search that stops at a neighbour is
        // noticed.
        EXPECT_EQ(handler->GetFirstLine(), index);
    }
    ZRScriptHandler* handler = nullptr;
    // Two misses: a name one past the last, f299, and a name that exists but under another kind.
    // Both leave the pointer null.
    EXPECT_EQ(list.FindHandler(kZRScriptHandlerTypeFunction, Name("f300").Get(), &handler), kZRExecStatusNoHandler);
    EXPECT_EQ(list.FindHandler(kZRScriptHandlerTypeCommand, Name("f1").Get(), &handler), kZRExecStatusNoHandler);
    EXPECT_EQ(handler, nullptr);
}

TEST(HandlerListSearch, ASecondHandlerOfOneKindAndNameIsRefused)
{
    ZRScriptHandlerList list;
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeCommand, "go", 1)));
    ZRScriptHandler* second = NewHandler(kZRScriptHandlerTypeCommand, "GO", 5);
    EXPECT_FALSE(list.AddHandler(second));
    // The list did not take the refused handler, so it would leak without this.
    delete second;
    // Another kind of the same name has an array of its own.
    EXPECT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeFunction, "go", 9)));
    // Asked before the list is sorted, and it already sees both the handler and the
    // case-insensitive name.
    EXPECT_TRUE(list.HasHandler(kZRScriptHandlerTypeCommand, Name("Go").Get()));
    EXPECT_FALSE(list.HasHandler(kZRScriptHandlerTypeSetProp, Name("go").Get()));
    list.SortHandlers();
    ZRScriptHandler* found = nullptr;
    ASSERT_EQ(list.FindHandler(kZRScriptHandlerTypeCommand, Name("go").Get(), &found), kZRExecStatusNormal);
    EXPECT_EQ(found->GetFirstLine(), 1);
}

TEST(HandlerListSearch, RepeatedLookupsGiveWhatTheIndexGives)
{
    // The last answer is kept: repeating a lookup, changing only the kind or the case of the name,
    // naming a name that is then freed, and adding handlers must all still give the index's answer.
    ZRScriptHandlerList list;
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeCommand, "mouseUp", 1)));
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeFunction, "sum", 3)));
    list.SortHandlers();
    ZRAutoRef<ZRNameRef> mouseUp = Name("mouseUp");
    struct Lookup { const char* name; ZRScriptHandlerType type; int16_t line; };  // line 0: none
    const Lookup kLookups[] = {
        {"mouseUp", kZRScriptHandlerTypeCommand, 1}, {"mouseUp", kZRScriptHandlerTypeCommand, 1},
        {"mouseUp", kZRScriptHandlerTypeFunction, 0}, {"MOUSEUP", kZRScriptHandlerTypeCommand, 1},
        {"sum", kZRScriptHandlerTypeFunction, 3},     {"absent", kZRScriptHandlerTypeFunction, 0},
        {"absent", kZRScriptHandlerTypeFunction, 0},  {"sum", kZRScriptHandlerTypeFunction, 3},
    };
    for (const Lookup& lookup : kLookups) {
        SCOPED_TRACE(std::string(lookup.name) + " " + std::to_string(lookup.type));
        // A fresh name each time, freed at once unless the list keeps it.
        ZRScriptHandler* handler = list.LookUpHandler(lookup.type, Name(lookup.name).Get());
        EXPECT_EQ(handler != nullptr ? handler->GetFirstLine() : 0, lookup.line);
        // The same question through the other method: both must give the same handler, or null
        // when there is none.
        ZRScriptHandler* found = nullptr;
        EXPECT_EQ(list.FindHandler(lookup.type, Name(lookup.name).Get(), &found),
                  lookup.line != 0 ? kZRExecStatusNormal : kZRExecStatusNoHandler);
        EXPECT_EQ(found, handler);
    }
    // A handler added after a lookup that found none is found once the list is sorted again.
    EXPECT_EQ(list.LookUpHandler(kZRScriptHandlerTypeCommand, mouseUp.Get())->GetFirstLine(), 1);
    // This miss is the latest answer when "late" is added, so keeping it past the addition would
    // hide the new handler.
    EXPECT_EQ(list.LookUpHandler(kZRScriptHandlerTypeCommand, Name("late").Get()), nullptr);
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeCommand, "late", 7)));
    list.SortHandlers();
    ZRScriptHandler* late = list.LookUpHandler(kZRScriptHandlerTypeCommand, Name("late").Get());
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetFirstLine(), 7);
    // Cleared, the list has nothing left to answer with.
    list.Clear();
    EXPECT_EQ(list.LookUpHandler(kZRScriptHandlerTypeCommand, Name("late").Get()), nullptr);
}

TEST(HandlerListSearch, ListingAndVisitingGoByKind)
{
    // One handler of each of the six kinds, two of them private, added in an order unlike that of
    // the kinds.
    ZRScriptHandlerList list;
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeAfter, "a", 1)));
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeCommand, "b", 3, true)));
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeGetProp, "c", 5)));
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeFunction, "d", 7, true)));
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeBefore, "e", 9)));
    ASSERT_TRUE(list.AddHandler(NewHandler(kZRScriptHandlerTypeSetProp, "f", 11)));
    list.SortHandlers();
    auto listing = [&](bool includePrivate) {
        ZRAutoRef<ZRProperListRef> lines;
        EXPECT_TRUE(list.ListHandlers(nullptr, includePrivate, true, lines.Out()));
        // A set, so the comparison does not depend on the order of the lines.
        std::set<std::string> set;
        for (uint32_t index = 0; index < ZRProperListGetLength(lines.Get()); ++index)
            set.insert(ZRStringGetCString(ZRStringRef(ZRProperListFetchElementAtIndex(lines.Get(), index))));
        return set;
    };
    // A line is the letter of the kind, with P in front when private, then the name and the two
    // lines. The private b and d are left out here and appear below as "PM b 3 4" and "PF d 7 8".
    EXPECT_EQ(listing(false), (std::set<std::string>{"A a 1 2", "G c 5 6", "B e 9 10", "S f 11 12"}));
    EXPECT_EQ(listing(true),
              (std::set<std::string>{"A a 1 2", "PM b 3 4", "G c 5 6", "PF d 7 8", "B e 9 10", "S f 11 12"}));
    std::string kinds;
    // The visitor writes the number of each kind it is given. The true passed last arrives as
    // flag, and returning it lets the walk go on. "123456" shows the kinds visited by number,
    // although the After handler was added first.
    list.ForEachHandler(
        [](void* user, ZRScriptHandlerType type, ZRScriptHandler*, bool flag) {
            *static_cast<std::string*>(user) += char('0' + type);
            return flag;
        },
        &kinds, true);
    EXPECT_EQ(kinds, "123456");
}
