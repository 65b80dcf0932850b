// The edit-mode selection: which selections a new object joins and which it replaces, objects
// that are deleted or closed while selected, and the busy mark of a paste.
#include <gtest/gtest.h>

#include "object_fixture.h"
#include "objects/selected_list.h"

namespace {

// Two stacks, each with a card holding two buttons.
struct Tree {
    TestObject* stacks[2];
    TestObject* cards[2];
    TestObject* buttons[2][2];

    // Each object is adopted by its parent, which gives the selection an owner chain to tell the
    // two stacks apart.
    Tree()
    {
        for (int s = 0; s < 2; ++s) {
            stacks[s] = new TestObject(kZRObjectTypeStack);
            cards[s] = stacks[s]->Adopt(new TestObject(kZRObjectTypeCard));
            for (int b = 0; b < 2; ++b)
                buttons[s][b] = cards[s]->Adopt(new TestObject(kZRObjectTypeButton));
        }
    }
    // The selection is global, so it is emptied while its objects still exist and the next case
    // starts with none.
    ~Tree()
    {
        ZRselected.Clear(false);
        delete stacks[0];
        delete stacks[1];
    }
};

}  // namespace

using SelectedListTest = ObjectTest;

// Adding joins the selection when its first object is a control in the same stack; otherwise the
// new object replaces it. That makes order matter: a card after a button gives 2, a button after a
// card gives 1. Adding the same button twice keeps one entry.
TEST_F(SelectedListTest, AnotherStackOrANonControlPrimaryReplacesTheSelection)
{
    enum Pick { kButton00, kButton01, kButton10, kCard0, kStack0 };
    struct Case { const char* name; Pick first; Pick second; uint32_t count; };
    static constexpr Case kCases[] = {
        {"two buttons of one card", kButton00, kButton01, 2},
        {"a button of another stack", kButton00, kButton10, 1},
        {"a button after a card", kCard0, kButton00, 1},
        {"a card after a stack", kStack0, kCard0, 1},
        {"a card after a button", kButton00, kCard0, 2},
        {"the same button twice", kButton00, kButton00, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        auto pick = [&](Pick p) -> ZRObject* {
            switch (p) {
            case kButton00: return tree.buttons[0][0];
            case kButton01: return tree.buttons[0][1];
            case kButton10: return tree.buttons[1][0];
            case kCard0: return tree.cards[0];
            case kStack0: return tree.stacks[0];
            }
            return nullptr;
        };
        ZRObject* first = pick(c.first);
        ZRObject* second = pick(c.second);
        ASSERT_TRUE(ZRselected.Add(first, false));
        ASSERT_TRUE(ZRselected.Add(second, false));
        EXPECT_EQ(ZRselected.Count(), c.count);
        // The first object picked stays primary when the second joins it; after a replacement the
        // second leads.
        EXPECT_EQ(ZRselected.GetFirst(), c.count == 2 ? first : second);
        EXPECT_TRUE(second->GetState(kZRObjectStateSelected));
        // A replaced object must lose its selected state too, except where both picks are the same
        // button.
        EXPECT_EQ(first->GetState(kZRObjectStateSelected), c.count == 2 || first == second);
    }
}

// Deletion alone takes an object off the list, with no call to Remove. The next one moves up to be
// first, and GetFirst answers null once none is left.
TEST_F(SelectedListTest, DeletedObjectsDropOut)
{
    auto* first = new TestObject(kZRObjectTypeButton);
    auto* second = new TestObject(kZRObjectTypeButton);
    ASSERT_TRUE(ZRselected.Add(first, false));
    ASSERT_TRUE(ZRselected.Add(second, false));
    delete first;
    EXPECT_EQ(ZRselected.Count(), 1u);
    EXPECT_EQ(ZRselected.GetFirst(), second);
    delete second;
    EXPECT_EQ(ZRselected.GetFirst(), nullptr);
    EXPECT_TRUE(ZRselected.GetObjects().empty());
}

TEST_F(SelectedListTest, RemoveAndClearDeselect)
{
    Tree tree;
    ASSERT_TRUE(ZRselected.Add(tree.buttons[0][0], false));
    ASSERT_TRUE(ZRselected.Add(tree.buttons[0][1], false));
    ZRselected.Remove(tree.buttons[0][0], false);
    EXPECT_FALSE(tree.buttons[0][0]->GetState(kZRObjectStateSelected));
    EXPECT_EQ(ZRselected.GetFirst(), tree.buttons[0][1]);
    ZRselected.Remove(tree.buttons[1][0], false);  // not selected: nothing happens
    EXPECT_EQ(ZRselected.Count(), 1u);

    // A paste fills the selection while it is busy: clearing then keeps it.
    ZRselected.SetBusy(true);
    ZRselected.Clear(false);
    EXPECT_EQ(ZRselected.Count(), 1u);
    // The mark has to come off before the end: the Clear in Tree's destructor would otherwise keep
    // the button selected while its stack is deleted.
    ZRselected.SetBusy(false);
    ZRselected.Clear(false);
    EXPECT_EQ(ZRselected.Count(), 0u);
    EXPECT_FALSE(tree.buttons[0][1]->GetState(kZRObjectStateSelected));
}
