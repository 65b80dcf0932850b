// Data values: creation and the shared constants, copy-on-write between mutable values and their
// copies, changes (a value changed by itself and by its own bytes among them), checked indices and
// lengths, searches, the value core's operations, and allocation failures.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an immutable value holding a copy of the bytes. An empty vector gives kZREmptyData
// itself, since a length of 0 yields the shared constant.
ZRAutoRef<ZRDataRef> Data(const Bytes& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    return data;
}

// Starts at length 0 and appends, because the number passed to ZRDataCreateMutable is a length:
// starting at bytes.size() would put that many extra bytes in front.
ZRAutoRef<ZRDataRef> MutableData(const Bytes& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateMutable(0, data.Out()));
    EXPECT_TRUE(ZRDataAppendBytes(data.Get(), bytes.data(), uint32_t(bytes.size())));
    return data;
}

// Copies the bytes out, so the result stays good after the value changes or its buffer moves.
Bytes BytesOf(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    return Bytes(bytes, bytes + ZRDataGetLength(data));
}

// Clears the error after checking it, so the next failing call in the same test has to raise its
// own.
void ExpectGenericErrorPending()
{
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
}

TEST(Data, CreationAndTheSharedValues)
{
    ZRAutoRef<ZRDataRef> empty, none, adopted;
    // Either a zero length or a null pointer is enough to get the shared empty value; the 5 beside
    // the null pointer counts for nothing.
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("x"), 0, empty.Out()));
    ASSERT_TRUE(ZRDataCreateWithBytes(nullptr, 5, none.Out()));
    EXPECT_EQ(empty.Get(), kZREmptyData);
    EXPECT_EQ(none.Get(), kZREmptyData);
    void* buffer;
    // The adopting call takes over the buffer, so the test doesn't free it. Even at length 0 the
    // result is a value of its own, not the shared constant.
    ASSERT_TRUE(ZRMemoryAllocate(0, &buffer));
    ASSERT_TRUE(ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(buffer), 0, adopted.Out()));
    EXPECT_NE(adopted.Get(), kZREmptyData);
    EXPECT_TRUE(ZRDataIsEmpty(adopted.Get()));

    ZRAutoRef<ZRDataRef> data = Data({1, 2, 3, 4, 5}), first, second;
    // Two separate copies of the same single byte come back as one object, hence the comparison of
    // pointers before the bytes.
    ASSERT_TRUE(ZRDataCopyRange(data.Get(), {3, 1}, first.Out()));
    ASSERT_TRUE(ZRDataCopyRange(data.Get(), {3, 1}, second.Out()));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(BytesOf(first.Get()), Bytes({4}));
    // The length is cut to what is left: from offset 2 of 5 bytes that is 3. Adding offset and
    // length in 32 bits would wrap to 1, so the end can't be found by a plain sum.
    ASSERT_TRUE(ZRDataCopyRange(data.Get(), {2, 0xFFFFFFFFu}, first.Out()));
    EXPECT_EQ(BytesOf(first.Get()), Bytes({3, 4, 5}));
    // An offset past the end is no error for a copy; it selects nothing and gives the shared empty
    // value.
    ASSERT_TRUE(ZRDataCopyRange(data.Get(), {9, 2}, first.Out()));
    EXPECT_EQ(first.Get(), kZREmptyData);

    ZRAutoRef<ZRDataRef> sized;
    ASSERT_TRUE(ZRDataCreateMutable(10, sized.Out()));
    EXPECT_EQ(ZRDataGetLength(sized.Get()), 10u);
    ASSERT_TRUE(ZRDataCreateMutable(0, sized.Out()));
    EXPECT_TRUE(ZRDataIsEmpty(sized.Get()));
    EXPECT_TRUE(ZRDataIsMutable(sized.Get()));

    ZRAutoRef<ZRDataRef> joined;
    ASSERT_TRUE(ZRDataCreateWithData(joined.Out(), data.Get(), data.Get()));
    EXPECT_EQ(BytesOf(joined.Get()), Bytes({1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    // Joining makes a new value even when both parts are empty, unlike creation from zero bytes.
    ASSERT_TRUE(ZRDataCreateWithData(joined.Out(), kZREmptyData, kZREmptyData));
    EXPECT_NE(joined.Get(), kZREmptyData);

    ZRAutoRef<ZRStringRef> text;
    // The conversion writes one byte per character: U+00E9 fits and becomes 0xE9, while U+03A9 is
    // above 0xFF and becomes '?'.
    ASSERT_TRUE(ZRStringCreateWithChars(u"a\u03A9\u00E9", 3, text.Out()));
    ASSERT_TRUE(ZRDataConvertStringToData(text.Get(), joined.Out()));
    EXPECT_EQ(BytesOf(joined.Get()), Bytes({'a', '?', 0xE9}));
}

TEST(Data, CopiesShareUntilAChange)
{
    ZRAutoRef<ZRDataRef> data = MutableData({1, 2, 3}), copy;
    ASSERT_TRUE(ZRDataCopy(data.Get(), copy.Out()));
    EXPECT_FALSE(ZRDataIsMutable(copy.Get()));
    ASSERT_TRUE(ZRDataAppendByte(data.Get(), 4));
    EXPECT_EQ(BytesOf(copy.Get()), Bytes({1, 2, 3}));
    EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 2, 3, 4}));

    // A copy given up by a holder that shares the value leaves the other holder's value intact.
    ZRAutoRef<ZRDataRef> other = ZRAutoRetain(data.Get()), frozen;
    // Take hands over the second reference only, so data is still held here and has to stay
    // mutable while frozen becomes a separate immutable value.
    ASSERT_TRUE(ZRDataCopyAndRelease(other.Take(), frozen.Out()));
    EXPECT_FALSE(ZRDataIsMutable(frozen.Get()));
    EXPECT_TRUE(ZRDataIsMutable(data.Get()));
    ASSERT_TRUE(ZRDataRemove(data.Get(), {0, 1}));
    EXPECT_EQ(BytesOf(frozen.Get()), Bytes({1, 2, 3, 4}));
    EXPECT_EQ(BytesOf(data.Get()), Bytes({2, 3, 4}));

    // A sole holder's value is frozen in place.
    ZRDataRef alone = MutableData({7}).Take(), same;
    // The raw pointers show the reference moving: the call consumes the one in alone and returns
    // it in same.
    ASSERT_TRUE(ZRDataCopyAndRelease(alone, &same));
    EXPECT_EQ(same, alone);
    EXPECT_FALSE(ZRDataIsMutable(same));
    // Both names stand for one object with one reference, so a single release ends it.
    ZRValueRelease(same);

    ZRAutoRef<ZRDataRef> source = Data({5, 6}), changed;
    ASSERT_TRUE(ZRDataMutableCopy(source.Get(), changed.Out()));
    ASSERT_TRUE(ZRDataReverse(changed.Get()));
    EXPECT_EQ(BytesOf(changed.Get()), Bytes({6, 5}));
    EXPECT_EQ(BytesOf(source.Get()), Bytes({5, 6}));

    ZRAutoRef<ZRDataRef> empty;
    // Freezing an empty mutable value gives the shared constant, not a new empty object.
    ASSERT_TRUE(ZRDataCreateMutable(0, changed.Out()));
    ASSERT_TRUE(ZRDataCopy(changed.Get(), empty.Out()));
    EXPECT_EQ(empty.Get(), kZREmptyData);

    ZRAutoRef<ZRDataRef> viaCore;
    // The generic copy has to reach the data type's own copy, which shows in the result being
    // immutable although data is mutable.
    ASSERT_TRUE(ZRValueCopy(data.Get(), reinterpret_cast<ZRValueRef*>(viaCore.Out())));
    EXPECT_FALSE(ZRDataIsMutable(viaCore.Get()));
}

