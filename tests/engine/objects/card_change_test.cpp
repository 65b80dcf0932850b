// Going from card to card: the order of the close and open messages of cards, backgrounds and
// card groups, a change that a handler stops, and stepping through the cards under the filters.
#include <gtest/gtest.h>

#include <string>

#include "controls/group.h"
#include "objects/card_history.h"
#include "render/screen_update.h"
#include "runtime/globals.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

constexpr const char* kMessages[] = {"closeCard",      "preOpenCard", "openCard",
                                     "closeBackground", "preOpenBackground", "openBackground"};
constexpr const char* kControlMessages[] = {"closeControl", "preOpenControl", "openControl"};

class CardChange : public StackTest {
protected:
    // An open stack of n cards "c1" ... with c1 current.
    ZRStack* NewOpenStack(uint32_t cards)
    {
        ZRStack* stack = NewMainStack("Main", cards);
        stack->Open();
        stack->GetCurrentCard()->Open();
        return stack;
    }

    // A group of the stack, logging its control messages; a background unless cardGroup.
    ZRGroup* NewGroup(ZRStack* stack, const char* name, bool cardGroup)
    {
        auto* group = new ZRGroup();
        group->SetId(stack->NewId());
        EXPECT_TRUE(group->SetNameFromCString(name));
        group->SetFlag(cardGroup, kZRGroupFlagCardGroup);
        group->SetParent(stack);
        stack->AddControl(group);
        for (const char* message : kControlMessages)
            Log(group, message, name);
        group->SetHandlerFlags(kZRObjectHandlesCloseControl | kZRObjectHandlesPreOpenControl |
                               kZRObjectHandlesOpenControl);
        return group;
    }

    // Logs every card message the card receives.
    void LogCard(ZRCard* card, const char* name)
    {
        for (const char* message : kMessages)
            Log(card, message, name);
    }

    void Log(ZRObject* object, const char* message, const std::string& name)
    {
        AddHandler(object, kZRScriptHandlerTypeCommand, message,
                   [this, message, name](ZRExecContext&) { m_log += std::string(message) + " " + name + ";"; });
    }
};

}  // namespace

TEST_F(CardChange, MessagesFollowTheOrderOfLeavingAndEntering)
{
    ZRStack* stack = NewOpenStack(2);
    ZRCard* oldCard = stack->GetCards();
    ZRCard* newCard = oldCard->Next<ZRCard>();
    ZRGroup* g = NewGroup(stack, "g", true);
    ZRGroup* b = NewGroup(stack, "b", false);
    ZRGroup* c = NewGroup(stack, "c", false);
    ZRGroup* shared = NewGroup(stack, "s", false);
    oldCard->AddObject(g);
    oldCard->AddObject(b);
    oldCard->AddObject(shared);
    newCard->AddObject(c);
    newCard->AddObject(shared);
    LogCard(oldCard, "O");
    LogCard(newCard, "N");

    EXPECT_TRUE(stack->SetCurrentCard(newCard, true, false));
    EXPECT_EQ(m_log,
              "closeControl g;closeCard O;closeControl b;closeBackground O;preOpenBackground N;preOpenControl c;"
              "preOpenCard N;openBackground N;openControl c;openCard N;");
    EXPECT_EQ(stack->GetCurrentCard(), newCard);

    m_log.clear();
    EXPECT_TRUE(stack->SetCurrentCard(newCard, true, false));
    EXPECT_EQ(m_log, "") << "the current card sends nothing";
}

