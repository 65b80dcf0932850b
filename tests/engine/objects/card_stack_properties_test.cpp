// The card and stack property tables: card numbers, flags, the formatted rectangle and the
// control lists; stack decorations, style, size limits, file versions; rows that hide object
// properties.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "controls/group.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "objects/deletion_pool.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"
#include "syntax/property_code.h"

namespace {

// Reads and writes properties as text, so that a table row can state a value or an error as one
// string. Get answers the value, Set answers an empty string on success, and both answer "error "
// followed by the error list's text on failure.
class TableTest : public StackTest {
protected:
    // Empties the list after copying its text, so that the next failure in the same test doesn't
    // carry this one's errors along.
    static std::string Errors()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        std::string errors = ZRStringGetCString(text.Get());
        ZRErrorListClear(&ZRexecerrors);
        return errors;
    }
    std::string Get(ZRObject* object, ZRPropertyCode code, bool effective = false)
    {
        ZRAutoRef<ZRStringRef> text;
        if (!object->GetStringProp(m_context, 0, code, effective, text.Out())) {
            // The context is shared by all the calls of a test. Without this reset the error
            // status of one expected failure would still be set when the next property is read.
            m_context.SetStatus(kZRExecStatusNormal);
            return "error " + Errors();
        }
        return ZRStringGetCString(text.Get());
    }
    // The value always goes in as text and the row converts it, so malformed input can be tested
    // in the same way as good input.
    std::string Set(ZRObject* object, ZRPropertyCode code, const char* value)
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRStringCreateWithCString(value, text.Out()));
        if (!object->SetStringProp(m_context, 0, code, false, text.Get())) {
            m_context.SetStatus(kZRExecStatusNormal);
            return "error " + Errors();
        }
        return "";
    }

    ZRExecContext m_context;
};

}  // namespace

