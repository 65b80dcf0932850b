/*
 * Tests the array functions that fetch, store, delete, list and iterate entries whose keys compare
 * without regard to case. The arrays are built by ArrayOf and are immutable from then on, so a
 * change goes through a pointer to the slot holding the array. Other holders of the same array
 * must keep seeing the old contents. Entry order is not relied on: TextsOf gathers strings into a
 * multiset, and the iterators are checked against the key and element lists.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "foundation/array.h"
#include "foundation/name.h"
#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

// An array of the key and value strings.
ZRAutoRef<ZRArrayRef> ArrayOf(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    // Entries can only be stored while the array is mutable, so it is filled first and frozen at
    // the end.
    ZRAutoRef<ZRArrayRef> array;
    EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
    for (const auto& [key, value] : entries) {
        ZRAutoRef<ZRNameRef> name;
        ZRAutoRef<ZRStringRef> keyText = Text(key), valueText = Text(value);
        EXPECT_TRUE(ZRNameCreate(keyText.Get(), name.Out()));
        EXPECT_TRUE(ZRArrayStoreValue(array.Get(), false, name.Get(), valueText.Get()));
    }
    ZRArrayRef frozen;
    // Take gives up the mutable array to this call, which releases it, so the returned reference
    // is the only one the helper leaves behind.
    EXPECT_TRUE(ZRArrayCopyAndRelease(array.Take(), &frozen));
    return ZRAutoRef<ZRArrayRef>(frozen);
}

// A multiset drops the order but keeps duplicates, so two equal elements still have to appear
// twice. The list must hold only strings, because the elements are cast unchecked.
std::multiset<std::string> TextsOf(ZRProperListRef list)
{
    std::multiset<std::string> texts;
    for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i)
        texts.insert(Utf8Of(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list, i))));
    return texts;
}

TEST(Array, KeysCompareWithoutCase)
{
    ZRAutoRef<ZRArrayRef> array = ArrayOf({{"name", "Ann"}, {"age", "7"}});
    ZRAutoRef<ZRStringRef> upper = Text("NAME"), missing = Text("height"), bob = Text("Bob");
    ZRAutoRef<ZRValueRef> value;
    ZRArrayFetchElementOfCaseless(array.Get(), upper.Get(), value.Out());
    EXPECT_EQ(Utf8Of(static_cast<ZRStringRef>(value.Get())), "Ann");
    ZRArrayFetchElementOfCaseless(array.Get(), missing.Get(), value.Out());
    EXPECT_EQ(TakeError(), "array key does not exist");
    // The slot held Ann from the fetch before, so this shows that a failed fetch leaves it empty
    // and not stale.
    EXPECT_FALSE(value);

    struct Case {
        ZRStringRef key;
        // Asks the negated question, so the same key gives the opposite answer.
        bool isNot;
        bool result;
    };
    const Case cases[] = {
        {upper.Get(), false, true},
        {upper.Get(), true, false},
        {missing.Get(), false, false},
        {missing.Get(), true, true},
    };
    for (const Case& c : cases) {
        // Starts as the wrong answer, so a call that never writes fails the check.
        bool result = !c.result;
        ZRArrayEvalIsAmongTheKeysOfCaseless(c.key, c.isNot, array.Get(), &result);
        EXPECT_EQ(result, c.result) << Utf8Of(c.key) << " isNot " << c.isNot;
    }

    // Storing under NAME replaces the entry of name rather than adding one.
    ZRArrayRef target = ZRRetain(array.Get());
    // The target and array are one object with two holders here, so the store has to put a changed
    // copy in the slot. The checks below find Bob through the target and still Ann through array.
    ZRArrayStoreElementOfCaseless(bob.Get(), &target, upper.Get());
    uint32_t count = 0;
    ZRArrayEvalNumberOfElementsIn(target, &count);
    EXPECT_EQ(count, 2u);
    ZRArrayFetchElementOfCaseless(target, upper.Get(), value.Out());
    EXPECT_EQ(Utf8Of(static_cast<ZRStringRef>(value.Get())), "Bob");
    ZRArrayFetchElementOfCaseless(array.Get(), upper.Get(), value.Out());
    EXPECT_EQ(Utf8Of(static_cast<ZRStringRef>(value.Get())), "Ann");
    EXPECT_FALSE(ZRArrayIsMutable(target));
    ZRValueRelease(target);
}

// Deleting an absent key is not an error and must not even swap the object in the slot. Both forms
// of ownership are tried, as a shared array has to be copied for a real change and a sole one need
// not be.
TEST(Array, DeletingAMissingKeyChangesNothing)
{
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "held by the slot alone");
        ZRArrayRef target = ArrayOf({{"a", "1"}, {"b", "2"}}).Take();
        ZRAutoRef<ZRArrayRef> other = shared ? ZRAutoRetain(target) : ZRAutoRef<ZRArrayRef>();
        // Holds no reference of its own; it serves only for comparing identity before the
        // successful delete.
        ZRArrayRef before = target;
        ZRAutoRef<ZRStringRef> missing = Text("c"), upperA = Text("A");
        ZRArrayDeleteElementOfCaseless(&target, missing.Get());
        EXPECT_EQ(TakeError(), "");
        EXPECT_EQ(target, before);
        ZRArrayDeleteElementOfCaseless(&target, upperA.Get());
        EXPECT_EQ(ZRArrayGetCount(target), 1u);
        EXPECT_FALSE(ZRArrayIsMutable(target));
        if (shared) {
            // The second holder keeps both entries although the target lost one.
            EXPECT_EQ(ZRArrayGetCount(other.Get()), 2u);
        }
        ZRValueRelease(target);
    }
}

// Keys come back in the case they were stored in, so One stays One even though lookups ignore
// case.
TEST(Array, KeysElementsAndRepeatsVisitEveryEntry)
{
    ZRAutoRef<ZRArrayRef> array = ArrayOf({{"One", "1"}, {"two", "2"}, {"three", "2"}});
    ZRAutoRef<ZRProperListRef> keys, elements;
    ZRArrayEvalKeysOf(array.Get(), keys.Out());
    ZRArrayEvalElementsOf(array.Get(), elements.Out());
    EXPECT_EQ(TextsOf(keys.Get()), (std::multiset<std::string>{"One", "two", "three"}));
    EXPECT_EQ(TextsOf(elements.Get()), (std::multiset<std::string>{"1", "2", "2"}));

    std::multiset<std::string> repeatedKeys, repeatedValues;
    uintptr_t iterator = 0;
    ZRStringRef key;
    // The iterator has to start at zero. A key handed out is owned by the caller, hence the
    // release in the body.
    while (ZRArrayRepeatForEachKey(&iterator, &key, array.Get())) {
        repeatedKeys.insert(Utf8Of(key));
        ZRValueRelease(key);
    }
    // The finished loop left its position in the iterator, so it is reset before it can drive
    // another one.
    iterator = 0;
    ZRValueRef value;
    while (ZRArrayRepeatForEachElement(&iterator, &value, array.Get())) {
        repeatedValues.insert(Utf8Of(static_cast<ZRStringRef>(value)));
        ZRValueRelease(value);
    }
    EXPECT_EQ(repeatedKeys, TextsOf(keys.Get()));
    EXPECT_EQ(repeatedValues, TextsOf(elements.Get()));

    ZRAutoRef<ZRStringRef> two = Text("2"), four = Text("4");
    bool among = false;
    ZRArrayEvalIsAmongTheElementsOf(two.Get(), true, array.Get(), &among);
    EXPECT_FALSE(among);
    ZRArrayEvalIsAmongTheElementsOf(two.Get(), false, array.Get(), &among);
    EXPECT_TRUE(among);
    ZRArrayEvalIsAmongTheElementsOf(four.Get(), false, array.Get(), &among);
    EXPECT_FALSE(among);
    // No entry holds null here, so a missing needle is not found; it is found once null has been
    // stored.
    ZRArrayEvalIsAmongTheElementsOf(nullptr, false, array.Get(), &among);
    EXPECT_FALSE(among);

    ZRAutoRef<ZRArrayRef> empty;
    ZRArrayEvalEmpty(empty.Out());
    // The empty array is one shared constant, so identity is compared and not just the count.
    EXPECT_EQ(empty.Get(), kZREmptyArray);
    ZRArrayEvalKeysOf(empty.Get(), keys.Out());
    EXPECT_EQ(ZRProperListGetLength(keys.Get()), 0u);
}

// A null pointer stored as a value becomes the null value under an existing key. Fetching it gives
// kZRNull, not the missing key error.
TEST(Array, StoringNothingStoresTheNullValue)
{
    // The slot needs a reference of its own, since the store replaces what it holds and the
    // release at the end must balance.
    ZRArrayRef target = ZRRetain(kZREmptyArray);
    ZRAutoRef<ZRStringRef> key = Text("k");
    ZRArrayStoreElementOfCaseless(nullptr, &target, key.Get());
    ZRAutoRef<ZRValueRef> value;
    ZRArrayFetchElementOfCaseless(target, key.Get(), value.Out());
    EXPECT_EQ(value.Get(), kZRNull);
    bool among = false;
    ZRArrayEvalIsAmongTheElementsOf(nullptr, false, target, &among);
    EXPECT_TRUE(among);
    ZRValueRelease(target);
}

}  // namespace
