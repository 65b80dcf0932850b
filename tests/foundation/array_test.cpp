// Arrays: growth through the size table, caseless and case-sensitive keys, copy-on-write between
// mutable arrays and their copies, paths through nested arrays, removal and shrinking, slot-order
// iteration, the value operations, and clean failure when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

ZRAutoRef<ZRNameRef> Key(const std::string& text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), name.Out()));
    return name;
}

ZRAutoRef<ZRNumberRef> Num(int32_t value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
    return number;
}

ZRAutoRef<ZRArrayRef> Mutable()
{
    ZRAutoRef<ZRArrayRef> array;
    EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
    return array;
}

void Store(ZRArrayRef array, const std::string& key, int32_t value, bool caseSensitive = true)
{
    ASSERT_TRUE(ZRArrayStoreValue(array, caseSensitive, Key(key).Get(), Num(value).Get()));
}

// The integer stored under key, or -1 when there is none.
int32_t Fetch(ZRArrayRef array, const std::string& key, bool caseSensitive = true)
{
    ZRValueRef value = nullptr;
    if (!ZRArrayFetchValue(array, caseSensitive, Key(key).Get(), &value))
        return -1;
    return ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value));
}

// A name made of a prefix and a number. Appending the number to the prefix, rather than putting
// the prefix before it, keeps GCC 12's overlap check quiet in optimised builds.
template <typename Number>
std::string Numbered(const char* prefix, Number number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

std::string Describe(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> description;
    EXPECT_TRUE(ZRValueCopyDescription(value, description.Out()));
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(description.Get(), &length);
    return std::string(chars, length);
}

// The description as UTF-8, whatever characters it holds.
std::string DescribeUTF8(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> description;
    EXPECT_TRUE(ZRValueCopyDescription(value, description.Out()));
    char* bytes = nullptr;
    size_t length = 0;
    if (description.Get() == nullptr || !ZRStringConvertToUTF8(description.Get(), &bytes, &length))
        return "";
    std::string text(bytes, length);
    ZRMemoryDeallocate(bytes);
    return text;
}

// Keys of a path, kept alive for the test.
struct Path {
    explicit Path(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            m_names.push_back(Key(text));
            m_keys.push_back(m_names.back().Get());
        }
    }
    const ZRNameRef* Keys() const { return m_keys.data(); }
    uint32_t Count() const { return uint32_t(m_keys.size()); }
    std::vector<ZRAutoRef<ZRNameRef>> m_names;
    std::vector<ZRNameRef> m_keys;
};

TEST(Array, GrowsThroughTheSizeTable)
{
    struct Step {
        uint32_t count, capacity;
    };
    static constexpr Step kSteps[] = {{0, 0},  {1, 3},   {3, 3},   {4, 7},   {6, 7},    {7, 13},
                                      {11, 13}, {12, 23}, {19, 23}, {20, 41}, {155, 251}, {156, 383}, {1000, 1723}};
    ZRAutoRef<ZRArrayRef> array = Mutable();
    uint32_t stored = 0;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.count);
        for (; stored < step.count; ++stored)
            Store(array.Get(), Numbered("k", stored), int32_t(stored));
        EXPECT_EQ(ZRArrayGetCount(array.Get()), step.count);
        EXPECT_EQ(ZRArrayGetCapacity(array.Get()), step.capacity);
    }
    for (uint32_t i = 0; i < stored; ++i)
        ASSERT_EQ(Fetch(array.Get(), Numbered("k", i)), int32_t(i));
    EXPECT_EQ(ZRValueHash(array.Get()), stored);
}

TEST(Array, CaselessAndCaseSensitiveKeys)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "Color", 1);
    EXPECT_EQ(Fetch(array.Get(), "COLOR", false), 1);
    EXPECT_EQ(Fetch(array.Get(), "COLOR", true), -1);
    EXPECT_EQ(Fetch(array.Get(), "Color", true), 1);

    // Case-sensitive stores keep two elements of one class; a caseless fetch finds one of them.
    Store(array.Get(), "COLOR", 2);
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 2u);
    int32_t either = Fetch(array.Get(), "color", false);
    EXPECT_TRUE(either == 1 || either == 2);

    // A caseless store replaces the value and keeps the key it found.
    ZRAutoRef<ZRArrayRef> other = Mutable();
    Store(other.Get(), "Size", 1, false);
    Store(other.Get(), "SIZE", 2, false);
    EXPECT_EQ(ZRArrayGetCount(other.Get()), 1u);
    EXPECT_EQ(Fetch(other.Get(), "Size"), 2);
    EXPECT_EQ(Fetch(other.Get(), "SIZE"), -1);
    EXPECT_EQ(Describe(other.Get()), "{Size: 2}");

    // Non-ASCII letters fold too.
    Store(other.Get(), "\xC9t\xE9", 3);
    EXPECT_EQ(Fetch(other.Get(), "\xE9T\xC9", false), 3);
}

