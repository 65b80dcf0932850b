// Records: creation checked against the fields, caseless field lookup, stores into mutable records,
// freezing and copies that check again, array encoding and decoding, iteration.
#include <gtest/gtest.h>

#include <string>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/record.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

class RecordTest : public testing::Test {
protected:
    void SetUp() override
    {
        ZRRecordTypeFieldInfo fields[] = {{ZRNAME("x"), kZRNumberTypeInfo}, {ZRNAME("y"), kZRStringTypeInfo}};
        ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 2, m_type.Out()));
        ASSERT_TRUE(ZRNumberCreateWithInteger(1, m_one.Out()));
    }

    ZRAutoRef<ZRRecordRef> Make(ZRValueRef x, ZRValueRef y)
    {
        ZRValueRef values[] = {x, y};
        ZRAutoRef<ZRRecordRef> record;
        EXPECT_TRUE(ZRRecordCreate(m_type.Get(), values, 2, record.Out()));
        return record;
    }

    static std::string PendingMessage()
    {
        ZRAutoRef<ZRErrorRef> error;
        EXPECT_TRUE(ZRErrorCatch(error.Out()));
        return error ? ZRStringGetCString(ZRErrorGetMessage(error.Get())) : "";
    }

    ZRAutoRef<ZRTypeInfoRef> m_type;
    ZRAutoRef<ZRNumberRef> m_one;
};

TEST_F(RecordTest, MutableRecordsStartNullAndFindFieldsCaselessly)
{
    ZRAutoRef<ZRRecordRef> record;
    ASSERT_TRUE(ZRRecordCreateMutable(m_type.Get(), record.Out()));
    EXPECT_TRUE(ZRRecordIsMutable(record.Get()));
    ZRValueRef value = nullptr;
    ASSERT_TRUE(ZRRecordFetchValue(record.Get(), ZRNAME("X"), &value));
    EXPECT_EQ(value, kZRNull);
    ASSERT_TRUE(ZRRecordFetchValue(record.Get(), ZRNAME("y"), &value));
    EXPECT_EQ(value, kZRNull);
    EXPECT_FALSE(ZRRecordFetchValue(record.Get(), ZRNAME("z"), &value));
    EXPECT_FALSE(ZRErrorIsPending());
}

// ZRNAME gives null when memory runs out as it first makes a literal's name: a field lookup handed
// that null fails with out-of-memory rather than reading through it (the names are too long for
// a string's inline room, so making their text allocates).
TEST_F(RecordTest, LiteralFieldNamesThatCannotBeMadeFailCleanly)
{
    ZRAutoRef<ZRNameRef> stored, fetched;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("Stored Field Of The Test", 24, stored.Out()));
    ASSERT_TRUE(ZRNameCreateWithNativeChars("Fetched Field Of The Test", 25, fetched.Out()));
    ZRRecordTypeFieldInfo fields[] = {{stored.Get(), kZRNumberTypeInfo}, {fetched.Get(), kZRNumberTypeInfo}};
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 2, type.Out()));
    ZRAutoRef<ZRRecordRef> record;
    ASSERT_TRUE(ZRRecordCreateMutable(type.Get(), record.Out()));
    ExpectCleanAllocationFailures(
        [&] { return ZRRecordStoreValue(record.Get(), ZRNAME("stored field of the test"), m_one.Get()); },
        [&] {
            ZRValueRef value = nullptr;
            ASSERT_TRUE(ZRRecordFetchValue(record.Get(), stored.Get(), &value));
            EXPECT_EQ(value, kZRNull);
        });
    ExpectCleanAllocationFailures(
        [&] {
            ZRValueRef value;
            return ZRRecordFetchValue(record.Get(), ZRNAME("fetched field of the test"), &value);
        },
        [] {});
}

