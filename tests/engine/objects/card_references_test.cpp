// A card's references to its controls: resolving by id, the five-byte record, the card record,
// opening and closing over references, and deleting cards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "controls/group.h"
#include "exec/error_list.h"
#include "foundation/memory.h"
#include "objects/deletion_pool.h"
#include "objects/object_pointer.h"
#include "objects/object_visitor.h"
#include "runtime/engine.h"
#include "stack_fixture.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a save against a fresh memory writer and returns the bytes it wrote. The checks are EXPECT
// rather than ASSERT because an ASSERT can't be used in a function that returns a value.
template <typename Saver>
Bytes Written(Saver save)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    EXPECT_NE(writer, nullptr);
    EXPECT_EQ(save(writer), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    // Taking the buffer also closes the writer, so there is no separate release; the buffer now
    // belongs to this function and has to be deallocated once its bytes are copied.
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

// Fixture for tests that look at saved bytes. The swap setting is a global, so its value is kept
// in m_swap for the length of a test and put back afterwards; otherwise later tests in the same
// program would run with it changed.
class CardReferences : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_swap = ZRswapbytes;
        ZRswapbytes = true;  // stack files hold integers big-endian
    }
    void TearDown() override
    {
        ZRswapbytes = m_swap;
        StackTest::TearDown();
    }
    bool m_swap = false;

    // The callback answers false at the control looked for, which makes the walk as a whole answer
    // false. The negation therefore reads as "found", and a walk that runs to its end means the
    // control is not in the stack's list.
    static bool InControls(ZRStack* stack, ZRControl* control)
    {
        return !ZRRingForEach(stack->GetControls(), [control](ZRControl* c) { return c != control; });
    }
};

// A control that runs an action the first time it opens, closes, moves or is disabled, as a
// widget's module may reach scripts that change the controls around it.
class HearingControl final : public TestControl {
public:
    // The base handling comes first in each of these overrides, so by the time the action runs
    // this control has already been opened, closed, moved or disabled.
    void LayerOpen() override
    {
        TestControl::LayerOpen();
        Run(onOpen);
    }
    void LayerClose() override
    {
        TestControl::LayerClose();
        Run(onClose);
    }
    void LayerGeometryChanged() override
    {
        TestControl::LayerGeometryChanged();
        Run(onMove);
    }
    void SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on) override
    {
        TestControl::SetDisabledProperty(context, partId, on);
        Run(onDisable);
    }
    // An empty action is skipped, so a test sets just the one it needs and the control otherwise
    // behaves as a TestControl.
    std::function<void()> onOpen, onClose, onMove, onDisable;

private:
    // Empties the slot before calling what was in it. An action that moves or reopens this same
    // control may bring the same notification back, and it then finds nothing to run instead of
    // recursing. The exchanged function stays alive until the call returns.
    static void Run(std::function<void()>& action)
    {
        if (action)
            std::exchange(action, nullptr)();
    }
};

// Deletes the control and destroys it at once, as a script waiting with messages would.
void DeleteNow(ZRControl* control)
{
    // A failed ASSERT returns from this helper alone; the test that called it goes on.
    ASSERT_TRUE(control->Delete(false));
    // The control is detached from its pool before the flush, and the flush is what destroys it.
    // After this call the pointer is dead and only a handle may be asked about it.
    control->DetachPool(false);
    ZRDeletionPoolsFlush();
}

// Takes the hearer out of its group onto the card and deletes the group (left allocated, as it
// is while a widget's module runs).
void LeaveAndDelete(ZRCard* card, ZRGroup* group, ZRControl* hearer)
{
    // The hearer leaves first because it has to outlive the group: its own handler is still
    // running, and the test reads its open count afterwards.
    group->RemoveChild(hearer);
    card->InsertChild(hearer, nullptr);
    ASSERT_TRUE(group->Delete(false));
    // There is no flush here, unlike in DeleteNow: the group's walk over its members is still on
    // the call stack and returns into the group. The test flushes once the walk has ended.
    group->DetachPool(false);
}

}  // namespace

