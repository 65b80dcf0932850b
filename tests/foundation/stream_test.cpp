// Stream values, memory streams and the big-endian fixed-width forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "stream_private.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A failed create is reported with EXPECT because ASSERT only works in functions that return void.
// The test therefore continues after a failure here, and the later ASSERT lines in its body stop
// it.
ZRAutoRef<ZRStreamRef> NewOutput()
{
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_TRUE(ZRMemoryOutputStreamCreate(stream.Out()));
    return stream;
}

// The vector is taken by reference. The tests here keep it in a local declared before the stream,
// so it is destroyed after the stream and the data stays valid for the stream's whole life.
ZRAutoRef<ZRStreamRef> NewInput(const Bytes& bytes)
{
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_TRUE(ZRMemoryInputStreamCreate(bytes.data(), bytes.size(), stream.Out()));
    return stream;
}

// Takes the written bytes out of an output stream and returns them as a vector that tests can
// compare directly. The stream itself stays with the caller and can be written again.
Bytes Finish(ZRStreamRef stream)
{
    void* bytes = nullptr;
    // Starts at 1, not 0, so that an empty stream only passes if finish really stores a size of 0.
    uint64_t size = 1;
    EXPECT_TRUE(ZRMemoryOutputStreamFinish(stream, &bytes, &size));
    Bytes result(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    // The finished block belongs to the caller and goes back through the library's own
    // deallocator, once the copy above exists.
    ZRMemoryDeallocate(bytes);
    return result;
}

TEST(Stream, FixedWidthWritesAreBigEndian)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each one carries
        // its own value to write.
        bool (*write)(ZRStreamRef);
        Bytes expected;
    };
    // Signed values are written in two's complement, so -2 becomes FF FF FF FE. Doubles are
    // written as their IEEE 754 bits, sign and exponent first: -0.5 has the sign bit set and a
    // biased exponent of 1022 (0x3FE), which gives BF E0 and six zero bytes.
    const Case cases[] = {
        {"int32 -2", [](ZRStreamRef s) { return ZRStreamWriteInt32(s, -2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"int16 0x1234", [](ZRStreamRef s) { return ZRStreamWriteInt16(s, 0x1234); }, {0x12, 0x34}},
        {"int64 1", [](ZRStreamRef s) { return ZRStreamWriteInt64(s, 1); }, {0, 0, 0, 0, 0, 0, 0, 1}},
        {"uint64 high", [](ZRStreamRef s) { return ZRStreamWriteUInt64(s, 0x0102030405060708u); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"int8 -1", [](ZRStreamRef s) { return ZRStreamWriteInt8(s, -1); }, {0xFF}},
        {"uint16 0xFFFE", [](ZRStreamRef s) { return ZRStreamWriteUInt16(s, 0xFFFE); }, {0xFF, 0xFE}},
        {"uint32 0x80000000", [](ZRStreamRef s) { return ZRStreamWriteUInt32(s, 0x80000000u); }, {0x80, 0, 0, 0}},
        {"double 1.0", [](ZRStreamRef s) { return ZRStreamWriteDouble(s, 1.0); },
         {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"double -0.5", [](ZRStreamRef s) { return ZRStreamWriteDouble(s, -0.5); },
         {0xBF, 0xE0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stream for each case means the finished bytes come from this one write alone.
        ZRAutoRef<ZRStreamRef> stream = NewOutput();
        ASSERT_TRUE(c.write(stream.Get()));
        EXPECT_EQ(Finish(stream.Get()), c.expected);
    }
}

TEST(Stream, FixedWidthReadsAreBigEndian)
{
    // The reads below consume this in order: 4 bytes for int32, 2 for uint16, 1 for int8, 8 for
    // double and 8 for int64, 23 in all. Changing the type of one read shifts all those after it.
    Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFE, 0x12, 0x34, 0x80, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0,
                   0,    0,    0,    0,    0,    0,    0,    1};
    ZRAutoRef<ZRStreamRef> stream = NewInput(bytes);
    int32_t i32 = 0;
    ASSERT_TRUE(ZRStreamReadInt32(stream.Get(), &i32));
    EXPECT_EQ(i32, -2);
    uint16_t u16 = 0;
    ASSERT_TRUE(ZRStreamReadUInt16(stream.Get(), &u16));
    EXPECT_EQ(u16, 0x1234);
    int8_t i8 = 0;
    ASSERT_TRUE(ZRStreamReadInt8(stream.Get(), &i8));
    // The single byte 0x80 has only its sign bit set, so it reads as -128 and not 128.
    EXPECT_EQ(i8, -128);
    double real = 0;
    ASSERT_TRUE(ZRStreamReadDouble(stream.Get(), &real));
    EXPECT_EQ(real, 1.0);
    int64_t i64 = 0;
    ASSERT_TRUE(ZRStreamReadInt64(stream.Get(), &i64));
    EXPECT_EQ(i64, 1);
    // All 23 bytes are used up by now. The 7 must survive, since a failed read leaves the output
    // variable alone, and reaching the end is a plain false with no pending error.
    uint8_t u8 = 7;
    EXPECT_FALSE(ZRStreamReadUInt8(stream.Get(), &u8));
    EXPECT_EQ(u8, 7);
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(Stream, ShortReadConsumesNothing)
{
    // One byte too few for a uint32, but enough for the uint16 read that follows.
    Bytes bytes = {0xAB, 0xCD, 0xEF};
    ZRAutoRef<ZRStreamRef> stream = NewInput(bytes);
    uint32_t u32 = 5;
    EXPECT_FALSE(ZRStreamReadUInt32(stream.Get(), &u32));
    EXPECT_EQ(u32, 5u);
    EXPECT_FALSE(ZRErrorIsPending());
    uint16_t u16 = 0;
    ASSERT_TRUE(ZRStreamReadUInt16(stream.Get(), &u16));
    // 0xABCD comes from the first two bytes, which proves that the failed four-byte read did not
    // move the position.
    EXPECT_EQ(u16, 0xABCD);

    // Only one byte is left, so a skip of 2 is refused as a whole and not cut down to 1; the
    // position stays at 2.
    EXPECT_FALSE(ZRStreamSkip(stream.Get(), 2));
    uint64_t position = 0;
    ASSERT_TRUE(ZRStreamTell(stream.Get(), &position));
    EXPECT_EQ(position, 2u);
    EXPECT_TRUE(ZRStreamSkip(stream.Get(), 1));
    bool finished = false;
    // The return value says whether the stream could answer, and the answer itself arrives through
    // the pointer.
    ASSERT_TRUE(ZRStreamGetCallbacks(stream.Get())->isFinished(stream.Get(), &finished));
    EXPECT_TRUE(finished);
}

TEST(Stream, MemoryInputSeekMarkReset)
{
    Bytes bytes = {1, 2, 3, 4};
    ZRAutoRef<ZRStreamRef> stream = NewInput(bytes);
    ASSERT_TRUE(ZRStreamSkip(stream.Get(), 1));
    // The mark is set at position 1. The two reads then give 2 and 3, and the reset goes back to
    // position 1, so the next read gives 2 again.
    ASSERT_TRUE(ZRStreamMark(stream.Get()));
    uint8_t byte = 0;
    ASSERT_TRUE(ZRStreamReadUInt8(stream.Get(), &byte));
    ASSERT_TRUE(ZRStreamReadUInt8(stream.Get(), &byte));
    EXPECT_EQ(byte, 3);
    ASSERT_TRUE(ZRStreamReset(stream.Get()));
    ASSERT_TRUE(ZRStreamReadUInt8(stream.Get(), &byte));
    EXPECT_EQ(byte, 2);

    // Past the end nothing is available and nothing outside the block is read.
    ASSERT_TRUE(ZRStreamSeek(stream.Get(), 1000));
    // Starts at 99 so that the 0 expected below must have been stored by the call.
    uint64_t available = 99;
    ASSERT_TRUE(ZRStreamGetAvailableForRead(stream.Get(), &available));
    EXPECT_EQ(available, 0u);
    EXPECT_FALSE(ZRStreamReadUInt8(stream.Get(), &byte));
    EXPECT_FALSE(ZRStreamSkip(stream.Get(), 1));
    // A read of zero bytes succeeds even past the end, while reading or skipping a single byte
    // there fails.
    EXPECT_TRUE(ZRStreamRead(stream.Get(), &byte, 0));
    // Position 1000 was accepted although it lies past the end, but 2^63 is refused, and the
    // refusal leaves the position at 1000.
    EXPECT_FALSE(ZRStreamSeek(stream.Get(), uint64_t(1) << 63));
    uint64_t position = 0;
    ASSERT_TRUE(ZRStreamTell(stream.Get(), &position));
    EXPECT_EQ(position, 1000u);

    // Having been past the end does no lasting harm: back at position 3 of 4, one byte is
    // available again.
    ASSERT_TRUE(ZRStreamSeek(stream.Get(), 3));
    ASSERT_TRUE(ZRStreamGetAvailableForRead(stream.Get(), &available));
    EXPECT_EQ(available, 1u);
    ASSERT_TRUE(ZRStreamReadUInt8(stream.Get(), &byte));
    EXPECT_EQ(byte, 4);
}

TEST(Stream, OutputGrowsInSteps)
{
    struct Case {
        std::vector<uint64_t> writes;
        uint64_t capacity;
    };
    // The numbers fit a buffer that grows only when a write does not fit, and then to (total /
    // 65536 + 1) * 65536. A single write of 65536 gives 131072, but 65535 followed by 1 just fills
    // the first 65536 and needs no growth. 200000 gives (3 + 1) * 65536 = 262144, and an empty
    // write allocates nothing.
    const Case cases[] = {
        {{1}, 65536},
        {{65536}, 131072},
        {{65535, 1}, 65536},
        {{65535, 1, 1}, 131072},
        {{0}, 0},
        {{200000}, 262144},
    };
    for (const Case& c : cases) {
        // The label reads the first write, so a case must list at least one.
        SCOPED_TRACE(testing::Message() << "first write " << c.writes.front() << " of " << c.writes.size());
        ZRAutoRef<ZRStreamRef> stream = NewOutput();
        uint64_t total = 0;
        for (uint64_t count : c.writes) {
            // For a count of 0 the vector is empty and its data pointer may be null, and the write
            // must still succeed.
            Bytes bytes(count, uint8_t(count));
            ASSERT_TRUE(ZRStreamWrite(stream.Get(), bytes.data(), count));
            total += count;
        }
        // The capacity has to be read before Finish, which takes the buffer away and leaves it at
        // 0.
        EXPECT_EQ(ZRMemoryOutputStreamCapacity(stream.Get()), c.capacity);
        EXPECT_EQ(Finish(stream.Get()).size(), total);
    }
}

TEST(Stream, OutputFinishLeavesStreamReusable)
{
    ZRAutoRef<ZRStreamRef> stream = NewOutput();
    EXPECT_EQ(Finish(stream.Get()), Bytes{});
    ASSERT_TRUE(ZRStreamWriteUInt16(stream.Get(), 0x0102));
    EXPECT_EQ(Finish(stream.Get()), (Bytes{1, 2}));
    // With the buffer handed over, the next write starts a new one, so the 9 below comes out alone
    // and not behind 1 and 2.
    EXPECT_EQ(ZRMemoryOutputStreamCapacity(stream.Get()), 0u);
    ASSERT_TRUE(ZRStreamWriteUInt8(stream.Get(), 9));
    EXPECT_EQ(Finish(stream.Get()), Bytes{9});
    // Bytes still held at release are freed with the stream.
    ASSERT_TRUE(ZRStreamWriteUInt8(stream.Get(), 9));
}

TEST(Stream, MissingOperationsFailWithoutError)
{
    ZRAutoRef<ZRStreamRef> output = NewOutput();
    Bytes bytes = {1};
    ZRAutoRef<ZRStreamRef> input = NewInput(bytes);
    EXPECT_FALSE(ZRStreamIsReadable(output.Get()));
    EXPECT_TRUE(ZRStreamIsWritable(output.Get()));
    EXPECT_FALSE(ZRStreamIsSeekable(output.Get()));
    EXPECT_FALSE(ZRStreamIsMarkable(output.Get()));
    EXPECT_TRUE(ZRStreamIsReadable(input.Get()));
    EXPECT_FALSE(ZRStreamIsWritable(input.Get()));
    EXPECT_TRUE(ZRStreamIsSeekable(input.Get()));
    EXPECT_TRUE(ZRStreamIsMarkable(input.Get()));

    // Both may stay uninitialised: the failing calls are checked only by their result, and count
    // is not read until a successful call has stored it.
    uint32_t u32;
    uint64_t count;
    EXPECT_FALSE(ZRStreamReadUInt32(output.Get(), &u32));
    EXPECT_FALSE(ZRStreamGetAvailableForRead(output.Get(), &count));
    // Even a skip of zero bytes fails here, since the output stream offers no way to skip at all.
    EXPECT_FALSE(ZRStreamSkip(output.Get(), 0));
    EXPECT_FALSE(ZRStreamMark(output.Get()));
    EXPECT_FALSE(ZRStreamReset(output.Get()));
    EXPECT_FALSE(ZRStreamTell(output.Get(), &count));
    EXPECT_FALSE(ZRStreamSeek(output.Get(), 0));
    EXPECT_FALSE(ZRStreamWriteUInt32(input.Get(), 1));
    EXPECT_FALSE(ZRStreamWriteDouble(input.Get(), 1.0));
    EXPECT_FALSE(ZRStreamGetAvailableForWrite(input.Get(), &count));
    EXPECT_TRUE(ZRStreamGetAvailableForWrite(output.Get(), &count));
    // A memory output stream grows on demand, so it reports the largest possible number instead of
    // a real limit.
    EXPECT_EQ(count, UINT64_MAX);
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(Stream, StreamIsUniqueValue)
{
    // Both streams are empty and hold the same content, yet they must compare unequal: equality of
    // streams is identity.
    ZRAutoRef<ZRStreamRef> a = NewOutput(), b = NewOutput();
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), a.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_TRUE(ZRValueIsUnique(a.Get()));
    EXPECT_EQ(ZRValueGetTypeInfo(a.Get()), ZRStreamTypeInfo());
    ZRAutoRef<ZRValueRef> copy;
    ASSERT_TRUE(ZRValueCopy(a.Get(), copy.Out()));
    // Copying a unique value gives the same object back, not a second stream with a position of
    // its own.
    EXPECT_EQ(copy.Get(), static_cast<ZRValueRef>(a.Get()));
    ZRAutoRef<ZRStringRef> description;
    // A stream has no description; like other missing operations this is a plain false without a
    // pending error.
    EXPECT_FALSE(ZRValueCopyDescription(a.Get(), description.Out()));
    EXPECT_FALSE(ZRErrorIsPending());
}

// A stream of our own that offers only tell and seek, counting its destroys.
struct CountingState {
    uint64_t m_position;
    // Points at a counter outside the stream, because this state is gone by the time the test
    // reads the count.
    int* m_destroyed;
};

// The state lives in the extra bytes requested from ZRStreamCreate, so this is valid only for
// streams created with at least sizeof(CountingState) of them.
CountingState* StateOf(ZRStreamRef stream)
{
    return static_cast<CountingState*>(ZRStreamGetExtraBytesPtr(stream));
}

// A null entry marks an operation the stream does not offer. The table must outlive its streams,
// since they keep a pointer to it and not a copy. The destroy callback writes through m_destroyed,
// so that has to be set before the last release.
constexpr ZRStreamCallbacks kSeekOnly = {
    .destroy = [](ZRStreamRef s) { ++*StateOf(s)->m_destroyed; },
    .isFinished = nullptr,
    .getAvailableForRead = nullptr,
    .read = nullptr,
    .getAvailableForWrite = nullptr,
    .write = nullptr,
    .skip = nullptr,
    .mark = nullptr,
    .reset = nullptr,
    .tell =
        [](ZRStreamRef s, uint64_t* out) {
            *out = StateOf(s)->m_position;
            return true;
        },
    .seek =
        [](ZRStreamRef s, uint64_t position) {
            StateOf(s)->m_position = position;
            return true;
        },
};

TEST(Stream, CustomStreamSkipsBySeeking)
{
    int destroyed = 0;
    {
        ZRAutoRef<ZRStreamRef> stream;
        ASSERT_TRUE(ZRStreamCreate(&kSeekOnly, sizeof(CountingState), stream.Out()));
        EXPECT_EQ(ZRStreamGetCallbacks(stream.Get()), &kSeekOnly);
        CountingState* state = StateOf(stream.Get());
        // The extra bytes arrive zeroed, so the state is usable without an initialiser.
        EXPECT_EQ(state->m_position, 0u);
        EXPECT_EQ(state->m_destroyed, nullptr);
        state->m_destroyed = &destroyed;
        // There is no skip callback, so the skip asks tell for the position and passes the sum to
        // seek: 0 + 10 = 10, then 10 + 5 = 15.
        ASSERT_TRUE(ZRStreamSkip(stream.Get(), 10));
        ASSERT_TRUE(ZRStreamSkip(stream.Get(), 5));
        EXPECT_EQ(state->m_position, 15u);
        // 15 + UINT64_MAX would wrap around to 14. The skip must notice this and fail, not seek
        // backwards.
        EXPECT_FALSE(ZRStreamSkip(stream.Get(), UINT64_MAX));
        EXPECT_EQ(state->m_position, 15u);
    }
    // Leaving the block dropped the only reference, and destroy ran exactly once.
    EXPECT_EQ(destroyed, 1);
}

TEST(Stream, ReadBoolean)
{
    // Any nonzero byte reads as true, which is why 0x80 is here beside 1.
    Bytes bytes = {0, 1, 0x80};
    ZRAutoRef<ZRStreamRef> stream = NewInput(bytes);
    ZRBooleanRef expected[] = {kZRFalse, kZRTrue, kZRTrue};
    for (ZRBooleanRef want : expected) {
        ZRAutoRef<ZRBooleanRef> value;
        ASSERT_TRUE(ZRStreamReadBoolean(stream.Get(), value.Out()));
        EXPECT_EQ(value.Get(), want);
    }
    ZRBooleanRef untouched = nullptr;
    EXPECT_FALSE(ZRStreamReadBoolean(stream.Get(), &untouched));
    EXPECT_EQ(untouched, nullptr);
}

TEST(Stream, AllocationFailures)
{
    // Fails the first allocation, then the second and so on, until a round needs fewer allocations
    // than nth and completes. The break in that round is the only normal way out.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        ZRTestingFailAllocation(nth);
        ZRStreamRef stream = nullptr;
        bool created = ZRMemoryOutputStreamCreate(&stream);
        bool wrote = created && ZRStreamWriteUInt32(stream, 0xA1B2C3D4);
        // Must be read before the next line disarms the failure. Disarming comes before the
        // checks, so that their own allocations cannot be the ones to fail.
        bool pending = ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (created && wrote) {
            EXPECT_TRUE(pending);  // the call needed fewer than nth allocations
            EXPECT_EQ(Finish(stream), (Bytes{0xA1, 0xB2, 0xC3, 0xD4}));
            ZRValueRelease(stream);
            break;
        }
        // Unlike the end of the data or a missing operation, a failed allocation does leave an
        // error pending. It is reset so that it does not carry over into the next round.
        ZRErrorRef error = ZRErrorPeek();
        EXPECT_NE(error, nullptr);
        ZRErrorReset();
        if (created) {
            // A failed growth leaves what was written before.
            EXPECT_EQ(Finish(stream), Bytes{});
            ZRValueRelease(stream);
        }
    }
}

}  // namespace
