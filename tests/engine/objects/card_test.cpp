// New cards: a copy of a card in its own stack or another, and a new blank card.
#include <gtest/gtest.h>

#include <vector>

#include "controls/group.h"
#include "stack_fixture.h"

namespace {

// The tests clone a card through ZRCard::Clone and compare the ids the copy holds with the
// source's. The stack's control count shows which controls were duplicated and which are shared: a
// shared one adds nothing to the ring.
class CardClone : public StackTest {
protected:
    static uint32_t CountControls(ZRStack* stack)
    {
        uint32_t count = 0;
        // The callback returns true through the comma expression because a false result would end
        // the walk at the first control.
        ZRRingForEach(stack->GetControls(), [&](ZRControl*) { return ++count, true; });
        return count;
    }
};

}  // namespace

TEST_F(CardClone, ACopyKeepsSharedGroupsInItsStackAndCopiesTheRest)
{
    struct Case {
        const char* name;
        bool otherStack;
    };
    static constexpr Case kCases[] = {{"same stack", false}, {"another stack", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStack* stack = NewMainStack("Main", 1);
        ZRStack* other = NewMainStack("Other", 1);
        other->SetId(2000);  // ids of its own, apart from the source's
        ZRStack* target = c.otherStack ? other : stack;
        ZRCard* source = stack->GetCurrentCard();
        ZRGroup* shared = NewFlaggedGroup(stack, kZRGroupFlagShared);
        TestControl* button = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");
        source->AddObject(shared);
        source->AddObject(button);
        source->AddObject(button);  // placed once
        // Counted after the source's controls are in place and before the clone, so the difference
        // later is the clone's own work.
        uint32_t targetControls = CountControls(target);

        ZRCard* copy = source->Clone(true, true, target);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(target->GetCurrentCard(), copy);
        EXPECT_EQ(copy->GetParent(), target);
        ASSERT_EQ(copy->GetObjectIds().size(), 2u);
        // In the same stack the copy refers to the very same shared group, so the ids match; in
        // another stack the group has to be duplicated under a new id.
        EXPECT_EQ(copy->GetObjectIds()[0] == shared->GetId(), !c.otherStack);
        EXPECT_NE(copy->GetObjectIds()[1], button->GetId());
        // Within one stack just the button is duplicated, which adds 1; another stack needs its
        // own group as well, which adds 2.
        EXPECT_EQ(CountControls(target), targetControls + (c.otherStack ? 2u : 1u));
        for (uint32_t id : copy->GetObjectIds()) {
            ZRControl* control = target->GetObjectById(kZRObjectTypeAnyControl, id, false);
            ASSERT_NE(control, nullptr);
            if (control != shared) {  // a shared group kept stays on the card that shows it
                EXPECT_EQ(control->GetParent(), target);
            }
        }
        EXPECT_NE(copy->GetId(), source->GetId());
        // RemoveMainStack unlinks the stack and hands it back for deletion, so the next case can
        // reuse both names.
        delete ZRdispatcher->RemoveMainStack(other);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(CardClone, ANewBlankCardSharesOnlyTheBackgrounds)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* current = stack->GetCurrentCard();
    ZRGroup* background = NewFlaggedGroup(stack, 0);
    ZRGroup* cardGroup = NewFlaggedGroup(stack, kZRGroupFlagCardGroup);
    TestControl* button = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");
    current->AddObject(cardGroup);
    current->AddObject(background);
    current->AddObject(button);
    // The test puts nothing on the template, so the background id found on the blank card must
    // come from the target stack.
    ZRtemplatecard = new ZRCard();
    uint32_t controls = CountControls(stack);

    ZRCard* blank = ZRtemplatecard->Clone(true, false, stack);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->GetObjectIds(), std::vector<uint32_t>{background->GetId()});
    EXPECT_EQ(stack->GetCurrentCard(), blank);
    // The new card goes in directly after the card that was current, and becomes current itself.
    EXPECT_EQ(current->Next<ZRCard>(), blank);
    EXPECT_EQ(CountControls(stack), controls);
}

TEST_F(CardClone, AReferenceToAGoneControlIsDropped)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* source = stack->GetCurrentCard();
    TestControl* button = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");
    source->AddObject(button);
    // The button leaves the stack's ring before it is deleted, so the ring holds no freed pointer.
    // The test does not take it off the card by hand; Clone has to cope with an id that finds no
    // control.
    stack->RemoveControl(button);
    delete button;
    ZRCard* copy = source->Clone(true, true, stack);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetObjectIds().empty());
}