TEST(Data, ChangesOfAValueByItself)
{
    ZRAutoRef<ZRDataRef> data = MutableData({1, 2});
    // The inserted bytes are those from before the change: {1, 2} split at 1 gives 1, then 1 2,
    // then 2.
    ASSERT_TRUE(ZRDataInsert(data.Get(), 1, data.Get()));
    EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 1, 2, 2}));
    ASSERT_TRUE(ZRDataAppend(data.Get(), data.Get()));
    EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 1, 2, 2, 1, 1, 2, 2}));
    // The first six of eight bytes give way to all eight old ones, and the tail 2, 2 stays: 8 - 6
    // + 8 = 10 bytes.
    ASSERT_TRUE(ZRDataReplace(data.Get(), {0, 6}, data.Get()));
    EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 1, 2, 2, 1, 1, 2, 2, 2, 2}));
    // Bytes lent by the value itself survive the buffer moving under them.
    ZRAutoRef<ZRDataRef> small = MutableData({1, 2, 3});
    // Each round doubles the value, with the source pointer lying in the very buffer that has to
    // grow: 3 bytes doubled six times make 192.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(ZRDataAppendBytes(small.Get(), ZRDataGetBytePtr(small.Get()), ZRDataGetLength(small.Get())));
    EXPECT_EQ(ZRDataGetLength(small.Get()), 192u);
    // The source, bytes 1 and 2, lies behind the insertion point, so opening the gap shifts it
    // too. The result must still carry the old 2, 3.
    ASSERT_TRUE(ZRDataInsertBytes(small.Get(), 1, ZRDataGetBytePtr(small.Get()) + 1, 2));
    Bytes grown = BytesOf(small.Get());
    EXPECT_EQ(Bytes(grown.begin(), grown.begin() + 6), Bytes({1, 2, 3, 2, 3, 1}));
    // And so do the bytes of a shared copy.
    ZRAutoRef<ZRDataRef> copy;
    ASSERT_TRUE(ZRDataCopy(small.Get(), copy.Out()));
    // The pointer is lent by copy, which may share its buffer with small until this change. The
    // length goes from 192 + 2 to 197.
    ASSERT_TRUE(ZRDataPrependBytes(small.Get(), ZRDataGetBytePtr(copy.Get()), 3));
    EXPECT_EQ(ZRDataGetLength(small.Get()), 197u);
}

