// The card and stack property tables: card numbers, flags, the formatted rectangle and the
// control lists; stack decorations, style, size limits, file versions; rows that hide object
// properties.
#include <gtest/gtest.h>

#include <string>

#include "controls/group.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "stack_fixture.h"
#include "syntax/property_code.h"

namespace {

class TableTest : public StackTest {
protected:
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
            m_context.SetStatus(kZRExecStatusNormal);
            return "error " + Errors();
        }
        return ZRStringGetCString(text.Get());
    }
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
    static constexpr Case kCases[] = {
        {"1", "c3\nc1\nc2\nc4\nc5"}, {"9", "c1\nc2\nc4\nc5\nc3"}, {"3", "c1\nc2\nc3\nc4\nc5"}, {"top", "c1\nc2\nc4\nc5\nc3"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        ZRStack* stack = NewMainStack("Main", 5);
        ZRCard* third = stack->GetCards()->Next<ZRCard>()->Next<ZRCard>();
        EXPECT_EQ(Get(third, kZRPropertyNumber), "3");
        EXPECT_EQ(Set(third, kZRPropertyNumber, c.number), "");
        EXPECT_EQ(Get(stack, kZRPropertyCardNames), c.expectedOrder);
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
    static constexpr Case kCases[] = {
        {kZRPropertyMark, "true", "", "true"},
        {kZRPropertyDontSearch, "true", "", "true"},
        {kZRPropertyCantDelete, "false", "", "false"},
        {kZRPropertyShowPict, "false", "", "true"},
        {kZRPropertyVisible, "true", "error 361,0,0", "error 348,0,0"},
        {kZRPropertyRect, "1,2,3,4", "error 361,0,0", "0,0,0,0"},
        {kZRPropertyWidth, "4", "error 361,0,0", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "property " << c.code);
        EXPECT_EQ(Set(card, c.code, c.set), c.expectedSet);
        EXPECT_EQ(Get(card, c.code), c.expectedGet);
    }
    EXPECT_TRUE(card->IsMarked());
}

TEST_F(TableTest, FormattedRectAndControlLists)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    card->SetRect(ZRRectangle{0, 0, 400, 300});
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
    first->AppendTo(ring);
    second->AppendTo(ring);
    group->SetControls(ring);
    first->SetFlag(false, kZRObjectFlagVisible);
    second->SetFlag(false, kZRObjectFlagVisible);
    group->SetFlag(false, kZRObjectFlagVisible);
    group->SetParent(stack);
    stack->AddControl(group);
    card->AddObject(group);

    EXPECT_EQ(Get(card, kZRPropertyFormattedRect), "10,20,30,40");
    EXPECT_EQ(Get(card, kZRPropertyControlIds), "5\n7\n8\n9");
    EXPECT_EQ(Get(card, kZRPropertyChildControlIds), "5\n7");
    EXPECT_EQ(Get(card, kZRPropertyGroupNames), "g");
    EXPECT_EQ(Get(card, kZRPropertyBackgroundIds), "7");
    EXPECT_EQ(Get(card, kZRPropertySharedGroupIds), "");
}

TEST_F(TableTest, StackDecorationsRoundTrip)
{
    ZRStack* stack = NewMainStack("Main", 1);
    struct Case {
        const char* set;
        const char* expected;
    };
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
        if (c.set != nullptr) {
            EXPECT_EQ(Set(stack, c.code, c.set), c.expectedSet);
        }
        EXPECT_EQ(Get(stack, c.code), c.expectedGet);
    }
    EXPECT_TRUE(stack->IsHCAddressing());
}