TEST_F(CardChange, NestedGroupsCloseFirstAndOpenAfterTheirGroup)
{
    ZRStack* stack = NewOpenStack(2);
    ZRCard* newCard = stack->GetCards()->Next<ZRCard>();
    ZRGroup* outer = NewGroup(stack, "outer", true);
    auto* inner = new ZRGroup();
    EXPECT_TRUE(inner->SetNameFromCString("inner"));
    for (const char* message : kControlMessages)
        Log(inner, message, "inner");
    inner->SetHandlerFlags(kZRObjectHandlesCloseControl | kZRObjectHandlesPreOpenControl |
                           kZRObjectHandlesOpenControl);
    outer->SetControls(inner);
    stack->GetCards()->AddObject(outer);
    newCard->AddObject(outer);

    EXPECT_TRUE(stack->SetCurrentCard(newCard, false, false));
    EXPECT_TRUE(stack->SetCurrentCard(stack->GetCards(), false, false));
    EXPECT_EQ(m_log,
              "closeControl inner;closeControl outer;preOpenControl outer;preOpenControl inner;"
              "openControl outer;openControl inner;"
              "closeControl inner;closeControl outer;preOpenControl outer;preOpenControl inner;"
              "openControl outer;openControl inner;");
}

TEST_F(CardChange, AHandlerThatLeavesTheStackStopsTheChange)
{
    // Deleting the stack from its own handler is refused while the handler runs; closing it is
    // what such a handler achieves.
    enum Action { kClose, kFail };
    struct Case {
        const char* name;
        Action action;
        bool result;
    };
    static constexpr Case kCases[] = {
        {"closing the stack", kClose, true},
        {"failing", kFail, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        ZRStack* stack = NewOpenStack(2);
        ZRCard* oldCard = stack->GetCards();
        ZRCard* newCard = oldCard->Next<ZRCard>();
        LogCard(newCard, "N");
        Action action = c.action;
        AddHandler(
            oldCard, kZRScriptHandlerTypeCommand, "closeCard",
            [this, stack, action](ZRExecContext&) {
                m_log += "closeCard O;";
                if (action == kClose)
                    stack->Close();
            },
            action == kFail ? kZRExecStatusError : kZRExecStatusNormal);
        EXPECT_EQ(stack->SetCurrentCard(newCard, true, false), c.result);
        EXPECT_EQ(m_log, "closeCard O;") << "nothing reaches the new card";
        EXPECT_EQ(stack->GetCurrentCard(), oldCard);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(CardChange, AClosedStackChangesCardWithoutMessages)
{
    ZRStack* stack = NewMainStack("Main", 2);
    ZRCard* newCard = stack->GetCards()->Next<ZRCard>();
    LogCard(stack->GetCards(), "O");
    LogCard(newCard, "N");
    EXPECT_TRUE(stack->SetCurrentCard(newCard, true, false));
    EXPECT_EQ(stack->GetCurrentCard(), newCard);
    EXPECT_EQ(m_log, "");
}

TEST_F(CardChange, StepsVisitEachPassingCardWithItsMessages)
{
    ZRStack* stack = NewOpenStack(5);
    ZRCard* cards[5];
    ZRCard* card = stack->GetCards();
    for (int i = 0; i < 5; ++i, card = card->Next<ZRCard>()) {
        cards[i] = card;
        AddHandler(card, kZRScriptHandlerTypeCommand, "openCard",
                   [this, i](ZRExecContext&) { m_log.append("c").append(std::to_string(i + 1)).append(";"); });
    }

    // Marked filter: c3 and c5 are marked, stepping 2 from c1 visits both and keeps the filter.
    cards[2]->SetMarked(true);
    cards[4]->SetMarked(true);
    stack->SetMarkedFilter();
    stack->StepCards(2);
    EXPECT_EQ(m_log, "c3;c5;");
    EXPECT_EQ(stack->GetCurrentCard(), cards[4]);
    EXPECT_TRUE(stack->GetState(kZRStackStateMarkedFilter));

    // Without a filter stepping wraps round the ring.
    stack->ClearMarkedFilter();
    m_log.clear();
    stack->StepCards(3);
    EXPECT_EQ(m_log, "c1;c2;c3;");

    // Nothing to do.
    m_log.clear();
    stack->StepCards(0);
    EXPECT_EQ(m_log, "");
    EXPECT_EQ(stack->GetCurrentCard(), cards[2]);
}

TEST_F(CardChange, SteppingWhereNoCardPassesEndsAfterOneCircuit)
{
    ZRStack* stack = NewOpenStack(3);
    ZRCard* current = stack->GetCurrentCard();
    stack->SetMarkedFilter();
    stack->StepCards(4);  // no card is marked
    EXPECT_EQ(stack->GetCurrentCard(), current);
    EXPECT_EQ(m_log, "");

    // Only the current card passes: each step comes back to it, sending nothing.
    current->SetMarked(true);
    stack->StepCards(2);
    EXPECT_EQ(stack->GetCurrentCard(), current);
}

TEST_F(CardChange, IdleMessagesGoWithTheCardShown)
{
    ZRUIContext screen;
    ZRscreen = &screen;
    ZRStack* stack = NewOpenStack(2);
    ZRCard* first = stack->GetCards();
    ZRCard* second = first->Next<ZRCard>();
    for (ZRCard* card : {first, second})
        card->SetHandlerFlags(kZRObjectHandlesIdle);
    EXPECT_TRUE(screen.DelayMessage(first, ZREngineName<"idle">(), ZRidlerate));

    // There and back: each time only the card now shown has an idle message waiting.
    for (ZRCard* shown : {second, first}) {
        SCOPED_TRACE(shown == first ? "back on the first card" : "on the second card");
        EXPECT_TRUE(stack->SetCurrentCard(shown, false, false));
        EXPECT_EQ(screen.GetPendingMessageCount(), 1u);
        screen.CancelMessage(shown, ZREngineName<"idle">(), nullptr);
        EXPECT_EQ(screen.GetPendingMessageCount(), 0u);
        EXPECT_TRUE(screen.DelayMessage(shown, ZREngineName<"idle">(), ZRidlerate));
    }
    delete ZRdispatcher->RemoveMainStack(stack);
    ZRscreen = nullptr;
}

TEST_F(CardChange, TheScreenStaysLockedUntilTheNewCardIsReady)
{
    // Handlers see the screen locked while cards close and the new one is prepared, and unlocked
    // once it opens; a change a handler stops leaves no lock behind.
    struct Case {
        const char* name;
        const char* failing;  // the message whose handler fails, or null
        const char* expected;
    };
    static constexpr Case kCases[] = {
        {"whole change", nullptr, "closeCard 1;preOpenCard 1;openCard 0;"},
        {"closeCard fails", "closeCard", "closeCard 1;"},
        {"preOpenCard fails", "preOpenCard", "closeCard 1;preOpenCard 1;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        ZRStack* stack = NewOpenStack(2);
        ZRCard* oldCard = stack->GetCards();
        ZRCard* newCard = oldCard->Next<ZRCard>();
        for (const char* message : {"closeCard", "preOpenCard", "openCard"}) {
            const bool fails = c.failing != nullptr && std::string(c.failing) == message;
            AddHandler(
                std::string(message) == "closeCard" ? oldCard : newCard, kZRScriptHandlerTypeCommand, message,
                [this, message](ZRExecContext&) {
                    m_log += std::string(message) + (ZRRedrawIsScreenLocked() ? " 1;" : " 0;");
                },
                fails ? kZRExecStatusError : kZRExecStatusNormal);
        }
        stack->SetState(false, kZRStackStateTitleDirty);
        EXPECT_EQ(stack->SetCurrentCard(newCard, false, false), c.failing == nullptr);
        EXPECT_EQ(m_log, c.expected);
        EXPECT_FALSE(ZRRedrawIsScreenLocked());
        // A window left on the new card by a failed pre-open shows it in its title too (this stack
        // has no window mode that shows card numbers otherwise).
        EXPECT_EQ(stack->GetState(kZRStackStateTitleDirty), c.failing != nullptr && stack->GetCurrentCard() == newCard);
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}
