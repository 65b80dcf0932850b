// The window list: floating windows kept in front, the top stack, windows blocked behind modal
// dialogs, accelerator keys with and without shift and the menubar they go to first, the menubar a
// stack puts in force; and the card histories.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/button.h"
#include "exec/error_list.h"
#include "exec/interface_state.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card_history.h"
#include "library/object_resolvers.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"
#include "syntax/property_code.h"

namespace {

// A button that logs the keys its menu-key path is given.
class MenuKeyButton : public ZRButton {
public:
    // The log pointer is borrowed, so the string must outlive the button. Buttons that share one
    // log show in which order they were reached.
    MenuKeyButton(std::string* log, const char* tag) : m_log(log), m_tag(tag) {}
    uint16_t GetFamily() const override { return 0; }
    bool GetHilite(uint32_t) const override { return false; }
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return nullptr; }
    // Appends one entry per call: the tag, " key " when the key came from the keyboard, the
    // decimal key code and a semicolon. The tag "menu" with 'q' gives "menu key 113;".
    void HandleMenuKey(bool fromKeyboard, uint32_t key) override
    {
        *m_log += m_tag + (fromKeyboard ? " key " : " ") + std::to_string(key) + ";";
    }

private:
    std::string* m_log;
    std::string m_tag;
};

class StackListTest : public StackTest {
protected:
    // The mode is set before the stack is added, because its place in the list depends on it: a
    // toplevel window added after a palette can still land behind it.
    ZRStack* Open(const char* name, ZRStackWindowMode mode)
    {
        ZRStack* stack = NewMainStack(name, 1);
        stack->SetMode(mode);
        // The record is a counter value cast to a pointer. It marks the stack as having a window
        // but points to no memory, so nothing may read through it and it has to be detached before
        // the stack goes.
        stack->AttachWindow(reinterpret_cast<ZRWindowRecord*>(uintptr_t(++m_windows)));
        ZRstacks->Add(stack);
        return stack;
    }
    // Joins the names from front to back, each followed by a space, so expected orders end in a
    // space too. An empty list gives an empty string.
    std::string Order() const
    {
        std::string order;
        for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i)
            order += Text(ZRNameGetString(ZRstacks->GetAt(i)->GetName())) + " ";
        return order;
    }
    // Copies by the reported length instead of relying on a terminating zero.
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

    // Incremented before use, so the first record is 1 and a window is not mistaken for null.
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
    // The top stack is not simply the first in the list: the palette is in front, yet the toplevel
    // window behind it is the answer.
    EXPECT_EQ(ZRtopstack.Get(), other);

    // Without raisepalettes only modal dialogs and above stay in front.
    ZRraisepalettes = false;
    // With raisepalettes off the palette no longer holds its place, so the new toplevel window
    // passes it and becomes the first entry.
    ZRStack* third = Open("third", kZRStackModeToplevel);
    EXPECT_EQ(Order(), "third palette other doc ");
    Open("dialog", kZRStackModeModal);
    // The dialog was added in front of third. Restacking third moves it no further than just
    // behind the dialog, and third stays the top stack.
    ZRstacks->Restack(third);
    EXPECT_EQ(Order(), "dialog third palette other doc ");
    EXPECT_EQ(ZRtopstack.Get(), third);

    // Raising a toplevel window brings visible floating windows to the front, in their order.
    ZRraisepalettes = true;
    // The palette sat behind third and moves ahead of it and of the dialog, while other and doc
    // keep their places. The call answers a stack when there was something to raise.
    EXPECT_NE(ZRstacks->RaiseFloatingWindows(third), nullptr);
    EXPECT_EQ(Order(), "palette dialog third other doc ");
}

