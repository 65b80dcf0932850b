// Controls given their place: the layer order of a card's and a group's children as they move
// within and between owners, and new or copied controls placed on their owner with new ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/group.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "objects/object_pointer.h"
#include "syntax/property_code.h"
#include "stack_fixture.h"

namespace {

// The helpers turn a layer order into a short string of one-letter names, bottom first, so that a
// whole arrangement is checked with one comparison. Layers follows the card's references, Members
// walks the controls a group owns, and InRing tells whether the stack itself holds a control.
class ControlPlacement : public StackTest {
protected:
    // The names of the card's controls, bottom first.
    static std::string Layers(ZRCard* card)
    {
        std::string names;
        ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            names += Name(reference->GetObject());
            return true;
        });
        return names;
    }
    static std::string Members(ZRGroup* group)
    {
        std::string names;
        ZRRingForEach(group->GetControls(), [&](ZRControl* control) { return names += Name(control), true; });
        return names;
    }
    static std::string Name(ZRObject* object)
    {
        // A reference that finds no object shows up as a question mark in the layer string, so the
        // comparison fails visibly instead of the helper crashing.
        if (object == nullptr)
            return "?";
        ZRAutoRef<ZRStringRef> name;
        EXPECT_TRUE(object->GetName(kZRPropertyShortName, name.Out()));
        return TextOf(name.Get());
    }
    static std::string TextOf(ZRStringRef string)
    {
        std::string text;
        // Each character is narrowed to a char, which is enough for the plain ASCII names used
        // here.
        for (uint32_t i = 0; i < ZRStringGetLength(string); ++i)
            text += char(ZRStringGetCharAtIndex(string, i));
        return text;
    }
    static bool InRing(ZRStack* stack, ZRControl* control)
    {
        // The walk stops and returns false as soon as the callback returns false, which happens at
        // the wanted control; the negation turns that early stop into "found".
        return !ZRRingForEach(stack->GetControls(), [control](ZRControl* c) { return c != control; });
    }
};

}  // namespace

