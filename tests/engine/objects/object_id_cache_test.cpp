// The object-id cache: growth through the size table, dead handles turned into tombstones, one
// entry per object, the cached-id mark, and an entry displaced by another object of the same id.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "foundation/testing.h"
#include "objects/object_id_cache.h"
#include "stack_fixture.h"

namespace {

class IdCache : public StackTest {
protected:
    TestControl* Control(uint32_t id)
    {
        auto* control = new TestControl();
        control->SetId(id);
        return control;
    }
    static bool Marked(const ZRObject* object) { return (object->GetChangeFlags() & kZRObjectChangeInIdCache) != 0; }
};

}  // namespace

TEST_F(IdCache, TheTableGrowsToThreeSevenAndThirteenSlots)
{
    ZRStack* stack = NewMainStack("S");
    EXPECT_EQ(stack->GetIdCache(), nullptr);
    EXPECT_EQ(stack->FindCachedObject(1), nullptr);
    std::vector<TestControl*> controls;
    // The table grows only when full; the size it grows to is the first whose threshold holds
    // the entries.
    struct Step {
        uint32_t entries;
        uint32_t capacity;
    };
    static constexpr Step kSteps[] = {{1, 3}, {2, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 13}, {13, 13}, {14, 23}};
    for (const Step& step : kSteps) {
        while (controls.size() < step.entries) {
            controls.push_back(Control(2000 + uint32_t(controls.size())));
            stack->CacheObjectId(controls.back());
        }
        SCOPED_TRACE(step.entries);
        ASSERT_NE(stack->GetIdCache(), nullptr);
        EXPECT_EQ(stack->GetIdCache()->GetCapacity(), step.capacity);
        EXPECT_EQ(stack->GetIdCache()->GetCount(), step.entries);
    }
    for (TestControl* control : controls) {
        EXPECT_EQ(stack->FindCachedObject(control->GetId()), control);
        EXPECT_TRUE(Marked(control));
    }
    // Freeing the cache clears every mark.
    stack->FreeIdCache();
    for (TestControl* control : controls) {
        EXPECT_FALSE(Marked(control));
        delete control;
    }
}

TEST_F(IdCache, EachObjectHasOneEntryAndRemovalLeavesATombstone)
{
    ZRObjectIdCache cache;
    TestControl* a = Control(5);
    TestControl* b = Control(8);
    cache.Remove(a);  // never entered: nothing happens
    EXPECT_EQ(cache.GetCapacity(), 0u);
    ASSERT_TRUE(cache.Insert(a));
    ASSERT_TRUE(cache.Insert(a));
    ASSERT_TRUE(cache.Insert(b));
    EXPECT_EQ(cache.GetCount(), 2u);
    cache.Remove(a);
    EXPECT_FALSE(Marked(a));
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.Find(5), nullptr);
    EXPECT_EQ(cache.Find(8), b);
    // The tombstone is reused.
    ASSERT_TRUE(cache.Insert(a));
    EXPECT_EQ(cache.Find(5), a);
    EXPECT_EQ(cache.GetCapacity(), 3u);
    delete a;
    delete b;
}

TEST_F(IdCache, ADeadEntryBecomesATombstoneWhenItsIdIsSought)
{
    ZRObjectIdCache cache;
    // Ids 0, 3 and 6 share their start slot in a table of three.
    TestControl* first = Control(0);
    TestControl* second = Control(3);
    ASSERT_TRUE(cache.Insert(first));
    ASSERT_TRUE(cache.Insert(second));
    EXPECT_EQ(cache.GetCount(), 2u);
    delete first;
    EXPECT_EQ(cache.Find(3), second);  // passing the dead entry is harmless
    EXPECT_EQ(cache.Find(0), nullptr);
    EXPECT_EQ(cache.GetCount(), 1u);  // the probe for its id found it dead and dropped it
    // The tombstone takes the next entry of the same start slot.
    TestControl* third = Control(6);
    ASSERT_TRUE(cache.Insert(third));
    EXPECT_EQ(cache.GetCapacity(), 3u);
    EXPECT_EQ(cache.Find(6), third);
    // Growing drops every dead entry.
    delete second;
    std::vector<TestControl*> more;
    for (uint32_t id = 10; id < 13; ++id) {
        more.push_back(Control(id));
        ASSERT_TRUE(cache.Insert(more.back()));
    }
    EXPECT_EQ(cache.GetCount(), 4u);
    EXPECT_EQ(cache.Find(3), nullptr);
    delete third;
    for (TestControl* control : more)
        delete control;
}

