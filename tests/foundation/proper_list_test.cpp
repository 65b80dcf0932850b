// Proper lists: snapshots shared with mutable lists, freezing, position checks of every change,
// stable and unstable sorts, searches over clamped ranges, comparisons, description and arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

// Checks the ZRProperList functions with googletest cases that build short lists, change or query
// them, and compare the result as text. MutableOf and ImmutableOf supply the lists, Texts joins
// the elements of a list of strings, and Describe goes through the value's own description, which
// also covers numbers and nested lists. ZRAutoRef owns most references; where a case takes a raw
// one, by Take or by a pop, it must release it or hand it on. A call that is expected to fail can
// leave an error pending, so cases clear it before the next check of the error state. Each case
// builds its own lists and depends on no other.
ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

// A mutable list of strings.
ZRAutoRef<ZRProperListRef> MutableOf(std::initializer_list<const char*> texts)
{
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreateMutable(list.Out()));
    // The string made by Text is released at the end of each statement, so from then on the list's
    // own reference keeps the element alive.
    for (const char* text : texts)
        EXPECT_TRUE(ZRProperListPushElementOntoBack(list.Get(), Text(text).Get()));
    return list;
}

// Builds a mutable list and freezes it by handing over its reference: Take gives up ownership,
// ZRProperListCopyAndRelease consumes the reference, and the returned auto reference owns the
// result.
ZRAutoRef<ZRProperListRef> ImmutableOf(std::initializer_list<const char*> texts)
{
    ZRProperListRef list;
    EXPECT_TRUE(ZRProperListCopyAndRelease(MutableOf(texts).Take(), &list));
    return ZRAutoRef<ZRProperListRef>(list);
}

// The elements' texts joined by spaces.
std::string Texts(ZRProperListRef list)
{
    std::string joined;
    // The walk must start from zero; ZRProperListIterate keeps its place in this variable and
    // returns false when the elements run out.
    uint64_t iterator = 0;
    ZRValueRef element;
    while (ZRProperListIterate(list, &iterator, &element)) {
        if (!joined.empty())
            joined += ' ';
        // The cast is unchecked, so only lists of strings may come here. Use Describe for lists
        // with other elements.
        joined += ZRStringGetCString(static_cast<ZRStringRef>(element));
    }
    return joined;
}

std::string Describe(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRValueCopyDescription(value, text.Out()));
    // A failed description has already been recorded by the check above; the empty text just keeps
    // the null reference from being read.
    return text ? ZRStringGetCString(text.Get()) : "";
}

TEST(ProperList, SnapshotsDoNotSeeLaterChanges)
{
    ZRAutoRef<ZRProperListRef> list = MutableOf({"a", "b"});
    ZRAutoRef<ZRProperListRef> first, second;
    ASSERT_TRUE(ZRProperListCopy(list.Get(), first.Out()));
    ASSERT_TRUE(ZRProperListCopy(list.Get(), second.Out()));
    // Two copies with no change between them are one object, not merely equal ones. The in-place
    // steps further down depend on this when they count references.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_FALSE(ZRProperListIsMutable(first.Get()));

    // The push must not write into storage that the snapshots still show, or `first` would read "a
    // b c" as well.
    ASSERT_TRUE(ZRProperListPushElementOntoBack(list.Get(), Text("c").Get()));
    EXPECT_EQ(Texts(first.Get()), "a b");
    EXPECT_EQ(Texts(list.Get()), "a b c");

    // A mutable copy shares until one side changes.
    ZRAutoRef<ZRProperListRef> other;
    ASSERT_TRUE(ZRProperListMutableCopy(list.Get(), other.Out()));
    ASSERT_TRUE(ZRProperListRemoveElement(other.Get(), 0));
    EXPECT_EQ(Texts(other.Get()), "b c");
    EXPECT_EQ(Texts(list.Get()), "a b c");

    // Held only by the caller: made mutable, then frozen, in place.
    ZRProperListRef sole = first.Take();
    // `first` and `second` were the same object, so dropping this reference leaves `sole` as the
    // one holder. With a second holder, thawing in place would let that holder see the changes.
    second.Reset();
    ZRProperListRef thawed;
    ASSERT_TRUE(ZRProperListMutableCopyAndRelease(sole, &thawed));
    EXPECT_EQ(thawed, sole);
    // Reversing between the thaw and the freeze turns "a b" into "b a", which proves that the same
    // object was really changed and then kept its new order.
    ASSERT_TRUE(ZRProperListReverse(thawed));
    ZRProperListRef frozen;
    ASSERT_TRUE(ZRProperListCopyAndRelease(thawed, &frozen));
    EXPECT_EQ(frozen, sole);
    EXPECT_EQ(Texts(frozen), "b a");
    // `sole`, `thawed` and `frozen` all name one object with one reference, so exactly one release
    // is due.
    ZRValueRelease(frozen);
}