TEST_F(StackListTest, ARestackedWindowGoesJustBehindTheLastFloatingWindowAboveIt)
{
    // Three windows in the order a b c take new modes; then a is restacked.
    struct Case {
        // Shown by SCOPED_TRACE, so that a failure in the loop tells which row it came from.
        const char* what;
        // Indexed like the windows: modes[0] is for a, the one restacked, modes[1] for b and
        // modes[2] for c.
        ZRStackWindowMode modes[3];
        const char* order;
    };
    // In the first row popup b ranks above modal a but palette c does not, so a lands between
    // them: "b a c ". In the second both palettes rank above toplevel a, so it goes behind c. That
    // row needs raisepalettes on, which TearDown restores after each test.
    static constexpr Case kCases[] = {
        {"behind a popup, ahead of a palette below it",
         {kZRStackModeModal, kZRStackModePopup, kZRStackModePalette},
         "b a c "},
        {"behind the last of two palettes", {kZRStackModeToplevel, kZRStackModePalette, kZRStackModePalette}, "b c a "},
        {"nothing above it: to the front", {kZRStackModePopup, kZRStackModePalette, kZRStackModeModal}, "a b c "},
        {"a sheet is not above a modal dialog", {kZRStackModeModal, kZRStackModeSheet, kZRStackModeToplevel}, "a b c "},
        {"a modal dialog is above a sheet", {kZRStackModeSheet, kZRStackModeModal, kZRStackModePalette}, "b a c "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each toplevel window opened goes to the front.
        ZRStack* stacks[3];
        // Opened from c down to a, since each one goes in front of the last. The temporary name
        // string lives until Open returns, so its character pointer stays valid for the call.
        for (int i = 2; i >= 0; --i)
            stacks[i] = Open(std::string(1, char('a' + i)).c_str(), kZRStackModeToplevel);
        ASSERT_EQ(Order(), "a b c ");
        // The modes change after all three windows are listed, so each row starts from a b c
        // whatever modes it asks for.
        for (int i = 0; i < 3; ++i)
            stacks[i]->SetMode(c.modes[i]);
        ZRstacks->Restack(stacks[0]);
        EXPECT_EQ(Order(), c.order);
        // Empties the list so that the next row starts afresh. The windows are detached here
        // because TearDown will no longer find these stacks.
        for (ZRStack* stack : stacks) {
            ZRstacks->Remove(stack);
            stack->DetachWindow();
        }
    }
}

TEST_F(StackListTest, AModalDialogBlocksTheWindowsBehindItButItsOwnSheets)
{
    ZRStack* doc = Open("doc", kZRStackModeToplevel);
    ZRStack* palette = Open("palette", kZRStackModePalette);
    // The blocked state is worked out by this call from the current list, so it is repeated after
    // each change before the states are checked.
    ZRstacks->UpdateActiveWindows(nullptr, false);
    EXPECT_FALSE(doc->GetState(kZRStackStateBlocked));  // a palette does not block

    ZRStack* dialog = Open("dialog", kZRStackModeModal);
    ZRStack* sheet = Open("sheet", kZRStackModeSheet);
    // The owner is what exempts the sheet: it stands behind the dialog like palette and doc, and
    // they do get blocked.
    sheet->SetOwnerStack(dialog);
    // The modes alone fix the order here: modal before sheet, sheet before palette, palette before
    // toplevel.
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
    // Taking the dialog out of the list is followed by a fresh update, and doc, with no modal
    // dialog in front of it, is free again.
    ZRstacks->UpdateActiveWindows(nullptr, false);
    EXPECT_FALSE(doc->GetState(kZRStackStateBlocked));
    sheet->DetachWindow();
    dialog->DetachWindow();
}

TEST_F(StackListTest, PendingStacksThatAgreeAreDeletedQuietlyAndTheOthersLeftAlone)
{
    ZRStack* home = NewMainStack("Home", 1);  // the first main stack refuses
    ZRStack* gone = NewMainStack("Gone", 1);
    // The handler logs if the stack is sent deleteStack. An empty log at the end therefore shows
    // that no such message reached it.
    AddHandler(gone->GetCurrentCard(), kZRScriptHandlerTypeCommand, "deleteStack",
               [this](ZRExecContext&) { m_log += "told;"; });
    // The handle can be asked whether its object still exists, which the plain pointer could not
    // answer once the stack is deleted.
    ZRObjectHandle goneHandle(gone);
    // The refusing stack is added first, so the test also shows that a refusal does not keep later
    // entries from being deleted.
    ZRtodestroy->Add(home);
    ZRtodestroy->Add(gone);
    ZRtodestroy->DestroyPending();
    // Flushed before the handle is checked, so that a deletion still waiting in a pool is carried
    // out by then.
    ZRDeletionPoolsFlush();
    EXPECT_TRUE(ZRtodestroy->IsEmpty());
    EXPECT_FALSE(goneHandle.IsValid());
    EXPECT_TRUE(ZRdispatcher->IsMainStack(home));
    EXPECT_EQ(m_log, "");  // messages were locked
    // The message lock and the error suppression hold just for the deletions; both are back to
    // their resting values afterwards.
    EXPECT_FALSE(ZRlockmessages);
    EXPECT_EQ(ZRsuppresserrors, 0);
    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    EXPECT_EQ(Text(errors.Get()), "");  // the refusal was not recorded
}

TEST_F(StackListTest, MenusAndTheEnginesOwnStacksAreNeitherListedNorCounted)
{
    Open("doc", kZRStackModeToplevel);
    ZRStack* tip = Open("tip", kZRStackModeToplevel);
    // RemoveMainStack hands the stack back, and it goes straight to the engine's own stacks. It
    // stays in the window list, as the order below shows.
    ZRdispatcher->AddEngineStack(ZRdispatcher->RemoveMainStack(tip));
    ZRStack* menu = Open("menu", kZRStackModeToplevel);
    TestControl* owner = NewControl(NewMainStack("Owner", 1), kZRObjectTypeButton, 1100, "b");
    // What makes this stack a menu is its parent: a button instead of the dispatcher.
    menu->SetParent(owner);
    ASSERT_EQ(Order(), "menu tip doc ");
    // The number is the one-based place in the whole list. Places 1 and 2 hold the menu and the
    // engine stack and answer nullptr, place 3 is doc at index 2, and 4 is past the end.
    EXPECT_EQ(ZRstacks->GetNthStack(1), nullptr);
    EXPECT_EQ(ZRstacks->GetNthStack(2), nullptr);
    EXPECT_EQ(ZRstacks->GetNthStack(3), ZRstacks->GetAt(2));
    EXPECT_EQ(ZRstacks->GetNthStack(4), nullptr);
    ZRExecContext context;
    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(ZRstacks->ListNames(context, kZRPropertyShortName, names.Out()));
    EXPECT_EQ(Text(names.Get()), "doc");
    // Puts both stacks back under the dispatcher as ordinary main stacks before the fixture's
    // teardown.
    ZRdispatcher->RemoveEngineStack(tip);
    ZRdispatcher->AddMainStack(tip);
    menu->SetParent(ZRdispatcher);
}

TEST_F(StackListTest, ShiftCountsForLettersButNotForKeysWhoseCharacterDependsOnIt)
{
    ZRStack* stack = Open("doc", kZRStackModeToplevel);
    auto* plain = new TestControl();
    auto* shifted = new TestControl();
    auto* digit = new TestControl();
    auto* bang = new TestControl();
    // Bits of the modifier mask, used both for the accelerators and for ZRmodifierstate.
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
    // For the letter a, shift selects between two accelerators, and 'A' is looked up as 'a'. For
    // '1' and '!' shift is left out of the comparison, so '!' typed with control and shift finds
    // the accelerator registered with control alone.
    const Case cases[] = {
        {'a', kControl, plain}, {'a', kControl | kShift, shifted}, {'A', kControl | kShift, shifted},
        {'1', kControl, digit}, {'1', kControl | kShift, digit},   {'!', kControl | kShift, bang},
        {'a', 0, nullptr},      {'b', kControl, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.key) << " modifiers " << c.modifiers);
        // FindAccelerator takes just the key; the modifiers come from this global, so it has to be
        // set before each lookup.
        ZRmodifierstate = c.modifiers;
        EXPECT_EQ(ZRstacks->FindAccelerator(c.key), c.expected);
    }
    // A stack that leaves the list takes its accelerators along.
    ZRmodifierstate = kControl;
    // With plain gone, control-a finds nothing: the lookup does not fall back to the accelerator
    // that also wants shift.
    ZRstacks->RemoveAccelerator(plain, nullptr);
    EXPECT_EQ(ZRstacks->FindAccelerator('a'), nullptr);
    ZRstacks->Remove(stack);
    EXPECT_EQ(ZRstacks->FindAccelerator('1'), nullptr);
    stack->DetachWindow();
    // The controls were made with new and belong to this test. They are deleted after their
    // accelerators have left the list, so that no entry points to a freed control.
    for (TestControl* control : {plain, shifted, digit, bang})
        delete control;
}