TEST_F(TableTest, ACardsNumberMovesItInTheStack)
{
    struct Case {
        const char* number;
        const char* expectedOrder;
    };
    // All rows move the third of five cards. Number 1 puts it first, 3 leaves it where it is, and
    // 9 is past the end and puts it last, just as "top" does.
    static constexpr Case kCases[] = {
        {"1", "c3\nc1\nc2\nc4\nc5"}, {"9", "c1\nc2\nc4\nc5\nc3"}, {"3", "c1\nc2\nc3\nc4\nc5"}, {"top", "c1\nc2\nc4\nc5\nc3"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        ZRStack* stack = NewMainStack("Main", 5);
        ZRCard* third = stack->GetCards()->Next<ZRCard>()->Next<ZRCard>();
        EXPECT_EQ(Get(third, kZRPropertyNumber), "3");
        EXPECT_EQ(Set(third, kZRPropertyNumber, c.number), "");
        // The order is read through the stack's card names, so the move is seen in the stack's
        // list and not just in the number the card reports.
        EXPECT_EQ(Get(stack, kZRPropertyCardNames), c.expectedOrder);
        // Removing the stack hands it back to the caller, who deletes it; the next round then
        // starts with a new "Main" in the original order.
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(TableTest, CardRowsReadFlagsAndHideObjectProperties)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    struct Case {
        ZRPropertyCode code;
        const char* set;  // null: only read
        const char* expectedSet;
        const char* expectedGet;
    };
    // Setting and reading are expected separately because they don't go together. The rectangle
    // refuses a set but still reads as zeros, visible fails both ways, and showPict accepts false
    // but goes on reading true.
    static constexpr Case kCases[] = {
        {kZRPropertyMark, "true", "", "true"},
        {kZRPropertyDontSearch, "true", "", "true"},
        {kZRPropertyCantDelete, "false", "", "false"},
        {kZRPropertyShowPict, "false", "", "true"},
        {kZRPropertyVisible, "true", "error 361,0,0", "error 348,0,0"},
        {kZRPropertyRect, "1,2,3,4", "error 361,0,0", "0,0,0,0"},
        {kZRPropertyWidth, "4", "error 361,0,0", "0"},
        {kZRPropertyLocation, "5,5", "error 361,0,0", "0,0"},
        {kZRPropertyTopLeft, "5,5", "error 361,0,0", "0,0"},
        {kZRPropertyRight, "5", "error 361,0,0", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "property " << c.code);
        EXPECT_EQ(Set(card, c.code, c.set), c.expectedSet);
        EXPECT_EQ(Get(card, c.code), c.expectedGet);
    }
    // The mark set through the property table has to be the same one that the card's own query
    // answers.
    EXPECT_TRUE(card->IsMarked());
}

TEST_F(TableTest, FormattedRectAndControlLists)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    card->SetRect(ZRRectangle{0, 0, 400, 300});
    // With no controls on the card, the formatted rectangle is an empty one at its centre: 400 / 2
    // = 200 and 300 / 2 = 150, with width and height 0.
    EXPECT_EQ(Get(card, kZRPropertyFormattedLeft), "200");
    EXPECT_EQ(Get(card, kZRPropertyFormattedTop), "150");
    EXPECT_EQ(Get(card, kZRPropertyFormattedWidth), "0");
    EXPECT_EQ(Get(card, kZRPropertyFormattedHeight), "0");

    TestControl* button = NewControl(stack, kZRObjectTypeButton, 5, "b");
    button->SetRect(ZRRectangle{10, 20, 20, 20});
    card->AddObject(button);
    auto* group = new ZRGroup();
    group->SetId(7);
    EXPECT_TRUE(group->SetNameFromCString("g"));
    auto* first = new TestControl(kZRObjectTypeField);
    first->SetId(8);
    auto* second = new TestControl(kZRObjectTypeField);
    second->SetId(9);
    ZRControl* ring = nullptr;
    // AppendTo takes the ring's head by reference. The first call starts the ring from null and
    // the second adds behind it, which gives the order 8, 9.
    first->AppendTo(ring);
    second->AppendTo(ring);
    // From here the two fields belong to the group. They were not added to the stack's list or to
    // the card, so the lists below reach them only through the group.
    group->SetControls(ring);
    first->SetFlag(false, kZRObjectFlagVisible);
    second->SetFlag(false, kZRObjectFlagVisible);
    group->SetFlag(false, kZRObjectFlagVisible);
    group->SetParent(stack);
    stack->AddControl(group);
    card->AddObject(group);

    // The button alone decides this: left 10, top 20, right 10 + 20 = 30, bottom 20 + 20 = 40. The
    // hidden group and its hidden fields don't widen it.
    EXPECT_EQ(Get(card, kZRPropertyFormattedRect), "10,20,30,40");
    // The full list puts a group's members straight after the group, while the child list stops at
    // what is directly on the card. Being hidden doesn't keep a control out of either.
    EXPECT_EQ(Get(card, kZRPropertyControlIds), "5\n7\n8\n9");
    EXPECT_EQ(Get(card, kZRPropertyChildControlIds), "5\n7");
    EXPECT_EQ(Get(card, kZRPropertyGroupNames), "g");
    EXPECT_EQ(Get(card, kZRPropertyBackgroundIds), "7");
    // The group counts as a background simply by being on the card, but nothing here marks it as
    // shared.
    EXPECT_EQ(Get(card, kZRPropertySharedGroupIds), "");
}

TEST_F(TableTest, StackDecorationsRoundTrip)
{
    ZRStack* stack = NewMainStack("Main", 1);
    struct Case {
        const char* set;
        const char* expected;
    };
    // "minimize" brings the title along, and a plain number is kept as a number. Spaces in front
    // of a name and its letter case are ignored, but a space after a name makes it unknown, so "
    // Title, MENU" is taken and "title ,menu" refused.
    static constexpr Case kCases[] = {
        {"title,close", "title,close"},
        {"minimize", "title,minimize"},
        {"7", "7"},
        {"default", "default"},
        {" Title, MENU", "title,menu"},
        {"title ,menu", "error 556,0,0"},
        {"title,wobble", "error 556,0,0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.set);
        std::string error = Set(stack, kZRPropertyDecorations, c.set);
        // A refused row is compared by its error and an accepted one by what reads back, which is
        // why one expected string is enough.
        EXPECT_EQ(error.empty() ? Get(stack, kZRPropertyDecorations) : error, c.expected);
    }
}

TEST_F(TableTest, StackRowsFollowTheirRules)
{
    ZRStack* stack = NewMainStack("Main", 1);
    struct Case {
        ZRPropertyCode code;
        const char* set;  // null: only read
        const char* expectedSet;
        const char* expectedGet;
    };
    // The rows share one stack and run in order, so later rows see what earlier ones set. The
    // limits show it: with a minimum width of 300, a maximum of 200 pulls the minimum down to 200,
    // and a minimum height of 150 lifts a maximum of 100 to 150.
    static constexpr Case kCases[] = {
        {kZRPropertyShowBorder, nullptr, "", "error 348,0,0"},
        {kZRPropertyBorderWidth, "3", "error 361,0,0", "error 348,0,0"},
        {kZRPropertyLayer, "3", "error 361,0,0", "0"},
        {kZRPropertyStyle, "sheet", "", "modal"},
        {kZRPropertyStyle, "drawer", "", "toplevel"},
        {kZRPropertyStyle, "palette", "", "palette"},
        {kZRPropertyMinWidth, "300", "", "300"},
        {kZRPropertyMaxWidth, "200", "", "200"},
        {kZRPropertyMinWidth, nullptr, "", "200"},
        {kZRPropertyMaxHeight, "100", "", "100"},
        {kZRPropertyMinHeight, "150", "", "150"},
        {kZRPropertyMaxHeight, nullptr, "", "150"},
        {kZRPropertyHCAddressing, "true", "", "true"},
        {kZRPropertyLabel, "Hello", "", "Hello"},
        {kZRPropertyCardNames, nullptr, "", "c1"},
        {kZRPropertyNumber, nullptr, "", "0"},
        {kZRPropertyMinStackFileVersion, nullptr, "", "7.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "property " << c.code << " set " << (c.set ? c.set : "-"));
        // A row without a value skips the set altogether, since a null pointer can't be turned
        // into a string; its expectedSet is then not looked at.
        if (c.set != nullptr) {
            EXPECT_EQ(Set(stack, c.code, c.set), c.expectedSet);
        }
        EXPECT_EQ(Get(stack, c.code), c.expectedGet);
    }
    EXPECT_TRUE(stack->IsHCAddressing());
}

TEST_F(TableTest, StackWindowAndViewRowsKeepTheirSettings)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRStack* sub = NewSubstack(stack, "Sub");
    // The engine-wide setting is put in a known state, because the rows that read the effective
    // value depend on it.
    ZRshowinvisibles = false;
    ZRUIContext screen;  // colour names
    // The global now points at a local object, so it has to be cleared before the test returns.
    ZRscreen = &screen;
    struct Case {
        ZRStack* target;
        ZRPropertyCode code;
        const char* set;  // null: only read
        const char* expectedSet;
        // Applies to reading only: false asks for the object's own setting, true for the value
        // that takes effect, which may be inherited. For example, the substack's own file name is
        // empty but its effective one is the main stack's.
        bool effective;
        const char* expectedGet;
    };
    // The order of these rows matters, as each works on what the rows before it left. The scale
    // factor shows it: after "1.5" is accepted, the refused "1e300" and "1e-300" must both leave
    // 1.5 in place. Moving a row can change what the rows after it should read.
    const Case kCases[] = {
        {stack, kZRPropertyFullScreen, "true", "", false, "true"},
        {stack, kZRPropertyRect, "0,0,100,80", "", false, "0,0,100,80"},
        {stack, kZRPropertyFullScreen, "false", "", false, "false"},
        {stack, kZRPropertyRect, nullptr, "", false, "0,0,256,256"},  // restored as it was switched on
        {stack, kZRPropertyFullScreenMode, "letterbox", "", false, "letterbox"},
        {stack, kZRPropertyFileName, "/tmp/main.zr", "", false, "/tmp/main.zr"},
        {sub, kZRPropertyFileName, "/tmp/sub.zr", "error 566,0,0", false, ""},
        {sub, kZRPropertyFileName, nullptr, "", true, "/tmp/main.zr"},
        {stack, kZRPropertyUnicodeLabel, nullptr, "", false, ""},
        {stack, kZRPropertyIconic, "true", "", false, "true"},
        {stack, kZRPropertyIcon, "12", "", false, "0"},  // a closed stack keeps its icon
        {stack, kZRPropertyOwner, nullptr, "", false, ""},
        {sub, kZRPropertyOwner, nullptr, "", false, "stack \"/tmp/main.zr\""},
        {stack, kZRPropertyEditBackground, "true", "error ", false, "false"},  // only on an open stack
        {stack, kZRPropertyMenubar, "Bar", "", false, "Bar"},
        {stack, kZRPropertyEditMenus, "true", "", false, "true"},
        {stack, kZRPropertyCharset, nullptr, "", false, "ISO"},
        {stack, kZRPropertyLinkColor, nullptr, "", false, ""},
        {stack, kZRPropertyLinkColor, "red", "", false, "red"},
        {stack, kZRPropertyLinkHiliteColor, "0,0,255", "", false, "0,0,255"},
        {stack, kZRPropertyUnderlineLinks, "false", "", false, "false"},
        {stack, kZRPropertyLinkColor, "", "", false, ""},  // empty drops every link setting
        {stack, kZRPropertyLinkHiliteColor, nullptr, "", false, ""},
        {stack, kZRPropertyUnderlineLinks, nullptr, "", false, ""},
        {stack, kZRPropertyUnderlineLinks, nullptr, "", true, "true"},
        {stack, kZRPropertyDecorations, "title,close", "", false, "title,close"},
        {stack, kZRPropertyWindowShape, "0", "", false, "0"},  // no shape to take away
        {stack, kZRPropertyDecorations, nullptr, "", false, "title,close"},
        {stack, kZRPropertyWindowShape, "7", "", false, "7"},
        {stack, kZRPropertyShadow, "false", "", false, "false"},
        {stack, kZRPropertyWindowShape, "7", "", false, "7"},  // keeps only the no-shadow decoration
        {stack, kZRPropertyDecorations, nullptr, "", false, "noshadow"},
        {stack, kZRPropertyWindowShape, "0", "", false, "0"},
        {stack, kZRPropertyDecorations, nullptr, "", false, "default"},
        {stack, kZRPropertyModifiedMark, "true", "", false, "true"},
        {stack, kZRPropertyIgnoreMouseEvents, "true", "", false, "true"},
        {stack, kZRPropertyDeferScreenUpdates, "true", "", false, "true"},
        {stack, kZRPropertyDeferScreenUpdates, nullptr, "", true, "false"},  // no tile cache
        {stack, kZRPropertyCompositorTileSize, nullptr, "", false, ""},
        {stack, kZRPropertyCompositorType, "opengl", "error 746,0,0", false, ""},
        {stack, kZRPropertyCompositorType, "Static OpenGL", "error 746,0,0", false, ""},
        {stack, kZRPropertyCompositorType, "Software", "", false, "Software"},
        {stack, kZRPropertyCompositorTileSize, nullptr, "", false, "32"},
        {stack, kZRPropertyCompositorCacheLimit, nullptr, "", false, "4194304"},
        {stack, kZRPropertyAcceleratedRendering, nullptr, "", false, "true"},
        {stack, kZRPropertyDeferScreenUpdates, nullptr, "", true, "true"},
        {stack, kZRPropertyCompositorTileSize, "48", "error 744,0,0", false, "32"},
        {stack, kZRPropertyCompositorTileSize, "64", "", false, "64"},
        {stack, kZRPropertyCompositorCacheLimit, "", "error 354,0,0", false, "4194304"},
        {stack, kZRPropertyAcceleratedRendering, "false", "", false, "false"},
        {stack, kZRPropertyCompositorType, nullptr, "", false, ""},
        {stack, kZRPropertyAcceleratedRendering, "true", "", false, "true"},
        {stack, kZRPropertyCompositorCacheLimit, nullptr, "", false, "33554432"},
        {stack, kZRPropertyPassword, "secret", "error 904,0,0", false, ""},
        {stack, kZRPropertyPassKey, "secret", "error 904,0,0", false, "true"},
        {stack, kZRPropertyScaleFactor, "0", "error 802,0,0", false, "1"},
        {stack, kZRPropertyScaleFactor, "-2", "error 802,0,0", false, "1"},
        {stack, kZRPropertyScaleFactor, "1.5", "", false, "1.5"},
        {stack, kZRPropertyScaleFactor, "1e300", "error 802,0,0", false, "1.5"},
        {stack, kZRPropertyScaleFactor, "1e-300", "error 802,0,0", false, "1.5"},
        {stack, kZRPropertyScaleFactor, "0.25", "", false, "0.25"},
        {stack, kZRPropertyDocumentFilename, "/tmp/doc.txt", "", false, "/tmp/doc.txt"},
        {stack, kZRPropertyDocumentFilename, "", "", false, ""},
        {stack, kZRPropertyShowInvisibles, nullptr, "", false, ""},
        {stack, kZRPropertyShowInvisibles, "true", "", true, "true"},
        {stack, kZRPropertyShowInvisibles, "false", "", false, "false"},
        {stack, kZRPropertyShowInvisibles, "", "", false, ""},
        {stack, kZRPropertyShowInvisibles, nullptr, "", true, "false"},  // follows the engine again
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "property " << c.code << " set " << (c.set ? c.set : "-")
                                        << (c.effective ? " effective" : ""));
        if (c.set != nullptr) {
            std::string result = Set(c.target, c.code, c.set);
            // Compares only as much of the result as the row gives, so a row with just "error "
            // accepts whatever error comes.
            EXPECT_EQ(result.substr(0, std::strlen(c.expectedSet)), c.expectedSet);
            // Needed beside the prefix check: with an empty expectation the prefix is empty too
            // and matches any result, so a failed set would otherwise pass.
            EXPECT_EQ(result.empty(), *c.expectedSet == 0);
        }
        EXPECT_EQ(Get(c.target, c.code, c.effective), c.expectedGet);
    }
    // Objects on a stack that follows the engine show hidden objects when the engine does.
    ZRshowinvisibles = true;
    // The last rows emptied the stack's own setting, so it follows the engine. Without that, the
    // change of the global would not show here.
    EXPECT_EQ(Get(stack, kZRPropertyShowInvisibles, true), "true");
    EXPECT_TRUE(stack->GetCurrentCard()->GetShowInvisibles());
    ZRshowinvisibles = false;
    // Now the other way round: the engine says false and the stack's own true wins, for the card
    // as well as the stack.
    EXPECT_EQ(Set(stack, kZRPropertyShowInvisibles, "true"), "");
    EXPECT_TRUE(stack->GetCurrentCard()->GetShowInvisibles());
    // The screen is destroyed when this function returns, so the global must let go of it first.
    ZRscreen = nullptr;
}

TEST_F(TableTest, AStacksUnicodeTitleIsItsTitleInUtf16)
{
    ZRStack* stack = NewMainStack("Main", 1);
    // The row is fetched from the table because this property carries bytes, and the text helpers
    // of the fixture would not exercise its data getter and setter.
    const ZRPropertyInfo* row =
        ZRPropertyTableLookup(&kZRStackPropertyTable, kZRPropertyUnicodeLabel, false, false, kZRPropertyChunkScopeObject);
    ASSERT_NE(row, nullptr);
    ZRKeyedObjectTarget target(stack, 0);
    // Three characters of two bytes each, the low byte first: 0x3A9 becomes 0xA9, 0x03. The
    // letters outside ASCII show that the high bytes aren't lost.
    static constexpr uint8_t kUtf16[] = {'H', 0, 0xE9, 0, 0x3A9 & 0xFF, 0x3A9 >> 8};  // "Hé" and capital omega
    ZRAutoRef<ZRDataRef> written;
    ASSERT_TRUE(ZRDataCreateWithBytes(kUtf16, sizeof kUtf16, written.Out()));
    // std::get throws if the row holds a setter of another type, so this also checks that the row
    // is declared with data as its type.
    std::get<ZRPropertySetterOf<ZRDataRef>>(row->setter)(m_context, target, written.Get());
    ZRAutoRef<ZRStringRef> expected;
    ASSERT_TRUE(ZRStringDecode(written.Get(), kZRStringEncodingUTF16, false, expected.Out()));
    EXPECT_TRUE(ZRStringIsEqualTo(stack->GetLabel(), expected.Get(), kZRStringOptionExact));
    EXPECT_EQ(ZRStringGetLength(stack->GetLabel()), 3u);
    // Starts as null so that a getter that sets nothing is caught by the ASSERT. The getter hands
    // over a reference, which is released at the end.
    ZRDataRef read = nullptr;
    std::get<ZRPropertyGetterOf<ZRDataRef&>>(row->getter)(m_context, target, read);
    ASSERT_NE(read, nullptr);
    // The size is checked as well as the bytes, because memcmp looks at the first six bytes alone
    // and would not notice any that follow them.
    EXPECT_EQ(ZRDataGetLength(read), sizeof kUtf16);
    EXPECT_EQ(std::memcmp(ZRDataGetBytePtr(read), kUtf16, sizeof kUtf16), 0);
    ZRValueRelease(read);
}

TEST_F(TableTest, EditingTheBackgroundNeedsAnOpenStack)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRGroup* group = NewFlaggedGroup(stack, kZRGroupFlagShared);
    // The group has to be on the current card before editing starts, because the stack picks the
    // group to edit from there.
    stack->GetCurrentCard()->AddObject(group);
    // The same property is refused on a closed stack; opening it is what makes the set below
    // succeed.
    stack->Open();
    EXPECT_EQ(Set(stack, kZRPropertyEditBackground, "true"), "");
    EXPECT_EQ(stack->GetEditedGroup(), group);
    EXPECT_EQ(Get(stack, kZRPropertyEditBackground), "true");
    EXPECT_EQ(Set(stack, kZRPropertyEditBackground, "false"), "");
    EXPECT_EQ(Get(stack, kZRPropertyEditBackground), "false");
    stack->Close();
}

