// Resolving chunk numbers into extents. The arithmetic runs in 64 bits, so that no chunk number a
// script can write wraps; the count is asked for only when a rule needs it, because counting
// characters walks the text.
#include "foundation/chunk.h"

#include <algorithm>

#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "string_private.h"

namespace {

// Turns one-based chunk numbers, where negative ones count back from the end, into a zero-based
// start and a count. Two general resolvers do the arithmetic and the strict bounds checks; the
// wrappers for bytes, code units, characters and list elements choose the counting function and
// pass the object as an untyped context. Results are in the unit that was counted. Counts are
// capped at this value, the largest int32_t, which is also the highest positive chunk number a
// caller can pass.
constexpr uint32_t kMaxCount = 0x7FFFFFFF;

// Asks for the count once, on first use.
class LazyCount {
public:
    // Keeps the pointers without counting anything, so the context and the range must outlive this
    // object.
    LazyCount(ZRChunkCountFunction function, const void* context, const ZRRange* range)
        : m_function(function), m_context(context), m_range(range)
    {
    }

    // A negative m_count means not asked yet. A count of zero is therefore remembered like any
    // other, and the function runs at most once per resolver call.
    int64_t Get()
    {
        if (m_count < 0)
            m_count = std::min(m_function(m_context, m_range), kMaxCount);
        return m_count;
    }

private:
    ZRChunkCountFunction m_function;
    const void* m_context;
    // Null stands for the whole object; the counting functions test for it.
    const ZRRange* m_range;
    // Signed and 64 bits wide, so that -1 lies outside the possible counts and sums with negative
    // chunk numbers cannot wrap.
    int64_t m_count = -1;
};

// The cast removes the const that the shared callback signature adds. A given range is clamped to
// the data's length before it is counted.
uint32_t CountBytes(const void* context, const ZRRange* range)
{
    ZRDataRef data = static_cast<ZRDataRef>(const_cast<void*>(context));
    uint32_t length = ZRDataGetLength(data);
    return range != nullptr ? ZRRangeClamp(*range, length).length : length;
}

// Uses the stored length of the string, so counting code units does not walk the text.
uint32_t CountCodeunits(const void* context, const ZRRange* range)
{
    ZRStringRef string = static_cast<ZRStringRef>(const_cast<void*>(context));
    uint32_t length = ZRStringGetLength(string);
    return range != nullptr ? ZRRangeClamp(*range, length).length : length;
}

// Counts list elements under the same rule: the whole length without a range, the clamped length
// with one.
uint32_t CountElements(const void* context, const ZRRange* range)
{
    ZRProperListRef list = static_cast<ZRProperListRef>(const_cast<void*>(context));
    uint32_t length = ZRProperListGetLength(list);
    return range != nullptr ? ZRRangeClamp(*range, length).length : length;
}

// Converts a range of code units into a range of characters and returns its length. The two differ
// when units combine: an e followed by a combining accent is two units but one character.
uint32_t CountChars(const void* context, const ZRRange* range)
{
    ZRStringRef string = static_cast<ZRStringRef>(const_cast<void*>(context));
    ZRRange units = range != nullptr ? *range : ZRRange{0, ZRStringGetLength(string)};
    ZRRange chars;
    ZRStringUnmapGraphemeIndices(string, units, &chars);
    return chars.length;
}

}  // namespace

// Without strict, the result may run past the end: chunks 3 to 10 of 5 give start 2 and count 8,
// and the caller has to clip them. With only positive numbers and no strict check, nothing is
// counted at all.
bool ZRChunkResolveRange(bool strict, bool allowBefore, bool allowAfter, int32_t first, int32_t last,
                         ZRChunkCountFunction countFunction, const void* context, const ZRRange* range,
                         uint32_t* outStart, uint32_t* outCount)
{
    LazyCount count(countFunction, context, range);
    // With 5 chunks, first 2 gives start 1 and first -3 gives start 2. A first of 0 gives -1, the
    // position just before the first chunk.
    int64_t start = first < 0 ? first + count.Get() : int64_t(first) - 1;
    // The end is exclusive, so a one-based last chunk is already the right number. With 5 chunks,
    // -1 becomes 5, and -3 to -1 spans 2 up to 5, a length of 3.
    int64_t end = last < 0 ? last + count.Get() + 1 : int64_t(last);
    // A range that begins before the first chunk is cut there.
    int64_t length = start >= 0 ? end - start : end;
    if (strict) {
        // These tests need no count for positive numbers, so a refusal here can avoid walking the
        // text.
        if (start < -1 || (start == -1 && !allowBefore) || length == 0)
            return false;
        int64_t reach = start + length;
        // One position past the last chunk is accepted only with allowAfter. With 5 chunks, 5 to 6
        // has start 4 and length 2, so it reaches 6, which is count + 1.
        if (reach > count.Get() + 1 || (reach == count.Get() + 1 && !allowAfter))
            return false;
    }
    *outStart = uint32_t(std::max<int64_t>(start, 0));
    *outCount = uint32_t(std::max<int64_t>(length, 0));
    return true;
}