// Follows one reference through changes of id, card and object. The reference finds its control
// from the id when asked, so each change has to drop what was found before.
TEST_F(CardReferences, AReferenceResolvesItsIdThroughTheCardsStack)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    TestControl* five = NewControl(stack, kZRObjectTypeButton, 5, "five");
    TestControl* six = NewControl(stack, kZRObjectTypeField, 6, "six");

    ZRObjectPointer reference;
    reference.SetId(5);
    EXPECT_EQ(reference.GetObject(), nullptr) << "a reference on no card resolves to nothing";
    reference.SetCard(card);
    EXPECT_EQ(reference.GetObject(), five);
    EXPECT_TRUE(reference.GetObjectHandle().Refers(five));
    reference.SetId(6);
    EXPECT_EQ(reference.GetObject(), six) << "a new id forgets the old control";
    reference.SetObject(five);
    // Renumbering the control directly doesn't reach the reference, which keeps the 5 it took in
    // SetObject. Changing the id a card holds is a separate step, SetReferenceId.
    five->SetId(50);
    EXPECT_EQ(reference.GetId(), 5u) << "the id taken when the control was set stays";
    reference.SetId(7);
    // No control has id 7: the two on the stack are now 50 and 6. The control set earlier must not
    // be answered in its place.
    EXPECT_EQ(reference.GetObject(), nullptr);
    // Answers true for any object, so a false result from the walk could not come from the
    // visitor; the count shows whether it was called at all.
    struct CountingVisitor : ZRObjectVisitor {
        int visits = 0;
        bool OnObject(ZRObject*) override { return ++visits, true; }
    } visitor;
    EXPECT_TRUE(reference.Visit(0, 0, visitor)) << "a walk goes on past a reference to nothing";
    EXPECT_EQ(visitor.visits, 0);

    // Each byte of this id differs, so the record shows their order: the tag 7, then 01 02 03 04
    // with the most significant byte first.
    reference.SetId(0x01020304);
    EXPECT_EQ(Written([&](ZRIOHandle* h) { return reference.Save(h, 8100); }),
              (Bytes{7, 0x01, 0x02, 0x03, 0x04}));
}

TEST_F(CardReferences, TheCardRecordHoldsItsReferences)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    TestControl* button = NewControl(stack, kZRObjectTypeButton, 0x0A0B, "b");
    card->AddObject(button);
    // Before 2700 a card is written opaque whatever its flag, keeps its flags, and takes ink 3.
    card->SetInk(5);
    // The bytes are of no interest here; the save is run for its effect on the card, whose ink
    // goes from 5 to 3.
    Written([&](ZRIOHandle* h) { return card->Save(h, 0, false, 2400); });
    EXPECT_EQ(card->GetInk(), 3u);
    card->SetFlag(false, kZRObjectFlagOpaque);
    Bytes clear = Written([&](ZRIOHandle* h) { return card->Save(h, 0, false, 2400); });
    EXPECT_FALSE(card->GetFlag(kZRObjectFlagOpaque));
    card->SetFlag(true, kZRObjectFlagOpaque);
    // The same card saved with the flag on must give the bytes it gave with the flag off, so the
    // flag makes no difference to the record at this version.
    EXPECT_EQ(Written([&](ZRIOHandle* h) { return card->Save(h, 0, false, 2400); }), clear);
    card->SetFlag(false, kZRObjectFlagOpaque);
    Bytes current = Written([&](ZRIOHandle* h) { return card->Save(h, 0, false, 8100); });
    // One byte for the card's tag and five for the reference are the least that can be there;
    // without this guard the iterators below could step outside the vector.
    ASSERT_GE(current.size(), 6u);
    EXPECT_EQ(current.front(), 4);
    // The reference is the last thing in the record: tag 7 and the four bytes of 0x0A0B, which are
    // 0, 0, 0x0A and 0x0B.
    EXPECT_EQ(Bytes(current.end() - 5, current.end()), (Bytes{7, 0, 0, 0x0A, 0x0B}));

    // A record read back holds the same references and leaves a following tag for the stack.
    Bytes followed(current.begin() + 1, current.end());
    // Stands in for the tag of whatever comes next in a stack file. The card's own tag was left
    // off above, because Load starts after it.
    followed.push_back(5);
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(followed.data(), followed.size());
    // This card belongs to no stack, so its references can't resolve to controls; the ids can
    // still be listed.
    ZRCard loaded;
    EXPECT_EQ(loaded.Load(reader, 8100), kZRIOStatusNormal);
    // Load has to look at the following tag to know that the references are over, and must leave
    // it unread: the position is one short of the end.
    EXPECT_EQ(ZRIOTell(reader), followed.size() - 1);
    ZRIOHandleRelease(&reader);
    EXPECT_EQ(loaded.GetObjectIds(), std::vector<uint32_t>{0x0A0B});

    // Dropping two bytes leaves the reference as 7, 0, 0, a tag with half its id. Load has to
    // report that as a failure and not as the end of the list.
    Bytes cut(current.begin() + 1, current.end() - 2);
    reader = ZRIOHandleCreateMemoryReader(cut.data(), cut.size());
    ZRCard damaged;
    EXPECT_NE(damaged.Load(reader, 8100), kZRIOStatusNormal);
    ZRIOHandleRelease(&reader);
}