TEST_F(StackListTest, TheHistoryRecordsEachVisitOnceAndKeepsThirtyTwoEntries)
{
    // Forty cards are more than the limit of 32, so the additions below run past it.
    ZRStack* stack = NewMainStack("Main", 40);
    std::vector<ZRCard*> cards;
    // The comma expression makes the callback return true, which keeps the walk going to the last
    // card.
    ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return cards.push_back(card), true; });
    ASSERT_TRUE(ZRrecentcards->AddRecent(cards[0]));
    // Adding the card that is already current succeeds without a second entry.
    ASSERT_TRUE(ZRrecentcards->AddRecent(cards[0]));
    EXPECT_EQ(ZRrecentcards->GetCount(), 1);
    // While the lock is on, an addition still reports success but records nothing, so callers need
    // not treat it as an error.
    ZRlockrecent = true;
    ASSERT_TRUE(ZRrecentcards->AddRecent(cards[1]));
    EXPECT_EQ(ZRrecentcards->GetCount(), 1);
    ZRlockrecent = false;
    for (ZRCard* card : cards)
        ASSERT_TRUE(ZRrecentcards->AddRecent(card));
    EXPECT_EQ(ZRrecentcards->GetCount(), 33);  // at most one over right after an addition
    // Trimming drops the oldest entry, going from 33 to 32, and leaves the position on the newest
    // card.
    ZRrecentcards->Trim();
    EXPECT_EQ(ZRrecentcards->GetCount(), kZRCardHistoryLimit);
    EXPECT_EQ(ZRrecentcards->GetCurrent(), cards.back());
    EXPECT_EQ(ZRrecentcards->GetRelative(-1), cards[cards.size() - 2]);

    // Going back makes the older card current in its stack.
    ZRrecentcards->Move(-2);
    // The position was on c40, so two steps back is c38, at index 37 of the vector. The move of 2
    // afterwards returns to c40.
    EXPECT_EQ(stack->GetCurrentCard(), cards[cards.size() - 3]);
    EXPECT_EQ(ZRdefaultstack.Get(), stack);
    ZRrecentcards->Move(2);
    EXPECT_EQ(stack->GetCurrentCard(), cards.back());

    ZRExecContext context;
    ZRAutoRef<ZRStringRef> names;
    // A history of its own, apart from the global one, so that the list holds exactly the two
    // cards added here.
    ZRCardHistory small;
    ASSERT_TRUE(small.AddRecent(cards[0]));
    ASSERT_TRUE(small.AddRecent(cards[1]));
    ASSERT_TRUE(small.FormatList(context, stack, kZRPropertyShortName, names.Out()));
    // The newest entry comes first, and a line feed stands between names but not after the last.
    EXPECT_EQ(Text(names.Get()), "c2\nc1");
}

