// The name record. Its 32-bit caseless hash is spread over bits 0-27 of the header flags and the
// two low tag bits of each link (records are aligned to 8 bytes, so those bits are free), so that
// the full hash costs no extra word. Arrays read the hash and class head through the inline
// accessors below, without a call.
#pragma once
#include <cstdint>

#include "foundation/types.h"

constexpr uint32_t kZRNameHashFlagsMask = 0x0FFFFFFFu;
constexpr uintptr_t kZRNameTagMask = 3;

struct ZRNameRecord : __ZRName {
    uintptr_t m_next;     // next name in the bucket chain; tag: hash bits 28-29
    uintptr_t m_key;      // class head (itself for a head); tag: hash bits 30-31
    ZRStringRef m_string;  // immutable, retained
};

inline const ZRNameRecord* ZRNameRecordOf(ZRNameRef name)
{
    return static_cast<const ZRNameRecord*>(name);
}

inline uint32_t ZRNameHashOf(ZRNameRef name)
{
    const ZRNameRecord* record = ZRNameRecordOf(name);
    return uint32_t((record->m_key & kZRNameTagMask) << 30) | uint32_t((record->m_next & kZRNameTagMask) << 28) |
           (record->m_flags & kZRNameHashFlagsMask);
}

inline ZRNameRef ZRNameHeadOf(ZRNameRef name)
{
    return reinterpret_cast<ZRNameRef>(ZRNameRecordOf(name)->m_key & ~kZRNameTagMask);
}

// Starts loading what dropping the last reference to name reads (its text and its bucket), for
// loops that drop many names: called a few names ahead of each release.
void ZRNamePrefetchRelease(ZRNameRef name);

// The name of count (> 0) native characters whose caseless hash the caller has already taken,
// found or made, as ZRNameCreateWithNativeChars gives it. False means out-of-memory is pending.
bool ZRNameCreateWithNativeCharsHashed(const char* chars, uint32_t count, uint32_t hash, ZRNameRef* out);
