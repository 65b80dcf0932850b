/*
 * Tests binary data functions: searching, fetching, storing and deleting bytes by position,
 * iterating, converting codes, ordering and concatenating. Positions count from 1, negative ones
 * count back from the end, and 0 as a found offset means no match. Changes go through a pointer to
 * the slot holding the data, which may be shared with another holder or even hold nothing. Tables
 * list inputs with the expected output and error text, and output slots start with a value that
 * reveals whether a failed call wrote to them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

using ByteList = std::vector<uint8_t>;
// Larger than any offset or byte code the tests expect, so finding it after a call means nothing
// was written.
constexpr uint32_t kUntouched = 999;

// An offset found after or before a position is still counted from the first byte of the whole
// data, not from that position.
TEST(Byte, OffsetsCountFromTheStartOfTheWholeData)
{
    ZRAutoRef<ZRDataRef> data = Bytes({1, 2, 3, 1, 2}), needle = Bytes({1, 2});
    enum Kind { kWhole, kAfter, kBefore };
    struct Case {
        Kind kind;
        bool isLast;
        // Not used by the kWhole rows, which search without a boundary.
        int32_t index;
        uint32_t offset;
        const char* error;
    };
    // The needle occurs at 1 and 4. After 1 finds 4; after 0 or -6 searches from the start, as -6
    // in five bytes lands on 0. After 5 nothing is left, giving 0, while 6 and -7 are out of
    // range. Before searches backward, so its first match is the nearest: before 0 or 6 gives 4,
    // and asking for the last gives 1. Before 5 gives 1, because the match at 4 would need byte 5.
    static constexpr Case kCases[] = {
        {kWhole, false, 0, 1, ""},
        {kWhole, true, 0, 4, ""},
        {kAfter, false, 1, 4, ""},
        {kAfter, false, 0, 1, ""},
        {kAfter, false, -6, 1, ""},
        {kAfter, true, 0, 4, ""},
        {kAfter, false, 4, 0, ""},
        {kAfter, false, 5, 0, ""},
        {kAfter, false, 6, kUntouched, "chunk index out of range"},
        {kAfter, false, -7, kUntouched, "chunk index out of range"},
        {kBefore, false, 4, 1, ""},
        {kBefore, false, 0, 4, ""},
        {kBefore, true, 0, 1, ""},
        {kBefore, false, 6, 4, ""},
        {kBefore, false, 5, 1, ""},
        {kBefore, false, 2, 0, ""},
        {kBefore, false, 7, kUntouched, "chunk index out of range"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " last " << c.isLast << " index " << c.index);
        uint32_t offset = kUntouched;
        if (c.kind == kWhole)
            ZRByteEvalOffsetOfBytes(c.isLast, needle.Get(), data.Get(), &offset);
        else if (c.kind == kAfter)
            ZRByteEvalOffsetOfBytesAfter(c.isLast, needle.Get(), c.index, data.Get(), &offset);
        else
            ZRByteEvalOffsetOfBytesBefore(c.isLast, needle.Get(), c.index, data.Get(), &offset);
        EXPECT_EQ(TakeError(), c.error);
        // Error rows expect the sentinel here, so a failing search must not write an offset.
        EXPECT_EQ(offset, c.offset);
    }
    uint32_t offset = kUntouched;
    // An empty needle counts as not found rather than as matching at the start.
    ZRByteEvalOffsetOfBytes(false, kZREmptyData, data.Get(), &offset);
    EXPECT_EQ(offset, 0u);
}

// Unlike a clamping lookup, a fetch that reaches outside the data is an error, and it leaves no
// result behind.
TEST(Byte, FetchesResolveElementsStrictly)
{
    ZRAutoRef<ZRDataRef> data = Bytes({10, 20, 30});
    struct Case {
        int32_t first;
        int32_t last;
        ByteList bytes;
        const char* error;
    };
    // Range 1 to -1 covers the three bytes, while 2 to 4 fails because its end lies past them.
    // Reversed ranges are not alike: 3 to 2 is an error, but 3 to 1 and 4 to 1 give empty data,
    // and 6 to 2 fails again as its start is too far out.
    const Case cases[] = {
        {1, 1, {10}, ""},
        {-1, -1, {30}, ""},
        {0, 0, {}, "chunk index out of range"},
        {4, 4, {}, "chunk index out of range"},
        {-4, -4, {}, "chunk index out of range"},
        {2, 3, {20, 30}, ""},
        {3, 2, {}, "chunk index out of range"},
        {3, 1, {}, ""},
        {4, 1, {}, ""},
        {6, 2, {}, "chunk index out of range"},
        {1, -1, {10, 20, 30}, ""},
        {2, 4, {}, "chunk index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        ZRAutoRef<ZRDataRef> fetched;
        ZRByteFetchByteRangeOf(c.first, c.last, data.Get(), fetched.Out());
        EXPECT_EQ(TakeError(), c.error);
        if (*c.error == '\0') {
            // Stops the test before the bytes of a missing result are read.
            ASSERT_TRUE(fetched);
            EXPECT_EQ(BytesOf(fetched.Get()), c.bytes);
        } else {
            EXPECT_FALSE(fetched);
        }
    }
    ZRAutoRef<ZRDataRef> first, last;
    ZRByteFetchFirstByteOf(data.Get(), first.Out());
    ZRByteFetchLastByteOf(data.Get(), last.Out());
    EXPECT_EQ(BytesOf(first.Get()), ByteList{10});
    EXPECT_EQ(BytesOf(last.Get()), ByteList{30});
    // Empty data has no first byte, so this is an out of range error and not an empty result.
    ZRByteFetchFirstByteOf(kZREmptyData, first.Out());
    EXPECT_EQ(TakeError(), "chunk index out of range");
}

TEST(Byte, StoresAndDeletesChangeOnlyTheTarget)
{
    // Three bytes are longer than the ranges they replace, so the stores also test that the data
    // grows.
    ZRAutoRef<ZRDataRef> nines = Bytes({9, 9, 9});
    using Change = void (*)(ZRDataRef value, ZRDataRef * target);
    struct Case {
        const char* what;
        Change change;
        // Left empty in error rows, where the loop expects the original bytes instead.
        ByteList result;
        const char* error;
    };
    // Captureless lambdas give calls with different arguments one function pointer type; the
    // delete and reverse rows ignore the value. Storing three nines into byte 2 of {1, 2, 3}
    // replaces one byte and gives {1, 9, 9, 9, 3}. A store into 4 to 1 replaces nothing and
    // appends, as its start is just past the end, while 9 to 1 is out of range.
    static const Case kCases[] = {
        {"store into byte 2", [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreByteOf(v, 2, t); }, {1, 9, 9, 9, 3}, ""},
        {"store into 2 to 3", [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreByteRangeOf(v, 2, 3, t); }, {1, 9, 9, 9}, ""},
        {"store first", [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreFirstByteOf(v, t); }, {9, 9, 9, 2, 3}, ""},
        {"store last", [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreLastByteOf(v, t); }, {1, 2, 9, 9, 9}, ""},
        {"store into byte 4",
         [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreByteOf(v, 4, t); },
         {},
         "chunk index out of range"},
        {"store into 4 to 1",
         [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreByteRangeOf(v, 4, 1, t); },
         {1, 2, 3, 9, 9, 9},
         ""},
        {"store into 9 to 1",
         [](ZRDataRef v, ZRDataRef* t) { ZRByteStoreByteRangeOf(v, 9, 1, t); },
         {},
         "chunk index out of range"},
        {"delete 7 to 2",
         [](ZRDataRef, ZRDataRef* t) { ZRByteExecDeleteByteRangeOf(7, 2, t); },
         {},
         "chunk index out of range"},
        {"delete byte 2", [](ZRDataRef, ZRDataRef* t) { ZRByteExecDeleteByteOf(2, t); }, {1, 3}, ""},
        {"delete 1 to 2", [](ZRDataRef, ZRDataRef* t) { ZRByteExecDeleteByteRangeOf(1, 2, t); }, {3}, ""},
        {"delete first", [](ZRDataRef, ZRDataRef* t) { ZRByteExecDeleteFirstByteOf(t); }, {2, 3}, ""},
        {"delete last", [](ZRDataRef, ZRDataRef* t) { ZRByteExecDeleteLastByteOf(t); }, {1, 2}, ""},
        {"delete byte 0",
         [](ZRDataRef, ZRDataRef* t) { ZRByteExecDeleteByteOf(0, t); },
         {},
         "chunk index out of range"},
        {"reverse", [](ZRDataRef, ZRDataRef* t) { ZRDataExecReverseBytesOf(t); }, {3, 2, 1}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A target shared with another holder is copied; one held by the slot alone is changed
        // where it is. Either way a failure leaves the very same value with the same bytes.
        for (bool shared : {true, false}) {
            ZRDataRef target = Bytes({1, 2, 3}).Take();
            ZRAutoRef<ZRDataRef> other = shared ? ZRAutoRetain(target) : ZRAutoRef<ZRDataRef>();
            // Kept only to compare identity. It is not retained, because an extra reference would
            // make the target shared and spoil the unshared case.
            ZRDataRef before = target;
            c.change(nines.Get(), &target);
            EXPECT_EQ(TakeError(), c.error);
            const ByteList unchanged = {1, 2, 3};
            EXPECT_EQ(BytesOf(target), *c.error != '\0' ? unchanged : c.result);
            EXPECT_FALSE(ZRDataIsMutable(target));
            // A failure must not replace the object, and a sole holder's data is changed in place
            // even when its length changes.
            if (*c.error != '\0' || !shared) {
                EXPECT_EQ(target, before);
            }
            if (shared) {
                // The other holder must not see the change made through the slot.
                EXPECT_EQ(BytesOf(other.Get()), unchanged);
            }
            ZRValueRelease(target);
        }
    }
}

// The data includes a zero byte, which must be yielded like the others and not end the loop.
TEST(Byte, RepeatYieldsEachByteOnce)
{
    ZRAutoRef<ZRDataRef> data = Bytes({7, 0, 255});
    uintptr_t iterator = 0;
    ByteList seen;
    ZRDataRef byte = nullptr;
    while (ZRByteRepeatForEachByte(&iterator, &byte, data.Get())) {
        EXPECT_EQ(ZRDataGetLength(byte), 1u);
        seen.push_back(ZRDataGetByteAtIndex(byte, 0));
        // The yielded byte is a new reference owned by the caller, so it is released on each pass.
        ZRValueRelease(byte);
    }
    EXPECT_EQ(seen, (ByteList{7, 0, 255}));
    // After the loop the iterator equals the number of bytes visited.
    EXPECT_EQ(iterator, 3u);
    iterator = 0;
    EXPECT_FALSE(ZRByteRepeatForEachByte(&iterator, &byte, kZREmptyData));
}

TEST(Byte, CodesAndSingleBytes)
{
    ZRAutoRef<ZRDataRef> byte;
    ZRByteEvalByteWithCode(255, byte.Out());
    EXPECT_EQ(BytesOf(byte.Get()), ByteList{255});
    // 255 is the largest code one byte can hold. The slot held the byte from the call before and
    // must be empty after this error.
    ZRByteEvalByteWithCode(256, byte.Out());
    EXPECT_EQ(TakeError(), "overflow in byte operation");
    EXPECT_FALSE(byte);

    struct Case {
        ZRAutoRef<ZRDataRef> data;
        uint32_t code;
        const char* error;
    };
    // The rows own their data, which keeps it alive for the loop. A zero byte is a valid single
    // byte with code 0, whereas empty data is an error.
    Case cases[] = {{Bytes({0}), 0, ""},
                    {Bytes({200}), 200, ""},
                    {Bytes({}), kUntouched, "not a single byte"},
                    {Bytes({1, 2}), kUntouched, "not a single byte"}};
    for (Case& c : cases) {
        uint32_t code = kUntouched;
        ZRByteEvalCodeOfByte(c.data.Get(), &code);
        EXPECT_EQ(TakeError(), c.error);
        EXPECT_EQ(code, c.code);
    }

    ZRAutoRef<ZRDataRef> haystack = Bytes({1, 2, 3}), two = Bytes({2}), four = Bytes({4}), pair = Bytes({1, 2});
    bool among = false;
    ZRByteEvalIsAmongTheBytesOf(two.Get(), haystack.Get(), false, &among);
    EXPECT_TRUE(among);
    ZRByteEvalIsAmongTheBytesOf(four.Get(), haystack.Get(), true, &among);
    EXPECT_TRUE(among);
    // The pair does occur in the haystack as a sequence, but the question is about single bytes,
    // so a longer needle is an error and not a match.
    ZRByteEvalIsAmongTheBytesOf(pair.Get(), haystack.Get(), false, &among);
    EXPECT_EQ(TakeError(), "needle must be a single byte");
}

TEST(Byte, RandomBytesHaveTheCount)
{
    ZRAutoRef<ZRDataRef> random;
    ZRDataExecRandomBytes(64, random.Out());
    ASSERT_TRUE(random);
    EXPECT_EQ(ZRDataGetLength(random.Get()), 64u);
    ZRAutoRef<ZRDataRef> again;
    ZRDataExecRandomBytes(64, again.Out());
    // Two uniform draws of 64 bytes agree with a chance of 1 in 2^512, so equal results mean the
    // bytes are not random.
    EXPECT_FALSE(ZRDataIsEqualTo(random.Get(), again.Get()));
}

TEST(Binary, OrderingIsBytewiseWithPrefixesFirst)
{
    // 200 has its top bit set, so it sorts above 1 only if bytes compare as unsigned; as a signed
    // char it would be -56. The trailing zero in {1, 2, 0} still makes that data greater than its
    // prefix {1, 2}.
    ZRAutoRef<ZRDataRef> one = Bytes({1}), oneTwo = Bytes({1, 2}), oneTwoZero = Bytes({1, 2, 0}), high = Bytes({200});
    struct Case {
        ZRDataRef left;
        ZRDataRef right;
        bool less;
        bool greater;
        bool equal;
    };
    const Case cases[] = {
        {kZREmptyData, one.Get(), true, false, false},    {oneTwo.Get(), oneTwoZero.Get(), true, false, false},
        {oneTwo.Get(), one.Get(), false, true, false},    {high.Get(), oneTwo.Get(), false, true, false},
        {oneTwo.Get(), oneTwo.Get(), false, false, true}, {kZREmptyData, kZREmptyData, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.left) + " / " + Describe(c.right));
        bool less, greater, equal, notEqual;
        ZRBinaryEvalIsLessThan(c.left, c.right, &less);
        ZRBinaryEvalIsGreaterThan(c.left, c.right, &greater);
        ZRBinaryEvalIsEqualTo(c.left, c.right, &equal);
        ZRBinaryEvalIsNotEqualTo(c.left, c.right, &notEqual);
        EXPECT_EQ(less, c.less);
        EXPECT_EQ(greater, c.greater);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(notEqual, !c.equal);
    }
}

TEST(Binary, PuttingBytesTreatsNothingAsEmpty)
{
    ZRAutoRef<ZRDataRef> ab = Bytes({'a', 'b'}), c = Bytes({'c'});
    // A null pointer in the slot counts as empty data. From there the steps give ab, then cab,
    // then cabc.
    ZRDataRef target = nullptr;
    ZRBinaryExecPutBytesAfter(ab.Get(), &target);
    ASSERT_NE(target, nullptr);
    ZRBinaryExecPutBytesBefore(c.Get(), &target);
    ZRBinaryExecPutBytesAfter(c.Get(), &target);
    EXPECT_EQ(BytesOf(target), (ByteList{'c', 'a', 'b', 'c'}));
    ZRValueRelease(target);

    target = nullptr;
    ZRBinaryExecPutBytesBefore(c.Get(), &target);
    EXPECT_EQ(BytesOf(target), ByteList{'c'});
    ZRValueRelease(target);

    // A register holds nothing as the null value.
    for (bool after : {true, false}) {
        // The null value is not data, hence the cast. It is retained because the slot must own
        // what it holds before the call replaces it.
        target = reinterpret_cast<ZRDataRef>(ZRValueRetain(kZRNull));
        after ? ZRBinaryExecPutBytesAfter(ab.Get(), &target) : ZRBinaryExecPutBytesBefore(ab.Get(), &target);
        // Checked before the bytes are read, since the slot began with an object of another type.
        ASSERT_EQ(ZRValueGetTypeCode(target), kZRValueTypeCodeData);
        EXPECT_EQ(BytesOf(target), (ByteList{'a', 'b'}));
        ZRValueRelease(target);
    }

    ZRAutoRef<ZRDataRef> joined;
    ZRBinaryEvalConcatenateBytes(ab.Get(), c.Get(), joined.Out());
    EXPECT_EQ(BytesOf(joined.Get()), (ByteList{'a', 'b', 'c'}));
    ZRAutoRef<ZRDataRef> empty;
    ZRDataEvalEmpty(empty.Out());
    // Empty data is a shared constant, so the same object is expected and not just a length of
    // zero.
    EXPECT_EQ(empty.Get(), kZREmptyData);
}

}  // namespace