TEST_F(StackListTest, GoingBackLeavesAloneACardThatClosingTheDefaultStackDeleted)
{
    // A stack whose closing runs what its handlers would: here it deletes a card.
    class ClosingStack : public ZRStack {
    public:
        void Close() override
        {
            // The stack closes fully before the callback runs, so the card is deleted while the
            // history is still in the middle of its move.
            ZRStack::Close();
            // The callback is taken out of the member before it is called, so a further Close
            // cannot run it twice.
            if (m_onClose)
                std::exchange(m_onClose, nullptr)();
        }
        std::function<void()> m_onClose;
    };
    auto* doc = new ClosingStack();
    ASSERT_TRUE(doc->SetNameFromCString("Doc"));
    doc->SetParent(ZRdispatcher);
    ZRdispatcher->AddMainStack(doc);
    AppendCard(doc, "d1");
    ZRStack* other = NewMainStack("Other", 2);
    ZRCard* first = other->GetCards();
    ZRCard* second = first->Next<ZRCard>();
    // Added before the card of doc, so one step back from the current position leads to second.
    ASSERT_TRUE(ZRrecentcards->AddRecent(second));
    ASSERT_TRUE(ZRrecentcards->AddRecent(doc->GetCards()));
    // The stack must be open and the default one, so that going to a card of another stack closes
    // it and runs the callback.
    doc->Open();
    ZRdefaultstack.Assign(doc);
    // Deletes the very card the move is heading for and flushes the pools, so its memory is gone
    // before Close returns. The move has to notice this instead of making the card current.
    doc->m_onClose = [second] {
        ASSERT_TRUE(second->Delete(false));
        second->DetachPool(false);
        ZRDeletionPoolsFlush();
    };
    ZRrecentcards->Move(-1);
    EXPECT_EQ(doc->GetOpenCount(), 0u);
    // The move ended without touching the deleted card: other still shows its first card.
    EXPECT_EQ(other->GetCurrentCard(), first);
}

