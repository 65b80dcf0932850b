// The foundation's hash functions. Integer hashes multiply by the golden-ratio constant K; byte
// runs use the ELF (PJW) hash so that runs can be hashed piecewise; characters use 32-bit FNV-1a
// over 16-bit units, so native chars and UTF-16 units of the same number hash alike.
#include "foundation/hash.h"

#include <cmath>

namespace {

constexpr uint32_t kK = 0x9E3779B1u;
constexpr uint32_t kFnvBasis = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;

inline uint32_t FoldUInt64(uint64_t value)
{
    return (static_cast<uint32_t>(value) + static_cast<uint32_t>(value >> 32)) * kK;
}

inline uint64_t Magnitude(int64_t value)
{
    // The most negative value is its own magnitude; unsigned negation keeps it defined.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

inline uint32_t FnvUnit(uint32_t h, uint16_t unit)
{
    h = (h ^ (unit & 0xFFu)) * kFnvPrime;
    return (h ^ (unit >> 8)) * kFnvPrime;
}

}  // namespace

uint32_t ZRHashBool(bool value)
{
    return value ? 1 : 0;
}

uint32_t ZRHashInteger(int32_t value)
{
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return magnitude * kK;
}

uint32_t ZRHashUInteger(uint32_t value)
{
    return value * kK;
}

uint32_t ZRHashSize(ptrdiff_t value)
{
    return FoldUInt64(Magnitude(value));
}

uint32_t ZRHashUSize(size_t value)
{
    return FoldUInt64(value);
}

uint32_t ZRHashInt64(int64_t value)
{
    return FoldUInt64(Magnitude(value));
}

uint32_t ZRHashUInt64(uint64_t value)
{
    return FoldUInt64(value);
}

uint32_t ZRHashPointer(const void* pointer)
{
    return FoldUInt64(reinterpret_cast<uintptr_t>(pointer));
}

uint32_t ZRHashDouble(double value)
{
    double magnitude = std::fabs(value);
    double whole = std::floor(magnitude);
    double fraction = (magnitude - whole) * 4294967295.0;
    double wrapped = std::fmod(whole, 4294967295.0);
    // Both parts are finite and below 2^32 here unless the value is not finite.
    if (!std::isfinite(magnitude))
        return std::isnan(value) ? 0x7FF80000u : 0x7FF00000u;
    uint64_t f = static_cast<uint64_t>(fraction);
    uint64_t w = static_cast<uint64_t>(wrapped);
    return static_cast<uint32_t>(f + w * kK);
}

uint32_t ZRHashBytesStream(uint32_t seed, const void* bytes, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;
    for (size_t i = 0; i < length; ++i) {
        h = (h << 4) + p[i];
        uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

uint32_t ZRHashBytes(const void* bytes, size_t length)
{
    return ZRHashBytesStream(0, bytes, length);
}

uint32_t ZRHashNativeChars(const char* chars, size_t count)
{
    uint32_t h = kFnvBasis;
    for (size_t i = 0; i < count; ++i)
        h = FnvUnit(h, static_cast<unsigned char>(chars[i]));
    return h;
}

uint32_t ZRHashChars(const char16_t* units, size_t count)
{
    uint32_t h = kFnvBasis;
    for (size_t i = 0; i < count; ++i)
        h = FnvUnit(h, units[i]);
    return h;
}