// A key given as native text must find exactly what the name of that text finds, in both
// comparison modes, whatever text the stored key's name holds (native, UTF-16, another case).
TEST(Array, NativeKeysMatchTheirNames)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "Color", 1);
    Store(array.Get(), "\xC9t\xE9", 2);
    Store(array.Get(), "", 3);
    Store(array.Get(), "k12", 4);
    ZRAutoRef<ZRNameRef> wide;
    static constexpr char16_t kWide[] = u"Gr\u00FC\u00DFe";
    ASSERT_TRUE(ZRNameCreateWithChars(kWide, 5, wide.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, wide.Get(), Num(5).Get()));
    ZRAutoRef<ZRNameRef> mu;
    static constexpr char16_t kMu[] = u"\u03BC";
    ASSERT_TRUE(ZRNameCreateWithChars(kMu, 1, mu.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, mu.Get(), Num(6).Get()));

    static constexpr const char* kLookups[] = {
        "Color", "color", "COLOR", "Colo", "Colors", "\xC9t\xE9", "\xE9T\xC9", "", "k12", "K12", "k1",
        "k120", "Gr\xFC\xDF" "e", "GR\xDC\xDF" "E", "\xB5", "absent",
    };
    for (const char* text : kLookups) {
        for (bool caseSensitive : {true, false}) {
            SCOPED_TRACE(testing::Message() << '"' << text << "\" caseSensitive " << caseSensitive);
            ZRValueRef byName = nullptr, byText = nullptr;
            const bool foundByName = ZRArrayFetchValue(array.Get(), caseSensitive, Key(text).Get(), &byName);
            const bool foundByText =
                ZRArrayFetchValueForNativeKey(array.Get(), caseSensitive, text, uint32_t(strlen(text)), &byText);
            EXPECT_EQ(foundByText, foundByName);
            EXPECT_EQ(byText, byName);
        }
    }

    // A store by text replaces what a store by the name would, keeping the key it found, and
    // adds a key under the text's own name.
    struct Put {
        const char* text;
        bool caseSensitive;
    };
    static constexpr Put kPuts[] = {{"COLOR", false}, {"COLOR", true}, {"\xE9t\xE9", false}, {"", true},
                                    {"gr\xFC\xDF" "e", false}, {"new", true}};
    for (const Put& put : kPuts) {
        SCOPED_TRACE(testing::Message() << '"' << put.text << "\" caseSensitive " << put.caseSensitive);
        ZRAutoRef<ZRArrayRef> byName, byText;
        ASSERT_TRUE(ZRArrayMutableCopy(array.Get(), byName.Out()));
        ASSERT_TRUE(ZRArrayMutableCopy(array.Get(), byText.Out()));
        ASSERT_TRUE(ZRArrayStoreValue(byName.Get(), put.caseSensitive, Key(put.text).Get(), Num(9).Get()));
        ASSERT_TRUE(ZRArrayStoreValueForNativeKey(byText.Get(), put.caseSensitive, put.text,
                                                  uint32_t(strlen(put.text)), Num(9).Get()));
        EXPECT_TRUE(ZRValueIsEqualTo(byText.Get(), byName.Get()));
        EXPECT_EQ(Describe(byText.Get()), Describe(byName.Get()));
    }
}

TEST(Array, NativeKeysThroughGrowth)
{
    // Keys stored by text are found by name and the other way round, across every rebuild.
    ZRAutoRef<ZRArrayRef> array = Mutable();
    for (int32_t i = 0; i < 2000; ++i) {
        const std::string key = Numbered("k", i);
        if (i % 2 == 0)
            ASSERT_TRUE(ZRArrayStoreValueForNativeKey(array.Get(), false, key.data(), uint32_t(key.size()),
                                                      Num(i).Get()));
        else
            Store(array.Get(), key, i, false);
    }
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 2000u);
    for (int32_t i = 0; i < 2000; ++i) {
        const std::string key = Numbered("K", i);
        SCOPED_TRACE(key);
        ZRValueRef value = nullptr;
        ASSERT_TRUE(ZRArrayFetchValueForNativeKey(array.Get(), false, key.data(), uint32_t(key.size()), &value));
        EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value)), i);
        EXPECT_EQ(Fetch(array.Get(), Numbered("k", i)), i);
    }

    // A fetch of a key that is not there makes no name.
    const uint32_t classes = ZRNameTableClassCount();
    ZRValueRef value = nullptr;
    EXPECT_FALSE(ZRArrayFetchValueForNativeKey(array.Get(), true, "never made", 10, &value));
    EXPECT_EQ(ZRNameTableClassCount(), classes);
}

TEST(Array, IndexKeys)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    ASSERT_TRUE(ZRArrayStoreValueAtIndex(array.Get(), 5, Num(50).Get()));
    ASSERT_TRUE(ZRArrayStoreValueAtIndex(array.Get(), -3, Num(-30).Get()));
    EXPECT_EQ(Fetch(array.Get(), "5"), 50);
    EXPECT_EQ(Fetch(array.Get(), "-3"), -30);
    ZRValueRef value = nullptr;
    ASSERT_TRUE(ZRArrayFetchValueAtIndex(array.Get(), 5, &value));
    EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value)), 50);
    // An integer whose name was never made is absent without making it.
    EXPECT_FALSE(ZRArrayFetchValueAtIndex(array.Get(), 777001, &value));
    EXPECT_EQ(ZRNameLookupIndex(777001), nullptr);
    EXPECT_TRUE(ZRArrayRemoveValueAtIndex(array.Get(), 777001));
    EXPECT_TRUE(ZRArrayRemoveValueAtIndex(array.Get(), 5));
    EXPECT_FALSE(ZRArrayFetchValueAtIndex(array.Get(), 5, &value));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 1u);
}

