// The value core: counting, pools, custom values and the uniquing table. Custom values stand in
// for every kind here, since their equality and hash come from the test's own callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/stream.h"
#include "foundation/testing.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "memory_private.h"
#include "value_private.h"

namespace {

int s_destroyed = 0;

int32_t& PayloadOf(ZRValueRef value)
{
    return *static_cast<int32_t*>(ZRValueGetCustomPayload(static_cast<ZRCustomValueRef>(value)));
}

bool IntEqual(ZRValueRef a, ZRValueRef b)
{
    return PayloadOf(a) == PayloadOf(b);
}

// Every value lands in slot 0 unless the test says otherwise, to drive collisions.
uint32_t s_hashOverride = 0;
bool s_useOverride = false;

uint32_t IntHash(ZRValueRef value)
{
    return s_useOverride ? s_hashOverride : ZRHashInteger(PayloadOf(value));
}

void CountDestroy(ZRValueRef)
{
    ++s_destroyed;
}

class ValueTest : public testing::Test {
protected:
    void SetUp() override
    {
        s_destroyed = 0;
        s_useOverride = false;
        ZRValueCustomCallbacks callbacks{};
        callbacks.destroy = CountDestroy;
        callbacks.equal = IntEqual;
        callbacks.hash = IntHash;
        ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &callbacks, m_type.Out()));
    }

    ZRAutoRef<ZRValueRef> MakeInt(int32_t n)
    {
        ZRCustomValueRef value = nullptr;
        EXPECT_TRUE(ZRValueCreateCustom(m_type.Get(), sizeof(int32_t), &value));
        PayloadOf(value) = n;
        return ZRAutoRef<ZRValueRef>(value);
    }

    ZRAutoRef<ZRTypeInfoRef> m_type;
};

TEST_F(ValueTest, RetainReleaseAndDestruction)
{
    ZRValueRelease(nullptr);
    ZRAutoRef<ZRValueRef> value = MakeInt(1);
    EXPECT_EQ(ZRValueGetRetainCount(value.Get()), 1u);
    EXPECT_EQ(ZRValueRetain(value.Get()), value.Get());
    EXPECT_EQ(ZRValueGetRetainCount(value.Get()), 2u);
    ZRValueRelease(value.Get());
    EXPECT_EQ(s_destroyed, 0);
    value.Reset();
    EXPECT_EQ(s_destroyed, 1);
}

TEST_F(ValueTest, SharedValuesAndTheirAnswers)
{
    EXPECT_EQ(ZRValueGetTypeCode(kZRNull), kZRValueTypeCodeNull);
    EXPECT_EQ(ZRValueGetTypeCode(kZRTrue), kZRValueTypeCodeBoolean);
    EXPECT_NE(static_cast<ZRValueRef>(kZRTrue), static_cast<ZRValueRef>(kZRFalse));
    EXPECT_EQ(ZRValueHash(kZRNull), 0xDEADBEEFu);
    EXPECT_EQ(ZRValueHash(kZRTrue), 0xFEEDBEEFu);
    EXPECT_EQ(ZRValueHash(kZRFalse), 0xDEADFEEDu);
    EXPECT_TRUE(ZRValueIsUnique(kZRNull));
    EXPECT_TRUE(ZRValueIsUnique(kZRTrue));
    EXPECT_FALSE(ZRValueIsEqualTo(kZRTrue, kZRFalse));
    EXPECT_TRUE(ZRValueIsEqualTo(kZRTrue, kZRTrue));
    EXPECT_EQ(ZRValueGetTypeInfo(kZRNull), kZRNullTypeInfo);
    EXPECT_EQ(ZRValueGetTypeInfo(kZRTrue), kZRBooleanTypeInfo);
    EXPECT_EQ(ZRValueGetTypeInfo(kZRStringTypeInfo), kZRNullTypeInfo);
    EXPECT_FALSE(ZRValueIsMutable(kZRNull));
    ZRValueRef out = nullptr;
    EXPECT_FALSE(ZRValueMutableCopy(kZRNull, &out));
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(out, nullptr);
}

