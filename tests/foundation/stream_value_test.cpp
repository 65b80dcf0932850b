// Readers of the stream value encoding: the byte vectors of each form, truncated input and counts
// that claim more than the data holds.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/set.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"

namespace {

using Bytes = std::vector<uint8_t>;

ZRAutoRef<ZRStreamRef> Input(const Bytes& bytes)
{
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_TRUE(ZRMemoryInputStreamCreate(bytes.data(), bytes.size(), stream.Out()));
    return stream;
}

// Reads one tagged value and turns failure into an empty reference, so that tests can check
// success with the result alone. The stream is released on return, so the value must not depend on
// it.
ZRAutoRef<ZRValueRef> ReadValue(const Bytes& bytes)
{
    ZRAutoRef<ZRStreamRef> stream = Input(bytes);
    ZRAutoRef<ZRValueRef> value;
    if (!ZRStreamReadValue(stream.Get(), value.Out()))
        value.Reset();
    return value;
}

// The order of the tests matters: the null check protects the type query, and the type code must
// be known before the cast to a string.
bool IsText(ZRValueRef value, const char* text)
{
    return value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeString &&
           ZRStringIsEqualToCString(static_cast<ZRStringRef>(value), text, kZRStringOptionExact);
}

TEST(StreamValue, TaggedValues)
{
    // Tag 3 is followed by a number form of four big-endian bytes or eight, chosen by a leading
    // byte in the untagged reader; here the payload is FF FF FF FE, which is -2.
    ZRAutoRef<ZRValueRef> value = ReadValue({0x03, 0xFF, 0xFF, 0xFF, 0xFE});
    ASSERT_TRUE(value);
    ASSERT_EQ(ZRValueGetTypeCode(value.Get()), kZRValueTypeCodeNumber);
    EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(value.Get())), -2);
    EXPECT_TRUE(ZRNumberIsInteger(static_cast<ZRNumberRef>(value.Get())));

    // A length of 0 gives the shared empty string itself, so comparing pointers is enough.
    EXPECT_EQ(ReadValue({0x04, 0, 0, 0, 0}).Get(), static_cast<ZRValueRef>(kZREmptyString));
    value = ReadValue({0x04, 0, 0, 0, 3, 'a', 0x80, 'c'});
    // The literal is split because "\x80c" would be read as one longer hex escape that swallows
    // the c.
    EXPECT_TRUE(IsText(value.Get(), "a\x80" "c"));
    ZRAutoRef<ZRStringRef> euro;
    const char16_t units[] = {u'a', 0x20AC, u'c'};
    ASSERT_TRUE(ZRStringCreateWithChars(units, 3, euro.Out()));
    EXPECT_TRUE(ZRValueIsEqualTo(value.Get(), euro.Get()));  // the bytes are Windows-1252

    value = ReadValue({0x05, 0, 0, 0, 1, 'A'});
    ASSERT_TRUE(value);
    ASSERT_EQ(ZRValueGetTypeCode(value.Get()), kZRValueTypeCodeName);
    // Names are unique for their text, so the name read from the stream is the very object that
    // ZRNAME yields.
    EXPECT_EQ(value.Get(), static_cast<ZRValueRef>(ZRNAME("A")));

    EXPECT_EQ(ReadValue({0x00}).Get(), kZRNull);
    EXPECT_EQ(ReadValue({0x01}).Get(), static_cast<ZRValueRef>(kZRTrue));
    EXPECT_EQ(ReadValue({0x02}).Get(), static_cast<ZRValueRef>(kZRFalse));
    // None of these tags is known. The four zero bytes after them could pass as a length or a
    // number, so it is the tag itself that must cause the refusal, and without a pending error.
    for (uint8_t tag : {7, 8, 0x80, 0xFF}) {
        SCOPED_TRACE(int(tag));
        EXPECT_FALSE(ReadValue({tag, 0, 0, 0, 0}));
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(StreamValue, Sets)
{
    // Without a tag the data starts at the limb count, which is big-endian like other counts. The
    // one limb 01 00 00 00 then holds only bit 0.
    Bytes bytes = {0, 0, 0, 1, 0x01, 0, 0, 0};
    ZRAutoRef<ZRStreamRef> stream = Input(bytes);
    ZRAutoRef<ZRSetRef> set;
    ASSERT_TRUE(ZRStreamReadSet(stream.Get(), set.Out()));
    EXPECT_TRUE(ZRSetContainsIndex(set.Get(), 0));
    EXPECT_FALSE(ZRSetContainsIndex(set.Get(), 1));

    // Limbs are little-endian: bit 8 lives in the limb's second byte.
    ZRAutoRef<ZRValueRef> value = ReadValue({0x06, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0x80});
    ASSERT_TRUE(value);
    ZRSetRef tagged = static_cast<ZRSetRef>(value.Get());
    EXPECT_TRUE(ZRSetContainsIndex(tagged, 8));
    // The last byte, 0x80, is the top byte of the second limb, so it sets bit 31 there: 32 + 31 =
    // 63.
    EXPECT_TRUE(ZRSetContainsIndex(tagged, 63));
    EXPECT_FALSE(ZRSetContainsIndex(tagged, 0));

    // A count of 0 is a valid empty set and not a failed read.
    ZRAutoRef<ZRValueRef> empty = ReadValue({0x06, 0, 0, 0, 0});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(ZRSetIsEmpty(static_cast<ZRSetRef>(empty.Get())));
}

TEST(StreamValue, Numbers)
{
    struct Case {
        Bytes bytes;
        bool integer;
        double value;
    };
    // The first byte selects the form: 0 means a four-byte integer, and a nonzero byte, 0x01 and
    // 0x7F alike, an eight-byte double. 80 00 00 00 is the smallest int32, -2147483648, and C0
    // followed by zeros is -2.0.
    const Case cases[] = {
        {{0x01, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, false, 1.0},
        {{0x00, 0, 0, 0, 0x2A}, true, 42},
        {{0x00, 0x80, 0, 0, 0}, true, -2147483648.0},
        {{0x7F, 0xC0, 0, 0, 0, 0, 0, 0, 0}, false, -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ZRAutoRef<ZRStreamRef> stream = Input(c.bytes);
        ZRAutoRef<ZRNumberRef> number;
        ASSERT_TRUE(ZRStreamReadNumber(stream.Get(), number.Out()));
        EXPECT_EQ(ZRNumberIsInteger(number.Get()), c.integer);
        // An exact comparison is right here, since all four values can be held by a double without
        // rounding.
        EXPECT_EQ(ZRNumberFetchAsReal(number.Get()), c.value);
    }
}

TEST(StreamValue, Arrays)
{
    // Two entries under "k" (the second replaces the first) and one under "n".
    Bytes bytes = {0, 0, 0, 3,                           //
                   0, 0, 0, 1, 'k', 0x03, 0, 0, 0, 1,    //
                   0, 0, 0, 1, 'n', 0x00,                //
                   0, 0, 0, 1, 'k', 0x04, 0, 0, 0, 1, 'x'};
    ZRAutoRef<ZRStreamRef> stream = Input(bytes);
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRStreamReadArray(stream.Get(), array.Out()));
    EXPECT_FALSE(ZRArrayIsMutable(array.Get()));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 2u);
    // Fetched values are not released here, so they may be used only while the array is alive.
    ZRValueRef value;
    ASSERT_TRUE(ZRArrayFetchValue(array.Get(), true, ZRNAME("k"), &value));
    EXPECT_TRUE(IsText(value, "x"));
    ASSERT_TRUE(ZRArrayFetchValue(array.Get(), true, ZRNAME("n"), &value));
    EXPECT_EQ(value, kZRNull);

    Bytes none = {0, 0, 0, 0};
    // The old stream is replaced, but the old array is still held when its reference is passed as
    // the output again below.
    stream = Input(none);
    ASSERT_TRUE(ZRStreamReadArray(stream.Get(), array.Out()));
    EXPECT_EQ(array.Get(), kZREmptyArray);
}

TEST(StreamValue, TruncatedInputFailsCleanly)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool (*read)(ZRStreamRef);
    };
    // Every case is complete and exactly as long as its encoding needs, so that dropping even one
    // byte must make the read fail.
    const Case cases[] = {
        {"value", {0x04, 0, 0, 0, 2, 'h', 'i'},
         [](ZRStreamRef s) { ZRAutoRef<ZRValueRef> v; return ZRStreamReadValue(s, v.Out()); }},
        {"array", {0, 0, 0, 1, 0, 0, 0, 1, 'k', 0x05, 0, 0, 0, 1, 'v'},
         [](ZRStreamRef s) { ZRAutoRef<ZRArrayRef> v; return ZRStreamReadArray(s, v.Out()); }},
        {"set", {0, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8},
         [](ZRStreamRef s) { ZRAutoRef<ZRSetRef> v; return ZRStreamReadSet(s, v.Out()); }},
        {"number", {0x01, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
         [](ZRStreamRef s) { ZRAutoRef<ZRNumberRef> v; return ZRStreamReadNumber(s, v.Out()); }},
        {"name", {0, 0, 0, 3, 'a', 'b', 'c'},
         [](ZRStreamRef s) { ZRAutoRef<ZRNameRef> v; return ZRStreamReadName(s, v.Out()); }},
    };
    for (const Case& c : cases) {
        // The full length is included on purpose: there the read must succeed, which shows that
        // the shorter cuts fail for lack of data and not because the case is malformed. The
        // "value" case has 7 bytes, so cuts 0 to 6 fail and 7 passes.
        for (size_t length = 0; length <= c.bytes.size(); ++length) {
            SCOPED_TRACE(testing::Message() << c.what << " cut to " << length);
            Bytes cut(c.bytes.begin(), c.bytes.begin() + long(length));
            ZRAutoRef<ZRStreamRef> stream = Input(cut);
            EXPECT_EQ(c.read(stream.Get()), length == c.bytes.size());
            EXPECT_FALSE(ZRErrorIsPending());
        }
    }
}

