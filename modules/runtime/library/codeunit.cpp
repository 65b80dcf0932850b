// The code-unit module's natives: a string addressed by its UTF-16 code units, with no grapheme
// mapping. A search after an index answers offsets from the unit after it.
#include <cstdint>

#include "foundation/string.h"
#include "foundation/string_search.h"
#include "library/text_chunks.h"
#include "modules/standard_library.h"

namespace {

// The unit handed to the shared text helpers by the fetches, stores, deletes and offset searches
// below, which pass their indexes on as they come. The length, the contains, begins and ends tests
// and the iteration call the foundation's strings directly, since offsets there already count
// UTF-16 units. A character outside the Basic Multilingual Plane therefore counts as two units,
// and one index can address half of it.
constexpr ZRLibraryTextUnit kCodeunit = ZRLibraryTextUnit::kCodeunit;

}  // namespace

void ZRCodeunitEvalNumberOfCodeunitsIn(ZRStringRef target, uint32_t* outCount)
{
    *outCount = ZRStringGetLength(target);
}

void ZRCodeunitFetchCodeunitOf(int32_t index, ZRStringRef target, ZRStringRef* outValue)
{
    // Index serves as both ends, so a single unit is a range of length one and shares the path of
    // the range form.
    ZRLibraryFetchText(target, kCodeunit, index, index, outValue);
}

void ZRCodeunitStoreCodeunitOf(ZRStringRef value, int32_t index, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kCodeunit, index, index, target);
}

void ZRCodeunitFetchCodeunitRangeOf(int32_t start, int32_t finish, ZRStringRef target, ZRStringRef* outValue)
{
    ZRLibraryFetchText(target, kCodeunit, start, finish, outValue);
}

void ZRCodeunitStoreCodeunitRangeOf(ZRStringRef value, int32_t start, int32_t finish, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kCodeunit, start, finish, target);
}

void ZRCodeunitFetchFirstCodeunitOf(ZRStringRef target, ZRStringRef* outValue)
{
    ZRLibraryFetchText(target, kCodeunit, 1, 1, outValue);
}

void ZRCodeunitFetchLastCodeunitOf(ZRStringRef target, ZRStringRef* outValue)
{
    // Negative indexes count from the end, so -1 reaches the last unit without asking for the
    // length first.
    ZRLibraryFetchText(target, kCodeunit, -1, -1, outValue);
}

void ZRCodeunitStoreFirstCodeunitOf(ZRStringRef value, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kCodeunit, 1, 1, target);
}

void ZRCodeunitStoreLastCodeunitOf(ZRStringRef value, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kCodeunit, -1, -1, target);
}

void ZRCodeunitExecDeleteCodeunitOf(int32_t index, ZRStringRef* target)
{
    // A null value is what turns a store into a deletion, so deleting resolves its indexes the
    // same way as storing.
    ZRLibraryStoreText(nullptr, kCodeunit, index, index, target);
}

void ZRCodeunitExecDeleteCodeunitRangeOf(int32_t start, int32_t finish, ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kCodeunit, start, finish, target);
}

void ZRCodeunitExecDeleteFirstCodeunitOf(ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kCodeunit, 1, 1, target);
}

void ZRCodeunitExecDeleteLastCodeunitOf(ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kCodeunit, -1, -1, target);
}

void ZRCodeunitEvalOffsetOfCodeunits(bool isLast, ZRStringRef needle, ZRStringRef target, uint32_t* outOffset)
{
    // A search of the whole string has no anchor index; the 0 only fills the parameter.
    ZRLibraryTextOffset(kCodeunit, isLast, needle, ZRLibrarySearchPart::kWhole, 0, target, outOffset);
}

void ZRCodeunitEvalOffsetOfCodeunitsAfter(bool isLast, ZRStringRef needle, int32_t after, ZRStringRef target,
                                          uint32_t* outOffset)
{
    ZRLibraryTextOffset(kCodeunit, isLast, needle, ZRLibrarySearchPart::kAfter, after, target, outOffset);
}

void ZRCodeunitEvalOffsetOfCodeunitsBefore(bool isLast, ZRStringRef needle, int32_t before, ZRStringRef target,
                                           uint32_t* outOffset)
{
    ZRLibraryTextOffset(kCodeunit, isLast, needle, ZRLibrarySearchPart::kBefore, before, target, outOffset);
}

// Takes an offset and a length rather than a module-language index, and gets the answer as a
// return value, unlike the three searches above.
void ZRCodeunitEvalOffsetOfCodeunitsInRange(bool isLast, ZRStringRef needle, ZRStringRef string, ZRRange range,
                                            uint32_t* outOffset)
{
    *outOffset = ZRLibraryTextOffsetInRange(kCodeunit, isLast, needle, string, range);
}

void ZRCodeunitEvalContains(ZRStringRef source, ZRStringRef needle, bool* outResult)
{
    *outResult = ZRStringContains(source, needle, kZRStringOptionExact);
}

void ZRCodeunitEvalBeginsWith(ZRStringRef source, ZRStringRef needle, bool* outResult)
{
    *outResult = ZRStringBeginsWith(source, needle, kZRStringOptionExact, nullptr);
}

void ZRCodeunitEvalEndsWith(ZRStringRef source, ZRStringRef needle, bool* outResult)
{
    *outResult = ZRStringEndsWith(source, needle, kZRStringOptionExact, nullptr);
}

// The iterator holds the offset of the next unit, so it must be 0 before the first call. For "ab"
// the calls yield "a", then "b", then false with the iterator at 2.
bool ZRCodeunitRepeatForEachCodeunit(uintptr_t* iterator, ZRStringRef* outIterand, ZRStringRef container)
{
    uintptr_t index = *iterator;
    // An empty container ends here on the first call.
    if (index >= ZRStringGetLength(container))
        return false;
    // The iterator moves on only after a successful copy. A failed copy also returns false, just
    // as the end of the string does, but leaves the iterator below the length.
    if (!ZRStringCopySubstring(container, {uint32_t(index), 1}, outIterand))
        return false;
    *iterator = index + 1;
    return true;
}
