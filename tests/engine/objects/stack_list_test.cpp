// The window list: floating windows kept in front, the top stack, windows blocked behind modal
// dialogs, accelerator keys with and without shift; and the card histories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "stack_fixture.h"
#include "syntax/property_code.h"

namespace {

class StackListTest : public StackTest {
protected:
    ZRStack* Open(const char* name, ZRStackWindowMode mode)
    {
        ZRStack* stack = NewMainStack(name, 1);
        stack->SetMode(mode);
        stack->AttachWindow(reinterpret_cast<ZRWindowRecord*>(uintptr_t(++m_windows)));
        ZRstacks->Add(stack);
        return stack;
    }
    std::string Order() const
    {
        std::string order;
        for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i)
            order += Text(ZRNameGetString(ZRstacks->GetAt(i)->GetName())) + " ";
        return order;
    }
    static std::string Text(ZRStringRef string)
    {
        uint32_t length;
        const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
        return std::string(text, length);
    }
    void TearDown() override
    {
        for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i)
            ZRstacks->GetAt(i)->DetachWindow();
        ZRraisepalettes = true;
        ZRmodifierstate = 0;
        StackTest::TearDown();
    }

    uintptr_t m_windows = 0;
};

}  // namespace

TEST_F(StackListTest, PalettesStayInFrontOfToplevelWindowsWhileRaisePalettesIsOn)
{
    ZRraisepalettes = true;
    Open("palette", kZRStackModePalette);
    Open("doc", kZRStackModeToplevel);
    EXPECT_EQ(Order(), "palette doc ");
    ZRStack* other = Open("other", kZRStackModeToplevel);
    EXPECT_EQ(Order(), "palette other doc ");
    EXPECT_EQ(ZRtopstack.Get(), other);

    // Without raisepalettes only modal dialogs and above stay in front.
    ZRraisepalettes = false;
    ZRStack* third = Open("third", kZRStackModeToplevel);
    EXPECT_EQ(Order(), "third palette other doc ");
    Open("dialog", kZRStackModeModal);
    ZRstacks->Restack(third);
    EXPECT_EQ(Order(), "dialog third palette other doc ");
    EXPECT_EQ(ZRtopstack.Get(), third);

    // Raising a toplevel window brings visible floating windows to the front, in their order.
    ZRraisepalettes = true;
    EXPECT_NE(ZRstacks->RaiseFloatingWindows(third), nullptr);
    EXPECT_EQ(Order(), "palette dialog third other doc ");
}

TEST_F(StackListTest, AModalDialogBlocksTheWindowsBehindItButItsOwnSheets)
{
    ZRStack* doc = Open("doc", kZRStackModeToplevel);
    ZRStack* palette = Open("palette", kZRStackModePalette);
    ZRstacks->UpdateActiveWindows(nullptr, false);
    EXPECT_FALSE(doc->GetState(kZRStackStateBlocked));  // a palette does not block

    ZRStack* dialog = Open("dialog", kZRStackModeModal);
    ZRStack* sheet = Open("sheet", kZRStackModeSheet);
    sheet->SetOwnerStack(dialog);
    ZRstacks->Restack(sheet);
    ASSERT_EQ(Order(), "dialog sheet palette doc ");  // a modal dialog ranks above a sheet
    ZRstacks->UpdateActiveWindows(nullptr, false);
    EXPECT_FALSE(sheet->GetState(kZRStackStateBlocked));  // the dialog does not block its own sheet
    EXPECT_FALSE(dialog->GetState(kZRStackStateBlocked));
    EXPECT_TRUE(palette->GetState(kZRStackStateBlocked));
    EXPECT_TRUE(doc->GetState(kZRStackStateBlocked));

    // Closing the dialog's window unblocks them.
    ZRstacks->Remove(sheet);
    ZRstacks->Remove(dialog);
    ZRstacks->UpdateActiveWindows(nullptr, false);
    EXPECT_FALSE(doc->GetState(kZRStackStateBlocked));
    sheet->DetachWindow();
    dialog->DetachWindow();
}