TEST(StreamValue, CountsBeyondTheDataAllocateNothing)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool (*read)(ZRStreamRef);
    };
    // Each count claims 4294967295 elements with only a few bytes behind it. For the set that
    // would be nearly 16 GiB of limbs, a size that does not fit in 32 bits either.
    const Case cases[] = {
        {"string", {0xFF, 0xFF, 0xFF, 0xFF, 'a'},
         [](ZRStreamRef s) { ZRAutoRef<ZRStringRef> v; return ZRStreamReadString(s, v.Out()); }},
        {"set", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},
         [](ZRStreamRef s) { ZRAutoRef<ZRSetRef> v; return ZRStreamReadSet(s, v.Out()); }},
        {"array", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
         [](ZRStreamRef s) { ZRAutoRef<ZRArrayRef> v; return ZRStreamReadArray(s, v.Out()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream has to exist before the failure is armed, or creating it could use up the
        // failing allocation.
        ZRAutoRef<ZRStreamRef> stream = Input(c.bytes);
        // The very first allocation fails: a reader that believed the count would hit it.
        ZRTestingFailAllocation(1);
        EXPECT_FALSE(c.read(stream.Get()));
        // Still pending means that no allocation was even tried, so the count was checked against
        // the available data first.
        EXPECT_TRUE(ZRTestingAllocationFailurePending());
        ZRTestingFailAllocation(0);
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(StreamValue, FuzzRandomInput)
{
    // Random bytes led by a plausible tag or count: every reader fails cleanly or reads a value.
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 39, so empty input is covered too. The generator has a fixed seed,
        // so the round number in the trace is enough to find a failing input again.
        Bytes bytes(random() % 40);
        // About a quarter of the bytes are forced into 0 to 7, which covers the known tags and
        // small counts; purely random bytes would mostly be refused at the first one.
        for (uint8_t& byte : bytes)
            byte = uint8_t(random() % 4 == 0 ? random() % 8 : random());
        SCOPED_TRACE(round);
        ZRAutoRef<ZRStreamRef> stream = Input(bytes);
        ZRAutoRef<ZRValueRef> value;
        ZRAutoRef<ZRArrayRef> array;
        // The result is ignored because both outcomes are allowed; what counts is that neither
        // leaves an error pending.
        if (round % 2 == 0)
            ZRStreamReadValue(stream.Get(), value.Out());
        else
            ZRStreamReadArray(stream.Get(), array.Out());
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

}  // namespace
