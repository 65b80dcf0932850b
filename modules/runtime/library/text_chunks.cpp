// Chars and code units of strings, resolved and searched for the char and code-unit modules.
#include "library/text_chunks.h"

#include "foundation/chunk.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "library/library_support.h"

namespace {

// The code-unit offset at which the unit at position starts (the length past the last one).
uint32_t CodeunitOffsetOf(ZRStringRef string, ZRLibraryTextUnit unit, uint32_t position)
{
    // Positions counted in code units are offsets already; only chars need the grapheme mapping.
    if (unit == ZRLibraryTextUnit::kCodeunit)
        return position;
    ZRRange units = {};
    // A range of length 0 is mapped because only the start is wanted; the mapped length is
    // ignored.
    ZRStringMapGraphemeIndices(string, {position, 0}, &units);
    return units.offset;
}

// The number of chars or code units in the string.
uint32_t CountUnits(ZRStringRef string, ZRLibraryTextUnit unit)
{
    const uint32_t length = ZRStringGetLength(string);
    if (unit == ZRLibraryTextUnit::kCodeunit)
        return length;
    // Maps the other way, from code units to chars: the char range that covers the whole string
    // has the char count as its length.
    ZRRange chars = {};
    ZRStringUnmapGraphemeIndices(string, {0, length}, &chars);
    return chars.length;
}

// Resolves in the module's own unit, but outUnits is in code units whichever unit came in, so
// callers can hand it straight to the string functions.
bool ResolveRange(ZRStringRef string, ZRLibraryTextUnit unit, int32_t first, int32_t last, ZRRange* outUnits)
{
    ZRRange resolved = {};
    const bool resolvedRange =
        unit == ZRLibraryTextUnit::kCodeunit
            ? ZRLibraryResolveRange<ZRStringRef>(ZRChunkResolveCodeunitRange, string, first, last, &resolved)
            : ZRLibraryResolveRange<ZRStringRef>(ZRChunkResolveCharRange, string, first, last, &resolved);
    if (!resolvedRange)
        return false;
    // The resolver takes a backward range (the only empty one it gives) wherever it starts; one
    // starting past the end lies outside the string as much as any other index there.
    if (resolved.length == 0 && resolved.offset > CountUnits(string, unit))
        return ZRLibraryThrow(ZRLibraryError::kChunkIndexOutOfRange);
    if (unit == ZRLibraryTextUnit::kCodeunit) {
        *outUnits = resolved;
        return true;
    }
    return ZRStringMapGraphemeIndices(string, resolved, outUnits);
}

// Unlike ResolveRange, this leaves the result in the module's own unit; ZRLibraryTextOffset
// converts it with CodeunitOffsetOf.
bool ResolveIndex(ZRStringRef string, ZRLibraryTextUnit unit, int32_t index, ZRLibraryIndexKind kind, ZRRange* out)
{
    return unit == ZRLibraryTextUnit::kCodeunit
               ? ZRLibraryResolveIndex<ZRStringRef>(ZRChunkResolveCodeunitIndex, string, index, kind, out)
               : ZRLibraryResolveIndex<ZRStringRef>(ZRChunkResolveCharIndex, string, index, kind, out);
}

}  // namespace

void ZRLibraryFetchText(ZRStringRef string, ZRLibraryTextUnit unit, int32_t first, int32_t last, ZRStringRef* outValue)
{
    ZRRange units = {};
    if (ResolveRange(string, unit, first, last, &units))
        ZRStringCopySubstring(string, units, outValue);
}

void ZRLibraryStoreText(ZRStringRef value, ZRLibraryTextUnit unit, int32_t first, int32_t last, ZRStringRef* target)
{
    ZRRange units = {};
    // The range is measured on the target's present text, so it has to be resolved before the
    // change begins. A refused range returns here with the target untouched.
    if (!ResolveRange(*target, unit, first, last, &units))
        return;
    ZRLibraryChangeTarget(target, [&](ZRStringRef changing) {
        return value != nullptr ? ZRStringReplace(changing, units, value) : ZRStringRemove(changing, units);
    });
}

// The range is in code units for both units of address. Offsets count from 1, which leaves 0 free
// to mean not found.
uint32_t ZRLibraryTextOffsetInRange(ZRLibraryTextUnit unit, bool isLast, ZRStringRef needle, ZRStringRef string,
                                    ZRRange units)
{
    if (ZRStringIsEmpty(needle))
        return 0;
    uint32_t found = 0;
    bool isFound = isLast ? ZRStringLastIndexOfStringInRange(string, needle, units, kZRStringOptionExact, &found)
                          : ZRStringFirstIndexOfStringInRange(string, needle, units, kZRStringOptionExact, &found);
    if (!isFound)
        return 0;
    // With the range starting at code unit 3 and a match at 4, the answer is 4 - 3 + 1 = 2,
    // relative to the range.
    if (unit == ZRLibraryTextUnit::kCodeunit)
        return found - units.offset + 1;
    // For chars the start of the range plays no part: a match that begins at char 4, counted from
    // 0, gives 5 even when the search started later in the string.
    ZRRange chars = {};
    ZRStringUnmapGraphemeIndices(string, {found, 0}, &chars);
    return chars.offset + 1;
}

void ZRLibraryTextOffset(ZRLibraryTextUnit unit, bool isLast, ZRStringRef needle, ZRLibrarySearchPart part,
                         int32_t index, ZRStringRef target, uint32_t* outOffset)
{
    // Tested before the index is resolved, so an empty needle answers 0 even with an index that
    // would be refused.
    if (ZRStringIsEmpty(needle)) {
        *outOffset = 0;
        return;
    }
    uint32_t length = ZRStringGetLength(target);
    ZRRange units = {0, length};
    if (part != ZRLibrarySearchPart::kWhole) {
        bool after = part == ZRLibrarySearchPart::kAfter;
        ZRRange resolved = {};
        if (!ResolveIndex(target, unit, index, after ? ZRLibraryIndexKind::kAfter : ZRLibraryIndexKind::kBefore,
                          &resolved))
            return;
        if (after) {
            // The part after an index starts at the end of the resolved range, so offset and
            // length are added before the conversion to code units.
            uint32_t from = CodeunitOffsetOf(target, unit, resolved.offset + resolved.length);
            units = {from, length - from};
        } else {
            // The part before an index stops where the resolved range starts. With isLast false
            // the flag turns true, and the search takes the last occurrence in that part.
            units = {0, CodeunitOffsetOf(target, unit, resolved.offset)};
            isLast = !isLast;  // by default the occurrence nearest to the index
        }
    }
    *outOffset = ZRLibraryTextOffsetInRange(unit, isLast, needle, target, units);
}
