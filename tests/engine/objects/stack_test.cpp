// Stacks: the new stack's record, the first card from the template card, card lookups by ordinal,
// id and name under the filters, and moving and removing cards.
#include <gtest/gtest.h>

#include <string>

#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "stack_fixture.h"

namespace {

// A missing object reads as "none", so a failed lookup can stand in the same table column as a
// card name.
std::string NameOf(const ZRObject* object)
{
    if (object == nullptr)
        return "none";
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(ZRNameGetString(object->GetName()), &length);
    return std::string(text, length);
}

class StackRecord : public StackTest {};

}  // namespace

TEST_F(StackRecord, ANewStackHasTheStartingRecord)
{
    ZRStack stack;
    EXPECT_EQ(stack.GetId(), 1001u);
    EXPECT_EQ(stack.GetRect(), (ZRRectangle{0, 0, 256, 256}));
    EXPECT_EQ(stack.GetDecorations(), 543);
    EXPECT_TRUE(stack.GetFlag(kZRStackFlagResizable));
    EXPECT_TRUE(stack.GetFlag(kZRObjectFlagVisible));
    EXPECT_TRUE(stack.GetFlag(kZRObjectFlagOpaque));
    EXPECT_EQ(stack.GetMode(), kZRStackModeClosed);
    EXPECT_EQ(stack.GetCards(), nullptr);
    EXPECT_EQ(stack.GetIdCache(), nullptr);
    // The id doubles as the counter for new objects: it is raised first and then handed out, so
    // 1001 gives 1002.
    EXPECT_EQ(stack.NewId(), 1002u);
}

TEST_F(StackRecord, IdsPastTheLastIdAreFreeOnesNotWrapped)
{
    // A stack file may carry a counter at the last id; new objects must not get 0 or an id in use.
    ZRStack* stack = NewMainStack("S", 0);
    ZRCard* first = AppendCard(stack, "c1");
    // Ids 1 and 3 go to cards and 2 to a control, so the search for a free id has to look at both
    // kinds of object. The first gap is then 4.
    first->SetId(1);
    AppendCard(stack, "c2")->SetId(3);
    NewControl(stack, kZRObjectTypeButton, 2, "b");
    // Adding one to this counter would wrap round to 0, so NewId has to search instead.
    stack->SetId(UINT32_MAX);
    const uint32_t fresh = stack->NewId();
    EXPECT_EQ(fresh, 4u);
    // With 4 now in use, the next search goes on to 5. An id counts as taken once an object
    // carries it, not when it is handed out.
    AppendCard(stack, "c3")->SetId(fresh);
    EXPECT_EQ(stack->NewId(), 5u);
    // The counter stays at the last id, so later calls search again too.
    EXPECT_EQ(stack->GetId(), UINT32_MAX);
}

TEST_F(StackRecord, AStackWithoutCardsGetsACopyOfTheTemplateCard)
{
    ZRtemplatecard = new ZRCard();
    ASSERT_TRUE(ZRtemplatecard->SetNameFromCString("template"));
    ZRStack* stack = NewMainStack("S");
    // The stack has no card yet. Asking for the current one creates it, as a copy of the template,
    // so the template itself stays outside the stack.
    ZRCard* card = stack->GetChildCard(kZRSelectorThis, nullptr, kZRObjectTypeCard);
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card, ZRtemplatecard);
    EXPECT_EQ(NameOf(card), "template");
    EXPECT_EQ(card->GetParent(), stack);
    EXPECT_EQ(stack->GetCurrentCard(), card);
    EXPECT_EQ(stack->GetCards(), card);
    // The card takes the stack's next id, so that names and error reports can tell it apart.
    EXPECT_EQ(card->GetId(), 1002u);
    EXPECT_EQ(stack->GetId(), 1002u);
    // A lookup of another kind finds nothing.
    EXPECT_EQ(stack->GetChildCard(kZRSelectorThis, nullptr, kZRObjectTypeStack), nullptr);
}

