// The foundation's hash functions, used by the value kinds, the uniquing table, the name table and
// arrays. Results are unsigned 32-bit; arithmetic is modulo 2^32 and K is 0x9E3779B1.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

extern "C" {

uint32_t ZRHashBool(bool value);
// |value| × K; the most negative integer hashes as itself.
uint32_t ZRHashInteger(int32_t value);
uint32_t ZRHashUInteger(uint32_t value);
// (low 32 bits + high 32 bits of |value|) × K.
uint32_t ZRHashSize(ptrdiff_t value);
uint32_t ZRHashUSize(size_t value);
uint32_t ZRHashInt64(int64_t value);
uint32_t ZRHashUInt64(uint64_t value);
uint32_t ZRHashPointer(const void* pointer);
// Equal magnitudes hash alike: the hash ignores the sign.
uint32_t ZRHashDouble(double value);
// ELF (PJW) hash of the bytes, from 0.
uint32_t ZRHashBytes(const void* bytes, size_t length);
// ELF (PJW) hash continued from seed: hashing two runs in turn gives the hash of both together.
uint32_t ZRHashBytesStream(uint32_t seed, const void* bytes, size_t length);
// 32-bit FNV-1a over each native char taken as a 16-bit unit, low byte then high byte.
uint32_t ZRHashNativeChars(const char* chars, size_t count);
// 32-bit FNV-1a over each UTF-16 unit, low byte then high byte.
uint32_t ZRHashChars(const char16_t* units, size_t count);

}  // extern "C"

inline uint32_t ZRHashBytes(ZRSpan<uint8_t> bytes)
{
    return ZRHashBytes(bytes.m_data, bytes.m_count);
}
inline uint32_t ZRHashBytesStream(uint32_t seed, ZRSpan<uint8_t> bytes)
{
    return ZRHashBytesStream(seed, bytes.m_data, bytes.m_count);
}
inline uint32_t ZRHashNativeChars(ZRSpan<char> chars)
{
    return ZRHashNativeChars(chars.m_data, chars.m_count);
}
inline uint32_t ZRHashChars(ZRSpan<char16_t> units)
{
    return ZRHashChars(units.m_data, units.m_count);
}