TEST_F(StackListTest, ADeletedStackOrCardLeavesBothHistories)
{
    ZRStack* gone = NewMainStack("Gone", 2);
    ZRStack* kept = NewMainStack("Kept", 2);
    ZRCard* keptFirst = kept->GetCards();
    ZRCard* keptSecond = keptFirst->Next<ZRCard>();
    // The cards of the two stacks alternate, so deleting one stack has to take entries out of two
    // separate places and close the gaps.
    for (ZRCard* card : {gone->GetCards(), keptFirst, gone->GetCards()->Next<ZRCard>(), keptSecond})
        ASSERT_TRUE(ZRrecentcards->AddRecent(card));
    ASSERT_TRUE(ZRpushedcards->Push(keptFirst));
    // Pushed last, so this entry is on top; if it stayed behind, Pop would return a deleted card.
    ASSERT_TRUE(ZRpushedcards->Push(gone->GetCards()));
    delete ZRdispatcher->RemoveMainStack(gone);
    EXPECT_EQ(ZRrecentcards->GetCount(), 2);
    EXPECT_EQ(ZRpushedcards->GetCount(), 1);
    EXPECT_EQ(ZRpushedcards->Pop(), keptFirst);  // not the deleted stack's card

    // A card taken out of its stack leaves them too; the position moves to the next older entry.
    kept->RemoveCard(keptSecond);
    EXPECT_EQ(ZRrecentcards->GetCount(), 1);
    EXPECT_EQ(ZRrecentcards->GetCurrent(), keptFirst);
    // RemoveCard takes the card out of the ring but does not free it; that is left to the caller.
    delete keptSecond;
}

TEST_F(StackListTest, PopWithNothingPushedGoesToTheFirstMainStacksCard)
{
    ZRStack* first = NewMainStack("First", 2);
    ZRStack* second = NewMainStack("Second", 1);
    EXPECT_EQ(ZRpushedcards->Pop(), first->GetCurrentCard());
    ASSERT_TRUE(ZRpushedcards->Push(second->GetCurrentCard()));
    // This card is not the current one of its stack, so popping it cannot be confused with the
    // answer for an empty history.
    ASSERT_TRUE(ZRpushedcards->Push(first->GetCards()->Next<ZRCard>()));
    EXPECT_EQ(ZRpushedcards->Pop(), first->GetCards()->Next<ZRCard>());
    EXPECT_EQ(ZRpushedcards->Pop(), second->GetCurrentCard());
    EXPECT_TRUE(ZRpushedcards->IsEmpty());
    ZRCardHistory empty;
    empty.Move(-1);  // nothing happens
    EXPECT_EQ(empty.GetRelative(1), nullptr);
}