TEST_F(CardReferences, AControlIsPutOnACardOnceHoweverItsReferenceGotItsId)
{
    // Each way a reference comes to hold an id; putting a control of that id on the card then
    // answers the reference it has, and the card holds the id. A lower id not on the card is new.
    enum class Source { kAdded, kRenumbered, kLoaded, kCopied };
    struct Case {
        const char* name;
        Source source;
        uint32_t id;
    };
    static constexpr Case kCases[] = {
        {"added", Source::kAdded, 12},
        {"renumbered", Source::kRenumbered, 50},
        {"loaded from a record", Source::kLoaded, 60},
        {"on a copy of the card", Source::kCopied, 70},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStack* stack = NewMainStack(c.name, 1);
        ZRCard* card = stack->GetCurrentCard();
        // Owns the card under test when it is a loaded or copied one, and stays null when the card
        // is the stack's own. It is declared outside the switch so that the card lives to the end
        // of the round.
        std::unique_ptr<ZRCard> other;
        switch (c.source) {
        case Source::kAdded:
            card->AddObject(NewControl(stack, kZRObjectTypeButton, c.id, "b"));
            break;
        case Source::kRenumbered:
            card->AddObject(NewControl(stack, kZRObjectTypeButton, 3, "b"));
            // Only the card's reference changes from 3 to 50; the control it was made for still
            // has id 3. The later check therefore depends on the id the reference holds.
            card->SetReferenceId(3, c.id);
            break;
        case Source::kLoaded: {
            // The source card exists just while it is being saved. The loaded card gets nothing
            // from it but the bytes.
            Bytes record = Written([&](ZRIOHandle* h) {
                ZRCard source;
                source.SetParent(stack);
                source.AddObject(NewControl(stack, kZRObjectTypeButton, c.id, "b"));
                return source.Save(h, 0, false, 8100);
            });
            record.push_back(5);  // the next record's tag ends the card's
            // Starts one byte in, past the card's own tag, as Load expects.
            ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(record.data() + 1, record.size() - 1);
            other = std::make_unique<ZRCard>();
            EXPECT_EQ(other->Load(reader, 8100), kZRIOStatusNormal);
            ZRIOHandleRelease(&reader);
            card = other.get();
            break;
        }
        case Source::kCopied:
            card->AddObject(NewControl(stack, kZRObjectTypeButton, c.id, "b"));
            other = std::make_unique<ZRCard>(*card);
            card = other.get();
            break;
        }
        // An ASSERT, because the steps below take the head of the reference ring to be the one
        // reference the card has.
        ASSERT_EQ(card->GetObjectIds(), std::vector<uint32_t>{c.id});
        EXPECT_TRUE(card->HoldsObject(c.id));
        EXPECT_FALSE(card->HoldsObject(c.id + 1));
        ZRObjectPointer* held = card->GetObjectPointers();
        // A different control with the same id. AddObject must answer the existing reference, so
        // the match is made on the id and not on the control's address.
        TestControl* same = NewControl(stack, kZRObjectTypeButton, c.id, "again");
        EXPECT_EQ(card->AddObject(same), held);
        EXPECT_EQ(card->GetObjectIds(), std::vector<uint32_t>{c.id});
        // Id 2 is below the ids of all four cases. It must be recognised as new, and it goes at
        // the end: the list keeps the order of adding, for example 12 and then 2.
        TestControl* lower = NewControl(stack, kZRObjectTypeButton, 2, "lower");
        EXPECT_NE(card->AddObject(lower), held);
        EXPECT_EQ(card->GetObjectIds(), (std::vector<uint32_t>{c.id, 2}));
        EXPECT_TRUE(card->HoldsObject(2));
    }
}

