// The drand48-style generator. The state is three 16-bit words, low first, stepped with the
// multiplier and addend in 64-bit arithmetic kept to 48 bits; the result X / 2^48 is exact in a
// double, so sequences match the C library's drand48 bit for bit.
#include "objects/random.h"

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/system.h"
#include "runtime/ui_context.h"

uint32_t ZRrandomseed = 0;

namespace {

constexpr uint64_t kMultiplier = 0x5DEECE66Dull;
constexpr uint64_t kAddend = 0xB;
constexpr uint64_t kMask48 = (1ull << 48) - 1;
constexpr uint64_t kLowWord = 0x330E;

// Before any seeding: X = 0x1234ABCD330E.
uint64_t s_state = 0x1234ABCD330Eull;

}  // namespace

void ZRRandomSetSeed()
{
    s_state = (uint64_t(ZRrandomseed) << 16) | kLowWord;
}

void ZRRandomSetSeedTo(uint32_t seed)
{
    ZRrandomseed = seed;
    ZRRandomSetSeed();
}

void ZRRandomSeedFromSystem()
{
    uint32_t seed;
    ZRAutoRef<ZRDataRef> bytes;
    if (ZRSRandomData(sizeof seed, bytes.Out())) {
        std::memcpy(&seed, ZRDataGetBytePtr(bytes.Get()), sizeof seed);
    } else {
        ZRErrorReset();
        seed = static_cast<uint32_t>(static_cast<uint64_t>(ZRRunloopGetTime())) +
               static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&s_state));
    }
    ZRRandomSetSeedTo(seed);
}

double ZRRandomNext()
{
    s_state = (kMultiplier * s_state + kAddend) & kMask48;
    return static_cast<double>(s_state) / static_cast<double>(1ull << 48);
}

int32_t ZRRandomInteger(int32_t n)
{
    return static_cast<int32_t>(ZRRandomNext() * n);
}