TEST_F(ValueTest, PoolsReuseOnlyTheirKindAndHoldAtMost32)
{
    // Null and boolean records are bare headers, so raw records of those kinds are real ones and
    // their release runs no kind cleanup.
    std::vector<ZRValueRef> records;
    for (int i = 0; i < 40; ++i) {
        ZRValueRef record;
        ASSERT_TRUE(ZRValueAllocate(kZRValueTypeCodeNull, sizeof(__ZRValue), &record));
        records.push_back(record);
    }
    for (ZRValueRef record : records)
        ZRValueRelease(record);
    // Under a memory checker only 32 wait; without one every freed record waits for the next.
    const uint32_t kept = kZRMemoryChecked ? 32u : 40u;
    EXPECT_EQ(ZRValuePoolCount(kZRValueTypeCodeNull), kept);

    // A freed null cell comes back for a null record, never for a boolean one.
    ZRValueRef null;
    ASSERT_TRUE(ZRValueAllocate(kZRValueTypeCodeNull, sizeof(__ZRValue), &null));
    EXPECT_EQ(ZRValuePoolCount(kZRValueTypeCodeNull), kept - 1);
    uint32_t booleanPool = ZRValuePoolCount(kZRValueTypeCodeBoolean);
    ZRValueRef boolean;
    ASSERT_TRUE(ZRValueAllocate(kZRValueTypeCodeBoolean, sizeof(__ZRValue), &boolean));
    EXPECT_EQ(ZRValuePoolCount(kZRValueTypeCodeNull), kept - 1);
    EXPECT_EQ(ZRValuePoolCount(kZRValueTypeCodeBoolean), booleanPool == 0 ? 0 : booleanPool - 1);
    EXPECT_EQ(ZRValueGetTypeCode(null), kZRValueTypeCodeNull);
    EXPECT_EQ(ZRValueGetRetainCount(null), 1u);
    ZRValueRelease(null);
    ZRValueRelease(boolean);
    // Kinds without a pool never hold cells.
    EXPECT_EQ(ZRValuePoolCount(kZRValueTypeCodeError), 0u);
}

TEST_F(ValueTest, AllocationFailureLeavesOutOfMemoryPending)
{
    ZRValueRef record = nullptr;
    ZRTestingFailAllocation(1);
    // Kind 8 has no pool, so the request always reaches the allocator.
    EXPECT_FALSE(ZRValueAllocate(kZRValueTypeCodeSet, 32, &record));
    EXPECT_EQ(record, nullptr);
    ZRErrorRef error = nullptr;
    ASSERT_TRUE(ZRErrorCatch(&error));
    EXPECT_EQ(ZRValueGetTypeCode(error), kZRValueTypeCodeError);
    ZRValueRelease(error);
}

TEST_F(ValueTest, CustomDefaultsWithoutCallbacks)
{
    ZRValueCustomCallbacks none{};
    ZRAutoRef<ZRTypeInfoRef> bare;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &none, bare.Out()));
    ZRCustomValueRef a, b;
    ASSERT_TRUE(ZRValueCreateCustom(bare.Get(), 8, &a));
    ASSERT_TRUE(ZRValueCreateCustom(bare.Get(), 8, &b));
    EXPECT_EQ(ZRValueGetTypeInfo(a), bare.Get());
    EXPECT_EQ(*static_cast<uint64_t*>(ZRValueGetCustomPayload(a)), 0u);
    EXPECT_EQ(ZRValueHash(a), ZRHashPointer(a));
    EXPECT_FALSE(ZRValueIsEqualTo(a, b));
    EXPECT_TRUE(ZRValueIsEqualTo(a, a));
    EXPECT_FALSE(ZRValueIsMutable(a));
    // The default copy of an immutable custom value is the value itself.
    ZRValueRef copy;
    ASSERT_TRUE(ZRValueCopy(a, &copy));
    EXPECT_EQ(copy, a);
    EXPECT_EQ(ZRValueGetRetainCount(a), 2u);
    ZRValueRelease(copy);
    ZRValueRef mutableCopy = nullptr;
    EXPECT_FALSE(ZRValueMutableCopy(a, &mutableCopy));
    EXPECT_FALSE(ZRErrorIsPending());
    ZRValueLog(a);
    ZRValueRelease(a);
    ZRValueRelease(b);
}

bool AlwaysMutable(ZRValueRef)
{
    return true;
}

// Sizes whose sum with the record's own header would wrap must not give a small block.
TEST_F(ValueTest, CustomAndStreamSizesThatWrapAreOutOfMemory)
{
    ZRValueCustomCallbacks none{};
    ZRAutoRef<ZRTypeInfoRef> bare;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &none, bare.Out()));
    static constexpr ZRStreamCallbacks kNoCallbacks{};
    struct Case { const char* name; uint64_t size; bool stream; };
    static constexpr Case kCases[] = {
        {"payload SIZE_MAX", SIZE_MAX, false},
        {"payload SIZE_MAX - 7", SIZE_MAX - 7, false},
        {"payload SIZE_MAX - 15", SIZE_MAX - 15, false},
        {"stream extra 2^64 - 31", UINT64_MAX - 30, true},
        {"stream extra 2^64 - 17", UINT64_MAX - 16, true},
        {"stream extra 2^64 - 1", UINT64_MAX, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRValueRef value = nullptr;
        bool made = c.stream ? ZRStreamCreate(&kNoCallbacks, c.size, reinterpret_cast<ZRStreamRef*>(&value))
                             : ZRValueCreateCustom(bare.Get(), size_t(c.size), reinterpret_cast<ZRCustomValueRef*>(&value));
        EXPECT_FALSE(made);
        EXPECT_EQ(value, nullptr);
        ZRErrorRef error = nullptr;
        ASSERT_TRUE(ZRErrorCatch(&error));
        EXPECT_EQ(ZRValueGetTypeInfo(error), kZROutOfMemoryErrorTypeInfo);
        ZRValueRelease(error);
    }
}