TEST_F(CardReferences, OpeningDropsReferencesToGoneControlsAndOpensTheRest)
{
    ZRStack* stack = NewMainStack("Main", 2);
    ZRCard* card = stack->GetCards()->Next<ZRCard>();
    TestControl* kept = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "kept");
    TestControl* gone = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "gone");
    // The control that will be gone is added first, so opening meets the dead reference before the
    // live one and has to carry on past it.
    card->AddObject(gone);
    card->AddObject(kept);
    kept->SetParent(stack);
    // The control is taken from the stack and destroyed without the card being told, so the card
    // still lists its id until it opens.
    stack->RemoveControl(gone);
    delete gone;

    card->Open();
    EXPECT_EQ(card->GetObjectIds(), std::vector<uint32_t>{kept->GetId()});
    EXPECT_EQ(kept->GetOpenCount(), 1u);
    // The parent was the stack before; opening the card makes the card the parent.
    EXPECT_EQ(kept->GetParent(), card);
    card->Close();
    EXPECT_EQ(kept->GetOpenCount(), 0u);
    // One close more than there were opens: the count must stay at 0 and not go below it.
    card->Close();
    EXPECT_EQ(card->GetOpenCount(), 0u);
}

// The card's and a group's walks over their controls go on over what a control's handling of them
// deletes or moves, and end when their group goes: the card opening or closing, its group opening
// or moving its members.
TEST_F(CardReferences, WalksGoOnOverWhatTheirControlsChange)
{
    // The card opening or closing, or the group (holding the hearer) opening or closing with it,
    // moving or disabled.
    enum Walk { kCardOpens, kCardCloses, kGroupOpens, kGroupCloses, kGroupMoves, kGroupDisabled };
    struct Case {
        const char* name;
        Walk walk;
        // What the hearing control does: the card's bottom control (above the group with
        // groupBelow), or the group's bottom member below the later one (for the group's walks).
        void (*act)(ZRCard* card, ZRGroup* group, ZRControl* hearer, ZRControl* later);
        bool groupBelow;
        // The open counts of the later control and the group afterwards (the group's -1 when gone).
        uint32_t laterOpen;
        // Signed, unlike laterOpen, because -1 stands for a group whose handle is no longer valid.
        int groupOpen;
    };
    static const Case kCases[] = {
        {"the card opens, the later controls deleted", kCardOpens,
         [](ZRCard*, ZRGroup* group, ZRControl*, ZRControl* later) {
             DeleteNow(group);
             DeleteNow(later);
         },
         false, 0, -1},
        {"the card closes, the later controls deleted", kCardCloses,
         [](ZRCard*, ZRGroup* group, ZRControl*, ZRControl* later) {
             DeleteNow(group);
             DeleteNow(later);
         },
         false, 0, -1},
        // The control moved into the group opened with it: the card's walk does not open it again.
        {"the card opens, a later control moved into its open group", kCardOpens,
         [](ZRCard* card, ZRGroup* group, ZRControl*, ZRControl* later) {
             // The later control is opened by joining the open group. If the card's walk opened it
             // again its count would be 2, not the expected 1.
             card->RemoveChild(later);
             group->InsertChild(later, nullptr);
         },
         true, 1, 1},
        // The card counted closed, the control left it open: the card's walk still closes it.
        {"the card closes, a later control moved into its closed group", kCardCloses,
         [](ZRCard* card, ZRGroup* group, ZRControl*, ZRControl* later) {
             // A walk that skipped the control because it had moved would leave its count at 1;
             // the expected 0 shows that it was closed.
             card->RemoveChild(later);
             group->InsertChild(later, nullptr);
         },
         true, 0, 0},
        {"the group opens, leaves it and has it deleted", kGroupOpens,
         [](ZRCard* card, ZRGroup* group, ZRControl* hearer, ZRControl*) { LeaveAndDelete(card, group, hearer); },
         false, 0, -1},
        {"the group closes with the card, the later member deleted", kGroupCloses,
         [](ZRCard*, ZRGroup*, ZRControl*, ZRControl* later) { DeleteNow(later); }, false, 0, 0},
        {"the group is disabled, the later member deleted", kGroupDisabled,
         [](ZRCard*, ZRGroup*, ZRControl*, ZRControl* later) { DeleteNow(later); }, false, 0, 1},
        {"the group is disabled, leaves it and has it deleted", kGroupDisabled,
         [](ZRCard* card, ZRGroup* group, ZRControl* hearer, ZRControl*) { LeaveAndDelete(card, group, hearer); },
         false, 0, -1},
        {"the group moves, the later member deleted", kGroupMoves,
         [](ZRCard*, ZRGroup*, ZRControl*, ZRControl* later) { DeleteNow(later); }, false, 0, 1},
        {"the group moves, leaves it and has it deleted", kGroupMoves,
         [](ZRCard* card, ZRGroup* group, ZRControl* hearer, ZRControl*) { LeaveAndDelete(card, group, hearer); },
         false, 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStack* stack = NewMainStack("Main", 2);
        ZRCard* card = stack->GetCards()->Next<ZRCard>();
        const bool inGroup = c.walk != kCardOpens && c.walk != kCardCloses;
        auto* hearer = new HearingControl();
        hearer->SetId(stack->NewId());
        hearer->SetParent(stack);
        stack->AddControl(hearer);
        ZRGroup* group = NewFlaggedGroup(stack, 0);
        TestControl* later = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "later");
        if (inGroup) {
            // The group holds the hearer and, above it, the later member.
            card->AddObject(group);
            // The casts give the two pointers one common type, which the braced list needs. Each
            // member is taken off the stack's list before it joins the group's.
            for (ZRControl* member : {static_cast<ZRControl*>(hearer), static_cast<ZRControl*>(later)}) {
                stack->RemoveControl(member);
                group->AddControl(member);
            }
        } else {
            // Adding goes from bottom to top, giving group, hearer, later or else hearer, group,
            // later. In both orders the later control is still ahead of the walk when the hearer
            // acts.
            if (c.groupBelow)
                card->AddObject(group);
            card->AddObject(hearer);
            if (!c.groupBelow)
                card->AddObject(group);
            card->AddObject(later);
        }
        // The act may destroy either control, so afterwards the handles are asked first and the
        // raw pointers are used only if the handle is still valid.
        ZRObjectHandle groupHandle(group), laterHandle(later);
        auto act = [&] { c.act(card, group, hearer, later); };
        const bool opens = c.walk == kCardOpens || c.walk == kGroupOpens;
        const bool closes = c.walk == kCardCloses || c.walk == kGroupCloses;
        // For closing, moving and disabling, the card has to be open already. For the two opening
        // walks this is left out, so that the opening under test is the first one.
        if (!opens)
            card->Open();
        std::function<void()>* hook = &hearer->onDisable;
        if (opens)
            hook = &hearer->onOpen;
        else if (closes)
            hook = &hearer->onClose;
        else if (c.walk == kGroupMoves)
            hook = &hearer->onMove;
        *hook = act;
        ZRExecContext context(card, nullptr, nullptr);
        if (opens)
            card->Open();
        else if (closes)
            card->Close();
        else if (c.walk == kGroupMoves)
            group->SetRect(ZRRectangle{5, 5, 40, 40});
        else
            group->SetDisabledProperty(context, 0, true);
        EXPECT_EQ(hearer->GetOpenCount(), closes ? 0u : 1u);
        // Where the act deleted the later control there is nothing to read, and the laterOpen of
        // that row is not compared.
        if (laterHandle.IsValid()) {
            EXPECT_EQ(later->GetOpenCount(), c.laterOpen);
        }
        // After LeaveAndDelete the group is still allocated, since nothing has flushed the pools
        // yet, but its handle must already be invalid.
        EXPECT_EQ(groupHandle.IsValid() ? int(group->GetOpenCount()) : -1, c.groupOpen);
        EXPECT_EQ(card->GetOpenCount(), closes ? 0u : 1u);
        // Brings the card back to closed whichever walk ran, before the flush destroys what the
        // act left in the pools.
        while (card->GetOpenCount() > 0)
            card->Close();
        ZRDeletionPoolsFlush();
    }
}