TEST(Array, CreateFromPairs)
{
    Path keys{"a", "B", "b"};
    ZRAutoRef<ZRNumberRef> one = Num(1), two = Num(2), three = Num(3);
    ZRValueRef values[] = {one.Get(), two.Get(), three.Get()};
    ZRAutoRef<ZRArrayRef> sensitive, caseless, empty;
    ASSERT_TRUE(ZRArrayCreate(true, keys.Keys(), values, 3, sensitive.Out()));
    ASSERT_TRUE(ZRArrayCreate(false, keys.Keys(), values, 3, caseless.Out()));
    ASSERT_TRUE(ZRArrayCreate(true, nullptr, nullptr, 0, empty.Out()));
    EXPECT_FALSE(ZRArrayIsMutable(sensitive.Get()));
    EXPECT_EQ(ZRArrayGetCount(sensitive.Get()), 3u);
    EXPECT_EQ(ZRArrayGetCount(caseless.Get()), 2u);
    EXPECT_EQ(Fetch(caseless.Get(), "B"), 3);
    EXPECT_EQ(empty.Get(), kZREmptyArray);
    EXPECT_TRUE(ZRArrayIsEmpty(empty.Get()));

    // A mutable value given to an immutable array is held as an immutable copy.
    ZRAutoRef<ZRArrayRef> inner = Mutable();
    Store(inner.Get(), "x", 1);
    ZRValueRef innerValue = inner.Get();
    ZRAutoRef<ZRArrayRef> outer;
    ASSERT_TRUE(ZRArrayCreate(true, keys.Keys(), &innerValue, 1, outer.Out()));
    Store(inner.Get(), "y", 2);
    ZRValueRef held = nullptr;
    ASSERT_TRUE(ZRArrayFetchValue(outer.Get(), true, keys.Keys()[0], &held));
    EXPECT_FALSE(ZRArrayIsMutable(static_cast<ZRArrayRef>(held)));
    EXPECT_EQ(ZRArrayGetCount(static_cast<ZRArrayRef>(held)), 1u);
}

TEST(Array, CopiesShareUntilAChange)
{
    ZRAutoRef<ZRArrayRef> source = Mutable();
    Store(source.Get(), "a", 1);
    Store(source.Get(), "b", 2);

    // A copy of a mutable array keeps its contents while the mutable one changes.
    ZRAutoRef<ZRArrayRef> snapshot;
    ASSERT_TRUE(ZRArrayCopy(source.Get(), snapshot.Out()));
    EXPECT_FALSE(ZRArrayIsMutable(snapshot.Get()));
    ZRAutoRef<ZRArrayRef> again;
    ASSERT_TRUE(ZRArrayCopy(source.Get(), again.Out()));
    EXPECT_EQ(again.Get(), snapshot.Get());
    Store(source.Get(), "a", 10);
    Store(source.Get(), "c", 3);
    ASSERT_TRUE(ZRArrayRemoveValue(source.Get(), true, Key("b").Get()));
    EXPECT_EQ(Fetch(source.Get(), "a"), 10);
    EXPECT_EQ(Fetch(source.Get(), "b"), -1);
    EXPECT_EQ(Fetch(snapshot.Get(), "a"), 1);
    EXPECT_EQ(Fetch(snapshot.Get(), "b"), 2);
    EXPECT_EQ(ZRArrayGetCount(snapshot.Get()), 2u);

    // A mutable copy of an immutable array changes alone.
    ZRAutoRef<ZRArrayRef> copy;
    ASSERT_TRUE(ZRArrayMutableCopy(snapshot.Get(), copy.Out()));
    EXPECT_TRUE(ZRArrayIsMutable(copy.Get()));
    EXPECT_EQ(Fetch(copy.Get(), "b"), 2);
    Store(copy.Get(), "b", 20);
    EXPECT_EQ(Fetch(copy.Get(), "b"), 20);
    EXPECT_EQ(Fetch(snapshot.Get(), "b"), 2);

    // Two mutable copies of one source each change alone.
    ZRAutoRef<ZRArrayRef> first, second;
    ASSERT_TRUE(ZRArrayMutableCopy(source.Get(), first.Out()));
    ASSERT_TRUE(ZRArrayMutableCopy(source.Get(), second.Out()));
    Store(first.Get(), "c", 30);
    ASSERT_TRUE(ZRArrayRemoveValue(second.Get(), true, Key("c").Get()));
    EXPECT_EQ(Fetch(source.Get(), "c"), 3);
    EXPECT_EQ(Fetch(first.Get(), "c"), 30);
    EXPECT_EQ(Fetch(second.Get(), "c"), -1);
    EXPECT_TRUE(ZRValueIsEqualTo(first.Get(), first.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(first.Get(), second.Get()));
}

TEST(Array, SoleOwnerCopiesChangeInPlace)
{
    ZRArrayRef array;
    ASSERT_TRUE(ZRArrayCreateMutable(&array));
    Store(array, "a", 1);
    ZRArrayRef frozen;
    ASSERT_TRUE(ZRArrayCopyAndRelease(array, &frozen));
    EXPECT_EQ(frozen, array);
    EXPECT_FALSE(ZRArrayIsMutable(frozen));
    ZRArrayRef thawed;
    ASSERT_TRUE(ZRArrayMutableCopyAndRelease(frozen, &thawed));
    EXPECT_EQ(thawed, frozen);
    EXPECT_TRUE(ZRArrayIsMutable(thawed));

    // A shared array is not changed in place: the release gives a new one.
    ZRAutoRef<ZRArrayRef> other(ZRRetain(thawed));
    ZRArrayRef copy;
    ASSERT_TRUE(ZRArrayCopyAndRelease(thawed, &copy));
    EXPECT_NE(copy, thawed);
    EXPECT_TRUE(ZRArrayIsMutable(other.Get()));
    EXPECT_EQ(ZRValueGetRetainCount(other.Get()), 1u);
    EXPECT_EQ(Fetch(copy, "a"), 1);
    other.Reset();
    ZRArrayRef reopened;
    ASSERT_TRUE(ZRArrayMutableCopyAndRelease(copy, &reopened));
    EXPECT_EQ(reopened, copy);
    ZRValueRelease(reopened);
}

// An array thawed in place and frozen again freezes whatever went in meanwhile: a new key's value,
// a replaced value, and a nested array opened along a path.
TEST(Array, SoleOwnerRefreezingFreezesWhatWentIn)
{
    ZRArrayRef array;
    ASSERT_TRUE(ZRArrayCreateMutable(&array));
    Store(array, "a", 1);
    auto refreeze = [&](auto change) {
        ZRArrayRef thawed, frozen;
        ASSERT_TRUE(ZRArrayMutableCopyAndRelease(array, &thawed));
        ASSERT_EQ(thawed, array);
        change(thawed);
        ASSERT_TRUE(ZRArrayCopyAndRelease(thawed, &frozen));
        ASSERT_EQ(frozen, array);
    };
    auto held = [&](const char* key) {
        ZRValueRef value = nullptr;
        EXPECT_TRUE(ZRArrayFetchValue(array, true, Key(key).Get(), &value));
        return static_cast<ZRArrayRef>(value);
    };
    refreeze([](ZRArrayRef thawed) {
        ZRAutoRef<ZRArrayRef> inner = Mutable();
        Store(inner.Get(), "x", 1);
        ASSERT_TRUE(ZRArrayStoreValue(thawed, true, Key("inner").Get(), inner.Get()));
    });
    EXPECT_FALSE(ZRArrayIsMutable(held("inner")));
    refreeze([](ZRArrayRef thawed) {
        ZRAutoRef<ZRArrayRef> inner = Mutable();
        ASSERT_TRUE(ZRArrayStoreValue(thawed, true, Key("a").Get(), inner.Get()));
    });
    EXPECT_FALSE(ZRArrayIsMutable(held("a")));
    refreeze([](ZRArrayRef thawed) {
        Path innerY{"inner", "y"};
        ASSERT_TRUE(ZRArrayStoreValueOnPath(thawed, true, innerY.Keys(), innerY.Count(), Num(2).Get()));
    });
    EXPECT_FALSE(ZRArrayIsMutable(held("inner")));
    EXPECT_EQ(ZRArrayGetCount(held("inner")), 2u);
    ZRValueRelease(array);
}

TEST(Array, InternedArraysStayImmutable)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "a", 1);
    ZRValueRef interned;
    ASSERT_TRUE(ZRValueInterAndRelease(array.Take(), &interned));
    ZRArrayRef opened;
    ASSERT_TRUE(ZRArrayMutableCopyAndRelease(static_cast<ZRArrayRef>(interned), &opened));
    EXPECT_NE(opened, static_cast<ZRArrayRef>(interned));
    EXPECT_TRUE(ZRArrayIsMutable(opened));
    Store(opened, "b", 2);
    EXPECT_EQ(Fetch(opened, "a"), 1);
    ZRValueRelease(opened);
}

