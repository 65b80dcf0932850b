// Native searches. A caseless pattern without a cased byte is searched exactly. The caseless scan
// needs no folded copy of the pattern: each cased byte has exactly one partner in the case tables,
// so a byte matches a pattern byte when it is that byte's lowercase image or the image's uppercase
// partner, and each block of sixteen candidates costs four vector comparisons.
#include <cstring>

#include "native_charset_private.h"
#include "native_search_private.h"

namespace {

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// Copying through memcpy lets p have any alignment; sixteen bytes from p must be readable.
inline Bytes16 Load(const uint8_t* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Bytes16 Splat(uint8_t byte)
{
    // Adding a scalar to a zero vector spreads it over all sixteen lanes.
    return Bytes16{} + byte;
}

// Identical bytes skip the table lookups, and a count of zero compares equal.
inline bool FoldedEqual(const uint8_t* a, const uint8_t* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (a[i] != b[i] && ZRNativeCharLowercase(a[i]) != ZRNativeCharLowercase(b[i]))
            return false;
    return true;
}

// A byte that neither table changes is no other byte's lowercase image, so it can match only
// itself and an exact search gives the caseless answer.
bool HasCasedByte(const uint8_t* pattern, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (ZRNativeCharIsCased(pattern[i]))
            return true;
    return false;
}

bool ExactFind(const uint8_t* text, uint32_t length, const uint8_t* pattern, uint32_t count, uint32_t* outOffset)
{
    if (length == 0)
        return false;  // an empty text may have no storage at all
    const void* hit = count == 1 ? std::memchr(text, pattern[0], length) : memmem(text, length, pattern, count);
    if (hit == nullptr)
        return false;
    *outOffset = uint32_t(static_cast<const uint8_t*>(hit) - text);
    return true;
}

// Needs 1 <= count <= length, which ZRNativeFind checks; otherwise the unsigned candidate count
// would wrap.
bool CaselessFind(const uint8_t* text, uint32_t length, const uint8_t* pattern, uint32_t count, uint32_t* outOffset)
{
    uint8_t first = ZRNativeCharLowercase(pattern[0]), last = ZRNativeCharLowercase(pattern[count - 1]);
    const Bytes16 first1 = Splat(first), first2 = Splat(ZRNativeCharUppercase(first));
    const Bytes16 last1 = Splat(last), last2 = Splat(ZRNativeCharUppercase(last));
    // With length 20 and count 3 there are 18 starts: one block tests 0-15, its tail load reading
    // bytes 2-17, and the scalar loop tests 16 and 17.
    uint32_t candidates = length - count + 1;  // starts at 0 .. length - count
    uint32_t at = 0;
    // Both loads of a block stay inside the text: the second ends at at + count + 14 < length.
    for (; at + 16 <= candidates; at += 16) {
        Bytes16 head = Load(text + at), tail = Load(text + at + count - 1);
        // A lane becomes 0xFF when the pattern's first and last bytes both fit at that start; the
        // bytes between are still unchecked.
        Bytes16 hits = ((head == first1) | (head == first2)) & ((tail == last1) | (tail == last2));
        uint64_t lanes[2];
        std::memcpy(lanes, &hits, sizeof lanes);
        for (uint32_t half = 0; half < 2; ++half) {
            for (uint64_t bits = lanes[half]; bits != 0;) {
                // The lowest set bit is the earliest start in this half, given little-endian
                // lanes: a hit in lane 10 shows as bit 16 of the second half, so the offset is at
                // + 8 + 2.
                uint32_t bit = uint32_t(__builtin_ctzll(bits));
                uint32_t offset = at + half * 8 + bit / 8;
                if (FoldedEqual(text + offset, pattern, count)) {
                    *outOffset = offset;
                    return true;
                }
                // Clears the lane's whole byte, since clearing one bit would test the same offset
                // again.
                bits &= ~(uint64_t(0xFF) << bit);
            }
        }
    }
    for (; at < candidates; ++at) {
        if (FoldedEqual(text + at, pattern, count)) {
            *outOffset = at;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ZRNativeEqual(const char* a, const char* b, uint32_t count, bool caseless)
{
    // Only one count is passed, so the caller must already have told runs of different lengths
    // apart.
    if (!caseless)
        return std::memcmp(a, b, count) == 0;
    return FoldedEqual(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), count);
}

bool ZRNativeFind(const char* text, uint32_t length, const char* pattern, uint32_t patternLength, bool caseless,
                  uint32_t* outOffset)
{
    if (patternLength == 0 || patternLength > length)
        return false;
    auto t = reinterpret_cast<const uint8_t*>(text);
    auto p = reinterpret_cast<const uint8_t*>(pattern);
    if (caseless && HasCasedByte(p, patternLength))
        return CaselessFind(t, length, p, patternLength, outOffset);
    return ExactFind(t, length, p, patternLength, outOffset);
}

bool ZRNativeFindLast(const char* text, uint32_t length, const char* pattern, uint32_t patternLength, bool caseless,
                      uint32_t* outOffset)
{
    if (patternLength == 0 || patternLength > length)
        return false;
    auto t = reinterpret_cast<const uint8_t*>(text);
    auto p = reinterpret_cast<const uint8_t*>(pattern);
    if (caseless && HasCasedByte(p, patternLength)) {
        uint8_t first = ZRNativeCharLowercase(p[0]);
        // The decrement in the condition makes the first start length - patternLength and still
        // visits 0 before the unsigned index can wrap.
        for (uint32_t at = length - patternLength + 1; at-- > 0;) {
            if (ZRNativeCharLowercase(t[at]) == first && FoldedEqual(t + at, p, patternLength)) {
                *outOffset = at;
                return true;
            }
        }
        return false;
    }
    // The limit is the number of starts still open. For "abc" in "abcabd" it begins at 4; the 'a'
    // at 3 fails the comparison, the limit drops to 3, and the 'a' at 0 matches.
    for (uint32_t limit = length - patternLength + 1; limit > 0;) {
        const void* hit = memrchr(t, p[0], limit);
        if (hit == nullptr)
            return false;
        uint32_t at = uint32_t(static_cast<const uint8_t*>(hit) - t);
        if (std::memcmp(t + at, p, patternLength) == 0) {
            *outOffset = at;
            return true;
        }
        limit = at;
    }
    return false;
}

uint32_t ZRNativeCount(const char* text, uint32_t length, const char* pattern, uint32_t patternLength, bool caseless)
{
    uint32_t count = 0;
    // The offset is relative to from, so adding the pattern length steps past the whole match:
    // "aa" in "aaaa" counts 2. An empty pattern ends the loop at once, because ZRNativeFind
    // refuses it.
    for (uint32_t from = 0, offset; ZRNativeFind(text + from, length - from, pattern, patternLength, caseless, &offset);
         from += offset + patternLength)
        ++count;
    return count;
}