TEST_F(CardReferences, DeletingACardTakesItsOwnControlsAndLeavesSharedGroups)
{
    ZRStack* stack = NewMainStack("Main", 3);
    ZRCard* victim = stack->GetCards()->Next<ZRCard>();
    ZRCard* showing = victim->Next<ZRCard>();
    TestControl* button = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");
    ZRGroup* shownElsewhere = NewFlaggedGroup(stack, kZRGroupFlagShared);
    ZRGroup* sharedOnlyHere = NewFlaggedGroup(stack, kZRGroupFlagShared);
    victim->AddObject(button);
    victim->AddObject(shownElsewhere);
    victim->AddObject(sharedOnlyHere);
    // This group is now on two cards, while sharedOnlyHere is on the victim alone; the parents
    // checked below differ for that reason.
    showing->AddObject(shownElsewhere);
    showing->Open();
    stack->SetCurrentCard(victim);
    std::string log;
    AddHandler(victim, kZRScriptHandlerTypeCommand, "closeCard", [&](ZRExecContext&) { log += "closeCard;"; });
    AddHandler(victim, kZRScriptHandlerTypeCommand, "deleteCard", [&](ZRExecContext&) { log += "deleteCard;"; });
    ZRObjectHandle buttonHandle(button);

    // With true the card's handlers run, in the order closeCard, deleteCard. The card was current,
    // so the stack also has to choose another.
    ASSERT_TRUE(victim->Delete(true));
    EXPECT_EQ(log, "closeCard;deleteCard;");
    EXPECT_EQ(stack->GetCurrentCard(), showing);
    EXPECT_FALSE(InControls(stack, button));
    EXPECT_TRUE(InControls(stack, shownElsewhere));
    // The group survives with the card that still shows it as its parent. The group left on no
    // card goes back to the stack.
    EXPECT_EQ(shownElsewhere->GetParent(), showing);
    EXPECT_EQ(sharedOnlyHere->GetParent(), stack);
    victim->DetachPool(false);
    ZRDeletionPoolsFlush();
    // The button left the stack's list at the delete, but it is destroyed only by the flush,
    // together with the card.
    EXPECT_FALSE(buttonHandle.IsValid());
    EXPECT_EQ(stack->GetCards()->Next<ZRCard>(), showing);
    showing->Close();
}