TEST(Array, CopyFreezesNestedValues)
{
    ZRAutoRef<ZRArrayRef> inner = Mutable();
    Store(inner.Get(), "x", 1);
    ZRAutoRef<ZRArrayRef> outer = Mutable();
    ASSERT_TRUE(ZRArrayStoreValue(outer.Get(), true, Key("inner").Get(), inner.Get()));
    ZRAutoRef<ZRArrayRef> snapshot;
    ASSERT_TRUE(ZRArrayCopy(outer.Get(), snapshot.Out()));
    Store(inner.Get(), "y", 2);
    ZRValueRef held = nullptr;
    ASSERT_TRUE(ZRArrayFetchValue(snapshot.Get(), true, Key("inner").Get(), &held));
    EXPECT_FALSE(ZRArrayIsMutable(static_cast<ZRArrayRef>(held)));
    EXPECT_EQ(ZRArrayGetCount(static_cast<ZRArrayRef>(held)), 1u);
    EXPECT_EQ(ZRArrayGetCount(inner.Get()), 2u);
}

// Each level of the nest holds the one below (arrays, and lists every third level), so ending the
// top ends a million values one inside another; that must not take a call per level.
TEST(Array, ADeepNestEndsWithoutOverflowingTheStack)
{
    constexpr uint32_t kLevels = 1000000;
    ZRAutoRef<ZRValueRef> nest(ZRValueRetain(Num(1).Get()));
    ZRAutoRef<ZRNameRef> key = Key("x");
    for (uint32_t level = 0; level < kLevels; ++level) {
        ZRAutoRef<ZRValueRef> outer;
        if (level % 3 == 2) {
            ZRAutoRef<ZRProperListRef> list;
            const ZRValueRef element = nest.Get();
            ASSERT_TRUE(ZRProperListCreate(&element, 1, list.Out()));
            outer.Reset(list.Take());
        } else {
            ZRAutoRef<ZRArrayRef> array = Mutable();
            ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, key.Get(), nest.Get()));
            outer.Reset(array.Take());
        }
        nest.Reset(outer.Take());
    }
    nest.Reset(nullptr);
    // The nest is gone and releasing still works as before.
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "y", 2);
    EXPECT_EQ(Fetch(array.Get(), "y"), 2);
}