TEST(Data, Changes)
{
    struct Case {
        const char* name;
        bool (*run)(ZRDataRef data);
        Bytes expected;
    };
    // Each row starts from {1, 2, 3}. Ranges are lenient: {1, 9} is cut to the last two bytes, {5,
    // 1} removes nothing yet succeeds, and a replacement at offset 9 lands at the end.
    static const Case kCases[] = {
        {"insert bytes", [](ZRDataRef d) { uint8_t nine = 9; return ZRDataInsertBytes(d, 1, &nine, 1); }, {1, 9, 2, 3}},
        {"insert at the end", [](ZRDataRef d) { uint8_t nine = 9; return ZRDataInsertBytes(d, 3, &nine, 1); },
         {1, 2, 3, 9}},
        {"prepend byte", [](ZRDataRef d) { return ZRDataPrependByte(d, 0); }, {0, 1, 2, 3}},
        {"remove", [](ZRDataRef d) { return ZRDataRemove(d, {1, 9}); }, {1}},
        {"remove nothing", [](ZRDataRef d) { return ZRDataRemove(d, {5, 1}); }, {1, 2, 3}},
        {"replace shorter", [](ZRDataRef d) { uint8_t x = 7; return ZRDataReplaceBytes(d, {0, 2}, &x, 1); }, {7, 3}},
        {"replace longer", [](ZRDataRef d) { uint8_t x[] = {7, 8, 9}; return ZRDataReplaceBytes(d, {1, 1}, x, 3); },
         {1, 7, 8, 9, 3}},
        {"replace past the end", [](ZRDataRef d) { uint8_t x = 7; return ZRDataReplaceBytes(d, {9, 1}, &x, 1); },
         {1, 2, 3, 7}},
        {"reverse", [](ZRDataRef d) { return ZRDataReverse(d); }, {3, 2, 1}},
        {"pad", [](ZRDataRef d) { return ZRDataPad(d, 0xAA, 2); }, {1, 2, 3, 0xAA, 0xAA}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRDataRef> data = MutableData({1, 2, 3});
        ASSERT_TRUE(c.run(data.Get()));
        EXPECT_EQ(BytesOf(data.Get()), c.expected);
    }
}

TEST(Data, IndicesLengthsAndMutabilityAreChecked)
{
    ZRAutoRef<ZRDataRef> data = MutableData({1, 2, 3}), fixed = Data({1, 2, 3});
    uint8_t byte = 9;
    // Index 3, the length, is a valid place to insert and means the end; 4 is the first that is
    // refused. Unlike ranges, insertion indices aren't cut to fit.
    EXPECT_FALSE(ZRDataInsertBytes(data.Get(), 4, &byte, 1));
    ExpectGenericErrorPending();
    EXPECT_FALSE(ZRDataInsert(data.Get(), 0xFFFFFFFFu, fixed.Get()));
    ExpectGenericErrorPending();
    EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 2, 3}));
    EXPECT_EQ(ZRDataGetByteAtIndex(data.Get(), 2), 3);
    // Reading outside the value gives 0, which can't be told from a stored 0 byte without checking
    // the length.
    EXPECT_EQ(ZRDataGetByteAtIndex(data.Get(), 3), 0);
    EXPECT_EQ(ZRDataGetByteAtIndex(data.Get(), 0xFFFFFFFFu), 0);

    // A length past 32 bits fails before anything is allocated or written.
    EXPECT_FALSE(ZRDataPad(data.Get(), 0, 0xFFFFFFFFu));
    // In 32 bits 3 + 0xFFFFFFFF wraps to 2, which would pass for a small valid length, so the
    // overflow has to be caught before the sum is used.
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 2, 3}));

    // The unary plus turns each lambda into a plain function pointer, giving the list a single
    // element type.
    for (bool (*change)(ZRDataRef) : {+[](ZRDataRef d) { return ZRDataAppendByte(d, 1); },
                                      +[](ZRDataRef d) { return ZRDataRemove(d, {0, 1}); },
                                      +[](ZRDataRef d) { return ZRDataReverse(d); },
                                      +[](ZRDataRef d) { return ZRDataReplace(d, {0, 1}, d); }}) {
        EXPECT_FALSE(change(fixed.Get()));
        ExpectGenericErrorPending();
    }
    EXPECT_EQ(BytesOf(fixed.Get()), Bytes({1, 2, 3}));
}