TEST_F(TableTest, MainStackAndSubstacksMoveStacksBetweenFamilies)
{
    ZRStack* home = NewMainStack("Home", 1);
    ZRStack* other = NewMainStack("Other", 1);
    other->SetParent(home);
    ZRStack* sub = NewSubstack(home, "Sub");
    // Logs each time the substack is told of a new main stack, so the number of entries can be
    // compared with the number of moves that succeeded.
    AddHandler(sub, kZRScriptHandlerTypeCommand, "mainStackChanged", [this](ZRExecContext&) { m_log += "Sub;"; });
    struct Case {
        ZRStack* target;
        ZRPropertyCode code;
        const char* set;
        const char* expectedSet;
    };
    // The rows build on each other. A stack named as its own main stack becomes a main stack
    // again, and Other can't move under Home while it has Sub as a substack.
    const Case kCases[] = {
        {sub, kZRPropertyMainStack, "missing", "error 565,0,0"},
        {home, kZRPropertyMainStack, "Other", "error 560,0,0"},  // the first main stack stays
        {sub, kZRPropertyMainStack, "Other", ""},
        {other, kZRPropertyMainStack, "Home", "error 560,0,0"},  // it has a substack now
        {sub, kZRPropertyMainStack, "Sub", ""},                  // a main stack again
        {sub, kZRPropertyMainStack, "Other", ""},
        {sub, kZRPropertySubStacks, "x", "error 566,0,0"},  // only a main stack
        {home, kZRPropertySubStacks, "Other\n\nnowhere", "error 559,0,0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "property " << c.code << " set " << c.set);
        EXPECT_EQ(Set(c.target, c.code, c.set), c.expectedSet);
    }
    // Three entries for the three accepted moves: to Other, to itself, and to Other again. The
    // refused move to "missing" sends nothing.
    EXPECT_EQ(m_log, "Sub;Sub;Sub;");
    EXPECT_EQ(Get(sub, kZRPropertyMainStack), "Other");
    EXPECT_EQ(Get(other, kZRPropertySubStacks), "Sub");
    // A stack named by a line that is not a substack joins as a copy.
    ZRStack* copy = home->GetSubstacks();
    // The list "Other", blank line, "nowhere" ended in an error, but the line before the bad name
    // had already taken effect, and the blank line counted for nothing.
    ASSERT_NE(copy, nullptr);
    // The original stays a main stack of its own; Home got a second stack with the same name.
    EXPECT_NE(copy, other);
    EXPECT_EQ(Get(home, kZRPropertySubStacks), "Other");
    EXPECT_EQ(copy->GetParent(), home);
    // Keeping one substack and dropping the other.
    EXPECT_EQ(Set(other, kZRPropertySubStacks, "Sub\nOther"), "");
    EXPECT_EQ(Get(other, kZRPropertySubStacks), "Sub\nOther");
    // Names are matched without regard to case, so "SUB" keeps the existing substack under its own
    // spelling, and Other, which is no longer listed, is dropped.
    EXPECT_EQ(Set(other, kZRPropertySubStacks, "SUB"), "");
    EXPECT_EQ(Get(other, kZRPropertySubStacks), "Sub");
    EXPECT_EQ(Set(other, kZRPropertySubStacks, ""), "");
    EXPECT_EQ(Get(other, kZRPropertySubStacks), "");
    ZRDeletionPoolsFlush();
}

TEST_F(TableTest, AStacksWindowIdIsTheScreensIdOfItsWindow)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRStack* sub = NewSubstack(stack, "Sub");
    ZRUIContext screen;
    ZRscreen = &screen;
    ZRWindowRecord* first = nullptr;
    ZRWindowRecord* second = nullptr;
    // Ids are given in the order of creation, so this window has id 1 and the next one 2.
    ASSERT_TRUE(screen.CreateWindow(&first));
    ASSERT_TRUE(screen.CreateWindow(&second));
    EXPECT_EQ(Get(sub, kZRPropertyWindowId), "0");  // no window yet
    sub->AttachWindow(second);
    // The pointer is made from the number 2, which is also the second window's id. A lookup that
    // took the address for the id would find this stack instead of the substack.
    stack->AttachWindow(reinterpret_cast<ZRWindowRecord*>(uintptr_t(2)));  // not one of the screen's
    struct Case {
        uint32_t id;
        ZRStack* expected;
    };
    // Id 0 means no window, 1 is a window that no stack has, 2 is the substack's, and 3 has not
    // been given out yet.
    const Case kCases[] = {{0, nullptr}, {1, nullptr}, {2, sub}, {3, nullptr}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ZRdispatcher->FindStackByWindowId(c.id), c.expected);
    }
    EXPECT_EQ(ZRdispatcher->FindStackByWindow(second), sub);
    // A stack can't be found by a window the screen doesn't know, even though the stack itself
    // holds that pointer.
    EXPECT_EQ(ZRdispatcher->FindStackByWindow(stack->GetWindow()), nullptr);
    EXPECT_EQ(Get(sub, kZRPropertyWindowId), "2");
    EXPECT_EQ(Get(stack, kZRPropertyWindowId), "0");
    // The made-up pointer points at nothing real, so it is taken off before the stack is torn
    // down.
    stack->DetachWindow();

    // A destroyed window is forgotten, and the reference cleared; a new one gets a new id.
    sub->DetachWindow();
    // Takes the address of the pointer so that it can be cleared. The substack was detached first,
    // as it would otherwise keep a pointer to a destroyed window.
    screen.DestroyWindow(&second);
    EXPECT_EQ(second, nullptr);
    ZRWindowRecord* third = nullptr;
    ASSERT_TRUE(screen.CreateWindow(&third));
    // The id 2 that was freed isn't handed out again, and the first window keeps its 1.
    EXPECT_EQ(screen.GetWindowId(third), 3u);
    EXPECT_EQ(screen.GetWindowId(first), 1u);
    ZRscreen = nullptr;
}

