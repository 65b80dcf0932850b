// What fields and buttons keep for each card on its way between controls: taken and given by
// cards being copied (through groups), dropped for cards that no longer show the control, and
// cut down to one card's when a control comes from another stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/field.h"
#include "controls/group.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "stack_fixture.h"

namespace {

struct Hilite {
    uint32_t cardId;
    bool hilite;
    bool operator==(const Hilite&) const = default;
};

// Copies the records in the order the button keeps them, so a comparison with the result checks
// that order as well as the contents.
std::vector<Hilite> HilitesOf(const ZRButton& button)
{
    std::vector<Hilite> hilites;
    for (const ZRButtonCardHilite& record : button.GetCardHilites())
        hilites.push_back({record.cardId, record.hilite});
    return hilites;
}

std::vector<uint32_t> TextIdsOf(const ZRField& field)
{
    std::vector<uint32_t> ids;
    for (const ZRCardData& data : field.GetCardData())
        ids.push_back(data.GetId());
    return ids;
}

class CardDataTransfer : public StackTest {
protected:
    // The ASSERT macros return from the function they stand in, so a failure here ends this helper
    // while the calling test carries on.
    static void SetText(ZRField* field, uint32_t cardId, const char* text)
    {
        ZRAutoRef<ZRStringRef> string;
        ASSERT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        ASSERT_TRUE(field->SetText(cardId, string.Get()));
    }
    // EXPECT is used because the ASSERT macros can't stand in a function that returns a value.
    static std::string TextOf(ZRField* field, uint32_t cardId)
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(field->CopyText(cardId, text.Out()));
        return ZRStringGetCString(text.Get());
    }
    // A background group on the stack's first card holding a field and a button, each keeping
    // its own text and hilite for each card.
    ZRGroup* NewBackground(ZRStack* stack, ZRField** field, ZRButton** button)
    {
        // The field goes in before the button, and the copied-card test relies on this: it takes
        // the group's first control as the field and the next one as the button.
        ZRGroup* group = NewFlaggedGroup(stack, kZRGroupFlagShared);
        *field = new ZRField();
        (*field)->SetId(stack->NewId());
        *button = new ZRButton();
        (*button)->SetId(stack->NewId());
        (*button)->SetFlag(false, kZRButtonFlagSharedHilite);
        group->AddControl(*field);
        group->AddControl(*button);
        stack->GetCards()->AddObject(group);
        return group;
    }
};

}  // namespace