TEST_F(RecordTest, StoresCheckTheFieldType)
{
    ZRAutoRef<ZRRecordRef> record;
    ASSERT_TRUE(ZRRecordCreateMutable(m_type.Get(), record.Out()));
    ASSERT_TRUE(ZRRecordStoreValue(record.Get(), ZRNAME("X"), m_one.Get()));
    EXPECT_FALSE(ZRRecordStoreValue(record.Get(), ZRNAME("x"), ZRSTR("text")));
    EXPECT_EQ(PendingMessage(), "");
    ZRValueRef value;
    ASSERT_TRUE(ZRRecordFetchValue(record.Get(), ZRNAME("x"), &value));
    EXPECT_EQ(value, m_one.Get());
    EXPECT_FALSE(ZRRecordStoreValue(record.Get(), ZRNAME("missing"), m_one.Get()));
    EXPECT_FALSE(ZRErrorIsPending());

    ZRAutoRef<ZRRecordRef> immutable = Make(m_one.Get(), ZRSTR("a"));
    EXPECT_FALSE(ZRRecordStoreValue(immutable.Get(), ZRNAME("x"), kZRNull));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    ASSERT_TRUE(ZRRecordFetchValue(immutable.Get(), ZRNAME("x"), &value));
    EXPECT_EQ(value, m_one.Get());
}

TEST_F(RecordTest, CreationChecksTheValues)
{
    ZRValueRef one[] = {m_one.Get()};
    ZRAutoRef<ZRRecordRef> record;
    EXPECT_FALSE(ZRRecordCreate(m_type.Get(), one, 1, record.Out()));
    EXPECT_EQ(PendingMessage(), "record does not conform to target type: not enough fields");

    ZRValueRef swapped[] = {ZRSTR("a"), m_one.Get()};
    EXPECT_FALSE(ZRRecordCreate(m_type.Get(), swapped, 2, record.Out()));
    std::string message = PendingMessage();
    EXPECT_EQ(message.rfind("record field a does not conform to target type <type: quorvane.lang.number>", 0), 0u)
        << message;

    // Extra values are ignored; a type that is not a record type is refused.
    ZRValueRef three[] = {m_one.Get(), ZRSTR("a"), kZRTrue};
    EXPECT_TRUE(ZRRecordCreate(m_type.Get(), three, 3, record.Out()));
    EXPECT_FALSE(ZRRecordCreate(kZRNumberTypeInfo, three, 3, record.Out()));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();

    // Through a named type bound to the record type.
    ZRAutoRef<ZRTypeInfoRef> named;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(ZRNAME("test.Point"), named.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), m_type.Get()));
    EXPECT_TRUE(ZRRecordCreate(named.Get(), three, 2, record.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    // The record keeps its fields when its named type is unbound.
    EXPECT_EQ(ZRValueGetTypeInfo(record.Get()), named.Get());
    ZRValueRef value;
    ASSERT_TRUE(ZRRecordFetchValue(record.Get(), ZRNAME("y"), &value));
    EXPECT_STREQ(ZRStringGetCString(static_cast<ZRStringRef>(value)), "a");
    record.Reset();
    EXPECT_FALSE(ZRRecordCreateMutable(named.Get(), record.Out()));
    ZRErrorReset();

    ExpectCleanAllocationFailures([&] { return ZRRecordCreate(m_type.Get(), three, 2, record.Out()); }, [] {});
}

TEST_F(RecordTest, FreezingAndCopies)
{
    // Held only by the caller, a mutable record freezes in place without a check; a copy checks.
    ZRRecordRef sole;
    ASSERT_TRUE(ZRRecordCreateMutable(m_type.Get(), &sole));
    ZRAutoRef<ZRRecordRef> keeper = ZRAutoRetain(sole);
    ZRRecordRef copy;
    EXPECT_FALSE(ZRRecordCopy(sole, &copy));
    EXPECT_EQ(PendingMessage().rfind("record field <null> does not conform", 0), 0u);
    keeper.Reset();
    ZRRecordRef frozen;
    ASSERT_TRUE(ZRRecordCopyAndRelease(sole, &frozen));
    EXPECT_EQ(frozen, sole);
    EXPECT_FALSE(ZRRecordIsMutable(frozen));
    ZRValueRelease(frozen);

    ZRAutoRef<ZRRecordRef> record = Make(m_one.Get(), ZRSTR("a"));
    ZRAutoRef<ZRRecordRef> same, changeable;
    ASSERT_TRUE(ZRRecordCopy(record.Get(), same.Out()));
    EXPECT_EQ(same.Get(), record.Get());
    ASSERT_TRUE(ZRRecordMutableCopy(record.Get(), changeable.Out()));
    ASSERT_TRUE(ZRRecordStoreValue(changeable.Get(), ZRNAME("y"), ZRSTR("b")));
    ZRValueRef value;
    ASSERT_TRUE(ZRRecordFetchValue(record.Get(), ZRNAME("y"), &value));
    EXPECT_STREQ(ZRStringGetCString(static_cast<ZRStringRef>(value)), "a");

    // A shared mutable record gives a new immutable one.
    ZRAutoRef<ZRRecordRef> other = ZRAutoRetain(changeable.Get());
    ASSERT_TRUE(ZRRecordCopyAndRelease(changeable.Take(), &frozen));
    EXPECT_NE(frozen, other.Get());
    EXPECT_TRUE(ZRRecordIsMutable(other.Get()));
    ZRValueRelease(frozen);
}

TEST_F(RecordTest, EqualityHashAndNoDescription)
{
    ZRAutoRef<ZRRecordRef> a = Make(m_one.Get(), ZRSTR("a")), b = Make(m_one.Get(), ZRSTR("a")),
                           c = Make(m_one.Get(), ZRSTR("c"));
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), c.Get()));
    ZRAutoRef<ZRStringRef> description;
    EXPECT_FALSE(ZRValueCopyDescription(a.Get(), description.Out()));
    EXPECT_FALSE(ZRErrorIsPending());
}

