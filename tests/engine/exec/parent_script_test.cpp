// The behavior registry: entries shared by reference, the table's growth and shrinking, chains
// (loops included), resolved objects held weakly, listings and allocation failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/object_fixture.h"
#include "exec/parent_script.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "support/allocation_faults.h"

namespace {

// Each test must give back all the uses it took before it ends, because the teardown expects an
// empty registry. Behave() links an object to a behavior but refreshes no chain, so tests call
// RefreshChain() or RefreshChains() themselves before they read the links with ChainOf().
class ParentScriptTest : public ObjectTest {
protected:
    void TearDown() override
    {
        // The count has to be read before the table is destroyed. An entry lives as long as
        // something uses it, so a count above zero here means a test kept a use.
        EXPECT_EQ(ZRParentScriptsGetCount(), 0u);
        ZRParentScriptsDestroy();
        ObjectTest::TearDown();
    }
    static ZRNameRef Name(const char* text) { return ZRNAME(text); }
    // Gives the object a behavior and resolves the entry to the behavior object.
    static void Behave(ZRObject* object, ZRObject* behavior, uint32_t id)
    {
        // A second call with the same id finds the entry already there, so SetObject() below then
        // acts for all users of that id. The assertion leaves just this helper, not the test that
        // called it.
        ZRParentScriptUse* use = ZRParentScriptLookup(object, id, Name("Lib"));
        ASSERT_NE(use, nullptr);
        // The object takes over the use, so callers drop it with SetParentScript(nullptr) and
        // don't call Release().
        object->SetParentScript(use);
        use->GetParentScript()->SetObject(behavior);
    }
    static std::vector<ZRObject*> ChainOf(ZRObject* object)
    {
        std::vector<ZRObject*> chain;
        // The walk starts at the object's own use, so the first element is its direct behavior and
        // the object itself is not put in front. An object without a behavior gives an empty
        // vector.
        for (ZRParentScriptUse* use = object->GetParentScript(); use != nullptr; use = use->GetChainedUse())
            chain.push_back(use->GetParentScript()->GetObject());
        return chain;
    }
};

}  // namespace

TEST_F(ParentScriptTest, ReferencesEqualCaselesslyShareOneEntry)
{
    TestObject a, b, c;
    ZRParentScriptUse* first = ZRParentScriptLookup(&a, 1005, Name("Lib"));
    ZRParentScriptUse* second = ZRParentScriptLookup(&b, 1005, Name("lib"));
    ZRParentScriptUse* other = ZRParentScriptLookup(&c, 1006, Name("Lib"));
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(ZRParentScriptsGetBucketCount(), 1024u);
    EXPECT_EQ(first->GetParentScript(), second->GetParentScript());
    EXPECT_NE(first->GetParentScript(), other->GetParentScript());
    // The hash has to ignore case just as the comparison does, or "Lib" and "LIB" would be looked
    // for in different buckets and never share an entry.
    EXPECT_EQ(ZRParentScriptHash(1005, Name("Lib")), ZRParentScriptHash(1005, Name("LIB")));
    EXPECT_EQ(ZRParentScriptsGetCount(), 2u);
    // New uses go to the head of the list.
    EXPECT_EQ(first->GetParentScript()->GetFirstUse(), second);

    // Two uses hold the entry for 1005, so the first release leaves the count at 2 and the second
    // takes it to 1. The entry for 1006 goes with its single use.
    first->Release();
    EXPECT_EQ(ZRParentScriptsGetCount(), 2u);
    second->Release();
    EXPECT_EQ(ZRParentScriptsGetCount(), 1u);
    other->Release();
}