TEST(ProperList, ImmutableCopiesHoldImmutableElements)
{
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateMutable(0, text.Out()));
    ASSERT_TRUE(ZRStringAppendNativeChars(text.Get(), "abc", 3));
    ZRValueRef values[] = {text.Get()};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreate(values, 1, list.Out()));
    ZRStringRef stored = static_cast<ZRStringRef>(ZRProperListFetchHead(list.Get()));
    EXPECT_FALSE(ZRStringIsMutable(stored));
    // Changes the original after the list was made. If the list had only retained it, the stored
    // text would now read "abcd".
    ASSERT_TRUE(ZRStringAppendNativeChar(text.Get(), 'd'));
    EXPECT_STREQ(ZRStringGetCString(stored), "abc");

    // Pushing keeps the value itself; freezing the list freezes it.
    ZRAutoRef<ZRProperListRef> mutableList;
    ASSERT_TRUE(ZRProperListCreateMutable(mutableList.Out()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(mutableList.Get(), text.Get()));
    // Compares pointers: a mutable list holds the very string it was given, still mutable, so the
    // freeze is where the immutable copy has to be made.
    EXPECT_EQ(ZRProperListFetchHead(mutableList.Get()), text.Get());
    ZRAutoRef<ZRProperListRef> snapshot;
    ASSERT_TRUE(ZRProperListCopy(mutableList.Get(), snapshot.Out()));
    EXPECT_FALSE(ZRStringIsMutable(static_cast<ZRStringRef>(ZRProperListFetchHead(snapshot.Get()))));

    // So does freezing a list thawed in place, whatever it held before.
    mutableList.Reset();
    ZRProperListRef thawed;
    ASSERT_TRUE(ZRProperListMutableCopyAndRelease(snapshot.Take(), &thawed));
    // Up to here the thawed list held just the immutable "abcd". This adds a mutable string at
    // index 1, so the next freeze cannot rely on the list having been frozen before.
    ASSERT_TRUE(ZRProperListPushElementOntoBack(thawed, text.Get()));
    ZRProperListRef frozen;
    ASSERT_TRUE(ZRProperListCopyAndRelease(thawed, &frozen));
    // Take left `snapshot` empty; giving it the frozen list now means the list is released at the
    // end of the test, while `frozen` stays usable as a borrowed pointer.
    snapshot.Reset(frozen);
    EXPECT_EQ(frozen, thawed);
    EXPECT_FALSE(ZRStringIsMutable(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(frozen, 1))));
}

TEST(ProperList, FetchesOutsideTheListGiveNull)
{
    ZRAutoRef<ZRProperListRef> list = ImmutableOf({"a", "b"});
    // Valid indexes are 0 and 1. Index 2 equals the length and is the first one outside;
    // UINT32_MAX would wrap to 0 if one were added to it before the comparison.
    EXPECT_EQ(ZRProperListFetchElementAtIndex(list.Get(), 2), kZRNull);
    EXPECT_EQ(ZRProperListFetchElementAtIndex(list.Get(), UINT32_MAX), kZRNull);
    EXPECT_STREQ(ZRStringGetCString(static_cast<ZRStringRef>(ZRProperListFetchTail(list.Get()))), "b");
    EXPECT_EQ(ZRProperListFetchHead(kZREmptyProperList), kZRNull);
    // The tail needs care of its own on an empty list, since length minus one wraps to UINT32_MAX
    // in 32 bits.
    EXPECT_EQ(ZRProperListFetchTail(kZREmptyProperList), kZRNull);
}

TEST(ProperList, ChangesCheckPositionsAndMutability)
{
    // The lambdas capture nothing, so they convert to plain function pointers. Each is passed the
    // spare value, whether or not its change has a use for it.
    struct Case {
        const char* what;
        bool (*change)(ZRProperListRef list, ZRValueRef value);
    };
    // These run on "a b", where insertion accepts positions 0 to 2 and removal of one element
    // accepts 0 and 1. In the wrapping run 1 + UINT32_MAX is 0 in 32 bits, which would pass a
    // plain check of the sum against the length. A bad position fails even when there is nothing
    // to do, as with the empty list at 4 or zero elements from 3.
    const Case cases[] = {
        {"insert past the end", [](ZRProperListRef l, ZRValueRef v) { return ZRProperListInsertElement(l, v, 3); }},
        {"insert far past the end",
         [](ZRProperListRef l, ZRValueRef v) { return ZRProperListInsertElement(l, v, UINT32_MAX); }},
        {"insert a list past the end",
         [](ZRProperListRef l, ZRValueRef) { return ZRProperListInsertList(l, kZREmptyProperList, 4); }},
        {"remove at the length", [](ZRProperListRef l, ZRValueRef) { return ZRProperListRemoveElement(l, 2); }},
        {"remove a run past the end",
         [](ZRProperListRef l, ZRValueRef) { return ZRProperListRemoveElements(l, 1, 2); }},
        {"remove a wrapping run",
         [](ZRProperListRef l, ZRValueRef) { return ZRProperListRemoveElements(l, 1, UINT32_MAX); }},
        {"remove from past the end",
         [](ZRProperListRef l, ZRValueRef) { return ZRProperListRemoveElements(l, 3, 0); }},
    };
    ZRAutoRef<ZRStringRef> value = Text("x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list for each case keeps a change that wrongly got through from upsetting the
        // cases after it.
        ZRAutoRef<ZRProperListRef> list = MutableOf({"a", "b"});
        EXPECT_FALSE(c.change(list.Get(), value.Get()));
        EXPECT_TRUE(ZRErrorIsPending());
        // Without the reset, the error of this case would satisfy the pending-error check of the
        // next one.
        ZRErrorReset();
        EXPECT_EQ(Texts(list.Get()), "a b");
    }

    ZRAutoRef<ZRProperListRef> empty = MutableOf({});
    // Starts as null so the check after both pops can tell that a failed pop wrote nothing the
    // caller would have to release.
    ZRValueRef popped = nullptr;
    EXPECT_FALSE(ZRProperListPopFront(empty.Get(), &popped));
    ZRErrorReset();
    EXPECT_FALSE(ZRProperListPopBack(empty.Get(), &popped));
    ZRErrorReset();
    EXPECT_EQ(popped, nullptr);

    struct Refused {
        const char* what;
        bool (*change)(ZRProperListRef list, ZRValueRef value);
    };
    // The positions used here are valid for a two-element list, so a refusal can only come from
    // the list being immutable.
    const Refused refused[] = {
        {"push", [](ZRProperListRef l, ZRValueRef v) { return ZRProperListPushElementOntoBack(l, v); }},
        {"remove", [](ZRProperListRef l, ZRValueRef) { return ZRProperListRemoveElement(l, 0); }},
        {"reverse", [](ZRProperListRef l, ZRValueRef) { return ZRProperListReverse(l); }},
        {"sort", [](ZRProperListRef l, ZRValueRef) {
             return ZRProperListSort(l, false, [](const ZRValueRef*, const ZRValueRef*) { return 0; });
         }},
    };
    ZRAutoRef<ZRProperListRef> immutable = ImmutableOf({"a", "b"});
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.change(immutable.Get(), value.Get()));
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        EXPECT_EQ(Texts(immutable.Get()), "a b");
    }
}