// Resolves a single chunk: the count is 1, or 0 when the index falls before the first chunk.
// Without strict, an index past the end still gives a count of 1, as index 9 of 5 gives start 8.
bool ZRChunkResolveIndex(bool strict, bool allowBefore, bool allowAfter, int32_t index,
                         ZRChunkCountFunction countFunction, const void* context, const ZRRange* range,
                         uint32_t* outStart, uint32_t* outCount)
{
    LazyCount count(countFunction, context, range);
    // With 5 chunks, -1 gives 4, the last one, and -6 gives -1, the same position as index 0.
    int64_t start = index < 0 ? index + count.Get() : int64_t(index) - 1;
    if (strict) {
        if (start < -1 || (start == -1 && !allowBefore))
            return false;
        // A start equal to the count is the place just after the last chunk, such as index 6 of 5,
        // and needs allowAfter.
        if (start > count.Get() || (start == count.Get() && !allowAfter))
            return false;
    }
    *outStart = uint32_t(std::max<int64_t>(start, 0));
    *outCount = start >= 0 ? 1 : 0;
    return true;
}

// The flags come after the chunk numbers here but before them in the general resolver. Bools and
// integers convert silently into each other, so a mistaken order would still compile.
bool ZRChunkResolveByteRange(ZRDataRef data, const ZRRange* range, int32_t first, int32_t last, bool strict,
                             bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveRange(strict, allowBefore, allowAfter, first, last, CountBytes, data, range, outStart,
                               outCount);
}

bool ZRChunkResolveByteIndex(ZRDataRef data, const ZRRange* range, int32_t index, bool strict, bool allowBefore,
                             bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveIndex(strict, allowBefore, allowAfter, index, CountBytes, data, range, outStart, outCount);
}

// Start and count are in code units, so they can index the string's units directly.
bool ZRChunkResolveCodeunitRange(ZRStringRef string, const ZRRange* range, int32_t first, int32_t last, bool strict,
                                 bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveRange(strict, allowBefore, allowAfter, first, last, CountCodeunits, string, range, outStart,
                               outCount);
}

bool ZRChunkResolveCodeunitIndex(ZRStringRef string, const ZRRange* range, int32_t index, bool strict,
                                 bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveIndex(strict, allowBefore, allowAfter, index, CountCodeunits, string, range, outStart,
                               outCount);
}

// The result is in characters, not code units, and has to be mapped back before it can address the
// text. Negative numbers and strict checks cost a count over the range.
bool ZRChunkResolveCharRange(ZRStringRef string, const ZRRange* range, int32_t first, int32_t last, bool strict,
                             bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveRange(strict, allowBefore, allowAfter, first, last, CountChars, string, range, outStart,
                               outCount);
}

bool ZRChunkResolveCharIndex(ZRStringRef string, const ZRRange* range, int32_t index, bool strict, bool allowBefore,
                             bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveIndex(strict, allowBefore, allowAfter, index, CountChars, string, range, outStart, outCount);
}

// Range, when given, limits which elements count toward the end, so negative numbers are taken
// from the end of that range.
bool ZRChunkResolveElementRange(ZRProperListRef list, const ZRRange* range, int32_t first, int32_t last, bool strict,
                                bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveRange(strict, allowBefore, allowAfter, first, last, CountElements, list, range, outStart,
                               outCount);
}

bool ZRChunkResolveElementIndex(ZRProperListRef list, const ZRRange* range, int32_t index, bool strict,
                                bool allowBefore, bool allowAfter, uint32_t* outStart, uint32_t* outCount)
{
    return ZRChunkResolveIndex(strict, allowBefore, allowAfter, index, CountElements, list, range, outStart,
                               outCount);
}

// Replaces a chunk type by code units where the string makes them equivalent, sparing the caller
// the slower mapping. Types with no such shortcut come back unchanged.
ZRChunkType ZRChunkEffectiveType(ZRStringRef string, ZRChunkType type)
{
    if (type == kZRChunkTypeChar && ZRStringIsTrivial(string))
        return kZRChunkTypeCodeunit;
    // Characters need the stricter test above, since even code points of one unit each can combine
    // into a single character.
    if (type == kZRChunkTypeCodepoint && ZRStringIsBasic(string))
        return kZRChunkTypeCodeunit;
    return type;
}

// Any unit other than 0 and 1 means characters, so unknown numbers are accepted and not reported.
ZRChunkType ZRChunkTypeFromCharUnit(uint32_t unit)
{
    switch (unit) {
    case 0:
        return kZRChunkTypeCodeunit;
    case 1:
        return kZRChunkTypeCodepoint;
    default:
        return kZRChunkTypeChar;
    }
}