TEST_F(ControlPlacement, ACardReordersItsControls)
{
    // A null before means the top. The expected layers read from bottom to top, starting each time
    // from "abc".
    struct Case { const char* moved; const char* before; const char* layers; };
    static constexpr Case kCases[] = {
        {"c", "a", "cab"},   // to the bottom
        {"a", nullptr, "bca"},  // to the top
        {"a", "c", "bac"},
        {"b", "b", "abc"},   // before itself: nothing moves
        {"c", "c", "abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.moved << " before " << (c.before ? c.before : "none"));
        ZRStack* stack = NewMainStack("s", 1);
        ZRCard* card = stack->GetCards();
        ZRControl* controls[3];
        for (int i = 0; i < 3; ++i)
            card->AddObject(controls[i] = NewControl(stack, kZRObjectTypeButton, uint32_t(10 + i),
                                                     std::string(1, char('a' + i)).c_str()));
        // Maps a one-letter name to its control, "c" to controls[2], and passes null through as
        // null.
        auto named = [&](const char* name) { return name == nullptr ? nullptr : controls[name[0] - 'a']; };
        card->RelayerChild(named(c.moved), named(c.before));
        EXPECT_EQ(Layers(card), c.layers);
        // Controls are numbered from 1 at the bottom, so number 1 is the first letter of the
        // expected string.
        EXPECT_EQ(card->GetNthControl(1), named(std::string(1, c.layers[0]).c_str()));
    }
}

TEST_F(ControlPlacement, AControlMovesBetweenCardAndGroup)
{
    ZRStack* stack = NewMainStack("s", 1);
    ZRCard* card = stack->GetCards();
    TestControl* a = NewControl(stack, kZRObjectTypeButton, 10, "a");
    TestControl* b = NewControl(stack, kZRObjectTypeField, 11, "b");
    ZRGroup* group = NewFlaggedGroup(stack, kZRGroupFlagCardGroup);
    // Layers builds its string from names, so the group needs one to appear as "g".
    ASSERT_TRUE(group->SetNameFromCString("g"));
    card->AddObject(a);
    card->AddObject(b);
    card->AddObject(group);

    // A move between owners takes two steps: the old owner lets go first, then the new one inserts
    // the control, with null placing it on top.
    card->RemoveChild(b);
    group->InsertChild(b, nullptr);
    EXPECT_EQ(b->GetParent(), group);
    // A group's member hangs in the group's ring and must no longer be in the stack's.
    EXPECT_FALSE(InRing(stack, b));
    card->RemoveChild(a);
    group->InsertChild(a, b);
    EXPECT_EQ(Members(group), "ab");
    EXPECT_EQ(Layers(card), "g");
    // The card's numbering goes into groups: the group is 1, its bottom member a is 2 and b is 3.
    EXPECT_EQ(card->GetNthControl(2), a);

    group->RelayerChild(a, nullptr);
    EXPECT_EQ(Members(group), "ba");
    group->RemoveChild(b);
    card->InsertChild(b, group);
    EXPECT_EQ(b->GetParent(), card);
    // Back on the card, the control has to return to the stack's ring, since the card itself holds
    // references.
    EXPECT_TRUE(InRing(stack, b));
    EXPECT_EQ(Layers(card), "bg");
    EXPECT_EQ(Members(group), "a");
}

TEST_F(ControlPlacement, AttachingGivesAPlaceAndNewIds)
{
    ZRStack* stack = NewMainStack("s", 1);
    stack->SetRect(ZRRectangle{0, 0, 400, 300});
    ZRCard* card = stack->GetCards();
    stack->SetCurrentCard(card);

    struct Case { ZRControlPlacement placement; ZRRectangle from; ZRRectangle placed; };
    // A position of -1, -1 marks a control not placed yet. In the 400 x 300 stack it is centred at
    // (400 - 128) / 2 = 136 and (300 - 32) / 2 = 134. The offset placement adds 32 to both
    // coordinates, so 5, 6 becomes 37, 38.
    static constexpr Case kCases[] = {
        {kZRControlPlaceCentred, {-1, -1, 128, 32}, {136, 134, 128, 32}},  // centred on the card
        {kZRControlPlaceCentred, {5, 6, 10, 10}, {5, 6, 10, 10}},          // already placed
        {kZRControlPlaceOffset, {5, 6, 10, 10}, {37, 38, 10, 10}},
        {kZRControlPlaceAsIs, {-1, -1, 128, 32}, {-1, -1, 128, 32}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "placement " << c.placement);
        auto* group = new ZRGroup();
        group->SetRect(c.from);
        group->SetParent(card);
        auto* inner = new TestControl(kZRObjectTypeButton);
        // A fixed id makes it possible to see that the member inside the copied group gets a new
        // id too, not just the group.
        inner->SetId(77);
        inner->SetRect(c.from);
        group->SetControls(inner);
        group->SetRect(c.from);
        // The second argument is true for the offset case alone, and that is the one copy expected
        // to be invisible below.
        ZRControl* copy = group->CloneAndAttach(c.placement, c.placement == kZRControlPlaceOffset);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetRect(), c.placed);
        EXPECT_NE(copy->GetId(), 0u);
        auto* copied = static_cast<ZRGroup*>(copy)->GetControls();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied->GetId(), 77u);
        EXPECT_NE(copied->GetId(), copy->GetId());
        EXPECT_EQ(copy->GetParent(), card);
        EXPECT_TRUE(InRing(stack, copy));
        EXPECT_EQ(card->GetObjectIds().back(), copy->GetId());  // on top
        EXPECT_EQ(copy->GetFlag(kZRObjectFlagVisible), c.placement != kZRControlPlaceOffset);
        // The source was pointed at the card but never added to it, so the link is taken off
        // before the group is deleted.
        group->SetParent(nullptr);
        delete group;
    }
}
