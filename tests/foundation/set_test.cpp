// Sets of small integers: limbs and their growth, comparisons that ignore trailing zero limbs,
// the change operations, copies and freezing, iteration and the description.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "set_private.h"

namespace {

// Order and repeats in the list don't matter, since creation takes indices as they come. The list
// is copied into a vector to hand the call a pointer and a count; an empty list gives a count of 0
// and an empty set.
ZRAutoRef<ZRSetRef> SetOf(std::initializer_list<uint32_t> indices)
{
    std::vector<uint32_t> list(indices);
    ZRAutoRef<ZRSetRef> set;
    EXPECT_TRUE(ZRSetCreateWithIndices(list.data(), uint32_t(list.size()), set.Out()));
    return set;
}

// Built by one include per index, so the limbs grow along the way as the indices need: {1, 64}
// ends with 3 limbs, while an empty list leaves the set with none.
ZRAutoRef<ZRSetRef> MutableSetOf(std::initializer_list<uint32_t> indices)
{
    ZRAutoRef<ZRSetRef> set;
    EXPECT_TRUE(ZRSetCreateMutable(set.Out()));
    for (uint32_t index : indices)
        EXPECT_TRUE(ZRSetIncludeIndex(set.Get(), index));
    return set;
}

// Takes raw limbs rather than indices, which lets a test build a set whose last limbs are zero.
// The block has to come from ZRMemoryAllocate, because the create call takes it over; nothing here
// frees it.
ZRAutoRef<ZRSetRef> SetWithLimbs(std::initializer_list<uint32_t> limbs)
{
    void* block;
    EXPECT_TRUE(ZRMemoryAllocate(limbs.size() * sizeof(uint32_t), &block));
    uint32_t* words = static_cast<uint32_t*>(block);
    uint32_t count = 0;
    for (uint32_t limb : limbs)
        words[count++] = limb;
    ZRAutoRef<ZRSetRef> set;
    EXPECT_TRUE(ZRSetCreateWithLimbsAndRelease(words, count, set.Out()));
    return set;
}

// Reads the private record, so the count includes trailing zero limbs that comparisons and
// descriptions pass over.
uint32_t LimbCount(ZRSetRef set)
{
    return static_cast<ZRSetRecord*>(set)->m_count;
}

std::vector<uint32_t> Members(ZRSetRef set)
{
    std::vector<uint32_t> members;
    uint64_t cursor = 0;
    uint32_t index;
    while (ZRSetIterate(set, &cursor, &index))
        members.push_back(index);
    return members;
}

std::string Describe(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRValueCopyDescription(value, text.Out()));
    return text ? ZRStringGetCString(text.Get()) : "";
}

TEST(Set, IndicesDescribeInOrderAcrossLimbs)
{
    ZRAutoRef<ZRSetRef> set = SetOf({3, 1, 64});
    EXPECT_EQ(Describe(set.Get()), "{1,3,64}");
    // A limb holds 32 indices, so 64 is bit 0 of limb 2 and needs three limbs, though limb 1 stays
    // zero.
    EXPECT_EQ(LimbCount(set.Get()), 3u);
    EXPECT_FALSE(ZRSetIsMutable(set.Get()));
    EXPECT_EQ(Describe(SetOf({}).Get()), "{}");
    // 31 is the last bit of the first limb and 32 the first bit of the second; the repeated 0 is
    // one member.
    EXPECT_EQ(Describe(SetOf({0, 0, 31, 32}).Get()), "{0,31,32}");
}