TEST_F(StackListTest, AnAcceleratorGoesToTheMenubarFirstAndTellsItBeforehand)
{
    ZRStack* stack = Open("doc", kZRStackModeToplevel);
    ZRGroup* bar = NewFlaggedGroup(stack, 0);
    // These buttons are local variables. They must be out of the accelerator list and off their
    // parents before the function ends.
    MenuKeyButton onStack(&m_log, "stack");
    MenuKeyButton inMenu(&m_log, "menu");
    bool rebuild = false;  // the menubar rebuilds its menus without the item when told
    // The handler captures by reference, so setting rebuild later changes what it does without
    // adding it again.
    AddHandler(bar, kZRScriptHandlerTypeCommand, "mouseDown", [&](ZRExecContext&) {
        m_log += "bar told;";
        if (rebuild)
            ZRstacks->RemoveAccelerator(&inMenu, nullptr);
    });
    MenuKeyButton onlyStack(&m_log, "other");
    onStack.SetParent(stack);
    inMenu.SetParent(bar);
    onlyStack.SetParent(stack);
    constexpr uint8_t kShift = 1, kControl = 2, kCapsLock = 0x80;
    ZRstacks->AddAccelerator(&onStack, stack, 'q', kControl);  // listed first, yet the menubar wins
    ZRstacks->AddAccelerator(&inMenu, stack, 'q', kControl);
    ZRstacks->AddAccelerator(&onlyStack, stack, 'w', kControl);

    struct Case {
        const char* what;
        ZRObject* menubar;
        ZRObject* defaultMenubar;
        uint32_t key;
        uint16_t modifiers;
        bool handled;
        const char* log;
    };
    // 'Q' with caps lock matches 'q', and the button receives 113, the registered key, not 81. The
    // default menubar is used when no menubar is set. For 'w' the bar has no item, so it is not
    // told and the log starts with the stack's button.
    const Case kCases[] = {
        {"no menubar", nullptr, nullptr, 'q', kControl, true, "stack key 113;"},
        {"menubar", bar, nullptr, 'Q', kControl | kCapsLock, true, "bar told;menu key 113;"},
        {"default menubar", nullptr, bar, 'q', kControl, true, "bar told;menu key 113;"},
        {"not in the menubar", bar, nullptr, 'w', kControl, true, "other key 119;"},
        {"shift differs", bar, nullptr, 'q', kControl | kShift, false, ""},
        {"no such key", bar, nullptr, 'x', kControl, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        ZRmenubar.Assign(c.menubar);
        ZRdefaultmenubar.Assign(c.defaultMenubar);
        ZRmodifierstate = c.modifiers;
        EXPECT_EQ(ZRstacks->HandleAccelerator(c.key), c.handled);
        EXPECT_EQ(m_log, c.log);
        // Zero after each call, handled or not: a screen lock taken on the way is released again.
        EXPECT_EQ(ZRlockscreen, 0);
        if (c.handled) {  // only the compared modifiers stay down
            // In the row with caps lock the state goes in as 0x82 and comes out as 2.
            EXPECT_EQ(ZRmodifierstate, c.modifiers & kControl);
        }
    }

    // The menubar told of the key may rebuild its menus without the item: the stack's row answers.
    rebuild = true;
    m_log.clear();
    ZRmenubar.Assign(bar);
    ZRmodifierstate = kControl;
    EXPECT_TRUE(ZRstacks->HandleAccelerator('q'));
    EXPECT_EQ(m_log, "bar told;stack key 113;");

    ZRstacks->Remove(stack);
    EXPECT_FALSE(ZRstacks->HandleAccelerator('q'));
    ZRstacks->RemoveAccelerator(&onStack, nullptr);
    ZRstacks->RemoveAccelerator(&onlyStack, nullptr);
    // Unparented so that the stack and the bar keep no pointer to buttons that end with this
    // function.
    for (MenuKeyButton* button : {&onStack, &inMenu, &onlyStack})
        button->SetParent(nullptr);
    ZRmenubar.Clear();
    ZRdefaultmenubar.Clear();
    ZRmodifierstate = 0;
    stack->DetachWindow();
}

TEST_F(StackListTest, AnOpenActiveStackPutsItsMenubarInForce)
{
    ZRStack* stack = NewMainStack("doc", 1);
    ZRGroup* bar = NewFlaggedGroup(stack, 0);
    ASSERT_TRUE(bar->SetNameFromCString("Bar"));
    ZRGroup* standard = NewFlaggedGroup(stack, 0);
    // A local context stands in as the global screen, so ZRscreen is set back to null before it
    // goes out of scope.
    ZRUIContext screen;
    ZRscreen = &screen;
    // The returned reference is a temporary that holds the string until the full statement ends,
    // long enough for the SetMenubar call it is passed to.
    auto menubarName = [](const char* name) {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRStringCreateWithCString(name, text.Out()));
        return text;
    };
    // The group is named "Bar" and is asked for as "bar": the menubar name is matched without
    // regard to case.
    ASSERT_TRUE(stack->SetMenubar(menubarName("bar").Get()));
    stack->SetMode(kZRStackModeToplevel);

    struct Case {
        const char* what;
        bool open;
        bool active;
        bool lockMenus;
        bool editMenus;
        ZRStackWindowMode mode;
        uint32_t tool;
        ZRObject* defaultMenubar;
        const char* menubar;  // the stack's menubar name
        ZRObject* expected;   // in force afterwards (the previous one is the standard group)
    };
    // Three outcomes are told apart. A closed or inactive stack, or locked menus, leaves the
    // standard group in force. A name that is empty or matches no group clears the menubar.
    // Otherwise bar takes over, except while a toplevel stack's menus are edited, or with the
    // pointer tool when a default menubar is set: these clear it as well.
    const Case kCases[] = {
        {"in force", true, true, false, false, kZRStackModeToplevel, kZRToolBrowse, nullptr, "bar", bar},
        {"closed", false, true, false, false, kZRStackModeToplevel, kZRToolBrowse, nullptr, "bar", standard},
        {"inactive", true, false, false, false, kZRStackModeToplevel, kZRToolBrowse, nullptr, "bar", standard},
        {"menus locked", true, true, true, false, kZRStackModeToplevel, kZRToolBrowse, nullptr, "bar", standard},
        {"no name", true, true, false, false, kZRStackModeToplevel, kZRToolBrowse, nullptr, "", nullptr},
        {"no such group", true, true, false, false, kZRStackModeToplevel, kZRToolBrowse, nullptr, "none", nullptr},
        {"editing menus", true, true, false, true, kZRStackModeToplevel, kZRToolBrowse, nullptr, "bar", nullptr},
        {"editing a palette's", true, true, false, true, kZRStackModePalette, kZRToolBrowse, nullptr, "bar", bar},
        {"editing a pulldown's", true, true, false, true, kZRStackModePulldown, kZRToolBrowse, nullptr, "bar", bar},
        {"pointer tool", true, true, false, false, kZRStackModeToplevelEditable, 2, nullptr, "bar", bar},
        {"pointer tool, default set", true, true, false, false, kZRStackModeToplevelEditable, 2, standard, "bar",
         nullptr},
    };
    const uint32_t tool = ZRtool;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each row starts with a group other than bar in force, so leaving it alone, replacing it
        // and clearing it give three different results.
        ZRmenubar.Assign(standard);
        ZRdefaultmenubar.Assign(c.defaultMenubar);
        ZRlockmenus = c.lockMenus;
        ZRtool = c.tool;
        if (c.open)
            stack->Open();
        // Activation is set directly as a state bit, since this stack has no window that could
        // receive the focus.
        stack->SetState(c.active, kZRStackStateActivated);
        stack->SetState(c.editMenus, kZRStackStateEditMenus);
        stack->SetMode(c.mode);
        ASSERT_TRUE(stack->SetMenubar(menubarName(c.menubar).Get()));
        stack->UpdateMenubar();
        EXPECT_EQ(ZRmenubar.Get(), c.expected);
        // Balances the Open above, so that the open count does not grow from row to row.
        if (c.open)
            stack->Close();
    }
    ZRtool = tool;
    ZRlockmenus = false;
    ZRmenubar.Clear();
    ZRdefaultmenubar.Clear();
    ZRscreen = nullptr;
}

