// Hash values the rest of the system relies on: uniquing slots, name buckets and stored hashes
// must come out the same on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "foundation/hash.h"

namespace {

constexpr uint32_t kK = 0x9E3779B1u;

TEST(Hash, Integers)
{
    EXPECT_EQ(ZRHashBool(true), 1u);
    EXPECT_EQ(ZRHashBool(false), 0u);
    EXPECT_EQ(ZRHashUInteger(1), 0x9E3779B1u);
    EXPECT_EQ(ZRHashInteger(-5), ZRHashInteger(5));
    EXPECT_EQ(ZRHashInteger(INT32_MIN), uint32_t(0x80000000u) * kK);
    EXPECT_EQ(ZRHashUSize(0x100000002ull), 3u * kK);
    EXPECT_EQ(ZRHashSize(-0x100000002ll), 3u * kK);
    EXPECT_EQ(ZRHashInt64(INT64_MIN), ZRHashUInt64(0x8000000000000000ull));
    int probe = 0;
    EXPECT_EQ(ZRHashPointer(&probe), ZRHashUSize(reinterpret_cast<uintptr_t>(&probe)));
}

TEST(Hash, Doubles)
{
    EXPECT_EQ(ZRHashDouble(2.0), 2u * kK);
    EXPECT_EQ(ZRHashDouble(-2.0), 2u * kK);
    EXPECT_EQ(ZRHashDouble(0.5), uint32_t(uint64_t(0.5 * 4294967295.0)));
    // Values beyond 2^32 wrap through fmod rather than overflowing the conversion.
    EXPECT_EQ(ZRHashDouble(4294967296.0), 1u * kK);
    // Not-finite values hash without undefined conversions; equal ones alike.
    EXPECT_EQ(ZRHashDouble(__builtin_inf()), ZRHashDouble(-__builtin_inf()));
    EXPECT_EQ(ZRHashDouble(__builtin_nan("")), ZRHashDouble(__builtin_nan("")));
}

TEST(Hash, ElfBytes)
{
    EXPECT_EQ(ZRHashBytes("", 0), 0u);
    EXPECT_EQ(ZRHashBytes("A", 1), 0x41u);
    // Long runs exercise the high-nibble fold.
    std::string_view a = "the quick brown fox ", b = "jumps over the lazy dog";
    std::string whole = std::string(a) + std::string(b);
    uint32_t seeded = ZRHashBytesStream(ZRHashBytes(a.data(), a.size()), b.data(), b.size());
    EXPECT_EQ(seeded, ZRHashBytes(whole.data(), whole.size()));
    EXPECT_EQ(ZRHashBytes(ZRSpan<uint8_t>(reinterpret_cast<const uint8_t*>(whole.data()), whole.size())),
              seeded);
    EXPECT_EQ(ZRHashBytes(whole.data(), whole.size()) & 0xF0000000u, 0u);
}

TEST(Hash, FnvUnits)
{
    EXPECT_EQ(ZRHashChars(nullptr, 0), 0x811C9DC5u);
    EXPECT_EQ(ZRHashNativeChars(nullptr, 0), 0x811C9DC5u);
    // One unit: the low byte then a zero high byte.
    uint32_t expected = ((0x811C9DC5u ^ 0x61u) * 16777619u) * 16777619u;
    EXPECT_EQ(ZRHashNativeChars("a", 1), expected);
    const char16_t wide[] = {u'a', u'\x20AC'};
    const char narrow[] = {'a', '\x80'};
    // A native char hashes as the unit of the same number, not as its Unicode mapping.
    const char16_t sameNumber[] = {u'a', u'\x0080'};
    EXPECT_EQ(ZRHashNativeChars(narrow, 2), ZRHashChars(sameNumber, 2));
    EXPECT_NE(ZRHashNativeChars(narrow, 2), ZRHashChars(wide, 2));
}

}  // namespace