// Each case starts from a new button, since a take that isn't a copy removes the record. The
// share's record id tells whose hilite was handed over: the asked card's, or 0 when the button
// shares one hilite.
TEST_F(CardDataTransfer, AButtonHandsOverItsHiliteForACard)
{
    struct Case {
        const char* name;
        bool shared;
        bool copy;
        uint32_t cardId;
        Hilite taken;
        std::vector<Hilite> left;
    };
    // The button keeps {0: true, 7: true, 8: false}.
    const std::vector<Case> cases = {
        {"given up", false, false, 7, {7, true}, {{0, true}, {8, false}}},
        {"copied", false, true, 7, {7, true}, {{0, true}, {7, true}, {8, false}}},
        {"card 0 is only ever copied", false, false, 0, {0, true}, {{0, true}, {7, true}, {8, false}}},
        {"a card it never had", false, false, 9, {9, false}, {{0, true}, {7, true}, {8, false}}},
        {"shared: the one of every card", true, false, 8, {0, true}, {{0, true}, {7, true}, {8, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRButton button;
        button.SetFlag(false, kZRButtonFlagSharedHilite);
        button.SetHilite(0, true);
        button.SetHilite(7, true);
        button.SetHilite(8, false);
        // The case's flag is applied after the three records exist, so the shared case has
        // per-card records underneath and can check that taking leaves them alone.
        button.SetFlag(c.shared, kZRButtonFlagSharedHilite);
        if (c.shared)
            button.SetHilite(0, true);
        ZRCardShareList shares;
        // The shared case asks for card 8, whose own hilite is off, and expects {0, true}, so an
        // answer from card 8's record would fail. Card 9 has no record, yet a share with the
        // hilite off still comes out; a control that added nothing would shift the shares of the
        // controls after it.
        ASSERT_TRUE(button.TakeCardData(c.cardId, c.copy, &shares));
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_EQ((Hilite{shares.front().record.GetId(), shares.front().hilite}), c.taken);
        EXPECT_EQ(HilitesOf(button), c.left);
    }
}

// One call uses up one share. The button drops what it had for the card and adds the new record at
// the end: {5: false, 6: true} becomes {6: true, 5: true}. The ids 99 and 98 inside the shares
// play no part in where the hilites land.
TEST_F(CardDataTransfer, AButtonTakesTheFrontShareForACard)
{
    ZRButton button;
    button.SetFlag(false, kZRButtonFlagSharedHilite);
    button.SetHilite(5, false);
    button.SetHilite(6, true);
    ZRCardShareList shares;
    shares.push_back({ZRCardData(99), true});
    shares.push_back({ZRCardData(98), false});
    button.SetCardData(&shares, 5);
    EXPECT_EQ(HilitesOf(button), (std::vector<Hilite>{{6, true}, {5, true}}));
    ASSERT_EQ(shares.size(), 1u);  // the next control's share stays
    // With the flag on, the second share goes to record 0 although card 6 is named, so card 6
    // keeps its own hilite and {0, false} is appended.
    button.SetFlag(true, kZRButtonFlagSharedHilite);
    button.SetCardData(&shares, 6);
    EXPECT_EQ(HilitesOf(button), (std::vector<Hilite>{{6, true}, {5, true}, {0, false}}));
    EXPECT_TRUE(shares.empty());
    button.SetCardData(&shares, 6);  // nothing left to take
    EXPECT_EQ(HilitesOf(button).size(), 3u);
}

TEST_F(CardDataTransfer, AFieldHandsOverItsTextForACard)
{
    ZRField field;
    SetText(&field, 7, "seven");
    SetText(&field, 8, "eight");

    ZRCardShareList shares;
    ASSERT_TRUE(field.TakeCardData(7, true, &shares));
    EXPECT_EQ(TextIdsOf(field), (std::vector<uint32_t>{7, 8}));
    ASSERT_TRUE(field.TakeCardData(8, false, &shares));
    EXPECT_EQ(TextIdsOf(field), std::vector<uint32_t>{7});
    ASSERT_TRUE(field.TakeCardData(9, false, &shares));
    ASSERT_EQ(shares.size(), 3u);

    // Given back in order, each for another card; each goes to the head of the records.
    ZRField other;
    other.SetCardData(&shares, 20);
    other.SetCardData(&shares, 21);
    other.SetCardData(&shares, 22);
    // A field puts a new record first while a button appends it, so 20, 21, 22 come out reversed
    // here.
    EXPECT_EQ(TextIdsOf(other), (std::vector<uint32_t>{22, 21, 20}));
    EXPECT_EQ(TextOf(&other, 20), "seven");
    EXPECT_EQ(TextOf(&other, 21), "eight");
    EXPECT_EQ(TextOf(&other, 22), "");
    // What the field had for a card is replaced, not doubled.
    shares.push_back({ZRCardData(0), false});
    // The share's own id 0 has no special meaning to a field whose text isn't shared: the empty
    // record becomes card 20's, "seven" is lost, and 20 moves from last place to first.
    other.SetCardData(&shares, 20);
    EXPECT_EQ(TextIdsOf(other), (std::vector<uint32_t>{20, 22, 21}));
    EXPECT_EQ(TextOf(&other, 20), "");
}

// While the text is shared, a take leaves it in the field, even when no copy was asked for, and
// hands out a placeholder with id 0. When a share comes back, that id decides: 0 is used up
// without effect, another id replaces the shared text.
TEST_F(CardDataTransfer, ASharedTextStaysWhereItIs)
{
    ZRField field;
    field.SetFlag(true, kZRFieldFlagSharedText);
    SetText(&field, 0, "for all");
    ZRCardShareList shares;
    ASSERT_TRUE(field.TakeCardData(7, false, &shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares.front().record.GetId(), 0u);
    EXPECT_EQ(TextOf(&field, 0), "for all");
    field.SetCardData(&shares, 7);  // the stand-in comes back: nothing changes
    EXPECT_TRUE(shares.empty());
    EXPECT_EQ(TextIdsOf(field), std::vector<uint32_t>{0});
    EXPECT_EQ(TextOf(&field, 0), "for all");

    ZRField other;
    SetText(&other, 0, "copied");
    ASSERT_TRUE(other.TakeCardData(0, true, &shares));
    // The list was emptied above, so the front share is the one just copied. Left at id 0 it would
    // count as the placeholder and the field would keep "for all".
    shares.front().record.SetId(3);  // a real text for one card becomes the shared one
    field.SetCardData(&shares, 7);
    EXPECT_EQ(TextIdsOf(field), std::vector<uint32_t>{0});
    EXPECT_EQ(TextOf(&field, 0), "copied");
}

// Unshared controls keep record 0 and those of cards that hold the background. Shared ones keep
// record 0 alone, so even the first card's own record goes.
TEST_F(CardDataTransfer, PruningDropsCardsThatNoLongerShowTheControl)
{
    struct Case {
        const char* name;
        bool shared;
        std::vector<uint32_t> left;  // in terms of: 0, the first card, the second, a gone card
    };
    // The numbers are positions in the ids vector below, because card ids aren't known until the
    // stack is built: {0, 1} stands for card 0 and the first card's id.
    static const Case kCases[] = {
        {"own per card", false, {0, 1}},
        {"shared", true, {0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStack* stack = NewMainStack("Main", 2);
        ZRCard* first = stack->GetCards();
        ZRCard* second = first->Next<ZRCard>();
        ZRField* field = nullptr;
        ZRButton* button = nullptr;
        NewBackground(stack, &field, &button);  // on the first card only
        const std::vector<uint32_t> ids = {0, first->GetId(), second->GetId(), 4321};
        // Card 0 (the shared record) is reached only while the text and hilite are shared.
        field->SetFlag(true, kZRFieldFlagSharedText);
        SetText(field, 0, "text");
        field->SetFlag(false, kZRFieldFlagSharedText);
        button->SetFlag(true, kZRButtonFlagSharedHilite);
        button->SetHilite(0, true);
        button->SetFlag(false, kZRButtonFlagSharedHilite);
        for (uint32_t id : ids) {
            if (id != 0) {
                SetText(field, id, "text");
                button->SetHilite(id, true);
            }
        }
        field->SetFlag(c.shared, kZRFieldFlagSharedText);
        button->SetFlag(c.shared, kZRButtonFlagSharedHilite);

        // This call does the pruning. The second card's record goes because the background was
        // never added to that card.
        stack->NotifyControlsRecursive();
        std::vector<uint32_t> expected;
        for (uint32_t index : c.left)
            expected.push_back(ids[index]);
        EXPECT_EQ(TextIdsOf(*field), expected);
        std::vector<uint32_t> hiliteIds;
        for (const Hilite& hilite : HilitesOf(*button))
            hiliteIds.push_back(hilite.cardId);
        EXPECT_EQ(hiliteIds, expected);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

// The background sits on two cards with different texts, so a share from the wrong card shows up.
// Within one stack the clone refers to the existing group, whose field gains a record; in another
// stack the group is duplicated and its controls keep the copied card's record alone.
TEST_F(CardDataTransfer, ACopiedCardGivesItsControlsTheSourceCardsShare)
{
    struct Case {
        const char* name;
        bool otherStack;
    };
    static constexpr Case kCases[] = {{"same stack", false}, {"another stack", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStack* stack = NewMainStack("Main", 2);
        ZRStack* other = NewMainStack("Other", 1);
        other->SetId(2000);
        ZRStack* target = c.otherStack ? other : stack;
        ZRCard* source = stack->GetCards();
        ZRCard* second = source->Next<ZRCard>();
        ZRField* field = nullptr;
        ZRButton* button = nullptr;
        ZRGroup* group = NewBackground(stack, &field, &button);
        second->AddObject(group);
        SetText(field, source->GetId(), "source text");
        SetText(field, second->GetId(), "second text");
        button->SetHilite(source->GetId(), true);

        ZRCard* copy = source->Clone(true, true, target);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->GetObjectIds().size(), 1u);
        auto* copiedGroup =
            static_cast<ZRGroup*>(target->GetObjectById(kZRObjectTypeAnyControl, copy->GetObjectIds()[0], false));
        ASSERT_NE(copiedGroup, nullptr);
        auto* copiedField = static_cast<ZRField*>(copiedGroup->GetControls());
        auto* copiedButton = copiedField->Next<ZRButton>();
        EXPECT_EQ(TextOf(copiedField, copy->GetId()), "source text");
        EXPECT_TRUE(copiedButton->GetHilite(copy->GetId()));
        if (c.otherStack) {
            // Its new stack has no other card of the source's.
            EXPECT_EQ(TextIdsOf(*copiedField), std::vector<uint32_t>{copy->GetId()});
            EXPECT_EQ(HilitesOf(*copiedButton), (std::vector<Hilite>{{copy->GetId(), true}}));
        } else {
            EXPECT_EQ(copiedField, field);
            EXPECT_EQ(TextOf(field, source->GetId()), "source text");
            EXPECT_EQ(TextOf(field, second->GetId()), "second text");
            EXPECT_TRUE(button->GetHilite(source->GetId()));
        }
        delete ZRdispatcher->RemoveMainStack(other);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

// MakeCardDataShared gets the id of the card shown in the source and leaves a control at most one
// record, moved to the current card of the group's present stack. With 8 shown, {7: "seven", 8:
// "eight"} becomes {current: "eight"}. With the flags on, record 0 survives under its own id.
TEST_F(CardDataTransfer, ACopyFromAnotherStackKeepsTheShownCardsShareForItsCurrentCard)
{
    struct Case {
        const char* name;
        bool shared;
        uint32_t shownId;
        const char* text;
        bool hilite;
    };
    // The source kept "seven"/on for card 7 and "eight"/off for card 8 (and, shared, "all"/on).
    static const Case kCases[] = {
        {"the shown card's", false, 8, "eight", false},
        {"none when the shown card has none", false, 99, "", false},
        {"shared", true, 8, "all", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStack* stack = NewMainStack("Target", 1);
        const uint32_t current = stack->GetCurrentCard()->GetId();
        ZRField* field = nullptr;
        ZRButton* button = nullptr;
        NewBackground(stack, &field, &button);
        SetText(field, 7, "seven");
        SetText(field, 8, "eight");
        button->SetHilite(7, true);
        button->SetHilite(8, false);
        // Turned on even for the unshared cases, so that they too start with a record 0 and show
        // that it is dropped.
        field->SetFlag(true, kZRFieldFlagSharedText);
        button->SetFlag(true, kZRButtonFlagSharedHilite);
        SetText(field, 0, "all");
        button->SetHilite(0, true);
        field->SetFlag(c.shared, kZRFieldFlagSharedText);
        button->SetFlag(c.shared, kZRButtonFlagSharedHilite);

        static_cast<ZRGroup*>(field->GetParent())->MakeCardDataShared(c.shownId);
        const uint32_t keptId = c.shared ? 0 : current;
        const bool none = c.shownId == 99;
        EXPECT_EQ(TextIdsOf(*field), none ? std::vector<uint32_t>{} : std::vector<uint32_t>{keptId});
        // The outer parentheses are for the preprocessor, which would otherwise split the macro's
        // arguments at the comma inside the braces.
        EXPECT_EQ(HilitesOf(*button), (none ? std::vector<Hilite>{} : std::vector<Hilite>{{keptId, c.hilite}}));
        EXPECT_EQ(TextOf(field, current), c.text);
        EXPECT_EQ(button->GetHilite(current), c.hilite);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}