TEST(Data, Searches)
{
    // The expected offsets count from the start of the range, not of the data: {2, 3} is found at
    // index 1 of the data, but at 0 within range {1, 3}.
    struct Case {
        Bytes data;
        Bytes pattern;
        ZRRange range;
        int first;  // -1: fails
        int last;
    };
    // In the last row the range covers indices 1 to 3, and the overlapping matches at 1 and 2 are
    // reported as 0 and 1. An empty pattern is never found by the index searches, in contrast to
    // ZRDataContains below.
    const Case kCases[] = {
        {{1, 2, 3, 4}, {2, 3}, {1, 3}, 0, 0},
        {{1, 2, 3, 4}, {2, 3}, {2, 2}, -1, -1},
        {{1, 2, 3, 4}, {3, 4}, {0, 3}, -1, -1},  // a match running past the range's end
        {{1, 0, 1}, {1}, {0, 0xFFFFFFFFu}, 0, 2},
        {{1, 0, 1}, {}, {0, 0xFFFFFFFFu}, -1, -1},
        {{1, 0, 1}, {1}, {3, 5}, -1, -1},
        {{5, 5, 5, 5}, {5, 5}, {1, 3}, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "range {" << c.range.offset << ", " << c.range.length << "}");
        ZRAutoRef<ZRDataRef> data = Data(c.data), pattern = Data(c.pattern);
        // 99 is no expected offset, so the check for 0 after a failed search proves that the
        // search wrote it.
        uint32_t offset = 99;
        EXPECT_EQ(ZRDataFirstIndexOf(data.Get(), pattern.Get(), c.range, &offset), c.first >= 0);
        EXPECT_EQ(offset, c.first >= 0 ? uint32_t(c.first) : 0u);
        offset = 99;
        EXPECT_EQ(ZRDataLastIndexOf(data.Get(), pattern.Get(), c.range, &offset), c.last >= 0);
        EXPECT_EQ(offset, c.last >= 0 ? uint32_t(c.last) : 0u);
    }
    ZRAutoRef<ZRDataRef> data = Data({1, 2, 3});
    EXPECT_TRUE(ZRDataContains(data.Get(), kZREmptyData));
    EXPECT_TRUE(ZRDataContains(kZREmptyData, kZREmptyData));
    // The temporary value lives until the end of the full expression, so the pointer from Get
    // stays valid during the call.
    EXPECT_TRUE(ZRDataContains(data.Get(), Data({2, 3}).Get()));
    EXPECT_FALSE(ZRDataContains(data.Get(), Data({3, 2}).Get()));
    EXPECT_TRUE(ZRDataBeginsWith(data.Get(), Data({1, 2}).Get()));
    EXPECT_FALSE(ZRDataBeginsWith(data.Get(), Data({1, 2, 3, 4}).Get()));
    EXPECT_TRUE(ZRDataEndsWith(data.Get(), Data({2, 3}).Get()));
    EXPECT_TRUE(ZRDataEndsWith(data.Get(), kZREmptyData));
}