TEST(Array, Paths)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Path abc{"a", "b", "c"};
    ASSERT_TRUE(ZRArrayStoreValueOnPath(array.Get(), true, abc.Keys(), abc.Count(), Num(7).Get()));
    EXPECT_EQ(Describe(array.Get()), "{a: {b: {c: 7}}}");
    ZRValueRef value = nullptr;
    ASSERT_TRUE(ZRArrayFetchValueOnPath(array.Get(), true, abc.Keys(), abc.Count(), &value));
    EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value)), 7);
    ZRValueRef nested = nullptr;
    ASSERT_TRUE(ZRArrayFetchValue(array.Get(), true, abc.Keys()[0], &nested));
    EXPECT_TRUE(ZRArrayIsMutable(static_cast<ZRArrayRef>(nested)));

    struct Miss {
        Path path;
        bool caseSensitive;
    };
    Miss misses[] = {{Path{"a", "x"}, true}, {Path{"a", "b", "c", "d"}, true}, {Path{"A", "B", "C"}, true}};
    for (const Miss& miss : misses)
        EXPECT_FALSE(ZRArrayFetchValueOnPath(array.Get(), miss.caseSensitive, miss.path.Keys(), miss.path.Count(), &value));
    Path upper{"A", "B", "C"};
    EXPECT_TRUE(ZRArrayFetchValueOnPath(array.Get(), false, upper.Keys(), upper.Count(), &value));

    // A value on the way that is not an array is replaced by one.
    Path ab{"a", "b"}, abz{"a", "b", "z"};
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("text", text.Out()));
    ASSERT_TRUE(ZRArrayStoreValueOnPath(array.Get(), true, ab.Keys(), ab.Count(), text.Get()));
    EXPECT_EQ(Describe(array.Get()), "{a: {b: \"text\"}}");
    ASSERT_TRUE(ZRArrayStoreValueOnPath(array.Get(), true, abz.Keys(), abz.Count(), Num(1).Get()));
    EXPECT_EQ(Describe(array.Get()), "{a: {b: {z: 1}}}");

    // Removing along a path; paths that lead nowhere change nothing.
    Path az{"a", "zz", "q"}, abzq{"a", "b", "z", "q"};
    EXPECT_TRUE(ZRArrayRemoveValueOnPath(array.Get(), true, az.Keys(), az.Count()));
    EXPECT_TRUE(ZRArrayRemoveValueOnPath(array.Get(), true, abzq.Keys(), abzq.Count()));
    EXPECT_EQ(Describe(array.Get()), "{a: {b: {z: 1}}}");
    EXPECT_TRUE(ZRArrayRemoveValueOnPath(array.Get(), true, abz.Keys(), abz.Count()));
    EXPECT_EQ(Describe(array.Get()), "{a: {b: {}}}");
}

TEST(Array, PathsThroughSharedArraysCopyOnWrite)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Path abc{"a", "b", "c"}, abd{"a", "b", "d"};
    ASSERT_TRUE(ZRArrayStoreValueOnPath(array.Get(), true, abc.Keys(), abc.Count(), Num(1).Get()));
    ZRAutoRef<ZRArrayRef> snapshot;
    ASSERT_TRUE(ZRArrayCopy(array.Get(), snapshot.Out()));
    ZRAutoRef<ZRArrayRef> copy;
    ASSERT_TRUE(ZRArrayMutableCopy(snapshot.Get(), copy.Out()));
    ASSERT_TRUE(ZRArrayStoreValueOnPath(copy.Get(), true, abd.Keys(), abd.Count(), Num(2).Get()));
    ASSERT_TRUE(ZRArrayStoreValueOnPath(array.Get(), true, abc.Keys(), abc.Count(), Num(3).Get()));
    EXPECT_EQ(Describe(snapshot.Get()), "{a: {b: {c: 1}}}");
    EXPECT_EQ(Describe(array.Get()), "{a: {b: {c: 3}}}");
    std::string both = Describe(copy.Get());
    EXPECT_TRUE(both == "{a: {b: {c: 1, d: 2}}}" || both == "{a: {b: {d: 2, c: 1}}}") << both;
    ASSERT_TRUE(ZRArrayRemoveValueOnPath(copy.Get(), true, abc.Keys(), abc.Count()));
    EXPECT_EQ(Describe(copy.Get()), "{a: {b: {d: 2}}}");
    EXPECT_EQ(Describe(snapshot.Get()), "{a: {b: {c: 1}}}");
}

TEST(Array, RemovalAndShrinking)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    for (int32_t i = 0; i < 19; ++i)
        Store(array.Get(), Numbered("r", i), i);
    EXPECT_EQ(ZRArrayGetCapacity(array.Get()), 23u);
    EXPECT_TRUE(ZRArrayRemoveValue(array.Get(), true, Key("absent").Get()));
    EXPECT_TRUE(ZRArrayRemoveValue(array.Get(), true, Key("R0").Get()));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 19u);
    EXPECT_TRUE(ZRArrayRemoveValue(array.Get(), false, Key("R0").Get()));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 18u);
    // Row 4 shrinks once fewer elements remain than row 2 is chosen for (6).
    int32_t next = 1;
    for (; ZRArrayGetCount(array.Get()) > 6; ++next)
        ASSERT_TRUE(ZRArrayRemoveValue(array.Get(), true, Key(Numbered("r", next)).Get()));
    EXPECT_EQ(ZRArrayGetCapacity(array.Get()), 23u);
    ASSERT_TRUE(ZRArrayRemoveValue(array.Get(), true, Key(Numbered("r", next++)).Get()));
    EXPECT_EQ(ZRArrayGetCapacity(array.Get()), 7u);
    for (int32_t i = next; i < 19; ++i)
        ASSERT_EQ(Fetch(array.Get(), Numbered("r", i)), i);
    // Row 2 and below never shrink.
    while (!ZRArrayIsEmpty(array.Get()))
        ASSERT_TRUE(ZRArrayRemoveValue(array.Get(), true, Key(Numbered("r", next++)).Get()));
    EXPECT_EQ(ZRArrayGetCapacity(array.Get()), 7u);
    EXPECT_EQ(Describe(array.Get()), "{}");
}

TEST(Array, ChurnDoesNotWearOutTheTable)
{
    // Storing and removing fresh keys leaves removed slots; they count towards growth, so the
    // table is rebuilt instead of filling with them.
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "kept", 1);
    for (int32_t i = 0; i < 2000; ++i) {
        std::string key = Numbered("churn", i);
        Store(array.Get(), key, i);
        ASSERT_TRUE(ZRArrayRemoveValue(array.Get(), true, Key(key).Get()));
    }
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 1u);
    EXPECT_LE(ZRArrayGetCapacity(array.Get()), 7u);
    EXPECT_EQ(Fetch(array.Get(), "kept"), 1);
    EXPECT_EQ(Fetch(array.Get(), "missing"), -1);
}