// Values made through a named type keep the binding they were made under: unbinding the name, or
// binding it to another type, changes nothing for them, and release runs their own destroy.
int s_otherDestroyed = 0;

TEST_F(ValueTest, CustomValuesOutliveTheirNamesBinding)
{
    ZRValueCustomCallbacks other{};
    other.destroy = [](ZRValueRef) { ++s_otherDestroyed; };
    ZRAutoRef<ZRTypeInfoRef> otherType, named;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &other, otherType.Out()));
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("test.RebindableCounter", 22, name.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), named.Out()));
    s_otherDestroyed = 0;

    ZRCustomValueRef first = nullptr, second = nullptr, refused = nullptr;
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), m_type.Get()));
    ASSERT_TRUE(ZRValueCreateCustom(named.Get(), sizeof(int32_t), &first));
    PayloadOf(first) = 7;
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    // With no binding there are no operations to make a value with.
    EXPECT_FALSE(ZRValueCreateCustom(named.Get(), sizeof(int32_t), &refused));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(ZRValueHash(first), ZRHashInteger(7));

    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), otherType.Get()));
    ASSERT_TRUE(ZRValueCreateCustom(named.Get(), sizeof(int32_t), &second));
    EXPECT_EQ(ZRValueGetTypeInfo(first), named.Get());
    EXPECT_EQ(ZRValueGetTypeInfo(second), named.Get());
    ZRValueRelease(first);
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(s_otherDestroyed, 0);
    ZRValueRelease(second);
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(s_otherDestroyed, 1);
    // Binding again to an earlier type reuses its place.
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), m_type.Get()));
    ASSERT_TRUE(ZRValueCreateCustom(named.Get(), sizeof(int32_t), &first));
    ZRValueRelease(first);
    EXPECT_EQ(s_destroyed, 2);
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
}

TEST_F(ValueTest, MutableCustomValueWithoutCopyCannotBeCopied)
{
    ZRValueCustomCallbacks callbacks{};
    callbacks.isMutable = AlwaysMutable;
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &callbacks, type.Out()));
    ZRCustomValueRef value;
    ASSERT_TRUE(ZRValueCreateCustom(type.Get(), 4, &value));
    EXPECT_TRUE(ZRValueIsMutable(value));
    ZRValueRef copy = nullptr;
    EXPECT_FALSE(ZRValueCopy(value, &copy));
    EXPECT_FALSE(ZRErrorIsPending());
    ZRValueRelease(value);
}

TEST_F(ValueTest, UniqueValuesFlagMakesDistinctValuesUnequal)
{
    ZRValueCustomCallbacks callbacks{};
    callbacks.flags = kZRValueCustomFlagUniqueValues;
    callbacks.equal = IntEqual;
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &callbacks, type.Out()));
    ZRCustomValueRef a, b;
    ASSERT_TRUE(ZRValueCreateCustom(type.Get(), 4, &a));
    ASSERT_TRUE(ZRValueCreateCustom(type.Get(), 4, &b));
    EXPECT_TRUE(ZRValueIsUnique(a));
    EXPECT_FALSE(ZRValueIsEqualTo(a, b));  // payloads are equal, but the values are unique
    uint32_t count = ZRValueUniquingTableCount();
    ZRValueRef interned;
    ASSERT_TRUE(ZRValueInter(a, &interned));
    EXPECT_EQ(interned, a);
    EXPECT_EQ(ZRValueUniquingTableCount(), count);
    ZRValueRelease(interned);
    ZRValueRelease(a);
    ZRValueRelease(b);
}

TEST_F(ValueTest, InterningSharesEqualValues)
{
    ZRAutoRef<ZRValueRef> first = MakeInt(7), second = MakeInt(7), other = MakeInt(8);
    ZRAutoRef<ZRValueRef> a, b, c;
    ASSERT_TRUE(ZRValueInter(first.Get(), a.Out()));
    ASSERT_TRUE(ZRValueInter(second.Get(), b.Out()));
    ASSERT_TRUE(ZRValueInter(other.Get(), c.Out()));
    // The first value interned is the one kept, since it was already immutable.
    EXPECT_EQ(a.Get(), first.Get());
    EXPECT_EQ(b.Get(), first.Get());
    EXPECT_NE(c.Get(), a.Get());
    EXPECT_TRUE(ZRValueIsUnique(a.Get()));
    EXPECT_FALSE(ZRValueIsUnique(second.Get()));
    // Two distinct interned values are never equal, even when a callback would say so.
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), c.Get()));

    // AndRelease hands back the caller's reference when the table holds that very value.
    ZRValueRef again;
    ASSERT_TRUE(ZRValueInterAndRelease(ZRValueRetain(first.Get()), &again));
    EXPECT_EQ(again, first.Get());
    ZRValueRelease(again);
}