TEST(Data, ValueCoreOperations)
{
    ZRAutoRef<ZRDataRef> a = Data({1, 2}), b = MutableData({1, 2}), c = Data({1, 2, 3});
    // Mutability plays no part in equality or in the hash; only the bytes count.
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), c.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRHashBytes(ZRDataGetBytePtr(a.Get()), 2));
    // When one value is a prefix of the other, the shorter comes first. Otherwise the first
    // differing bytes decide and their difference is returned, as in the third check: 9 - 2 = 7.
    EXPECT_EQ(ZRDataCompareTo(a.Get(), c.Get()), -1);
    EXPECT_EQ(ZRDataCompareTo(c.Get(), a.Get()), 1);
    EXPECT_EQ(ZRDataCompareTo(Data({1, 9}).Get(), c.Get()), 7);
    EXPECT_EQ(ZRValueGetTypeCode(a.Get()), kZRValueTypeCodeData);
    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRValueCopyDescription(Data({1, 2, 3, 4, 5}).Get(), description.Out()));
    EXPECT_TRUE(ZRStringIsEqualToCString(description.Get(), "<data: 5 B>", kZRStringOptionExact));
}

TEST(Data, AllocationFailuresLeaveTheBytes)
{
    struct Case {
        const char* name;
        bool (*run)(ZRDataRef data);
    };
    // The last two rows only read d and build a new value, which the local holder releases before
    // the lambda returns.
    static const Case kCases[] = {
        {"append", [](ZRDataRef d) { return ZRDataPad(d, 1, 300); }},
        {"insert own bytes", [](ZRDataRef d) { return ZRDataInsertBytes(d, 1, ZRDataGetBytePtr(d), 3); }},
        {"replace", [](ZRDataRef d) { uint8_t x[100] = {}; return ZRDataReplaceBytes(d, {1, 1}, x, 100); }},
        {"reverse", [](ZRDataRef d) { return ZRDataReverse(d); }},
        {"copy range", [](ZRDataRef d) { ZRAutoRef<ZRDataRef> r; return ZRDataCopyRange(d, {0, 2}, r.Out()); }},
        {"join", [](ZRDataRef d) { ZRAutoRef<ZRDataRef> r; return ZRDataCreateWithData(r.Out(), d, d); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Round n makes the nth allocation fail, so each allocation of the operation gets its
        // turn. The loop ends once the operation succeeds with the failure still unused, meaning
        // it makes fewer than n allocations.
        for (uint64_t n = 1;; ++n) {
            ZRAutoRef<ZRDataRef> data = MutableData({1, 2, 3}), copy;
            ASSERT_TRUE(ZRDataCopy(data.Get(), copy.Out()));  // the change must first take its own bytes
            ZRTestingFailAllocation(n);
            bool done = c.run(data.Get());
            // Has to be asked before the next call disarms the failure. If it is no longer
            // pending, an allocation did fail.
            bool injected = !ZRTestingAllocationFailurePending();
            ZRTestingFailAllocation(0);
            EXPECT_EQ(BytesOf(copy.Get()), Bytes({1, 2, 3}));
            // Success despite a failed allocation is allowed, as that allocation may be optional,
            // but then no error may be left behind. Later allocations still need their turn, so
            // the loop goes on.
            if (done) {
                EXPECT_FALSE(ZRErrorIsPending());
                if (!injected)
                    break;
                continue;
            }
            EXPECT_TRUE(ZRErrorIsPending()) << "allocation " << n;
            ZRErrorReset();
            EXPECT_EQ(BytesOf(data.Get()), Bytes({1, 2, 3})) << "allocation " << n;
            // Stops the test if an operation keeps failing, since the loop has no other bound.
            ASSERT_LT(n, 20u);
        }
    }
}

}  // namespace

namespace {

TEST(Data, CopiesByAnotherHolderNeverMoveTheBytes)
{
    // A mutable value with spare room: a second holder's copy must not shrink (move) the buffer
    // whose bytes the first holder is reading.
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateMutable(0, data.Out()));
    for (uint8_t byte = 1; byte <= 3; ++byte)  // appends one at a time leave room to spare
        ASSERT_TRUE(ZRDataAppendBytes(data.Get(), &byte, 1));
    // The second reference means the value isn't the copier's alone, so the copy may not treat the
    // buffer as its own to resize.
    ZRAutoRef<ZRDataRef> secondHolder = ZRAutoRetain(data.Get());
    const uint8_t* lent = ZRDataGetBytePtr(data.Get());
    ZRAutoRef<ZRDataRef> copy;
    ASSERT_TRUE(ZRDataCopy(secondHolder.Get(), copy.Out()));
    EXPECT_EQ(lent[0] + lent[1] + lent[2], 6);  // ASan reports a read of a moved buffer
    EXPECT_EQ(BytesOf(copy.Get()), Bytes({1, 2, 3}));
}

// A sole holder that freezes its value and thaws it again to append (as a module loop building data
// does) finds the room it had: appending into it needs no memory.
TEST(Data, ASoleHolderRefreezingKeepsItsRoom)
{
    // Raw references, because each round passes the only one through two consuming calls. The
    // pointer checks in the loop are what allow data to be used again afterwards.
    ZRDataRef data;
    ASSERT_TRUE(ZRDataCreateMutable(0, &data));
    for (uint8_t byte = 1; byte <= 100; ++byte)  // one at a time, which leaves room to spare
        ASSERT_TRUE(ZRDataAppendBytes(data, &byte, 1));
    for (uint8_t byte = 101; byte <= 104; ++byte) {
        SCOPED_TRACE(byte);
        ZRDataRef frozen, thawed;
        ASSERT_TRUE(ZRDataCopyAndRelease(data, &frozen));
        ASSERT_EQ(frozen, data);
        ASSERT_TRUE(ZRDataMutableCopyAndRelease(frozen, &thawed));
        ASSERT_EQ(thawed, data);
        // Arms the very first allocation. The append must succeed and leave the failure pending,
        // which shows that it never asked for memory.
        ZRTestingFailAllocation(1);
        EXPECT_TRUE(ZRDataAppendBytes(data, &byte, 1));
        EXPECT_TRUE(ZRTestingAllocationFailurePending());
        ZRTestingFailAllocation(0);
        ZRErrorReset();
    }
    EXPECT_EQ(ZRDataGetLength(data), 104u);
    // Byte i holds i + 1, so the last one, at index 103, is 104.
    EXPECT_EQ(ZRDataGetByteAtIndex(data, 103), 104);
    ZRValueRelease(data);
}

TEST(Data, FreezingKeepsAnEarlierPendingError)
{
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateMutable(0, data.Out()));
    for (uint8_t byte : {uint8_t(9), uint8_t(7)})
        ASSERT_TRUE(ZRDataAppendBytes(data.Get(), &byte, 1));
    // Leaves one byte in a buffer that has held two, so that freezing has room to give back.
    ASSERT_TRUE(ZRDataRemove(data.Get(), {0, 1}));
    ZRErrorThrowGeneric(nullptr);
    // Kept to compare by identity: an error cleared and raised again would be a different object.
    ZRErrorRef earlier = ZRErrorPeek();
    // The shrink that freezing tries is optional: when it fails, nothing changes the pending error.
    ZRTestingFailAllocation(1);
    ZRAutoRef<ZRDataRef> frozen;
    // Take passes on the only reference, which makes this the sole holder's freeze in place.
    ASSERT_TRUE(ZRDataCopyAndRelease(data.Take(), frozen.Out()));
    ZRTestingFailAllocation(0);
    EXPECT_EQ(ZRErrorPeek(), earlier);
    ZRErrorReset();
    EXPECT_EQ(BytesOf(frozen.Get()), Bytes({7}));
}

}  // namespace