struct Visit {
    std::vector<std::pair<ZRNameRef, ZRValueRef>> m_seen;
    size_t m_stopAfter = SIZE_MAX;
};

bool Record(void* context, ZRArrayRef, ZRNameRef key, ZRValueRef value)
{
    Visit* visit = static_cast<Visit*>(context);
    visit->m_seen.emplace_back(key, value);
    return visit->m_seen.size() < visit->m_stopAfter;
}

TEST(Array, IterationFollowsSlotOrder)
{
    // Forty keys with distinct home slots among the 71 that forty elements take: each then sits at
    // its home slot, and iteration visits them in that order.
    constexpr uint32_t kCapacity = 71;
    ZRAutoRef<ZRArrayRef> array = Mutable();
    std::vector<ZRAutoRef<ZRNameRef>> keys;
    std::vector<bool> taken(kCapacity);
    for (int32_t i = 0; keys.size() < 40; ++i) {
        ZRAutoRef<ZRNameRef> key = Key(Numbered("item", i));
        uint32_t home = ZRValueHash(key.Get()) % kCapacity;
        if (taken[home])
            continue;
        taken[home] = true;
        ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, key.Get(), Num(i).Get()));
        keys.push_back(std::move(key));
    }
    ASSERT_EQ(ZRArrayGetCapacity(array.Get()), kCapacity);
    std::vector<std::pair<ZRNameRef, ZRValueRef>> iterated;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array.Get(), &iterator, &key, &value))
        iterated.emplace_back(key, value);
    EXPECT_FALSE(ZRArrayIterate(array.Get(), &iterator, &key, &value));
    ASSERT_EQ(iterated.size(), keys.size());
    std::vector<ZRNameRef> expected;
    for (const ZRAutoRef<ZRNameRef>& name : keys)
        expected.push_back(name.Get());
    std::sort(expected.begin(), expected.end(), [](ZRNameRef a, ZRNameRef b) {
        return ZRValueHash(a) % kCapacity < ZRValueHash(b) % kCapacity;
    });
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(iterated[i].first, expected[i]) << i;

    Visit all;
    EXPECT_TRUE(ZRArrayApply(array.Get(), Record, &all));
    EXPECT_EQ(all.m_seen, iterated);
    Visit some;
    some.m_stopAfter = 3;
    EXPECT_FALSE(ZRArrayApply(array.Get(), Record, &some));
    EXPECT_EQ(some.m_seen.size(), 3u);

    // A mutable copy iterates in the same order as the array it shares.
    ZRAutoRef<ZRArrayRef> copy;
    ASSERT_TRUE(ZRArrayMutableCopy(array.Get(), copy.Out()));
    Visit shared;
    EXPECT_TRUE(ZRArrayApply(copy.Get(), Record, &shared));
    EXPECT_EQ(shared.m_seen, iterated);
}

// A callback that changes the array it is walking over: removes, replaces or adds under the key
// it is given, and counts the calls per key.
struct Change {
    enum Kind { kRemove, kReplace, kAddMore } m_kind;
    std::vector<std::pair<std::string, int>> m_calls;  // by key text: a removed key is gone
};

bool ChangeWhileWalking(void* context, ZRArrayRef array, ZRNameRef key, ZRValueRef)
{
    Change* change = static_cast<Change*>(context);
    const std::string text = ZRStringGetCString(ZRNameGetString(key));
    auto seen = std::find_if(change->m_calls.begin(), change->m_calls.end(),
                             [&](const auto& call) { return call.first == text; });
    if (seen != change->m_calls.end())
        ++seen->second;
    else
        change->m_calls.emplace_back(text, 1);
    switch (change->m_kind) {
    case Change::kRemove:
        return ZRArrayRemoveValue(array, true, key);
    case Change::kReplace:
        return ZRArrayStoreValue(array, true, key, Num(-1).Get());
    case Change::kAddMore: {
        if (text[0] != 'k')
            return true;
        ZRAutoRef<ZRNameRef> added = Key("+" + text);
        return ZRArrayStoreValue(array, true, added.Get(), Num(0).Get());
    }
    }
    return false;
}

TEST(Array, ApplyWhoseCallbackChangesTheArray)
{
    // Removals shrink the slots and a first change detaches a shared array: the walk must neither
    // read the slots it walked before nor miss an element it did not remove.
    struct Case {
        const char* name;
        Change::Kind kind;
        bool shared;  // the array reads through a copy another holder keeps
        bool sole;    // the array is a mutable copy of an array nobody else holds
    };
    const Case kCases[] = {
        {"remove every element", Change::kRemove, false, false},
        {"remove from a shared array", Change::kRemove, true, false},
        {"remove from a sole mutable copy", Change::kRemove, false, true},
        {"replace every value", Change::kReplace, false, false},
        {"replace in a shared array", Change::kReplace, true, false},
        {"replace in a sole mutable copy", Change::kReplace, false, true},
        {"add an element per element", Change::kAddMore, false, false},
    };
    constexpr int32_t kCount = 200;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRArrayRef> array = Mutable();
        for (int32_t i = 0; i < kCount; ++i)
            Store(array.Get(), Numbered("k", i).c_str(), i);
        ZRAutoRef<ZRArrayRef> kept;
        if (c.shared) {
            ASSERT_TRUE(ZRArrayCopy(array.Get(), kept.Out()));
        }
        if (c.sole) {
            ZRAutoRef<ZRArrayRef> frozen, copy;
            ASSERT_TRUE(ZRArrayCopyAndRelease(array.Take(), frozen.Out()));
            ASSERT_TRUE(ZRArrayMutableCopy(frozen.Get(), copy.Out()));
            frozen.Reset(nullptr);
            array.Reset(copy.Take());
        }
        Change change{c.kind, {}};
        ASSERT_TRUE(ZRArrayApply(array.Get(), ChangeWhileWalking, &change));
        // Growth rehashes what is left of the walk, so a walk that adds promises only to stay in
        // the slots; one that adds nothing calls once per element.
        uint32_t originals = 0;
        for (const auto& [text, calls] : change.m_calls) {
            if (c.kind != Change::kAddMore) {
                EXPECT_EQ(calls, 1) << text;
            }
            originals += text[0] == 'k';
        }
        if (c.kind != Change::kAddMore) {
            EXPECT_EQ(originals, uint32_t(kCount));
        }
        switch (c.kind) {
        case Change::kRemove:
            EXPECT_EQ(ZRArrayGetCount(array.Get()), 0u);
            break;
        case Change::kReplace:
            EXPECT_EQ(ZRArrayGetCount(array.Get()), uint32_t(kCount));
            break;
        case Change::kAddMore:
            EXPECT_EQ(ZRArrayGetCount(array.Get()), uint32_t(kCount) + originals);
            break;
        }
        if (c.shared) {
            EXPECT_EQ(ZRArrayGetCount(kept.Get()), uint32_t(kCount));
        }
    }
}

