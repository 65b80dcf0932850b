/*
 * Checks the list natives by calling them directly, without a module. Lists are written as strings
 * of letters: Letters builds an immutable list from them, and LettersOf and LetterOf turn lists
 * and elements back into text to compare. Failures are left as a pending error, which TakeError
 * reads and clears so that it does not reach the next case. Natives that change a list take the
 * address of the caller's reference and may replace it, so the caller must use and release what
 * the variable holds afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

// Preset for a search's result; finding it there afterwards shows that a refused call wrote
// nothing. No position in the four-element test list can equal it.
constexpr uint32_t kUntouched = 999;

// A list of one-letter strings, one per character of letters.
ZRAutoRef<ZRProperListRef> Letters(const std::string& letters)
{
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreateMutable(list.Out()));
    for (char letter : letters) {
        ZRAutoRef<ZRStringRef> text = Text(std::string(1, letter));
        EXPECT_TRUE(ZRProperListPushElementOntoBack(list.Get(), text.Get()));
    }
    // The list is filled while mutable and then frozen, because the natives are given immutable
    // lists here. Take hands over the reference that the call releases, so list no longer owns
    // anything.
    ZRProperListRef frozen;
    EXPECT_TRUE(ZRProperListCopyAndRelease(list.Take(), &frozen));
    return ZRAutoRef<ZRProperListRef>(frozen);
}

// The elements' texts run together ("abc"); a null element shows as "_".
std::string LettersOf(ZRProperListRef list)
{
    std::string letters;
    for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(list, i);
        letters += element == kZRNull ? "_" : Utf8Of(static_cast<ZRStringRef>(element));
    }
    return letters;
}

// Tells a missing result apart from a null element: a null pointer, as a refused fetch leaves,
// gets the none marker, while the null value reads as an underscore.
std::string LetterOf(ZRValueRef value)
{
    return value == nullptr ? "<none>" : value == kZRNull ? "_" : Utf8Of(static_cast<ZRStringRef>(value));
}

// Strict means that an index off either end is an error and is not clamped. For abc, 1 to 3 count
// from the front and -1 to -3 from the back, so 0, 4 and -4 are refused.
TEST(List, FetchesResolveIndicesStrictly)
{
    ZRAutoRef<ZRProperListRef> abc = Letters("abc");
    struct Case {
        int32_t index;
        const char* element;
    };
    static constexpr Case kCases[] = {{1, "a"}, {3, "c"}, {-1, "c"}, {-3, "a"}, {0, ""}, {4, ""}, {-4, ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        ZRAutoRef<ZRValueRef> element, indexed;
        ZRListFetchElementOf(c.index, abc.Get(), element.Out());
        EXPECT_EQ(TakeError(), *c.element != '\0' ? "" : "chunk index out of range");
        ZRListFetchIndexOf(abc.Get(), c.index, indexed.Out());
        // The second fetch takes the same index in another argument order. Its error is only
        // cleared; the check that matters is that both fetches give the same object, or both none.
        TakeError();
        EXPECT_EQ(LetterOf(element.Get()), *c.element != '\0' ? c.element : "<none>");
        EXPECT_EQ(element.Get(), indexed.Get());
    }
    struct RangeCase {
        int32_t first;
        int32_t last;
        const char* letters;
        bool refused;
    };
    // Backwards ranges are not all treated alike: 3 to 1 and 4 to 1 give an empty list without an
    // error, while 3 to 2 and 5 to 1 are refused. So 4, one past the end of abc, is accepted as a
    // first index, but as the last index of 2 to 4 it is refused.
    static constexpr RangeCase kRanges[] = {
        {1, 2, "ab", false}, {2, -1, "bc", false}, {3, 1, "", false},
        {3, 2, "", true},    {0, 1, "", true},     {2, 4, "", true},  {4, 1, "", false}, {5, 1, "", true},
    };
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        ZRAutoRef<ZRProperListRef> range;
        ZRListFetchElementRangeOf(c.first, c.last, abc.Get(), range.Out());
        EXPECT_EQ(TakeError(), c.refused ? "chunk index out of range" : "");
        // A null reference and an empty list both read as empty text here, so it is the error
        // check above that tells a refusal from an empty range.
        EXPECT_EQ(range ? LettersOf(range.Get()) : "", c.letters);
    }
    ZRAutoRef<ZRValueRef> head;
    ZRListEvalHeadOf(kZREmptyProperList, head.Out());
    EXPECT_EQ(TakeError(), "chunk index out of range");
    // The tail is the last element, not the list without its head.
    ZRListEvalTailOf(abc.Get(), head.Out());
    EXPECT_EQ(LetterOf(head.Get()), "c");
}

TEST(List, ChangesFollowTheInoutRule)
{
    ZRAutoRef<ZRStringRef> x = Text("x");
    ZRAutoRef<ZRProperListRef> xy = Letters("xy");
    using Change = std::function<void(ZRProperListRef * target)>;
    struct Case {
        const char* what;
        const char* start;
        Change change;
        const char* result;
    };
    // A null result marks a change that must be refused. For abc, storing before accepts 4, which
    // adds at the end, and storing after accepts 0, which adds at the front; a negative index
    // counts from the back, so after -1 appends. Storing into the backwards range 4 to 1 replaces
    // nothing and inserts x at the gap before 4, giving abcx. Storing or pushing a null pointer
    // puts the null value in the list.
    const Case cases[] = {
        {"store x before 4", "abc", [&](ZRProperListRef* t) { ZRListStoreBeforeElementOf(x.Get(), 4, t); }, "abcx"},
        {"store x before 1", "abc", [&](ZRProperListRef* t) { ZRListStoreBeforeElementOf(x.Get(), 1, t); }, "xabc"},
        {"store x before 0", "abc", [&](ZRProperListRef* t) { ZRListStoreBeforeElementOf(x.Get(), 0, t); }, nullptr},
        {"store x before 5", "abc", [&](ZRProperListRef* t) { ZRListStoreBeforeElementOf(x.Get(), 5, t); }, nullptr},
        {"store x after 0", "abc", [&](ZRProperListRef* t) { ZRListStoreAfterElementOf(x.Get(), 0, t); }, "xabc"},
        {"store x after 3", "abc", [&](ZRProperListRef* t) { ZRListStoreAfterElementOf(x.Get(), 3, t); }, "abcx"},
        {"store x after -1", "abc", [&](ZRProperListRef* t) { ZRListStoreAfterElementOf(x.Get(), -1, t); }, "abcx"},
        {"store x after 4", "abc", [&](ZRProperListRef* t) { ZRListStoreAfterElementOf(x.Get(), 4, t); }, nullptr},
        {"store x into 2", "abc", [&](ZRProperListRef* t) { ZRListStoreElementOf(x.Get(), 2, t); }, "axc"},
        {"store x into index -1", "abc", [&](ZRProperListRef* t) { ZRListStoreIndexOf(x.Get(), t, -1); }, "abx"},
        {"store nothing into 1", "abc", [&](ZRProperListRef* t) { ZRListStoreFirstElementOf(nullptr, t); }, "_bc"},
        {"store x into last", "abc", [&](ZRProperListRef* t) { ZRListStoreLastElementOf(x.Get(), t); }, "abx"},
        {"store x into 4", "abc", [&](ZRProperListRef* t) { ZRListStoreElementOf(x.Get(), 4, t); }, nullptr},
        {"store x into 1 to 2", "abc", [&](ZRProperListRef* t) { ZRListStoreElementRangeOf(x.Get(), 1, 2, t); }, "xc"},
        {"store x into 4 to 1", "abc", [&](ZRProperListRef* t) { ZRListStoreElementRangeOf(x.Get(), 4, 1, t); },
         "abcx"},
        {"store x into 5 to 0", "abc", [&](ZRProperListRef* t) { ZRListStoreElementRangeOf(x.Get(), 5, 0, t); },
         nullptr},
        {"splice xy into 5 to 1", "abc",
         [&](ZRProperListRef* t) { ZRListSpliceIntoElementRangeOf(xy.Get(), 5, 1, t); }, nullptr},
        {"delete 6 to 2", "abc", [&](ZRProperListRef* t) { ZRListExecDeleteElementRangeOf(6, 2, t); }, nullptr},
        {"splice xy into 2", "abc", [&](ZRProperListRef* t) { ZRListSpliceIntoElementOf(xy.Get(), 2, t); }, "axyc"},
        {"splice xy into 1 to 3", "abc", [&](ZRProperListRef* t) { ZRListSpliceIntoElementRangeOf(xy.Get(), 1, 3, t); },
         "xy"},
        {"splice xy into first", "abc", [&](ZRProperListRef* t) { ZRListSpliceIntoFirstElementOf(xy.Get(), t); },
         "xybc"},
        {"splice xy into last", "abc", [&](ZRProperListRef* t) { ZRListSpliceIntoLastElementOf(xy.Get(), t); }, "abxy"},
        {"splice xy before 2", "abc", [&](ZRProperListRef* t) { ZRListSpliceBeforeElementOf(xy.Get(), 2, t); },
         "axybc"},
        {"splice xy after 2", "abc", [&](ZRProperListRef* t) { ZRListSpliceAfterElementOf(xy.Get(), 2, t); }, "abxyc"},
        {"splice xy after 9", "abc", [&](ZRProperListRef* t) { ZRListSpliceAfterElementOf(xy.Get(), 9, t); }, nullptr},
        {"splice xy before all", "", [&](ZRProperListRef* t) { ZRListSpliceBefore(xy.Get(), t); }, "xy"},
        {"splice xy after all", "", [&](ZRProperListRef* t) { ZRListSpliceAfter(xy.Get(), t); }, "xy"},
        {"splice xy after all", "ab", [&](ZRProperListRef* t) { ZRListSpliceAfter(xy.Get(), t); }, "abxy"},
        {"delete 2 to 3", "abc", [&](ZRProperListRef* t) { ZRListExecDeleteElementRangeOf(2, 3, t); }, "a"},
        {"delete 2", "abc", [&](ZRProperListRef* t) { ZRListExecDeleteElementOf(2, t); }, "ac"},
        {"delete first", "abc", [&](ZRProperListRef* t) { ZRListExecDeleteFirstElementOf(t); }, "bc"},
        {"delete last", "abc", [&](ZRProperListRef* t) { ZRListExecDeleteLastElementOf(t); }, "ab"},
        {"delete last of none", "", [&](ZRProperListRef* t) { ZRListExecDeleteLastElementOf(t); }, nullptr},
        {"delete 0", "abc", [&](ZRProperListRef* t) { ZRListExecDeleteElementOf(0, t); }, nullptr},
        {"push x onto front", "ab", [&](ZRProperListRef* t) { ZRListExecPushSingleElementOnto(x.Get(), true, t); },
         "xab"},
        {"push nothing onto back", "ab",
         [&](ZRProperListRef* t) { ZRListExecPushSingleElementOnto(nullptr, false, t); }, "ab_"},
        {"reverse", "abc", [&](ZRProperListRef* t) { ZRListExecReverseElementsOf(t); }, "cba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " of " << c.start);
        // Shared targets are copied; a target only the slot holds is changed where it is. A failed
        // change leaves the very same value either way.
        for (bool shared : {true, false}) {
            // Take moves the reference into a plain variable, since the natives need its address
            // and may put another list there; the release at the end of the pass is for whatever
            // it holds by then.
            ZRProperListRef target = Letters(c.start).Take();
            // The empty list is a constant that others hold too, so it cannot stand for a target
            // that only this variable holds.
            if (target == kZREmptyProperList && !shared)
                continue;
            ZRAutoRef<ZRProperListRef> other = shared ? ZRAutoRetain(target) : ZRAutoRef<ZRProperListRef>();
            ZRProperListRef before = target;
            c.change(&target);
            EXPECT_EQ(TakeError(), c.result != nullptr ? "" : "chunk index out of range");
            EXPECT_EQ(LettersOf(target), c.result != nullptr ? c.result : c.start);
            EXPECT_FALSE(ZRProperListIsMutable(target));
            // The address must be the same after a refusal and after a change to an unshared list.
            // A successful change to a shared list is left out because it ends in a new object.
            if (c.result == nullptr || !shared) {
                EXPECT_EQ(target, before);
            }
            if (shared) {
                EXPECT_EQ(LettersOf(other.Get()), c.start);
            }
            ZRValueRelease(target);
        }
    }
}

TEST(List, PushingAListOntoItselfNests)
{
    ZRProperListRef target = Letters("ab").Take();
    // The value and the target are the same list, so a push in place would make the list contain
    // itself. The new last element must be a separate list with the old contents, ab.
    ZRListExecPushSingleElementOnto(target, false, &target);
    ASSERT_EQ(ZRProperListGetLength(target), 3u);
    ZRValueRef last = ZRProperListFetchElementAtIndex(target, 2);
    EXPECT_NE(last, target);
    EXPECT_EQ(LettersOf(static_cast<ZRProperListRef>(last)), "ab");
    ZRValueRelease(target);

    target = Letters("ab").Take();
    // Splicing adds the elements and not a nested list, and has to take just the two that were
    // there at the start.
    ZRListSpliceAfter(target, &target);
    EXPECT_EQ(LettersOf(target), "abab");
    ZRValueRelease(target);
}

TEST(List, PopTakesFromEitherEnd)
{
    ZRProperListRef target = Letters("ab").Take();
    // The popped element comes back as a reference the caller owns, which the auto reference
    // releases.
    ZRAutoRef<ZRValueRef> front(ZRListExecPopElement(true, &target));
    EXPECT_EQ(LetterOf(front.Get()), "a");
    EXPECT_EQ(LettersOf(target), "b");
    ZRAutoRef<ZRValueRef> back(ZRListExecPopElement(false, &target));
    EXPECT_EQ(LetterOf(back.Get()), "b");
    EXPECT_EQ(LettersOf(target), "");
    ZRAutoRef<ZRValueRef> none(ZRListExecPopElement(false, &target));
    EXPECT_FALSE(none);
    EXPECT_EQ(TakeError(), "pop from empty list");
    ZRValueRelease(target);
}

// Positions start at 1, and 0 means not found. A search limited to a part still answers in
// positions of the whole list: in abab the first a after index 1 is 3, not 2.
TEST(List, SearchesCountFromTheWholeList)
{
    ZRAutoRef<ZRProperListRef> abab = Letters("abab"), ab = Letters("ab");
    ZRAutoRef<ZRStringRef> a = Text("a"), b = Text("b");
    enum Part { kWhole, kAfter, kBefore };
    struct Case {
        Part part;
        bool run;
        bool isLast;
        ZRValueRef needle;
        int32_t index;
        uint32_t result;
        bool refused;
    };
    // Before searches run backwards from the index, so first means nearest to it: before 5 the
    // first b is 4, not 2. Before 0 takes in the whole list, so the first a is 3 and the last is
    // 1. After accepts 4 and refuses 5, while before accepts 5, one past the end, and refuses 6.
    // An empty run is not found and gives 0.
    const Case cases[] = {
        {kWhole, false, false, a.Get(), 0, 1, false},          {kWhole, false, true, a.Get(), 0, 3, false},
        {kAfter, false, false, a.Get(), 1, 3, false},          {kAfter, false, false, a.Get(), 0, 1, false},
        {kAfter, false, false, a.Get(), 4, 0, false},          {kAfter, false, false, a.Get(), 5, kUntouched, true},
        {kBefore, false, false, b.Get(), 4, 2, false},         {kBefore, false, false, a.Get(), 0, 3, false},
        {kBefore, false, true, a.Get(), 0, 1, false},          {kBefore, false, false, b.Get(), 5, 4, false},
        {kBefore, false, false, b.Get(), 6, kUntouched, true}, {kWhole, true, false, ab.Get(), 0, 1, false},
        {kWhole, true, true, ab.Get(), 0, 3, false},           {kAfter, true, false, ab.Get(), 1, 3, false},
        {kBefore, true, false, ab.Get(), 4, 1, false},         {kWhole, true, false, kZREmptyProperList, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << c.part << " run " << c.run << " last " << c.isLast << " index "
                                        << c.index << " needle " << Describe(c.needle));
        uint32_t result = kUntouched;
        // The cast checks nothing and does not hold for a string needle; run is passed on only
        // when the case's run flag is set, and there the needle is a list.
        ZRProperListRef run = static_cast<ZRProperListRef>(c.needle);
        if (c.part == kWhole)
            c.run ? ZRListEvalOffsetOfList(c.isLast, run, abab.Get(), &result)
                  : ZRListEvalIndexOfElement(c.isLast, c.needle, abab.Get(), &result);
        else if (c.part == kAfter)
            c.run ? ZRListEvalOffsetOfListAfter(c.isLast, run, c.index, abab.Get(), &result)
                  : ZRListEvalIndexOfElementAfter(c.isLast, c.needle, c.index, abab.Get(), &result);
        else
            c.run ? ZRListEvalOffsetOfListBefore(c.isLast, run, c.index, abab.Get(), &result)
                  : ZRListEvalIndexOfElementBefore(c.isLast, c.needle, c.index, abab.Get(), &result);
        EXPECT_EQ(TakeError(), c.refused ? "chunk index out of range" : "");
        EXPECT_EQ(result, c.result);
    }
    // An empty haystack answers 0 before its index is looked at.
    uint32_t result = kUntouched;
    ZRListEvalIndexOfElementAfter(false, a.Get(), 7, kZREmptyProperList, &result);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(TakeError(), "");
}

TEST(List, ComparisonsAndMembership)
{
    ZRAutoRef<ZRProperListRef> abc = Letters("abc"), ab = Letters("ab"), bc = Letters("bc"), ac = Letters("ac");
    ZRAutoRef<ZRStringRef> b = Text("b"), upperB = Text("B");
    struct Case {
        const char* what;
        bool answer;
        bool expected;
    };
    // Filled before the table below is built, because the table copies the bools by value.
    bool answers[12];
    ZRListEvalContainsElements(abc.Get(), bc.Get(), &answers[0]);
    // Contains looks for a consecutive run, so abc contains bc but not ac. The empty list is the
    // odd case: abc does not contain it, yet begins and ends with it.
    ZRListEvalContainsElements(abc.Get(), ac.Get(), &answers[1]);
    ZRListEvalContainsElements(abc.Get(), kZREmptyProperList, &answers[2]);
    ZRListEvalBeginsWith(abc.Get(), kZREmptyProperList, &answers[3]);
    ZRListEvalEndsWith(abc.Get(), kZREmptyProperList, &answers[4]);
    ZRListEvalBeginsWith(abc.Get(), ab.Get(), &answers[5]);
    ZRListEvalEndsWith(abc.Get(), ab.Get(), &answers[6]);
    ZRListEvalIsEqualTo(abc.Get(), abc.Get(), &answers[7]);
    ZRListEvalIsNotEqualTo(abc.Get(), ab.Get(), &answers[8]);
    ZRListEvalIsAmongTheElementsOf(b.Get(), abc.Get(), &answers[9]);
    // Letter case counts when elements are compared, so B does not match b.
    ZRListEvalIsAmongTheElementsOf(upperB.Get(), abc.Get(), &answers[10]);
    ZRListEvalIsAmongTheElementsOf(nullptr, abc.Get(), &answers[11]);
    const Case cases[] = {
        {"contains bc", answers[0], true},    {"contains ac", answers[1], false}, {"contains ()", answers[2], false},
        {"begins with ()", answers[3], true}, {"ends with ()", answers[4], true}, {"begins with ab", answers[5], true},
        {"ends with ab", answers[6], false},  {"is abc", answers[7], true},       {"is not ab", answers[8], true},
        {"b among", answers[9], true},        {"B among", answers[10], false},    {"nothing among", answers[11], false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.answer, c.expected) << c.what;

    ZRAutoRef<ZRProperListRef> joined;
    ZRListEvalConcatenate(ab.Get(), bc.Get(), joined.Out());
    EXPECT_EQ(LettersOf(joined.Get()), "abbc");
    uint32_t count = 0;
    ZRListEvalNumberOfElementsIn(joined.Get(), &count);
    EXPECT_EQ(count, 4u);
}

TEST(List, RepeatYieldsEachElementOnce)
{
    ZRAutoRef<ZRProperListRef> abc = Letters("abc");
    // The iterator must start at 0; the native keeps its position there between calls and returns
    // false once the elements run out.
    uintptr_t iterator = 0;
    std::string seen;
    ZRValueRef element;
    while (ZRListRepeatForEachElement(&iterator, &element, abc.Get())) {
        seen += LetterOf(element);
        // Each pass hands over an owned reference, so it is released before the next call
        // overwrites element.
        ZRValueRelease(element);
    }
    EXPECT_EQ(seen, "abc");
}

}  // namespace