TEST(Set, IncludingGrowsTheLimbsAsNeeded)
{
    struct Step { uint32_t index; uint32_t limbs; };
    // The limbs needed are index / 32 + 1: 95 needs 3 and 200 needs 7. 5 and 64 come after larger
    // indices and must leave the count as it is.
    static constexpr Step kSteps[] = {{0, 1}, {31, 1}, {32, 2}, {5, 2}, {95, 3}, {200, 7}, {64, 7}};
    ZRAutoRef<ZRSetRef> set = MutableSetOf({});
    EXPECT_EQ(LimbCount(set.Get()), 0u);
    std::vector<uint32_t> expected;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "include " << step.index);
        EXPECT_TRUE(ZRSetIncludeIndex(set.Get(), step.index));
        EXPECT_EQ(LimbCount(set.Get()), step.limbs);
        EXPECT_TRUE(ZRSetContainsIndex(set.Get(), step.index));
        // Iteration runs in ascending order whatever the order of inclusion, so the expected list
        // is kept sorted too.
        expected.insert(std::upper_bound(expected.begin(), expected.end(), step.index), step.index);
        EXPECT_EQ(Members(set.Get()), expected);
    }
    // 1000 would be in limb 31, past the 7 there are: it reads as absent, and excluding it
    // succeeds with nothing to clear.
    EXPECT_FALSE(ZRSetContainsIndex(set.Get(), 1000));
    EXPECT_TRUE(ZRSetExcludeIndex(set.Get(), 1000));
    EXPECT_TRUE(ZRSetExcludeIndex(set.Get(), 32));
    EXPECT_FALSE(ZRSetContainsIndex(set.Get(), 32));
}

TEST(Set, TrailingZeroLimbsDoNotCount)
{
    // Limb value 5 is binary 101, hence members 0 and 2.
    ZRAutoRef<ZRSetRef> padded = SetWithLimbs({5, 0, 0});
    ZRAutoRef<ZRSetRef> single = SetWithLimbs({5});
    EXPECT_TRUE(ZRSetIsEqualTo(padded.Get(), single.Get()));
    EXPECT_TRUE(ZRValueIsEqualTo(padded.Get(), single.Get()));
    // Sets that compare equal must hash alike, so the padding may not enter the hash.
    EXPECT_EQ(ZRValueHash(padded.Get()), ZRValueHash(single.Get()));
    EXPECT_EQ(Describe(padded.Get()), "{0,2}");

    ZRAutoRef<ZRSetRef> zeros = SetWithLimbs({0, 0});
    EXPECT_TRUE(ZRSetIsEmpty(zeros.Get()));
    EXPECT_TRUE(ZRSetIsEqualTo(zeros.Get(), SetOf({}).Get()));
    EXPECT_EQ(ZRValueHash(zeros.Get()), 0u);
}

TEST(Set, ComparisonsTakeMissingLimbsAsZero)
{
    struct Case {
        std::initializer_list<uint32_t> a, b;
        bool equal, aContainsB, intersects;
    };
    const Case cases[] = {
        {{}, {}, true, true, false},
        {{1, 3}, {1, 3}, true, true, true},
        {{1, 3, 64}, {3}, false, true, true},
        {{3}, {1, 3, 64}, false, false, true},
        {{1}, {64}, false, false, false},
        {{64}, {}, false, true, false},
        {{0, 100}, {100}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Describe(SetOf(c.a).Get()) << " / " << Describe(SetOf(c.b).Get()));
        ZRAutoRef<ZRSetRef> a = SetOf(c.a), b = SetOf(c.b);
        // Equality and intersection don't depend on the order of the two sets, but containment
        // does: {64} contains {}, and {} contains itself, yet neither pair intersects.
        EXPECT_EQ(ZRSetIsEqualTo(a.Get(), b.Get()), c.equal);
        EXPECT_EQ(ZRSetContains(a.Get(), b.Get()), c.aContainsB);
        EXPECT_EQ(ZRSetIntersects(a.Get(), b.Get()), c.intersects);
        EXPECT_EQ(ZRSetIntersects(b.Get(), a.Get()), c.intersects);
    }
}