TEST_F(IdCache, BigTablesAreFreshEachTimeAndDropWhatDiedBeforeTheyGrew)
{
    // Tables this big take their slots from reused blocks: a new table must not see the entries of
    // the one before it. Objects that went between two growths are dropped by the next one, while
    // those of a growth with no death in between are all kept.
    constexpr uint32_t kCount = 8000;
    for (uint32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const uint32_t base = 10000 + round * 20000;
        ZRObjectIdCache cache;
        std::vector<TestControl*> controls;
        for (uint32_t i = 0; i < kCount; ++i) {
            controls.push_back(Control(base + i));
            ASSERT_TRUE(cache.Insert(controls.back()));
            if (i == kCount / 2) {
                delete controls[0];  // gone before the table grows again
                controls[0] = nullptr;
            }
        }
        EXPECT_EQ(cache.GetCount(), kCount - 1);
        EXPECT_EQ(cache.Find(base), nullptr);
        for (uint32_t i = 1; i < kCount; ++i)
            ASSERT_EQ(cache.Find(base + i), controls[i]) << i;
        if (round == 1) {
            EXPECT_EQ(cache.Find(10001), nullptr);  // an id only the first round's table held
        }
        for (TestControl* control : controls)
            delete control;
    }
}

TEST_F(IdCache, AnEntryDisplacedByAnotherObjectOfTheSameIdIsReleased)
{
    ZRObjectIdCache cache;
    TestControl* old = Control(40);
    TestControl* clash = Control(40);
    ASSERT_TRUE(cache.Insert(old));
    ASSERT_TRUE(cache.Insert(clash));
    EXPECT_EQ(cache.GetCount(), 1u);
    EXPECT_EQ(cache.Find(40), clash);
    EXPECT_FALSE(Marked(old));
    EXPECT_TRUE(Marked(clash));
    // The displaced object can be entered again later, and removing it does not remove the other.
    cache.Remove(old);
    EXPECT_EQ(cache.Find(40), clash);
    delete old;
    delete clash;
}