TEST(ProperList, InsertionsAndRemovals)
{
    ZRAutoRef<ZRProperListRef> list = MutableOf({"b"});
    ZRAutoRef<ZRStringRef> a = Text("a"), c = Text("c"), d = Text("d");
    ASSERT_TRUE(ZRProperListPushElementOntoFront(list.Get(), a.Get()));
    // Position 2 equals the length of "a b", the largest one accepted, so this insertion appends.
    ASSERT_TRUE(ZRProperListInsertElement(list.Get(), c.Get(), 2));
    ZRValueRef pair[] = {d.Get(), a.Get()};
    // The last two arguments are the count and then the position: two elements go in before index
    // 1, turning "a b c" into "a d a b c".
    ASSERT_TRUE(ZRProperListInsertElements(list.Get(), pair, 2, 1));
    EXPECT_EQ(Texts(list.Get()), "a d a b c");
    // The run keeps its order at the front and gives "d a ...", where pushing the two one at a
    // time would give "a d ...".
    ASSERT_TRUE(ZRProperListPushElementsOntoFront(list.Get(), pair, 2));
    ASSERT_TRUE(ZRProperListPushElementsOntoBack(list.Get(), pair, 1));
    EXPECT_EQ(Texts(list.Get()), "d a a d a b c d");
    // Offset 1 and count 3 take "a a d" out of "d a a d a b c d".
    ASSERT_TRUE(ZRProperListRemoveElements(list.Get(), 1, 3));
    EXPECT_EQ(Texts(list.Get()), "d a b c d");

    ZRValueRef popped;
    ASSERT_TRUE(ZRProperListPopFront(list.Get(), &popped));
    EXPECT_EQ(popped, d.Get());
    // A pop moves the list's reference to the caller, who has to release it. The test's own
    // reference `d` is separate and stays valid.
    ZRValueRelease(popped);
    ASSERT_TRUE(ZRProperListPopBack(list.Get(), &popped));
    EXPECT_EQ(popped, d.Get());
    ZRValueRelease(popped);
    EXPECT_EQ(Texts(list.Get()), "a b c");

    ZRAutoRef<ZRProperListRef> other = ImmutableOf({"x", "y"});
    ASSERT_TRUE(ZRProperListInsertList(list.Get(), other.Get(), 1));
    EXPECT_EQ(Texts(list.Get()), "a x y b c");
    // A run that covers the whole list ends exactly at the length, 5, and is still in range.
    ASSERT_TRUE(ZRProperListRemoveElements(list.Get(), 0, 5));
    EXPECT_TRUE(ZRProperListIsEmpty(list.Get()));
    ASSERT_TRUE(ZRProperListAppendList(list.Get(), other.Get()));
    // Source and target are the same list. The source has to be taken as it was before the append,
    // or it would grow while being read; the result is exactly "x y" twice.
    ASSERT_TRUE(ZRProperListAppendList(list.Get(), list.Get()));
    EXPECT_EQ(Texts(list.Get()), "x y x y");
    // Inserting in the middle also moves the elements being read. The expected text is "x", then
    // the old "x y x y", then the old rest "y x y".
    ASSERT_TRUE(ZRProperListInsertList(list.Get(), list.Get(), 1));
    EXPECT_EQ(Texts(list.Get()), "x x y x y y x y");
}