TEST(Array, EqualityHashAndDescription)
{
    ZRAutoRef<ZRArrayRef> a = Mutable(), b = Mutable();
    Store(a.Get(), "x", 1);
    Store(a.Get(), "y", 2);
    Store(b.Get(), "y", 2);
    Store(b.Get(), "x", 1);
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), 2u);
    Store(b.Get(), "x", 9);
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), b.Get()));
    Store(b.Get(), "x", 1);
    Store(b.Get(), "X", 1);
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), b.Get()));
    // Equality looks up keys case-sensitively.
    ZRAutoRef<ZRArrayRef> c = Mutable();
    Store(c.Get(), "X", 1);
    Store(c.Get(), "y", 2);
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), c.Get()));

    EXPECT_EQ(ZRValueHash(kZREmptyArray), 0u);
    EXPECT_EQ(Describe(kZREmptyArray), "{}");
    ZRAutoRef<ZRArrayRef> single = Mutable();
    Store(single.Get(), "a", 1);
    EXPECT_EQ(Describe(single.Get()), "{a: 1}");
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("x", text.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(single.Get(), true, Key("a").Get(), text.Get()));
    EXPECT_EQ(Describe(single.Get()), "{a: \"x\"}");

    ZRAutoRef<ZRValueRef> copied;
    ASSERT_TRUE(ZRValueCopy(single.Get(), copied.Out()));
    EXPECT_FALSE(ZRArrayIsMutable(static_cast<ZRArrayRef>(copied.Get())));
    EXPECT_TRUE(ZRValueIsEqualTo(copied.Get(), single.Get()));
}

TEST(Array, ConvertToProperListNeedsKeysOneToCount)
{
    // Each key holds ten times its position so the list's order can be read back; keys that are
    // not integers hold 0.
    struct Case { std::vector<const char*> keys; std::vector<int32_t> list; bool converts; };
    const Case kCases[] = {
        {{"1", "2", "3"}, {10, 20, 30}, true},
        {{"3", "1", "2"}, {10, 20, 30}, true},
        {{}, {}, true},
        {{"1", "3"}, {}, false},
        {{"0", "1"}, {}, false},
        {{"01", "2"}, {}, false},
        {{"1", "-1"}, {}, false},
        {{"1", "a"}, {}, false},
        {{"2"}, {}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, first " << (c.keys.empty() ? "-" : c.keys[0]));
        ZRAutoRef<ZRArrayRef> array = Mutable();
        for (const char* key : c.keys)
            Store(array.Get(), key, std::atoi(key) * 10);
        ZRProperListRef list = reinterpret_cast<ZRProperListRef>(uintptr_t(1));
        ASSERT_TRUE(ZRArrayConvertToProperList(array.Get(), &list));
        EXPECT_FALSE(ZRErrorIsPending());
        if (!c.converts) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ZRAutoRef<ZRProperListRef> held(list);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(ZRProperListIsMutable(list));
        ASSERT_EQ(ZRProperListGetLength(list), c.list.size());
        for (uint32_t i = 0; i < c.list.size(); ++i)
            EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, i))),
                      c.list[i]);
    }

    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "1", 1);
    Store(array.Get(), "2", 2);
    ZRAutoRef<ZRProperListRef> list;
    ExpectCleanAllocationFailures([&] { return ZRArrayConvertToProperList(array.Get(), list.Out()); }, [] {});
    EXPECT_EQ(ZRProperListGetLength(list.Get()), 2u);
}