TEST_F(ParentScriptTest, TableDoublesWhenFullAndHalvesBelowThirtyPercent)
{
    TestObject referring;
    std::vector<ZRParentScriptUse*> uses;
    // 1024 entries in 1024 buckets still fit without growth; the entry for id 1025 is the one that
    // doubles the table.
    for (uint32_t id = 1; id <= 1024; ++id)
        uses.push_back(ZRParentScriptLookup(&referring, id, Name("Lib")));
    EXPECT_EQ(ZRParentScriptsGetBucketCount(), 1024u);
    uses.push_back(ZRParentScriptLookup(&referring, 1025, Name("Lib")));
    EXPECT_EQ(ZRParentScriptsGetBucketCount(), 2048u);

    // Every entry is still found after rehashing: a second lookup adds a use, not an entry.
    ZRParentScriptUse* again = ZRParentScriptLookup(&referring, 700, Name("LIB"));
    // Ids start at 1 and the vector at 0, so id 700 is at index 699.
    EXPECT_EQ(again->GetParentScript(), uses[699]->GetParentScript());
    again->Release();
    EXPECT_EQ(ZRParentScriptsGetCount(), 1025u);

    // At 640 entries in 2048 buckets, which is 31.25 percent, the table keeps its size. The next
    // release leaves 639 and halves it to 1024, which still has room for them all.
    while (ZRParentScriptsGetCount() > 640) {
        uses.back()->Release();
        uses.pop_back();
    }
    EXPECT_EQ(ZRParentScriptsGetBucketCount(), 2048u);
    uses.back()->Release();
    uses.pop_back();
    EXPECT_EQ(ZRParentScriptsGetCount(), 639u);
    EXPECT_EQ(ZRParentScriptsGetBucketCount(), 1024u);
    // Shrinking rehashes too, so an entry from before it must still be found, again without regard
    // to case.
    ZRParentScriptUse* found = ZRParentScriptLookup(&referring, 1, Name("lib"));
    EXPECT_EQ(found->GetParentScript(), uses[0]->GetParentScript());
    found->Release();
    for (ZRParentScriptUse* use : uses)
        use->Release();
}

TEST_F(ParentScriptTest, ChainsFollowBehaviorsAndStopAtLoops)
{
    TestObject object, b, c, d;
    Behave(&c, &d, 4);
    Behave(&b, &c, 3);
    Behave(&object, &b, 2);
    // Just this one chain is refreshed. It still reaches c and d although the chains of b and c
    // were not refreshed, so the result doesn't depend on theirs.
    ASSERT_TRUE(object.GetParentScript()->RefreshChain());
    EXPECT_EQ(ChainOf(&object), (std::vector<ZRObject*>{&b, &c, &d}));

    // d's behavior is b: a loop. The chain ends before b comes round again.
    Behave(&d, &b, 2);
    ASSERT_TRUE(object.GetParentScript()->GetParentScript()->RefreshChains());
    EXPECT_EQ(ChainOf(&object), (std::vector<ZRObject*>{&b, &c, &d}));
    // From b the walk gives c and d, and the next behavior would be b, where the chain began. It
    // stops there even though b is not yet in the chain.
    ASSERT_TRUE(b.GetParentScript()->RefreshChain());
    EXPECT_EQ(ChainOf(&b), (std::vector<ZRObject*>{&c, &d}));

    // An object that is its own behavior's behavior.
    TestObject self;
    Behave(&self, &self, 9);
    ASSERT_TRUE(self.GetParentScript()->RefreshChain());
    // The first behavior is kept even when it is the object itself; the loop ends the chain at the
    // second step.
    EXPECT_EQ(ChainOf(&self), (std::vector<ZRObject*>{&self}));

    for (TestObject* o : {&object, &b, &c, &d, &self})
        o->SetParentScript(nullptr);
}