TEST_F(StackListTest, IdleIsRescheduledForEveryListedStackAndItsCard)
{
    ZRUIContext screen;
    ZRscreen = &screen;
    ZRStack* first = Open("one", kZRStackModeToplevel);
    ZRStack* second = Open("two", kZRStackModePalette);
    NewMainStack("closed", 1);  // not listed: nothing for it
    ZRstacks->RescheduleIdle();
    // Two listed stacks with one message for the stack and one for its current card make four.
    EXPECT_EQ(screen.GetPendingMessageCount(), 4u);
    ZRstacks->RescheduleIdle();  // the pending ones are replaced, not added to
    EXPECT_EQ(screen.GetPendingMessageCount(), 4u);
    ZRstacks->Remove(second);
    ZRstacks->RescheduleIdle();
    // The two of first are replaced and the two of second are left over, so the total is still
    // four.
    EXPECT_EQ(screen.GetPendingMessageCount(), 4u);  // the removed stack's stay until they are due
    // The stack and its card are separate targets, so both are cancelled, which leaves the two of
    // first.
    screen.CancelMessage(second, nullptr, nullptr);
    screen.CancelMessage(second->GetCurrentCard(), nullptr, nullptr);
    EXPECT_EQ(screen.GetPendingMessageCount(), 2u);
    ZRstacks->Remove(first);
    first->DetachWindow();
    second->DetachWindow();
    ZRscreen = nullptr;
}