TEST_F(ValueTest, UniquingTableGrowsWhenFullAndReusesRemovedSlots)
{
    // Start from a table whose live entries fill it exactly: intern until the count equals the
    // capacity, then the next intern must grow to the smallest row holding count + 1.
    std::vector<ZRAutoRef<ZRValueRef>> interned;
    int32_t next = 1000;
    while (ZRValueUniquingTableCount() < ZRValueUniquingTableCapacity()) {
        ZRAutoRef<ZRValueRef> value = MakeInt(next++);
        ZRAutoRef<ZRValueRef> unique;
        ASSERT_TRUE(ZRValueInter(value.Get(), unique.Out()));
        interned.push_back(std::move(unique));
    }
    uint32_t count = ZRValueUniquingTableCount();
    uint32_t expectedRow = ZRSizeTableRowFor(count + 1);
    ZRAutoRef<ZRValueRef> extra = MakeInt(next++), extraUnique;
    ASSERT_TRUE(ZRValueInter(extra.Get(), extraUnique.Out()));
    EXPECT_EQ(ZRValueUniquingTableCapacity(), ZRSizeTableCapacity(expectedRow));
    EXPECT_EQ(ZRValueUniquingTableCount(), count + 1);
    EXPECT_EQ(ZRSizeTableRowFor(3 + 1), 2u);  // 3 live in 3 slots grows to 7
    EXPECT_EQ(ZRSizeTableCapacity(2), 7u);

    // Destroying an interned value marks its slot removed; an equal value interned later takes
    // the first removed slot on its path rather than growing the table.
    s_useOverride = true;
    s_hashOverride = 5;
    uint32_t capacity = ZRValueUniquingTableCapacity();
    ZRAutoRef<ZRValueRef> p = MakeInt(-1), q = MakeInt(-2);
    ZRAutoRef<ZRValueRef> pu, qu;
    ASSERT_TRUE(ZRValueInter(p.Get(), pu.Out()));
    ASSERT_TRUE(ZRValueInter(q.Get(), qu.Out()));
    uint32_t live = ZRValueUniquingTableCount();
    pu.Reset();
    p.Reset();
    EXPECT_EQ(ZRValueUniquingTableCount(), live - 1);
    ZRAutoRef<ZRValueRef> r = MakeInt(-3), ru;
    ASSERT_TRUE(ZRValueInter(r.Get(), ru.Out()));
    EXPECT_EQ(ru.Get(), r.Get());
    EXPECT_EQ(ZRValueUniquingTableCount(), live);
    EXPECT_EQ(ZRValueUniquingTableCapacity(), capacity);
    // q is still found past the reused slot.
    ZRAutoRef<ZRValueRef> q2 = MakeInt(-2), q2u;
    ASSERT_TRUE(ZRValueInter(q2.Get(), q2u.Out()));
    EXPECT_EQ(q2u.Get(), q.Get());
    s_useOverride = false;
}

TEST_F(ValueTest, InterningFailureLeavesTableUnchanged)
{
    std::vector<ZRAutoRef<ZRValueRef>> interned;
    int32_t next = 5000;
    while (ZRValueUniquingTableCount() < ZRValueUniquingTableCapacity()) {
        ZRAutoRef<ZRValueRef> value = MakeInt(next++), unique;
        ASSERT_TRUE(ZRValueInter(value.Get(), unique.Out()));
        interned.push_back(std::move(unique));
    }
    uint32_t count = ZRValueUniquingTableCount(), capacity = ZRValueUniquingTableCapacity();
    ZRAutoRef<ZRValueRef> extra = MakeInt(next);
    ZRValueRef out = nullptr;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRValueInter(extra.Get(), &out));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ZRValueUniquingTableCount(), count);
    EXPECT_EQ(ZRValueUniquingTableCapacity(), capacity);
    EXPECT_EQ(ZRValueGetRetainCount(extra.Get()), 1u);
    ASSERT_TRUE(ZRValueInter(extra.Get(), &out));
    ZRValueRelease(out);
}

TEST(SizeTable, RowsAndThresholds)
{
    struct Case {
        uint32_t count, row;
    };
    static constexpr Case kCases[] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}, {155, 9}, {156, 10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(ZRSizeTableRowFor(c.count), c.row);
    }
    EXPECT_EQ(ZRSizeTableCapacity(39), 472907251u);
    EXPECT_EQ(ZRSizeTableThreshold(40), 0xFFFFFFFFu);
}

}  // namespace