// A record met along many paths, holding one record in both its fields at every level or holding
// itself in both, is hashed once per path within the nesting limit: 2^64 fields. A hash ends,
// gives equal records built apart equal hashes, and still sees a difference near the top.
TEST_F(RecordTest, HashesEndOnRecordsMetAlongManyPaths)
{
    ZRAutoRef<ZRTypeInfoRef> anything, pair;
    ASSERT_TRUE(ZROptionalTypeInfoCreate(kZRAnyTypeInfo, anything.Out()));
    ZRRecordTypeFieldInfo fields[] = {{ZRNAME("left"), anything.Get()}, {ZRNAME("right"), anything.Get()}};
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 2, pair.Out()));
    // levels records, each holding the one below in both fields, down to a leaf in both.
    auto ladder = [&](uint32_t levels, ZRValueRef leaf) {
        ZRAutoRef<ZRValueRef> value(ZRValueRetain(leaf));
        for (uint32_t i = 0; i < levels; ++i) {
            ZRValueRef both[] = {value.Get(), value.Get()};
            ZRAutoRef<ZRValueRef> outer;
            EXPECT_TRUE(ZRRecordCreate(pair.Get(), both, 2, reinterpret_cast<ZRRecordRef*>(outer.Out())));
            value.Reset(outer.Take());
        }
        return value;
    };
    ZRAutoRef<ZRValueRef> a = ladder(100, m_one.Get()), b = ladder(100, m_one.Get()), c = ladder(100, ZRSTR("c"));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    ZRAutoRef<ZRValueRef> small = ladder(3, m_one.Get()), smallOther = ladder(3, ZRSTR("c"));
    EXPECT_NE(ZRValueHash(small.Get()), ZRValueHash(smallOther.Get()));

    ZRAutoRef<ZRRecordRef> self, same;
    for (ZRRecordRef* record : {self.Out(), same.Out()}) {
        ASSERT_TRUE(ZRRecordCreateMutable(pair.Get(), record));
        ASSERT_TRUE(ZRRecordStoreValue(*record, ZRNAME("left"), *record));
        ASSERT_TRUE(ZRRecordStoreValue(*record, ZRNAME("right"), *record));
    }
    EXPECT_EQ(ZRValueHash(self.Get()), ZRValueHash(same.Get()));
    for (ZRRecordRef record : {self.Get(), same.Get()}) {
        ASSERT_TRUE(ZRRecordStoreValue(record, ZRNAME("left"), kZRNull));
        ASSERT_TRUE(ZRRecordStoreValue(record, ZRNAME("right"), kZRNull));
    }
}