TEST_F(ParentScriptTest, ChainsEndAtTheirLimit)
{
    // Each object uses the next; the first one's chain holds the limit's number of behaviors, the
    // ones near the end all they have. Built from the end, each object's chain is made whole at
    // once; from the start, the chains that pass through an object grow as it gets its behavior,
    // as setting the behavior property refreshes them.
    constexpr uint32_t kObjects = kZRBehaviorChainLimit + 40;
    struct Case {
        uint32_t object;
        size_t length;
    };
    const Case kCases[] = {
        {0, kZRBehaviorChainLimit},
        {39, kZRBehaviorChainLimit},
        {40, kZRBehaviorChainLimit - 1},
        {kObjects - 2, 1},
    };
    for (bool fromStart : {false, true}) {
        SCOPED_TRACE(fromStart ? "built from the start" : "built from the end");
        std::vector<TestObject> objects(kObjects);
        // The last object gets no behavior, so it ends the line.
        for (uint32_t n = 0; n + 1 < kObjects; ++n) {
            const uint32_t i = fromStart ? n : kObjects - 2 - n;
            Behave(&objects[i], &objects[i + 1], i + 2);
            ASSERT_TRUE(objects[i].GetParentScript()->RefreshChain());
            // This is the entry that objects[i] serves as behavior, null while no object uses it.
            // Built from the end that is so at each step. Built from the start, linking object 2
            // has to lengthen the chain of object 0 as well as that of object 1, so the refresh
            // must reach users of users.
            ZRParentScript* users = ZRParentScriptFindForObject(&objects[i]);
            ASSERT_TRUE(users == nullptr || users->RefreshChains());
        }
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "object " << c.object);
            std::vector<ZRObject*> chain = ChainOf(&objects[c.object]);
            ASSERT_EQ(chain.size(), c.length);
            for (size_t level = 0; level < chain.size(); ++level)
                EXPECT_EQ(chain[level], &objects[c.object + 1 + level]);
        }
        for (TestObject& object : objects)
            object.SetParentScript(nullptr);
    }
}

TEST_F(ParentScriptTest, ACopyOfAnObjectUsesItsBehaviorThroughItsOwnUse)
{
    TestObject object, b, c;
    Behave(&b, &c, 3);
    Behave(&object, &b, 2);
    ASSERT_TRUE(object.GetParentScript()->RefreshChain());
    {
        TestObject copy(object);
        ASSERT_NE(copy.GetParentScript(), nullptr);
        // The copy constructor makes a second use of the same entry, and its chain is whole with
        // no refresh call. Sharing the original's use would let the copy's destructor take it away
        // from the original.
        EXPECT_NE(copy.GetParentScript(), object.GetParentScript());
        EXPECT_EQ(copy.GetParentScript()->GetParentScript(), object.GetParentScript()->GetParentScript());
        EXPECT_EQ(ChainOf(&copy), (std::vector<ZRObject*>{&b, &c}));
    }
    // The copy's use went with it; the original's stays.
    EXPECT_EQ(ChainOf(&object), (std::vector<ZRObject*>{&b, &c}));
    for (TestObject* o : {&object, &b, &c})
        o->SetParentScript(nullptr);
}

TEST_F(ParentScriptTest, ResolvedObjectsAreHeldWeakly)
{
    TestObject object;
    // Created with new so that it can be deleted while the entry still refers to it.
    auto* behavior = new TestObject(kZRObjectTypeButton);
    Behave(&object, behavior, 7);
    ZRParentScript* entry = object.GetParentScript()->GetParentScript();
    EXPECT_TRUE(behavior->GetInternalFlags() & kZRObjectInternalServesAsBehavior);
    EXPECT_EQ(ZRParentScriptsFindForObject(behavior), entry);
    // An unresolved entry is not looked up again until it gets an object.
    ZRParentScriptUse* missing = ZRParentScriptLookup(&object, 8, ZRNAME("Lib"));
    missing->GetParentScript()->MarkUnresolved();
    EXPECT_TRUE(missing->GetParentScript()->IsUnresolved());
    // The same object now resolves two entries, 7 and 8. Giving entry 8 an object also clears its
    // unresolved mark.
    missing->GetParentScript()->SetObject(behavior);
    EXPECT_FALSE(missing->GetParentScript()->IsUnresolved());
    missing->Release();
    delete behavior;
    // The entry outlives its behavior because the object still uses it, and it must then read null
    // and not keep a dangling pointer.
    EXPECT_EQ(entry->GetObject(), nullptr);
    object.SetParentScript(nullptr);
}