TEST(Array, OutOfMemoryStoresNothing)
{
    auto held = DrainPool(kZRValueTypeCodeArray, [] { return Mutable().Take(); });
    ZRAutoRef<ZRArrayRef> array = Mutable();
    for (int32_t i = 0; i < 3; ++i)
        Store(array.Get(), Numbered("m", i), i);
    ZRAutoRef<ZRNameRef> key = Key("m3");
    ZRAutoRef<ZRNumberRef> value = Num(3);
    // The fourth element needs a larger slot array.
    ExpectCleanAllocationFailures([&] { return ZRArrayStoreValue(array.Get(), true, key.Get(), value.Get()); },
                                  [&] {
                                      EXPECT_EQ(ZRArrayGetCount(array.Get()), 3u);
                                      EXPECT_EQ(Fetch(array.Get(), "m3"), -1);
                                  });
    EXPECT_EQ(Fetch(array.Get(), "m3"), 3);

    // A path store builds the missing levels apart, so a failure leaves no trace.
    Path path{"p", "q", "r"};
    ExpectCleanAllocationFailures(
        [&] { return ZRArrayStoreValueOnPath(array.Get(), true, path.Keys(), path.Count(), value.Get()); },
        [&] { EXPECT_EQ(ZRArrayGetCount(array.Get()), 4u); });
    ZRValueRef fetched;
    EXPECT_TRUE(ZRArrayFetchValueOnPath(array.Get(), true, path.Keys(), path.Count(), &fetched));

    // A change to a shared array must first copy the slots.
    ZRAutoRef<ZRArrayRef> snapshot;
    ASSERT_TRUE(ZRArrayCopy(array.Get(), snapshot.Out()));
    ExpectCleanAllocationFailures([&] { return ZRArrayRemoveValue(array.Get(), true, key.Get()); },
                                  [&] { EXPECT_EQ(Fetch(array.Get(), "m3"), 3); });
    EXPECT_EQ(Fetch(array.Get(), "m3"), -1);
    EXPECT_EQ(Fetch(snapshot.Get(), "m3"), 3);

    ZRAutoRef<ZRArrayRef> copy;
    ExpectCleanAllocationFailures([&] { return ZRArrayMutableCopy(array.Get(), copy.Out()); }, [] {});
    ZRAutoRef<ZRArrayRef> frozen;
    ExpectCleanAllocationFailures([&] { return ZRArrayCopy(copy.Get(), frozen.Out()); }, [] {});
    EXPECT_EQ(ZRArrayGetCount(frozen.Get()), ZRArrayGetCount(array.Get()));

    // A store by text of a new key makes its name and here grows the slots; a failure of either
    // leaves the array as it was.
    ZRAutoRef<ZRArrayRef> full = Mutable();
    for (int32_t i = 0; i < 6; ++i)
        Store(full.Get(), Numbered("f", i), i);
    ExpectCleanAllocationFailures(
        [&] { return ZRArrayStoreValueForNativeKey(full.Get(), true, "fresh text key", 14, value.Get()); },
        [&] {
            ZRValueRef missing;
            EXPECT_EQ(ZRArrayGetCount(full.Get()), 6u);
            EXPECT_FALSE(ZRArrayFetchValueForNativeKey(full.Get(), true, "fresh text key", 14, &missing));
        });
    EXPECT_EQ(ZRArrayGetCount(full.Get()), 7u);
    EXPECT_EQ(ZRArrayGetCapacity(full.Get()), 13u);
}

// ZRNAME makes a literal's name on first use and gives null when memory runs out then: a keyed call
// handed that null fails with out-of-memory rather than reading through it. The keys are too long
// for a string's inline room, so making their text allocates.
TEST(Array, LiteralKeysThatCannotBeMadeFailCleanly)
{
    ZRAutoRef<ZRArrayRef> array = Mutable();
    Store(array.Get(), "fetched literal key of the test", 1);
    Store(array.Get(), "removed literal key of the test", 2);
    ZRAutoRef<ZRNumberRef> value = Num(3);
    ExpectCleanAllocationFailures(
        [&] { return ZRArrayStoreValue(array.Get(), true, ZRNAME("stored literal key of the test"), value.Get()); },
        [&] { EXPECT_EQ(ZRArrayGetCount(array.Get()), 2u); });
    ExpectCleanAllocationFailures(
        [&] {
            ZRValueRef fetched;
            return ZRArrayFetchValue(array.Get(), true, ZRNAME("fetched literal key of the test"), &fetched);
        },
        [] {});
    ExpectCleanAllocationFailures(
        [&] { return ZRArrayRemoveValue(array.Get(), true, ZRNAME("removed literal key of the test")); },
        [&] { EXPECT_EQ(Fetch(array.Get(), "removed literal key of the test"), 2); });
    EXPECT_EQ(Fetch(array.Get(), "stored literal key of the test"), 3);
    EXPECT_EQ(Fetch(array.Get(), "removed literal key of the test"), -1);
}

}  // namespace

TEST(Array, DeepNestingIsDescribedOnlyToTheLimit)
{
    // A script can nest this deep; one call per level would run the stack out.
    constexpr uint32_t kLevels = 100000;
    struct Case {
        const char* name;
        bool lists;  // proper lists of one element instead of arrays with the key "k"
        uint32_t levels;
    };
    const Case cases[] = {
        {"arrays past the limit", false, kLevels},
        {"lists past the limit", true, kLevels},
        {"arrays to the limit", false, kZRValueNestingLimit},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ZRAutoRef<ZRValueRef> value(ZRValueRetain(Num(7).Get()));
        for (uint32_t level = 0; level < test.levels; ++level) {
            ZRAutoRef<ZRValueRef> outer;
            if (test.lists) {
                ZRValueRef element = value.Get();
                ASSERT_TRUE(ZRProperListCreate(&element, 1, reinterpret_cast<ZRProperListRef*>(outer.Out())));
            } else {
                ZRAutoRef<ZRArrayRef> array = Mutable();
                ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, Key("k").Get(), value.Get()));
                outer.Reset(ZRValueRetain(array.Get()));
            }
            value.Reset(outer.Take());
        }
        // Everything a stored value may hold is shown; below that, the rest is elided.
        const uint32_t shown = std::min(test.levels, kZRValueNestingLimit + 1);
        std::string expected;
        for (uint32_t level = 0; level < shown; ++level)
            expected += test.lists ? "[" : "{k: ";
        expected += shown < test.levels ? "\u2026" : "7";
        for (uint32_t level = 0; level < shown; ++level)
            expected += test.lists ? "]" : "}";
        EXPECT_EQ(DescribeUTF8(value.Get()), expected);
    }
}