TEST_F(StackRecord, OrdinalsCountTheCardsThatPassTheFilter)
{
    struct Case {
        uint32_t cards;
        uint32_t selector;
        const char* expected;
    };
    // The middle card is at the count halved and rounded down, counted from zero: 5 and 4 cards
    // both give index 2, which is c3, and a single card gives index 0, c1. Ordinals are offsets
    // from kZRSelectorFirst, so adding 4 reaches c5 and adding 5 runs past the end.
    static constexpr Case kCases[] = {
        {5, kZRSelectorMiddle, "c3"}, {4, kZRSelectorMiddle, "c3"},   {5, kZRSelectorFirst, "c1"},
        {5, kZRSelectorLast, "c5"},   {5, kZRSelectorFirst + 4, "c5"}, {5, kZRSelectorFirst + 5, "none"},
        {1, kZRSelectorMiddle, "c1"}, {3, kZRSelectorThis, "c1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.cards << " cards, selector " << c.selector);
        // Each row gets its own stack, deleted at the end of the row, so neither the cards nor the
        // current card carry over.
        ZRStack* stack = NewMainStack("S", c.cards);
        EXPECT_EQ(NameOf(stack->GetChildCard(c.selector, nullptr, kZRObjectTypeCard)), c.expected);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(StackRecord, NextAndPreviousWrapAndSkipFilteredCards)
{
    ZRStack* stack = NewMainStack("S", 4);
    ZRCard* last = stack->GetChildCard(kZRSelectorLast, nullptr, kZRObjectTypeCard);
    // With c4 current, next has to wrap round to c1, while previous is simply c3.
    stack->SetCurrentCard(last);
    EXPECT_EQ(NameOf(stack->GetChildCard(kZRSelectorNext, nullptr, kZRObjectTypeCard)), "c1");
    EXPECT_EQ(NameOf(stack->GetChildCard(kZRSelectorPrevious, nullptr, kZRObjectTypeCard)), "c3");

    // Only marked cards count: c2 is the only one.
    stack->GetChildCard(kZRSelectorFirst + 1, nullptr, kZRObjectTypeCard)->SetFlag(true, kZRCardFlagMarked);
    stack->SetMarkedFilter();
    // The current card c4 is not marked itself. The search still starts from it and goes round the
    // ring until it meets c2.
    EXPECT_EQ(NameOf(stack->GetChildCard(kZRSelectorNext, nullptr, kZRObjectTypeCard)), "c2");
    EXPECT_EQ(NameOf(stack->GetChildCard(kZRSelectorFirst, nullptr, kZRObjectTypeCard)), "c2");
    EXPECT_EQ(NameOf(stack->GetChildCard(kZRSelectorLast, nullptr, kZRObjectTypeCard)), "c2");
    // With no card passing, next finds none.
    stack->GetChildCard(kZRSelectorFirst, nullptr, kZRObjectTypeCard)->SetFlag(false, kZRCardFlagMarked);
    // The search ends after one round when nothing passes, and does not fall back to the unmarked
    // current card.
    EXPECT_EQ(stack->GetChildCard(kZRSelectorNext, nullptr, kZRObjectTypeCard), nullptr);
    EXPECT_EQ(stack->GetChildCard(kZRSelectorMiddle, nullptr, kZRObjectTypeCard), nullptr);
}

TEST_F(StackRecord, CardsByIdNumberAndNameNeverAnswerAFilteredCard)
{
    ZRStack* stack = NewMainStack("S", 3);  // ids 1002, 1003, 1004
    ZRCard* second = stack->GetCardByName(ZRSTR("c2"));
    ASSERT_NE(second, nullptr);
    // A second id for the same card: both 1003 and 77 find c2 below.
    second->SetAltId(77);
    struct Case {
        uint32_t selector;
        const char* text;
        bool markedOnly;
        const char* expected;
    };
    // An expression that is a number is a position, so "2" is c2 and "0" is no card. Other text is
    // tried as a name without regard to case, with or without the word card in front. "window"
    // answers c1, the current card here.
    static constexpr Case kCases[] = {
        {kZRSelectorById, "1003", false, "c2"},      {kZRSelectorById, "77", false, "c2"},
        {kZRSelectorById, "1009", false, "none"},    {kZRSelectorByExpression, "2", false, "c2"},
        {kZRSelectorByExpression, "0", false, "none"}, {kZRSelectorByExpression, "c3", false, "c3"},
        {kZRSelectorByExpression, "card \"c3\"", false, "c3"}, {kZRSelectorByExpression, "C1", false, "c1"},
        {kZRSelectorByExpression, "window", false, "c1"},
        // Only c1 is marked: the others are never answered, even by id or name.
        {kZRSelectorById, "1003", true, "none"},     {kZRSelectorByExpression, "c3", true, "none"},
        {kZRSelectorById, "1002", true, "c1"},       {kZRSelectorByExpression, "1", true, "c1"},
    };
    // Marked before the loop; the mark has no effect in the rows that clear the filter.
    stack->GetCardByName(ZRSTR("c1"))->SetFlag(true, kZRCardFlagMarked);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.selector << " " << c.text << (c.markedOnly ? " marked" : ""));
        if (c.markedOnly)
            stack->SetMarkedFilter();
        else
            stack->ClearMarkedFilter();
        EXPECT_EQ(NameOf(stack->GetChildCard(c.selector, ZRSTR(c.text), kZRObjectTypeCard)), c.expected);
    }
}

TEST_F(StackRecord, CardNumbersMoveCardsAndRemovingTheLastCardLeavesAFreshOne)
{
    ZRStack* stack = NewMainStack("S", 3);
    ZRCard* third = stack->GetCardByName(ZRSTR("c3"));
    // The order becomes c3 c1 c2. Position 9 is past the end and is taken as the last, giving c1
    // c2 c3, and position 2 then gives c1 c3 c2.
    stack->SetCardNumber(third, 1);
    EXPECT_EQ(NameOf(stack->GetCards()), "c3");
    stack->SetCardNumber(third, 9);
    // The cards form a ring, so the one before the first is the last.
    EXPECT_EQ(NameOf(stack->GetCards()->Previous<ZRCard>()), "c3");
    stack->SetCardNumber(third, 2);
    EXPECT_EQ(NameOf(stack->GetCards()->Next<ZRCard>()), "c3");

    uint32_t count = 0;
    // Counting stops at the given card and includes it, so the count is the card's number, 2 after
    // the last move.
    EXPECT_TRUE(stack->CountChildren(kZRObjectTypeCard, third, &count));
    EXPECT_EQ(count, 2u);

    // Removing the current card moves on; removing every card leaves a new one.
    ZRCard* current = stack->GetCurrentCard();
    // Recorded so that the check below can show that removing a card from its stack also clears it
    // from the history.
    ASSERT_TRUE(ZRrecentcards->AddRecent(current));
    stack->RemoveCard(current);
    EXPECT_EQ(ZRrecentcards->GetCount(), 0);
    EXPECT_NE(stack->GetCurrentCard(), current);
    delete current;
    // In a ring of one the card is its own next, so the loop ends with a single card left.
    while (stack->GetCards()->Next() != stack->GetCards()) {
        ZRCard* card = stack->GetCards();
        stack->RemoveCard(card);
        delete card;
    }
    ZRCard* only = stack->GetCards();
    // The stack replaces its last card as part of the removal, so it is not left without a current
    // card.
    stack->RemoveCard(only);
    delete only;
    ASSERT_NE(stack->GetCards(), nullptr);
    EXPECT_NE(stack->GetCards(), only);
    EXPECT_EQ(stack->GetCurrentCard(), stack->GetCards());
}

TEST_F(StackRecord, EveryObjectAnswersTheNearestStackAboveIt)
{
    // A substack's objects belong to the substack, not to the main stack that owns it, and a copy
    // of a stack is a stack of its own.
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* sub = NewSubstack(main, "Sub");
    ZRCard* subCard = AppendCard(sub, "s1");
    TestControl* subButton = NewControl(sub, kZRObjectTypeButton, 2001, "b");
    // Moved from the substack to its card, so the search for its stack has to climb two levels.
    subButton->SetParent(subCard);
    // Copying the stack copies its cards too, and they must point to the copy and not to the
    // substack they came from.
    ZRStack copy(*sub);
    ZRCard* copiedCard = copy.GetCards();
    struct Case {
        const char* what;
        ZRObject* object;
        ZRObject* stack;
    } cases[] = {
        {"main stack", main, main},
        {"main stack's card", main->GetCards(), main},
        {"substack", sub, sub},
        {"substack's card", subCard, sub},
        {"control on the substack's card", subButton, sub},
        {"copied stack", &copy, &copy},
        {"copied stack's card", copiedCard, &copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.object, nullptr);
        // The names make a failure readable; the pointers below decide, since a copy can carry the
        // name of its source.
        EXPECT_EQ(NameOf(c.object->GetStack().Get()), NameOf(c.stack));
        EXPECT_EQ(c.object->GetStack().Get(), c.stack);
    }
}