TEST_F(CardReferences, ACardGroupLeavingTheCardWhileItIsDeletedStopsNothing)
{
    // The top card group's "closeControl" takes that group off the card: the walk over the card
    // groups must not step on from its reference.
    ZRStack* stack = NewMainStack("Main", 2);
    ZRCard* victim = stack->GetCards()->Next<ZRCard>();
    ZRGroup* below = NewFlaggedGroup(stack, kZRGroupFlagCardGroup);
    ZRGroup* top = NewFlaggedGroup(stack, kZRGroupFlagCardGroup);
    victim->AddObject(below);
    victim->AddObject(top);
    std::string log;
    for (ZRGroup* group : {below, top}) {
        group->SetHandlerFlags(kZRObjectHandlesCloseControl);
        // The group is captured by value because the loop variable changes on the next round; the
        // log is captured by reference and outlives both handlers.
        AddHandler(group, kZRScriptHandlerTypeCommand, "closeControl", [&log, victim, group, top](ZRExecContext&) {
            log += group == top ? "top;" : "below;";
            if (group == top)
                victim->RemoveObject(top);
        });
    }

    ASSERT_TRUE(victim->Delete(true));
    // The card groups are told from the top down. The lower group is still reached although the
    // top one's reference went during its own handler.
    EXPECT_EQ(log, "top;below;");
    victim->DetachPool(false);
    ZRDeletionPoolsFlush();
}

TEST_F(CardReferences, DeletingTheOnlyCardLeavesAFreshOne)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* only = stack->GetCurrentCard();
    ASSERT_TRUE(only->Delete(false));
    ASSERT_NE(stack->GetCurrentCard(), nullptr);
    // The old card is still allocated at this point, so a different address does mean a different
    // card.
    EXPECT_NE(stack->GetCurrentCard(), only);
    EXPECT_TRUE(stack->GetCards()->IsAlone());
    only->DetachPool(false);
    ZRDeletionPoolsFlush();
}

TEST_F(CardReferences, DeletionIsRefusedWithError347)
{
    struct Case {
        const char* name;
        bool cantDelete;
        bool enforce;
        bool orphan;
        bool allowed;
    };
    static constexpr Case kCases[] = {
        {"plain", false, true, false, true},
        {"cantDelete enforced", true, true, false, false},
        {"cantDelete not enforced", true, false, false, true},
        {"without a stack", false, false, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The error list is a global; clearing it makes the count below speak for this case alone.
        ZRErrorListClear(&ZRexecerrors);
        ZRStack* stack = NewMainStack("Main", 2);
        ZRCard* card = stack->GetCards()->Next<ZRCard>();
        card->SetFlag(c.cantDelete, kZRCardFlagCantDelete);
        ZRCard orphan;
        ZRCard* subject = c.orphan ? &orphan : card;
        EXPECT_EQ(subject->CanDelete(c.enforce), c.allowed);
        // A refusal has to leave an error, and a deletion that is allowed must not leave one.
        EXPECT_EQ(ZRexecerrors.GetCount() != 0, !c.allowed);
    }
}