// A list put into itself as an element holds what it was at that moment: it can be copied,
// described and released (no endless freeze, no reference cycle that outlives the caller).
TEST(ProperList, ListsPutIntoThemselves)
{
    using Put = bool (*)(ZRProperListRef list, ZRValueRef value);
    const struct {
        const char* name;
        Put put;
        const char* description;
    } kCases[] = {
        {"push onto back", ZRProperListPushElementOntoBack, R"(["a", ["a"]])"},
        {"push onto front", ZRProperListPushElementOntoFront, R"([["a"], "a"])"},
        {"insert element",
         [](ZRProperListRef list, ZRValueRef value) { return ZRProperListInsertElement(list, value, 1); },
         R"(["a", ["a"]])"},
        {"insert elements",
         [](ZRProperListRef list, ZRValueRef value) {
             // Both entries are the target list itself, and each has to become the list as it was
             // before the insertion. Hence both read ["a"] and neither contains the other.
             ZRValueRef values[] = {value, value};
             return ZRProperListInsertElements(list, values, 2, 0);
         },
         R"([["a"], ["a"], "a"])"},
        {"push elements onto back",
         [](ZRProperListRef list, ZRValueRef value) { return ZRProperListPushElementsOntoBack(list, &value, 1); },
         R"(["a", ["a"]])"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRProperListRef> list = MutableOf({"a"});
        ASSERT_TRUE(c.put(list.Get(), list.Get()));
        ZRAutoRef<ZRProperListRef> frozen;
        // Freezing walks into nested lists, so this call would not end normally if the list really
        // contained itself.
        ASSERT_TRUE(ZRProperListCopy(list.Get(), frozen.Out()));
        EXPECT_EQ(Describe(frozen.Get()), c.description);
        EXPECT_EQ(Describe(list.Get()), c.description);
    }

    // Lists that hold each other fail a freeze or a description with an error.
    ZRAutoRef<ZRProperListRef> outer = MutableOf({"a"}), inner = MutableOf({"b"});
    // Neither push puts a list into itself, so each keeps the mutable list it is given, and after
    // the second one the two hold each other.
    ASSERT_TRUE(ZRProperListPushElementOntoBack(inner.Get(), outer.Get()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(outer.Get(), inner.Get()));
    ZRAutoRef<ZRProperListRef> frozen;
    EXPECT_FALSE(ZRProperListCopy(outer.Get(), frozen.Out()));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    ZRAutoRef<ZRStringRef> text;
    EXPECT_FALSE(ZRValueCopyDescription(outer.Get(), text.Out()));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    // Once the ring is broken both walks succeed again.
    ZRValueRef popped;
    // The last element of `inner` is `outer`. Popping and releasing it leaves `inner` as ["b"],
    // and it also lets both lists be freed at the end, which they could not be while each held a
    // reference to the other.
    ASSERT_TRUE(ZRProperListPopBack(inner.Get(), &popped));
    ZRValueRelease(popped);
    EXPECT_EQ(Describe(outer.Get()), R"(["a", ["b"]])");
    ASSERT_TRUE(ZRProperListCopy(outer.Get(), frozen.Out()));
}

// Orders strings by their first character alone, so "2a" and "2b" count as equal and their order
// after a sort shows whether it was stable. The context must point to an int, which is incremented
// on each call.
int CompareFirstChar(void* context, ZRValueRef a, ZRValueRef b)
{
    ++*static_cast<int*>(context);
    return ZRStringGetCString(static_cast<ZRStringRef>(a))[0] - ZRStringGetCString(static_cast<ZRStringRef>(b))[0];
}

TEST(ProperList, StableSortKeepsEqualElementsInOrder)
{
    struct Case {
        std::initializer_list<const char*> elements;
        bool descending;
        const char* sorted;
    };
    // Descending order must keep ties in their original order too. Sorting "2a 1 2b" upward and
    // then reversing would give "2b 2a 1", not the expected "2a 2b 1".
    const Case cases[] = {
        {{"2a", "1", "2b"}, false, "1 2a 2b"},
        {{"2a", "1", "2b"}, true, "2a 2b 1"},
        {{}, false, ""},
        {{"1"}, true, "1"},
        {{"3a", "1a", "3b", "2", "1b", "3c", "1c"}, false, "1a 1b 1c 2 3a 3b 3c"},
        {{"3a", "1a", "3b", "2", "1b", "3c", "1c"}, true, "3a 3b 3c 2 1a 1b 1c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sorted << (c.descending ? " descending" : ""));
        ZRAutoRef<ZRProperListRef> list = MutableOf(c.elements);
        int calls = 0;
        ASSERT_TRUE(ZRProperListStableSort(list.Get(), c.descending, CompareFirstChar, &calls));
        EXPECT_EQ(Texts(list.Get()), c.sorted);
    }
}

// A comparison cannot change the list it sorts: the change fails, and the sort still orders what
// the list held when it began.
TEST(ProperList, ComparisonsCannotChangeTheListTheySort)
{
    using Change = bool (*)(ZRProperListRef list);
    const struct {
        const char* name;
        Change change;
    } kCases[] = {
        {"push", [](ZRProperListRef list) { return ZRProperListPushElementOntoBack(list, kZRTrue); }},
        {"remove", [](ZRProperListRef list) { return ZRProperListRemoveElements(list, 0, 2); }},
        {"reverse", [](ZRProperListRef list) { return ZRProperListReverse(list); }},
        {"copy",
         [](ZRProperListRef list) {
             // The auto reference matters for the last call, made after the sort, when the copy
             // succeeds and has to be released again.
             ZRAutoRef<ZRProperListRef> copy;
             return ZRProperListCopy(list, copy.Out());
         }},
    };
    // The list is a borrowed pointer, kept alive by the auto reference in the loop. `changed` adds
    // up the attempts that succeeded, each counting as 1, so it has to end at 0.
    struct Context {
        ZRProperListRef list;
        Change change;
        int changed;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRProperListRef> list = MutableOf({"c", "a", "d", "b"});
        Context context = {list.Get(), c.change, 0};
        ASSERT_TRUE(ZRProperListStableSort(
            list.Get(), false,
            [](void* opaque, ZRValueRef a, ZRValueRef b) {
                auto* context = static_cast<Context*>(opaque);
                for (int i = 0; i < 20; ++i)
                    context->changed += context->change(context->list);
                // The refused changes leave an error pending; clearing it here lets the comparison
                // return to the sort with none.
                ZRErrorReset();
                return ZRStringGetCString(static_cast<ZRStringRef>(a))[0] -
                       ZRStringGetCString(static_cast<ZRStringRef>(b))[0];
            },
            &context));
        EXPECT_EQ(context.changed, 0);
        EXPECT_EQ(Texts(list.Get()), "a b c d");
        // Once sorted, the list changes again.
        EXPECT_TRUE(c.change(list.Get()));
    }
}

TEST(ProperList, SortOrdersBySlots)
{
    ZRAutoRef<ZRProperListRef> list = MutableOf({"c", "a", "d", "b"});
    // This form of comparison gets pointers to the slots that hold the values, hence the extra
    // dereference, and it takes no context.
    auto compare = [](const ZRValueRef* a, const ZRValueRef* b) {
        return std::strcmp(ZRStringGetCString(static_cast<ZRStringRef>(*a)),
                           ZRStringGetCString(static_cast<ZRStringRef>(*b)));
    };
    ASSERT_TRUE(ZRProperListSort(list.Get(), false, compare));
    EXPECT_EQ(Texts(list.Get()), "a b c d");
    // Starts from the ascending result of the first sort, so all four elements have to move.
    ASSERT_TRUE(ZRProperListSort(list.Get(), true, compare));
    EXPECT_EQ(Texts(list.Get()), "d c b a");

    // An inconsistent comparison still leaves every element in the list once.
    ASSERT_TRUE(ZRProperListSort(list.Get(), false, [](const ZRValueRef*, const ZRValueRef*) { return 1; }));
    EXPECT_EQ(ZRProperListGetLength(list.Get()), 4u);
}

TEST(ProperList, SearchesCountFromTheRangeStart)
{
    ZRAutoRef<ZRProperListRef> list = ImmutableOf({"a", "b", "a", "c"});
    // The values sought are built apart from the list, so the searches are not simply given the
    // list's own references.
    ZRAutoRef<ZRStringRef> a = Text("a"), c = Text("c"), z = Text("z");
    struct Case {
        const char* what;
        ZRValueRef value;
        ZRRange range;
        bool last;
        bool found;
        uint32_t index;
    };
    // A range is an offset and a length, and the index found counts from the offset: from 1, the
    // "a" at 2 is reported as 1. For "c" from 3, the sum 3 + UINT32_MAX wraps to 2 in 32 bits, so
    // the length has to be cut to the one element left. A range that starts past the end finds
    // nothing and is not an error.
    const Case cases[] = {
        {"first a", a.Get(), {0, UINT32_MAX}, false, true, 0},
        {"first a from 1", a.Get(), {1, UINT32_MAX}, false, true, 1},
        {"last a in {0, 4}", a.Get(), {0, 4}, true, true, 2},
        {"last a in {0, 2}", a.Get(), {0, 2}, true, true, 0},
        {"c in {1, 2}", c.Get(), {1, 2}, false, false, 0},
        {"c from 3, huge length", c.Get(), {3, UINT32_MAX}, false, true, 0},
        {"a past the end", a.Get(), {9, 1}, false, false, 0},
        {"z", z.Get(), {0, UINT32_MAX}, true, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A value that no case expects, so a search that reports success without writing the index
        // is caught.
        uint32_t index = 77;
        bool found = k.last ? ZRProperListLastIndexOfElementInRange(list.Get(), k.value, k.range, &index)
                            : ZRProperListFirstIndexOfElementInRange(list.Get(), k.value, k.range, &index);
        EXPECT_EQ(found, k.found);
        if (found) {
            EXPECT_EQ(index, k.index);
        }
    }
    uint32_t index;
    // The short form takes a start instead of a range and runs to the end of the list. It too
    // counts from the start, so the "a" at 2 gives 1.
    ASSERT_TRUE(ZRProperListFirstIndexOfElement(list.Get(), a.Get(), 1, &index));
    EXPECT_EQ(index, 1u);
}

TEST(ProperList, SublistSearches)
{
    ZRAutoRef<ZRProperListRef> list = ImmutableOf({"a", "b", "a", "b", "c"});
    struct Case {
        std::initializer_list<const char*> needle;
        ZRRange range;
        bool last;
        bool found;
        uint32_t index;
    };
    // A match has to lie wholly inside the range: "b c" sits at 3 and 4, so {0, 4} misses it and
    // {0, 5} finds it at 3. An empty needle is not found in either direction. The six-element
    // needle is longer than the list, where 5 - 6 would wrap to a huge number of places to try.
    const Case cases[] = {
        {{"a", "b"}, {0, UINT32_MAX}, false, true, 0},
        {{"a", "b"}, {0, UINT32_MAX}, true, true, 2},
        {{"a", "b"}, {1, UINT32_MAX}, false, true, 1},
        {{"b", "c"}, {0, 4}, false, false, 0},
        {{"b", "c"}, {0, 5}, true, true, 3},
        {{}, {0, UINT32_MAX}, false, false, 0},
        {{}, {0, UINT32_MAX}, true, false, 0},
        {{"a", "b", "a", "b", "c", "d"}, {0, UINT32_MAX}, false, false, 0},
        {{"c"}, {4, 1}, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.needle.size() << " elements from " << c.range.offset
                                        << (c.last ? " last" : " first"));
        ZRAutoRef<ZRProperListRef> needle = ImmutableOf(c.needle);
        uint32_t index = 77;
        bool found = c.last ? ZRProperListLastOffsetOfListInRange(list.Get(), needle.Get(), c.range, &index)
                            : ZRProperListFirstOffsetOfListInRange(list.Get(), needle.Get(), c.range, &index);
        EXPECT_EQ(found, c.found);
        if (found) {
            EXPECT_EQ(index, c.index);
        }
    }
    uint32_t index;
    EXPECT_FALSE(ZRProperListFirstOffsetOfList(list.Get(), kZREmptyProperList, 0, &index));

    ZRAutoRef<ZRProperListRef> sublist;
    // Copying clamps as the searches do: from 3 only two elements remain. An offset past the end,
    // as in {7, 2} below, succeeds with an empty list.
    ASSERT_TRUE(ZRProperListCopySublist(list.Get(), {3, UINT32_MAX}, sublist.Out()));
    EXPECT_EQ(Texts(sublist.Get()), "b c");
    ASSERT_TRUE(ZRProperListCopySublist(list.Get(), {7, 2}, sublist.Out()));
    EXPECT_TRUE(ZRProperListIsEmpty(sublist.Get()));
}

TEST(ProperList, Comparisons)
{
    ZRAutoRef<ZRProperListRef> abc = ImmutableOf({"a", "b", "c"}), ab = ImmutableOf({"a", "b"}),
                               bc = ImmutableOf({"b", "c"}), same = MutableOf({"a", "b", "c"});
    EXPECT_TRUE(ZRProperListIsEqualTo(abc.Get(), same.Get()));
    EXPECT_TRUE(ZRValueIsEqualTo(abc.Get(), same.Get()));
    // Pins the hash of this three-element list at 3. Equal values need equal hashes, so whatever
    // the hash is made from must not differ between `abc` and the mutable `same`.
    EXPECT_EQ(ZRValueHash(abc.Get()), 3u);
    EXPECT_FALSE(ZRProperListIsEqualTo(abc.Get(), ab.Get()));
    EXPECT_TRUE(ZRProperListBeginsWithList(abc.Get(), ab.Get()));
    EXPECT_FALSE(ZRProperListBeginsWithList(abc.Get(), bc.Get()));
    EXPECT_TRUE(ZRProperListEndsWithList(abc.Get(), bc.Get()));
    // The suffix is longer than the list, so an offset computed as 2 - 3 would wrap; the lengths
    // have to be compared first.
    EXPECT_FALSE(ZRProperListEndsWithList(ab.Get(), abc.Get()));
    // An empty list counts as a prefix and a suffix of other lists, although the sublist searches
    // above never find one.
    EXPECT_TRUE(ZRProperListBeginsWithList(ab.Get(), kZREmptyProperList));
    EXPECT_TRUE(ZRProperListEndsWithList(kZREmptyProperList, kZREmptyProperList));

    // Starts as a type that none of the checks expect, so the next check shows that the empty list
    // really writes its answer, the null type.
    ZRValueTypeCode kind = kZRValueTypeCodeArray;
    EXPECT_TRUE(ZRProperListIsHomogeneous(kZREmptyProperList, &kind));
    EXPECT_EQ(kind, kZRValueTypeCodeNull);
    // With no element to contradict it, an empty list passes as a list of numbers.
    EXPECT_TRUE(ZRProperListIsListOfType(kZREmptyProperList, kZRValueTypeCodeNumber));
    EXPECT_TRUE(ZRProperListIsHomogeneous(abc.Get(), &kind));
    EXPECT_EQ(kind, kZRValueTypeCodeString);
    ZRAutoRef<ZRProperListRef> mixed = MutableOf({"a"});
    ASSERT_TRUE(ZRProperListPushElementOntoBack(mixed.Get(), kZRTrue));
    EXPECT_FALSE(ZRProperListIsHomogeneous(mixed.Get(), &kind));
    EXPECT_FALSE(ZRProperListIsListOfType(mixed.Get(), kZRValueTypeCodeString));
}

// Two pairs of mutable lists that hold each other compare without end unless a comparison that
// meets itself again counts as holding; the other elements then decide.
TEST(ProperList, ListsHoldingEachOtherCompare)
{
    const struct {
        const char* name;
        const char* first;
        const char* second;
        bool equal;
    } kCases[] = {
        {"same rings", "x", "x", true},
        {"rings that differ", "x", "y", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each pair is built as outer = [text, inner] and inner = [outer]. The two rings have the
        // same shape and can differ only in the text.
        ZRAutoRef<ZRProperListRef> outer1 = MutableOf({c.first}), inner1 = MutableOf({});
        ZRAutoRef<ZRProperListRef> outer2 = MutableOf({c.second}), inner2 = MutableOf({});
        ASSERT_TRUE(ZRProperListPushElementOntoBack(inner1.Get(), outer1.Get()));
        ASSERT_TRUE(ZRProperListPushElementOntoBack(outer1.Get(), inner1.Get()));
        ASSERT_TRUE(ZRProperListPushElementOntoBack(inner2.Get(), outer2.Get()));
        ASSERT_TRUE(ZRProperListPushElementOntoBack(outer2.Get(), inner2.Get()));
        // The texts are compared first, then the inner lists, which lead back to the same two
        // outer lists. That repeated pair has to count as equal, so "x" with "x" gives true and
        // "x" with "y" gives false.
        EXPECT_EQ(ZRValueIsEqualTo(outer1.Get(), outer2.Get()), c.equal);
        // Enters the rings from the other list and with the sides swapped; the answer must not
        // depend on where the walk begins.
        EXPECT_EQ(ZRValueIsEqualTo(inner2.Get(), inner1.Get()), c.equal);
        // Popping the outer list from each inner one breaks the ring. Otherwise each pair would
        // keep itself alive after the auto references are gone.
        for (ZRProperListRef inner : {inner1.Get(), inner2.Get()}) {
            ZRValueRef popped;
            ASSERT_TRUE(ZRProperListPopBack(inner, &popped));
            ZRValueRelease(popped);
        }
    }
}

TEST(ProperList, DescriptionsAndArrays)
{
    ZRAutoRef<ZRNumberRef> one, two;
    ASSERT_TRUE(ZRNumberCreateWithInteger(1, one.Out()));
    ASSERT_TRUE(ZRNumberCreateWithInteger(2, two.Out()));
    ZRValueRef numbers[] = {one.Get(), two.Get()};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreate(numbers, 2, list.Out()));
    EXPECT_EQ(Describe(list.Get()), "[1, 2]");
    EXPECT_EQ(Describe(kZREmptyProperList), "[]");

    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRProperListConvertToArray(list.Get(), array.Out()));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 2u);
    ZRValueRef value;
    // Array positions count from 1 while list positions count from 0, so index 1 gives the first
    // element. The fetched value is not released here, unlike a popped one.
    ASSERT_TRUE(ZRArrayFetchValueAtIndex(array.Get(), 1, &value));
    EXPECT_EQ(value, one.Get());
    ASSERT_TRUE(ZRArrayFetchValueAtIndex(array.Get(), 2, &value));
    EXPECT_EQ(value, two.Get());
}

TEST(ProperList, ApplyAndMap)
{
    ZRAutoRef<ZRProperListRef> list = ImmutableOf({"a", "bb", "ccc"});
    int visited = 0;
    // The callback returns true to go on. The count is above zero from the first call, so all
    // three elements are visited and the walk reports success.
    EXPECT_TRUE(ZRProperListApply(
        list.Get(), [](void* context, ZRValueRef) { return ++*static_cast<int*>(context) > 0; }, &visited));
    EXPECT_EQ(visited, 3);
    visited = 0;
    // The second call raises the count to 2, and 2 < 2 is false, so the walk stops there, returns
    // false and leaves the third element unvisited.
    EXPECT_FALSE(ZRProperListApply(
        list.Get(), [](void* context, ZRValueRef) { return ++*static_cast<int*>(context) < 2; }, &visited));
    EXPECT_EQ(visited, 2);

    // A mapping callback stores a reference it owns in `out` and gives it up: the new number is
    // not released here, and the mapped list takes it over.
    auto length = [](void*, ZRValueRef element, ZRValueRef* out) {
        ZRNumberRef number;
        if (!ZRNumberCreateWithInteger(int32_t(ZRStringGetLength(static_cast<ZRStringRef>(element))), &number))
            return false;
        *out = number;
        return true;
    };
    ZRAutoRef<ZRProperListRef> lengths;
    ASSERT_TRUE(ZRProperListMap(list.Get(), length, lengths.Out(), nullptr));
    EXPECT_EQ(Describe(lengths.Get()), "[1, 2, 3]");

    // Allows two elements: the counter goes to 1, then 0, then -1, where the callback fails. Two
    // retained results exist by then, so the whole map must fail after partial work.
    int budget = 2;
    auto failing = [](void* context, ZRValueRef element, ZRValueRef* out) {
        if (--*static_cast<int*>(context) < 0)
            return false;
        *out = ZRValueRetain(element);
        return true;
    };
    EXPECT_FALSE(ZRProperListMap(list.Get(), failing, lengths.Out(), &budget));
}

// A callback may change the list it is called for: the walk goes on with the list as it is then,
// over at most the elements it started with, and the element in hand stays alive.
TEST(ProperList, ApplyAndMapWhileTheCallbackChangesTheList)
{
    using Change = void (*)(ZRProperListRef list);
    // For "removes the first", the walk is at index 0 when "a" goes and leaves "b c", so index 1
    // is now "c". The next removal leaves one element, index 2 is outside, and the walk ends after
    // two visits with "a" and "c". For "grows it", the starting length of 3 is the limit, so none
    // of the added values is visited.
    const struct {
        const char* name;
        Change change;
        int visits;
        const char* mapped;
    } kCases[] = {
        {"empties it", [](ZRProperListRef list) { ZRProperListRemoveElements(list, 0, ZRProperListGetLength(list)); },
         1, R"(["a"])"},
        {"removes the first",
         [](ZRProperListRef list) {
             // The guard keeps the callback from causing a position error of its own once the list
             // is empty.
             if (ZRProperListGetLength(list) > 0)
                 ZRProperListRemoveElement(list, 0);
         },
         2, R"(["a", "c"])"},
        {"grows it",
         [](ZRProperListRef list) {
             for (int i = 0; i < 100; ++i)
                 ZRProperListPushElementOntoBack(list, kZRTrue);
         },
         3, R"(["a", "b", "c"])"},
    };
    struct Context {
        ZRProperListRef list;
        Change change;
        int visits;
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRProperListRef> list = MutableOf({"a", "b", "c"});
        Context context = {list.Get(), c.change, 0};
        EXPECT_TRUE(ZRProperListApply(
            list.Get(),
            [](void* opaque, ZRValueRef element) {
                auto* context = static_cast<Context*>(opaque);
                // The change runs before the element is read, so the type check below is made on
                // an element that the list may already have dropped.
                context->change(context->list);
                ++context->visits;
                return ZRValueGetTypeCode(element) == kZRValueTypeCodeString;
            },
            &context));
        EXPECT_EQ(context.visits, c.visits);

        list = MutableOf({"a", "b", "c"});
        // The first walk changed both the list and the count, so the map needs a new list, and the
        // context has to point to that one.
        context = {list.Get(), c.change, 0};
        ZRAutoRef<ZRProperListRef> mapped;
        ASSERT_TRUE(ZRProperListMap(
            list.Get(),
            [](void* opaque, ZRValueRef element, ZRValueRef* out) {
                auto* context = static_cast<Context*>(opaque);
                context->change(context->list);
                // Copies the element after the change, when the list may have let go of it; the
                // copy's reference passes to the mapped list.
                return ZRValueCopy(element, out);
            },
            mapped.Out(), &context));
        EXPECT_EQ(Describe(mapped.Get()), c.mapped);
    }
}

TEST(ProperList, FailedChangesLeaveTheListUnchanged)
{
    ZRAutoRef<ZRStringRef> value = Text("x");
    ZRAutoRef<ZRProperListRef> list = MutableOf({"a", "b"});
    // The first function is the change and the second is the check for a failed attempt. "x"
    // appears once in the final text, so failed attempts left nothing behind and the change took
    // effect a single time.
    ExpectCleanAllocationFailures([&] { return ZRProperListPushElementOntoFront(list.Get(), value.Get()); },
                                  [&] { EXPECT_EQ(Texts(list.Get()), "a b"); });
    EXPECT_EQ(Texts(list.Get()), "x a b");

    // A list whose snapshot is held elsewhere must copy the array before it changes.
    ZRAutoRef<ZRProperListRef> snapshot;
    ASSERT_TRUE(ZRProperListCopy(list.Get(), snapshot.Out()));
    ExpectCleanAllocationFailures([&] { return ZRProperListRemoveElement(list.Get(), 0); },
                                  [&] { EXPECT_EQ(Texts(list.Get()), "x a b"); });
    EXPECT_EQ(Texts(list.Get()), "a b");
    // The list went on to its own storage, so the snapshot still has the element that was removed.
    EXPECT_EQ(Texts(snapshot.Get()), "x a b");

    ZRAutoRef<ZRProperListRef> unsorted = MutableOf({"b", "a"});
    int calls = 0;
    // A sort that runs out of memory must leave the old order "b a", not a partly sorted list.
    // CompareFirstChar may be called in more than one attempt, so `calls` can add up over several
    // sorts.
    ExpectCleanAllocationFailures(
        [&] { return ZRProperListStableSort(unsorted.Get(), false, CompareFirstChar, &calls); },
        [&] { EXPECT_EQ(Texts(unsorted.Get()), "b a"); });
    EXPECT_EQ(Texts(unsorted.Get()), "a b");
}

}  // namespace