// A named type bound, unbound and bound again to a record type with other fields names two
// layouts: records made under each are never equal, in either order, and no comparison reads
// past the shorter one's fields.
TEST_F(RecordTest, RecordsOfOneNameBoundTwiceDiffer)
{
    ZRAutoRef<ZRTypeInfoRef> named, wide;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(ZRNAME("test.Rebound"), named.Out()));
    ZRRecordTypeFieldInfo fields[] = {
        {ZRNAME("x"), kZRNumberTypeInfo}, {ZRNAME("y"), kZRStringTypeInfo}, {ZRNAME("z"), kZRNumberTypeInfo}};
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 3, wide.Out()));

    ZRValueRef values[] = {m_one.Get(), ZRSTR("a"), m_one.Get()};
    ZRAutoRef<ZRRecordRef> narrowRecord, wideRecord;
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), m_type.Get()));
    ASSERT_TRUE(ZRRecordCreate(named.Get(), values, 3, narrowRecord.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), wide.Get()));
    ASSERT_TRUE(ZRRecordCreate(named.Get(), values, 3, wideRecord.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));

    EXPECT_FALSE(ZRValueIsEqualTo(narrowRecord.Get(), wideRecord.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(wideRecord.Get(), narrowRecord.Get()));
}

TEST_F(RecordTest, ArraysAndIteration)
{
    ZRAutoRef<ZRRecordRef> record = Make(m_one.Get(), ZRSTR("text"));
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRRecordEncodeAsArray(record.Get(), array.Out()));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 2u);
    ZRValueRef value;
    ASSERT_TRUE(ZRArrayFetchValue(array.Get(), true, ZRNAME("x"), &value));
    EXPECT_EQ(value, m_one.Get());

    ZRAutoRef<ZRRecordRef> decoded;
    ASSERT_TRUE(ZRRecordDecodeFromArray(array.Get(), m_type.Get(), decoded.Out()));
    EXPECT_TRUE(ZRValueIsEqualTo(decoded.Get(), record.Get()));
    EXPECT_FALSE(ZRRecordIsMutable(decoded.Get()));

    ZRAutoRef<ZRArrayRef> partial;
    ASSERT_TRUE(ZRArrayCreateMutable(partial.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(partial.Get(), true, ZRNAME("X"), m_one.Get()));
    EXPECT_FALSE(ZRRecordDecodeFromArray(partial.Get(), m_type.Get(), decoded.Out()));
    EXPECT_FALSE(ZRErrorIsPending());
    ASSERT_TRUE(ZRArrayStoreValue(partial.Get(), true, ZRNAME("Y"), m_one.Get()));
    EXPECT_FALSE(ZRRecordDecodeFromArray(partial.Get(), m_type.Get(), decoded.Out()));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();

    uintptr_t iterator = 0;
    ZRNameRef field;
    ASSERT_TRUE(ZRRecordIterate(record.Get(), &iterator, &field, &value));
    EXPECT_EQ(field, ZRNAME("x"));
    ASSERT_TRUE(ZRRecordIterate(record.Get(), &iterator, &field, &value));
    EXPECT_EQ(field, ZRNAME("y"));
    EXPECT_FALSE(ZRRecordIterate(record.Get(), &iterator, &field, &value));
}

}  // namespace