TEST_F(IdCache, AnInsertWalksPastTombstonesToAnEntryOfItsId)
{
    // Ids 0, 3, 6 and 9 share their start slot in a table of three; the first entered is
    // removed, leaving a tombstone at the head of the walk.
    struct Case {
        const char* name;
        uint32_t entered;  // id of the second entry, behind the tombstone
        uint32_t newcomer;
        uint32_t count;
        bool secondKept;
    };
    static constexpr Case kCases[] = {
        {"same id behind the tombstone", 3, 3, 1, false},
        {"other id: the tombstone is reused", 3, 6, 2, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRObjectIdCache cache;
        TestControl* removed = Control(0);
        TestControl* second = Control(c.entered);
        TestControl* newcomer = Control(c.newcomer);
        ASSERT_TRUE(cache.Insert(removed));
        ASSERT_TRUE(cache.Insert(second));
        cache.Remove(removed);
        ASSERT_TRUE(cache.Insert(newcomer));
        EXPECT_EQ(cache.GetCount(), c.count);
        EXPECT_EQ(cache.GetCapacity(), 3u);
        EXPECT_EQ(cache.Find(c.newcomer), newcomer);
        EXPECT_EQ(Marked(second), c.secondKept);
        EXPECT_EQ(cache.Find(c.entered), c.secondKept ? second : newcomer);
        // A removal finds the newcomer's entry wherever it went.
        cache.Remove(newcomer);
        EXPECT_EQ(cache.GetCount(), c.count - 1);
        EXPECT_EQ(cache.Find(c.newcomer), nullptr);
        delete removed;
        delete second;
        delete newcomer;
    }
}

TEST_F(IdCache, EntriesStaySoundWhenTheirObjectGoesOrItsMarkIsLost)
{
    // Entries of a living object hold its handle's record without counting; the object counts
    // every entry still held when it goes, those its lost mark no longer shows included, so each
    // table drops exactly its own reference whatever goes first (the sanitizers see the rest).
    struct Case {
        const char* name;
        bool loseMark;          // the change flags are reset while the entry stays
        bool enterAgain;        // entered in the same table after that
        bool secondTable;       // entered in another table after that
        bool keepHandle;        // a handle held elsewhere outlives everything
        bool removeReferences;  // its references are removed before it is deleted
        bool tablesFirst;       // the tables go while the object lives
    };
    static constexpr Case kCases[] = {
        {"plain", false, false, false, false, false, false},
        {"tables first", false, false, false, true, false, true},
        {"references removed", false, false, false, true, true, false},
        {"mark lost", true, false, false, false, false, false},
        {"mark lost, entered again", true, true, false, true, false, false},
        {"mark lost, entered again, tables first", true, true, false, false, false, true},
        {"mark lost, second table", true, false, true, true, false, false},
        {"mark lost, second table, references removed", true, false, true, false, true, false},
        {"mark lost, second table, tables first", true, false, true, true, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto first = std::make_unique<ZRObjectIdCache>();
        auto second = std::make_unique<ZRObjectIdCache>();
        TestControl* control = Control(77);
        ZRObjectHandle kept(c.keepHandle ? control : nullptr);
        ASSERT_TRUE(first->Insert(control));
        if (c.loseMark)
            control->SetChangeFlags(0);
        if (c.enterAgain) {
            ASSERT_TRUE(first->Insert(control));
        }
        if (c.secondTable) {
            ASSERT_TRUE(second->Insert(control));
        }
        EXPECT_EQ(first->GetCount(), 1u);
        EXPECT_EQ(first->Find(77), control);
        EXPECT_EQ(second->Find(77), c.secondTable ? control : nullptr);
        if (c.tablesFirst) {
            first.reset();
            second.reset();
            EXPECT_FALSE(Marked(control));
        }
        if (c.removeReferences)
            control->RemoveReferences();
        delete control;
        if (!c.tablesFirst) {
            EXPECT_EQ(first->Find(77), nullptr);
            EXPECT_EQ(first->GetCount(), 0u);
            EXPECT_EQ(second->Find(77), nullptr);
        }
        EXPECT_FALSE(kept.IsValid());
    }
}

TEST_F(IdCache, LookupsByIdFillTheCacheAndIgnoreACachedObjectOfTheWrongKind)
{
    ZRStack* stack = NewMainStack("S", 2);
    TestControl* button = NewControl(stack, kZRObjectTypeButton, 1010, "b");
    TestControl* field = NewControl(stack, kZRObjectTypeField, 1011, "f");
    EXPECT_EQ(stack->GetObjectById(kZRObjectTypeButton, 1010, false), button);
    EXPECT_TRUE(Marked(button));
    EXPECT_EQ(stack->FindCachedObject(1010), button);
    EXPECT_EQ(stack->GetObjectById(kZRObjectTypeAnyControl, 1010, false), button);
    EXPECT_EQ(stack->GetObjectById(kZRObjectTypeField, 1010, false), nullptr);
    EXPECT_EQ(stack->GetObjectById(kZRObjectTypeAnyControl, 1011, false), field);
    ZRCard* card = stack->FindCardById(1002);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(stack->FindCachedObject(1002), card);
    // A control of the card's id is not taken for the card.
    EXPECT_EQ(stack->GetObjectById(kZRObjectTypeButton, 1002, false), nullptr);
}

TEST_F(IdCache, ReservingSizesTheTableOnceForTheEntriesToCome)
{
    ZRStack* stack = NewMainStack("S", 1);
    // The stack's controls are entered in one table chosen for all of them.
    std::vector<TestControl*> controls;
    for (uint32_t i = 0; i < 100; ++i)
        controls.push_back(NewControl(stack, kZRObjectTypeButton, 3000 + i, "b"));
    stack->FreeIdCache();
    stack->CacheControls();
    ASSERT_NE(stack->GetIdCache(), nullptr);
    EXPECT_EQ(stack->GetIdCache()->GetCapacity(), 191u);
    EXPECT_EQ(stack->GetIdCache()->GetCount(), 100u);
    for (TestControl* control : controls)
        EXPECT_EQ(stack->FindCachedObject(control->GetId()), control);

    ZRObjectIdCache cache;
    ASSERT_TRUE(cache.Reserve(0));
    EXPECT_EQ(cache.GetCapacity(), 0u);
    ASSERT_TRUE(cache.Reserve(10));
    EXPECT_EQ(cache.GetCapacity(), 13u);
    ASSERT_TRUE(cache.Reserve(2));  // room enough already
    EXPECT_EQ(cache.GetCapacity(), 13u);
}

TEST_F(IdCache, ALargeTableFullForOneMoreEntryGrowsTwoSizesOrOneWhenRefused)
{
    // A table of 4,523 slots holds 2,795 entries; the next one moves them to 11,959 slots, or to
    // 7,351 when the larger block is refused, and the insert succeeds either way.
    struct Case {
        bool refuseLarger;
        uint32_t grownCapacity;
    };
    for (const Case& c : {Case{false, 11959}, Case{true, 7351}}) {
        SCOPED_TRACE(c.refuseLarger);
        ZRObjectIdCache cache;
        std::vector<std::unique_ptr<TestControl>> controls;
        for (uint32_t id = 1; id <= 2795; ++id) {
            controls.emplace_back(Control(id));
            ASSERT_TRUE(cache.Insert(controls.back().get()));
        }
        ASSERT_EQ(cache.GetCapacity(), 4523u);
        controls.emplace_back(Control(2796));
        if (c.refuseLarger)
            ZRTestingFailAllocation(1);
        EXPECT_TRUE(cache.Insert(controls.back().get()));
        EXPECT_FALSE(ZRTestingAllocationFailurePending());
        ZRTestingFailAllocation(0);
        EXPECT_EQ(cache.GetCapacity(), c.grownCapacity);
        EXPECT_EQ(cache.GetCount(), 2796u);
        for (const auto& control : controls)
            ASSERT_EQ(cache.Find(control->GetId()), control.get()) << control->GetId();
    }
}

TEST_F(IdCache, BigTablesAgreeWithAPlainMapWhateverTheirBlocksHeldBefore)
{
    // Tables this big take their slots from reused blocks, cleared only as entries first reach
    // them. Before each case a table of the same sizes holds other ids (the case's shifted), whose
    // objects then go: the case's tables are those blocks, with stale entries all through them.
    // Each order of ids sends the moves and inserts across the cleared part differently (in
    // order, backwards from the table's end, scattered, in far-apart runs); removals, deaths and
    // objects of an id already entered are mixed in. Then every id, the stale ones included, must
    // be found as a plain map has it.
    constexpr uint32_t kCount = 20000;
    struct Case {
        const char* name;
        uint32_t (*id)(uint32_t k);
    };
    static constexpr Case kCases[] = {
        {"ascending", [](uint32_t k) { return 1001 + k; }},
        {"descending", [](uint32_t k) { return 1001 + kCount - 1 - k; }},
        {"scattered", [](uint32_t k) { return 1001 + uint32_t(uint64_t(k) * 7919 % kCount); }},
        {"far-apart runs", [](uint32_t k) { return (k / 500) * 1000003 + k % 500; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::map<uint32_t, TestControl*> expected;
        {
            auto before = std::make_unique<ZRObjectIdCache>();
            std::vector<TestControl*> gone;
            for (uint32_t k = 0; k < kCount; ++k) {
                gone.push_back(Control(c.id(kCount - 1 - k) + kCount / 2));
                ASSERT_TRUE(before->Insert(gone.back()));
                expected[gone.back()->GetId()] = nullptr;
            }
            before.reset();
            for (TestControl* object : gone)
                delete object;
        }
        auto cache = std::make_unique<ZRObjectIdCache>();
        std::vector<TestControl*> living;
        for (uint32_t k = 0; k < kCount; ++k) {
            const uint32_t id = c.id(k);
            living.push_back(Control(id));
            ASSERT_TRUE(cache->Insert(living.back()));
            expected[id] = living.back();
            if (k % 7 == 6) {
                TestControl* removed = expected[c.id(k / 2)];
                if (removed != nullptr) {
                    cache->Remove(removed);
                    expected[c.id(k / 2)] = nullptr;
                }
            }
            if (k % 11 == 10) {
                const uint32_t gone = c.id(k / 3);
                auto found = std::find(living.begin(), living.end(), expected[gone]);
                if (found != living.end()) {
                    delete *found;
                    living.erase(found);
                    expected[gone] = nullptr;
                }
            }
            if (k % 13 == 12) {
                const uint32_t shared = c.id(k / 4);
                living.push_back(Control(shared));
                ASSERT_TRUE(cache->Insert(living.back()));
                if (expected[shared] != nullptr) {
                    EXPECT_FALSE(Marked(expected[shared]));
                }
                expected[shared] = living.back();
            }
        }
        uint32_t entries = 0;
        for (const auto& [id, object] : expected) {
            ASSERT_EQ(cache->Find(id), object) << id;
            entries += object != nullptr;
        }
        // Every id was sought, so every dead entry has become a tombstone.
        EXPECT_EQ(cache->GetCount(), entries);
        for (TestControl* object : living)
            ASSERT_EQ(Marked(object), expected[object->GetId()] == object) << object->GetId();
        cache.reset();
        for (TestControl* object : living) {
            EXPECT_FALSE(Marked(object));
            delete object;
        }
    }
}

TEST_F(IdCache, AnInsertPastTheClearedPartIgnoresWhatTheBlockHeld)
{
    // A table of 4,523 slots is the first from the reused blocks. The one before holds even ids
    // all over it; the next one of that size (one table at a time: the block just freed) gets
    // entries whose slots lie below 3,072 when it grows, so that what lies above is cleared only
    // when an entry first goes there. Odd ids from 3,073 start there, where stale entries of
    // other ids wait: each is entered at its start slot and found at once.
    std::vector<TestControl*> gone;
    {
        ZRObjectIdCache before;
        for (uint32_t id = 2000; gone.size() < 2795; ++id) {
            gone.push_back(Control(id));
            ASSERT_TRUE(before.Insert(gone.back()));
        }
        ASSERT_EQ(before.GetCapacity(), 4523u);
    }
    for (TestControl* object : gone)
        delete object;
    ZRObjectIdCache cache;
    std::vector<TestControl*> living;
    for (uint32_t id = 1; id <= 1733; ++id) {
        living.push_back(Control(id));
        ASSERT_TRUE(cache.Insert(living.back()));
    }
    ASSERT_EQ(cache.GetCapacity(), 4523u);
    for (uint32_t id = 6656; id < 8192; id += 97) {
        living.push_back(Control(id));
        ASSERT_TRUE(cache.Insert(living.back()));
        ASSERT_EQ(cache.Find(id), living.back()) << id;
    }
    for (TestControl* object : living)
        ASSERT_EQ(cache.Find(object->GetId()), object) << object->GetId();
    EXPECT_EQ(cache.Find(3000), nullptr);
    EXPECT_EQ(cache.GetCount(), living.size());
    for (TestControl* object : living)
        delete object;
}

TEST_F(IdCache, AWalkEndsWhereTheClearedPartEndsWhateverLiesBeyond)
{
    // Ids 1792 to 2047 start in the slots 1792 to 2047 of a table of 4,523, filling them; ids 6400
    // to 6655 start in slots 1621 to 1876, and those of them that meet the full run are pushed past
    // slot 2047. The table before holds all of them, ids 6400 on entered last, after its growth to
    // that size; the next one of that size (the block just
    // freed) holds ids 1 to 2047 and is cleared to slot 2048, so the stale entries of ids 6400 on
    // lie just past its cleared part. A search, and a removal of an object entered in another
    // table, for those ids walk the full run to its end and must stop there.
    std::vector<TestControl*> gone;
    {
        ZRObjectIdCache before;
        for (uint32_t first : {1u, 1792u, 6400u}) {
            for (uint32_t id = first; id < first + (first == 1 ? 1500 : 256); ++id) {
                gone.push_back(Control(id));
                ASSERT_TRUE(before.Insert(gone.back()));
            }
        }
        ASSERT_EQ(before.GetCapacity(), 4523u);
    }
    for (TestControl* object : gone)
        delete object;
    ZRObjectIdCache cache, other;
    std::vector<TestControl*> living;
    for (uint32_t id = 1; id < 2048; ++id) {
        living.push_back(Control(id));
        ASSERT_TRUE(cache.Insert(living.back()));
    }
    ASSERT_EQ(cache.GetCapacity(), 4523u);
    std::vector<TestControl*> elsewhere;
    for (uint32_t id = 6400; id < 6656; ++id) {
        elsewhere.push_back(Control(id));
        ASSERT_TRUE(other.Insert(elsewhere.back()));
        EXPECT_EQ(cache.Find(id), nullptr) << id;
        cache.Remove(elsewhere.back());
    }
    EXPECT_EQ(cache.GetCount(), 2047u);
    for (TestControl* object : living)
        ASSERT_EQ(cache.Find(object->GetId()), object) << object->GetId();
    for (TestControl* object : elsewhere)
        EXPECT_EQ(other.Find(object->GetId()), object);
    for (TestControl* object : living)
        delete object;
    for (TestControl* object : elsewhere)
        delete object;
}