TEST_F(ParentScriptTest, FlushingAStackForgetsItsBehaviorObjects)
{
    TestObject stack(kZRObjectTypeStack), other(kZRObjectTypeStack);
    TestObject* inside = stack.Adopt(new TestObject(kZRObjectTypeButton));
    TestObject* outside = other.Adopt(new TestObject(kZRObjectTypeButton));
    TestObject a, b;
    Behave(&a, inside, 1);
    Behave(&b, outside, 2);
    // The flush is given the stack, yet it has to clear the entry of a button inside it. The entry
    // resolved to the button in the other stack keeps its object, and both users keep their uses.
    ZRParentScriptsFlushForObject(&stack);
    EXPECT_EQ(a.GetParentScript()->GetParentScript()->GetObject(), nullptr);
    EXPECT_EQ(b.GetParentScript()->GetParentScript()->GetObject(), outside);
    a.SetParentScript(nullptr);
    b.SetParentScript(nullptr);
}

TEST_F(ParentScriptTest, ClonesAndListings)
{
    TestObject stack(kZRObjectTypeStack);
    ASSERT_TRUE(stack.SetNameFromCString("S"));
    TestObject* a = stack.Adopt(new TestObject(kZRObjectTypeButton));
    TestObject* b = stack.Adopt(new TestObject(kZRObjectTypeButton));
    a->SetId(11);
    b->SetId(12);
    TestObject behavior, next;
    Behave(&behavior, &next, 5);
    Behave(a, &behavior, 4);
    ASSERT_TRUE(a->GetParentScript()->RefreshChain());
    // The chain was refreshed on the source before this call, and the clone comes with the chain
    // already filled. The clone belongs to the caller until b takes it over.
    ZRParentScriptUse* copy = a->GetParentScript()->Clone(b);
    ASSERT_NE(copy, nullptr);
    b->SetParentScript(copy);
    EXPECT_EQ(ChainOf(b), (std::vector<ZRObject*>{&behavior, &next}));

    ZRAutoRef<ZRArrayRef> uses;
    ASSERT_TRUE(copy->GetParentScript()->ListUses(uses.Out()));
    std::vector<std::string> ids;
    // Array indexes start at 1, and the first failed fetch marks the end of the list.
    for (int32_t index = 1;; ++index) {
        ZRValueRef value;
        if (!ZRArrayFetchValueAtIndex(uses.Get(), index, &value))
            break;
        ids.push_back(ZRStringGetCString(static_cast<ZRStringRef>(value)));
    }
    // Control 12 comes first because its use is the newer one and stands at the head of the list.
    EXPECT_EQ(ids, (std::vector<std::string>{"control id 12 of stack \"S\"", "control id 11 of stack \"S\""}));
    for (TestObject* o : {a, b, &behavior})
        o->SetParentScript(nullptr);
}

TEST_F(ParentScriptTest, AllocationFailuresLeaveTheRegistryAsItWas)
{
    TestObject object, behavior, next;
    Behave(&behavior, &next, 5);
    ZRParentScriptUse* use = nullptr;
    ExpectCleanAllocationFailures(
        [&] {
            use = ZRParentScriptLookup(&object, 4, ZRNAME("Lib"));
            return use != nullptr;
        },
        [&] { EXPECT_EQ(ZRParentScriptsGetCount(), 1u); });
    use->GetParentScript()->SetObject(&behavior);
    ExpectCleanAllocationFailures([&] { return use->RefreshChain(); },
                                  [&] { EXPECT_EQ(use->GetChainedUse(), nullptr); });
    EXPECT_NE(use->GetChainedUse(), nullptr);
    // No object was given this use, so it is released by hand.
    use->Release();
    behavior.SetParentScript(nullptr);
}