TEST(Set, ChangeOperations)
{
    // The change is made in a, which must be mutable; b is only read. The limbs field pins the
    // width left behind: union and difference don't trim zero limbs, while intersection cuts a
    // down to the shorter set. For {1,3,64} with {3,5}, the first limbs are 10 and 40, 10 & 40 is
    // 8, which is bit 3, and the other two limbs go.
    struct Case {
        const char* what;
        bool (*change)(ZRSetRef, ZRSetRef);
        std::initializer_list<uint32_t> a, b;
        const char* result;
        uint32_t limbs;
    };
    const Case cases[] = {
        {"union", ZRSetUnion, {1}, {3, 64}, "{1,3,64}", 3},
        {"union with empty", ZRSetUnion, {1, 64}, {}, "{1,64}", 3},
        {"difference", ZRSetDifference, {1, 3, 64}, {3}, "{1,64}", 3},
        {"difference with a longer set", ZRSetDifference, {1}, {1, 64}, "{}", 1},
        {"intersect 3 limbs with 1", ZRSetIntersect, {1, 3, 64}, {3, 5}, "{3}", 1},
        {"intersect 1 limb with 3", ZRSetIntersect, {3, 5}, {1, 3, 64}, "{3}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRAutoRef<ZRSetRef> a = MutableSetOf(c.a), b = SetOf(c.b);
        EXPECT_TRUE(c.change(a.Get(), b.Get()));
        EXPECT_EQ(Describe(a.Get()), c.result);
        EXPECT_EQ(LimbCount(a.Get()), c.limbs);
    }
}

TEST(Set, ImmutableSetsRefuseChanges)
{
    ZRAutoRef<ZRSetRef> set = SetOf({1, 3});
    ZRAutoRef<ZRSetRef> other = SetOf({5});
    EXPECT_FALSE(ZRSetIncludeIndex(set.Get(), 7));
    EXPECT_FALSE(ZRSetExcludeIndex(set.Get(), 1));
    EXPECT_FALSE(ZRSetUnion(set.Get(), other.Get()));
    EXPECT_FALSE(ZRSetDifference(set.Get(), other.Get()));
    EXPECT_FALSE(ZRSetIntersect(set.Get(), other.Get()));
    // A refusal shows only in the return value; no error is raised, so callers that ignore the
    // result lose the change silently.
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(Describe(set.Get()), "{1,3}");
}

TEST(Set, IterationMovesPastEachMember)
{
    ZRAutoRef<ZRSetRef> set = SetOf({1, 3});
    uint64_t cursor = 0;
    uint32_t index = 99;
    EXPECT_TRUE(ZRSetIterate(set.Get(), &cursor, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(ZRSetIterate(set.Get(), &cursor, &index));
    EXPECT_EQ(index, 3u);
    EXPECT_FALSE(ZRSetIterate(set.Get(), &cursor, &index));

    // The cursor is the index to look from: 2 skips member 1 and finds 3, and 500 lies past the
    // last limb, so the walk ends at once.
    cursor = 2;
    EXPECT_TRUE(ZRSetIterate(SetOf({1, 3}).Get(), &cursor, &index));
    EXPECT_EQ(index, 3u);
    cursor = 500;
    EXPECT_FALSE(ZRSetIterate(SetOf({1, 3}).Get(), &cursor, &index));
}

// The highest index is a member like any other: iteration returns it once and then ends. (The
// walk starts near the end, so only the last limbs of the 512 MiB set are read.)
TEST(Set, IterationEndsAfterTheHighestIndex)
{
    // UINT32_MAX - 33 is bit 30 of the last limb but one, and UINT32_MAX is bit 31 of the last.
    // Member 0 is there to be met again should the cursor wrap round.
    const uint32_t members[] = {0, UINT32_MAX - 33, UINT32_MAX};
    ZRAutoRef<ZRSetRef> set;
    ASSERT_TRUE(ZRSetCreateWithIndices(members, 3, set.Out()));
    std::vector<uint32_t> seen;
    uint64_t cursor = UINT32_MAX - 40;
    uint32_t index;
    // The size bound ends the loop even if iteration were to start over; the 64-bit cursor has
    // room to move past UINT32_MAX.
    while (seen.size() <= 3 && ZRSetIterate(set.Get(), &cursor, &index))
        seen.push_back(index);
    EXPECT_EQ(seen, (std::vector<uint32_t>{UINT32_MAX - 33, UINT32_MAX}));
    EXPECT_FALSE(ZRSetIterate(set.Get(), &cursor, &index));
}

TEST(Set, CopiesAndFreezing)
{
    ZRAutoRef<ZRSetRef> immutable = SetOf({2});
    ZRAutoRef<ZRSetRef> copy;
    EXPECT_TRUE(ZRSetCopy(immutable.Get(), copy.Out()));
    EXPECT_EQ(copy.Get(), immutable.Get());

    // A mutable set's immutable copy does not see later changes.
    ZRAutoRef<ZRSetRef> changing = MutableSetOf({1});
    EXPECT_TRUE(ZRSetCopy(changing.Get(), copy.Out()));
    EXPECT_NE(copy.Get(), changing.Get());
    EXPECT_TRUE(ZRSetIncludeIndex(changing.Get(), 9));
    EXPECT_EQ(Describe(copy.Get()), "{1}");

    // Sole owner: frozen in place; shared: copied, and the caller's reference given up.
    ZRSetRef sole = MutableSetOf({4}).Take();
    ZRSetRef frozen;
    // The reference in sole passes to frozen, so there is still one reference to release, not two.
    EXPECT_TRUE(ZRSetCopyAndRelease(sole, &frozen));
    EXPECT_EQ(frozen, sole);
    EXPECT_FALSE(ZRSetIsMutable(frozen));

    ZRSetRef thawed;
    EXPECT_TRUE(ZRSetMutableCopyAndRelease(frozen, &thawed));
    EXPECT_EQ(thawed, sole);
    EXPECT_TRUE(ZRSetIsMutable(thawed));
    // A second reference forces the next call to copy. That call gives up the reference in thawed,
    // leaving keeper's as the only one, hence the count of 1 below.
    ZRAutoRef<ZRSetRef> keeper = ZRAutoRetain(thawed);
    EXPECT_TRUE(ZRSetCopyAndRelease(thawed, &frozen));
    EXPECT_NE(frozen, thawed);
    EXPECT_EQ(ZRValueGetRetainCount(keeper.Get()), 1u);
    EXPECT_TRUE(ZRSetIncludeIndex(keeper.Get(), 5));
    EXPECT_EQ(Describe(frozen), "{4}");
    ZRValueRelease(frozen);

    ZRAutoRef<ZRSetRef> mutableCopy;
    EXPECT_TRUE(ZRSetMutableCopy(immutable.Get(), mutableCopy.Out()));
    EXPECT_TRUE(ZRSetIsMutable(mutableCopy.Get()));
    EXPECT_TRUE(ZRSetIncludeIndex(mutableCopy.Get(), 40));
    EXPECT_EQ(Describe(immutable.Get()), "{2}");

    ZRAutoRef<ZRValueRef> valueCopy;
    // The generic copy follows the same rule as ZRSetCopy: a mutable set comes back immutable.
    EXPECT_TRUE(ZRValueCopy(mutableCopy.Get(), valueCopy.Out()));
    EXPECT_FALSE(ZRSetIsMutable(static_cast<ZRSetRef>(valueCopy.Get())));
}

TEST(Set, InternedSetsStayImmutable)
{
    ZRValueRef interned;
    EXPECT_TRUE(ZRValueInterAndRelease(SetOf({6, 7}).Take(), &interned));
    ZRSetRef set = static_cast<ZRSetRef>(interned);
    ZRSetRef thawed;
    // An immutable set with a sole owner is thawed in place, as the test above shows, but an
    // interned one must be copied, or a change would reach everyone who shares the interned value.
    EXPECT_TRUE(ZRSetMutableCopyAndRelease(set, &thawed));
    EXPECT_NE(thawed, set);
    EXPECT_TRUE(ZRSetIncludeIndex(thawed, 1));
    ZRValueRelease(thawed);
}

TEST(Set, GrowthFailureLeavesTheSetUnchanged)
{
    ZRAutoRef<ZRSetRef> set = MutableSetOf({1});
    // Index 100 needs 4 limbs where the set has 1, so the include has to allocate. The failure is
    // armed after the set is built and disarmed before the checks, which may allocate themselves.
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRSetIncludeIndex(set.Get(), 100));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(LimbCount(set.Get()), 1u);
    EXPECT_EQ(Describe(set.Get()), "{1}");

    // Made before the failure is armed, so that the allocation refused is the union's own growth.
    // The error reset above matters too: a leftover one would satisfy the pending check below.
    ZRAutoRef<ZRSetRef> wide = SetOf({100});
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRSetUnion(set.Get(), wide.Get()));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(Describe(set.Get()), "{1}");
}

}  // namespace