// A screen whose ids are those of a window system that numbers from far above 16 bits, as X does.
class WideIdScreen : public ZRUIContext {
public:
    // Shifts real ids far up but leaves 0 alone, because 0 means that the screen doesn't know the
    // window. The first window's 1 becomes 0x00A00001.
    uint32_t GetWindowId(ZRWindowRef window) override
    {
        const uint32_t id = ZRUIContext::GetWindowId(window);
        return id != 0 ? id + 0x00A00000 : 0;
    }
};

TEST_F(TableTest, AWindowIdBeyondSixteenBitsComesThroughWhole)
{
    ZRStack* stack = NewMainStack("Main", 1);
    WideIdScreen screen;
    ZRscreen = &screen;
    ZRWindowRecord* window = nullptr;
    ASSERT_TRUE(screen.CreateWindow(&window));
    stack->AttachWindow(window);
    // 0x00A00001 in decimal is 10485761. Cut to 16 bits it would be 1, which is why the lookup of
    // id 1 must find nothing.
    EXPECT_EQ(Get(stack, kZRPropertyWindowId), "10485761");
    EXPECT_EQ(ZRdispatcher->FindStackByWindowId(0x00A00001), stack);
    EXPECT_EQ(ZRdispatcher->FindStackByWindowId(1), nullptr);
    // The search by id isn't overridden above, yet it has to agree with the shifted ids.
    EXPECT_EQ(screen.GetWindowWithId(0x00A00001), window);
    // Read only, whatever the number.
    EXPECT_NE(Set(stack, kZRPropertyWindowId, "10485761"), "");
    stack->DetachWindow();
    screen.DestroyWindow(&window);
    ZRscreen = nullptr;
}

