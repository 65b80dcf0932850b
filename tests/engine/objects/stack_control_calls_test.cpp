// What a stack asks of its controls as a whole: mnemonic keys, the accelerator broadcasts to the
// current card's controls, the compact walk over the stack and its substacks, and the buttons
// told when the stack they show as their menu goes.
#include <gtest/gtest.h>

#include <string>

#include "controls/button.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/deletion_pool.h"
#include "stack_fixture.h"

namespace {

// A control that logs the calls a stack makes of it, with its name.
class CallLog : public TestControl {
public:
    // Takes the address of the expected stack's pointer, since a test may set that stack later; it
    // is read at the time of each call.
    CallLog(std::string* log, ZRStack** expectedStack) : m_log(log), m_expectedStack(expectedStack) {}
    void RegisterAccelerator(ZRStack* stack) override { Note("register", stack); }
    void WithdrawAccelerator(ZRStack* stack) override { Note("withdraw", stack); }
    // No stack is passed to this call, so null is given and the stack check in Note is skipped.
    void PruneCardData() override { Note("compact", nullptr); }

private:
    void Note(const char* what, ZRStack* stack)
    {
        *m_log += std::string(what) + " " + ZRStringGetCString(ZRNameGetString(GetName())) +
                  (stack != nullptr && stack != *m_expectedStack ? " (wrong stack)" : "") + ";";
    }
    std::string* m_log;
    ZRStack** m_expectedStack;
};

// A button that logs being told that a menu stack goes.
class MenuOwner : public ZRButton {
public:
    // The overrides below give fixed answers; only ForgetMenuStack matters to the test. The tag
    // tells the buttons apart in the log, as they are given no names.
    MenuOwner(std::string* log, const char* tag) : m_log(log), m_tag(tag) {}
    uint16_t GetFamily() const override { return 0; }
    bool GetHilite(uint32_t) const override { return false; }
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return nullptr; }
    // Reads the stack's name during the call, so the stack must still be intact when its buttons
    // are told.
    void ForgetMenuStack(ZRStack* stack) override
    {
        *m_log += m_tag + " forgets " + ZRStringGetCString(ZRNameGetString(stack->GetName())) + ";";
    }

private:
    std::string* m_log;
    std::string m_tag;
};

class StackControlCalls : public StackTest {
protected:
    // Adds the control to the stack but to no card. A test that needs it on a card must also call
    // AddObject, which is how the broadcast and compacting tests differ.
    CallLog* NewLoggingControl(ZRStack* stack, const char* name)
    {
        auto* control = new CallLog(&m_log, &m_menu);
        control->SetId(stack->NewId());
        EXPECT_TRUE(control->SetNameFromCString(name));
        control->SetParent(stack);
        stack->AddControl(control);
        return control;
    }
    ZRStack* m_menu = nullptr;
};

}  // namespace

// Both the stored key and the key asked for are lowered, so 'F' and 'f' are one key. File and Find
// share it, and File answers because it was added first.
TEST_F(StackControlCalls, MnemonicsAreFoundByTheirKeyLowerCased)
{
    ZRStack* stack = NewMainStack("Main", 1);
    TestControl* file = NewControl(stack, kZRObjectTypeButton, 1010, "File");
    TestControl* find = NewControl(stack, kZRObjectTypeButton, 1011, "Find");
    TestControl* go = NewControl(stack, kZRObjectTypeButton, 1012, "Go");
    // This bit is part of the key and survives the lowering: 0x1000047 ('G') is found by 0x1000067
    // ('g'), while a plain 'g' finds nothing.
    constexpr uint32_t kCharacter = 0x1000000;
    stack->AddMnemonic(file, 'F');
    stack->AddMnemonic(find, 'f');
    stack->AddMnemonic(go, kCharacter | 'G');
    struct Case {
        uint32_t key;
        ZRObject* expected;
    };
    const Case kCases[] = {
        {'f', file}, {'F', file}, {kCharacter | 'g', go}, {'g', nullptr}, {'x', nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(stack->FindMnemonic(c.key), c.expected);
    }
    stack->RemoveMnemonic(file);  // the next row with the key answers
    EXPECT_EQ(stack->FindMnemonic('f'), find);
}

TEST_F(StackControlCalls, TheCurrentCardsControlsRegisterAndWithdrawAccelerators)
{
    ZRStack* stack = NewMainStack("Main", 2);
    m_menu = NewMainStack("Menu", 1);
    ZRCard* card = stack->GetCurrentCard();
    card->AddObject(NewLoggingControl(stack, "a"));
    card->AddObject(NewLoggingControl(stack, "b"));
    // This control sits on the second card, which is not current, so its name must appear in
    // neither log.
    stack->GetCards()->Next<ZRCard>()->AddObject(NewLoggingControl(stack, "elsewhere"));
    // The stack handed on is the menu, not the stack that broadcasts; a control given any other
    // would add "(wrong stack)" to the log and fail the comparison.
    stack->BroadcastToCardControls(m_menu);
    EXPECT_EQ(m_log, "register a;register b;");
    m_log.clear();
    stack->BroadcastToCardControls2(m_menu);
    EXPECT_EQ(m_log, "withdraw a;withdraw b;");
}

TEST_F(StackControlCalls, CompactingEndsGroupEditingAndReachesSubstacks)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRStack* sub = NewSubstack(stack, "Sub");
    // On no card, yet "compact a" is expected: the walk goes over the stack's own controls, not
    // those of the current card.
    NewLoggingControl(stack, "a");
    ZRGroup* group = NewFlaggedGroup(stack, 0);
    stack->GetCurrentCard()->AddObject(group);
    NewLoggingControl(sub, "s");
    stack->Open();
    // Group editing is started only so that the compact call has something to end; the stack is
    // opened first.
    ASSERT_TRUE(stack->StartEditingGroup(group));
    stack->NotifyControlsRecursive();
    EXPECT_FALSE(stack->IsEditingGroup());
    EXPECT_EQ(m_log, "compact a;compact s;");
    stack->Close();
}

// The buttons register as first, withdrawn, second. With the middle one taken out again, the walk
// from the end tells second and then first.
TEST_F(StackControlCalls, AGoingMenuStackIsForgottenByItsButtonsLastFirst)
{
    NewMainStack("Main", 1);
    ZRStack* menu = NewMainStack("Menu", 1);
    MenuOwner first(&m_log, "first");
    MenuOwner second(&m_log, "second");
    MenuOwner withdrawn(&m_log, "withdrawn");
    menu->RegisterMenuButton(&first);
    menu->RegisterMenuButton(&withdrawn);
    menu->RegisterMenuButton(&second);
    menu->UnregisterMenuButton(&withdrawn);
    ASSERT_TRUE(menu->Delete(false));
    // Checked before the pool is flushed, which shows that the buttons are told during Delete
    // itself.
    EXPECT_EQ(m_log, "second forgets Menu;first forgets Menu;");
    menu->DetachPool(false);
    ZRDeletionPoolsFlush();
}