TEST_F(StackListTest, ShiftCountsForLettersButNotForKeysWhoseCharacterDependsOnIt)
{
    ZRStack* stack = Open("doc", kZRStackModeToplevel);
    auto* plain = new TestControl();
    auto* shifted = new TestControl();
    auto* digit = new TestControl();
    auto* bang = new TestControl();
    constexpr uint8_t kShift = 1, kControl = 2;
    ZRstacks->AddAccelerator(plain, stack, 'a', kControl);
    ZRstacks->AddAccelerator(shifted, stack, 'a', kControl | kShift);
    ZRstacks->AddAccelerator(digit, stack, '1', kControl);
    ZRstacks->AddAccelerator(bang, stack, '!', kControl);
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        ZRObject* expected;
    };
    const Case cases[] = {
        {'a', kControl, plain},  {'a', kControl | kShift, shifted}, {'A', kControl | kShift, shifted},
        {'1', kControl, digit},  {'1', kControl | kShift, digit},   {'!', kControl | kShift, bang},
        {'a', 0, nullptr},       {'b', kControl, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.key) << " modifiers " << c.modifiers);
        ZRmodifierstate = c.modifiers;
        EXPECT_EQ(ZRstacks->FindAccelerator(c.key), c.expected);
    }
    // A stack that leaves the list takes its accelerators along.
    ZRmodifierstate = kControl;
    ZRstacks->RemoveAccelerator(plain, nullptr);
    EXPECT_EQ(ZRstacks->FindAccelerator('a'), nullptr);
    ZRstacks->Remove(stack);
    EXPECT_EQ(ZRstacks->FindAccelerator('1'), nullptr);
    stack->DetachWindow();
    for (TestControl* control : {plain, shifted, digit, bang})
        delete control;
}

TEST_F(StackListTest, TheHistoryRecordsEachVisitOnceAndKeepsThirtyTwoEntries)
{
    ZRStack* stack = NewMainStack("Main", 40);
    std::vector<ZRCard*> cards;
    ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return cards.push_back(card), true; });
    ASSERT_TRUE(ZRrecentcards->AddRecent(cards[0]));
    ASSERT_TRUE(ZRrecentcards->AddRecent(cards[0]));
    EXPECT_EQ(ZRrecentcards->GetCount(), 1);
    ZRlockrecent = true;
    ASSERT_TRUE(ZRrecentcards->AddRecent(cards[1]));
    EXPECT_EQ(ZRrecentcards->GetCount(), 1);
    ZRlockrecent = false;
    for (ZRCard* card : cards)
        ASSERT_TRUE(ZRrecentcards->AddRecent(card));
    EXPECT_EQ(ZRrecentcards->GetCount(), 33);  // at most one over right after an addition
    ZRrecentcards->Trim();
    EXPECT_EQ(ZRrecentcards->GetCount(), kZRCardHistoryLimit);
    EXPECT_EQ(ZRrecentcards->GetCurrent(), cards.back());
    EXPECT_EQ(ZRrecentcards->GetRelative(-1), cards[cards.size() - 2]);

    // Going back makes the older card current in its stack.
    ZRrecentcards->Move(-2);
    EXPECT_EQ(stack->GetCurrentCard(), cards[cards.size() - 3]);
    EXPECT_EQ(ZRdefaultstack.Get(), stack);
    ZRrecentcards->Move(2);
    EXPECT_EQ(stack->GetCurrentCard(), cards.back());

    ZRExecContext context;
    ZRAutoRef<ZRStringRef> names;
    ZRCardHistory small;
    ASSERT_TRUE(small.AddRecent(cards[0]));
    ASSERT_TRUE(small.AddRecent(cards[1]));
    ASSERT_TRUE(small.FormatList(context, stack, kZRPropertyShortName, names.Out()));
    EXPECT_EQ(Text(names.Get()), "c2\nc1");
}

TEST_F(StackListTest, PopWithNothingPushedGoesToTheFirstMainStacksCard)
{
    ZRStack* first = NewMainStack("First", 2);
    ZRStack* second = NewMainStack("Second", 1);
    EXPECT_EQ(ZRpushedcards->Pop(), first->GetCurrentCard());
    ASSERT_TRUE(ZRpushedcards->Push(second->GetCurrentCard()));
    ASSERT_TRUE(ZRpushedcards->Push(first->GetCards()->Next<ZRCard>()));
    EXPECT_EQ(ZRpushedcards->Pop(), first->GetCards()->Next<ZRCard>());
    EXPECT_EQ(ZRpushedcards->Pop(), second->GetCurrentCard());
    EXPECT_TRUE(ZRpushedcards->IsEmpty());
    ZRCardHistory empty;
    empty.Move(-1);  // nothing happens
    EXPECT_EQ(empty.GetRelative(1), nullptr);
}