TEST_F(TableTest, MinStackFileVersionNamesTheNewestFormatTheStackNeeds)
{
    // A control whose record needs a given file version.
    class VersionedControl : public TestControl {
    public:
        explicit VersionedControl(uint32_t version) : m_version(version) {}
        // Hands itself to the visitor whatever the options, so a walk that collects file versions
        // sees this control.
        bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnObject(this); }
        uint32_t GetMinimumFileVersion() const override { return m_version; }

    private:
        uint32_t m_version;
    };
    struct Case {
        uint32_t version;  // 0: no such control
        const char* expected;
    };
    // The digits split as major, minor and a third part that is dropped when it is zero: 8100 is
    // "8.1" and 8150 is "8.1.5". A control that needs less than the lowest format, as with 2400,
    // doesn't bring the answer below "7.0".
    static constexpr Case kCases[] = {{0, "7.0"}, {2400, "7.0"}, {8100, "8.1"}, {8150, "8.1.5"}, {9600, "9.6"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        ZRStack* stack = NewMainStack("Main", 1);
        if (c.version != 0) {
            auto* control = new VersionedControl(c.version);
            control->SetId(stack->NewId());
            control->SetParent(stack);
            stack->AddControl(control);
        }
        EXPECT_EQ(Get(stack, kZRPropertyMinStackFileVersion), c.expected);
        // The versioned control belongs to this stack and must not raise the answer of the next
        // case, so each round gets a new stack.
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

// Two things are kept apart here: the button acting now, and the one that was acting when the card
// opened. Reading the property prefers the first and falls back on the second.
TEST_F(TableTest, TheDefaultButtonIsTheActingOneElseTheOneAtOpening)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    TestControl* ok = NewControl(stack, kZRObjectTypeButton, 5, "OK");
    TestControl* cancel = NewControl(stack, kZRObjectTypeButton, 6, "Cancel");
    card->AddObject(ok);
    card->AddObject(cancel);
    const std::string okId = "control id 5 of card id 1002 of stack \"Main\"";
    const std::string cancelId = "control id 6 of card id 1002 of stack \"Main\"";
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), "");

    card->SetActingDefaultButton(ok);
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), okId);
    card->Open();  // what acts at opening is remembered
    card->SetActingDefaultButton(nullptr);
    // Nothing is acting any more, so the answer comes from the button remembered at opening.
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), okId);
    card->SetActingDefaultButton(cancel);  // a focused button takes over
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), cancelId);
    // Dropping a control must clear it wherever it is held. Cancel was the acting button, so the
    // answer falls back to OK; once OK is dropped as well, nothing is left to fall back on.
    card->ClearObjectReferences(cancel);
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), okId);
    card->ClearObjectReferences(ok);
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), "");

    // Sets the acting button again while the card is open, so that closing has something to
    // forget.
    card->SetActingDefaultButton(ok);
    card->Close();  // closing forgets both
    EXPECT_EQ(Get(card, kZRPropertyDefaultButton), "");
}
