// The char module's natives: a string addressed by grapheme clusters. A char is found through the
// foundation's grapheme mapping, so "e" followed by a combining accent is one char of two code
// units; codes of chars and chars of codes work on code points.
#include <cstdint>

#include "foundation/chunk_iterator.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "foundation/unicode.h"
#include "library/library_support.h"
#include "library/text_chunks.h"
#include "modules/standard_library.h"

namespace {

constexpr ZRLibraryTextUnit kChar = ZRLibraryTextUnit::kChar;
constexpr uint32_t kHighestCode = 0x10FFFF;

uint32_t CountChars(ZRStringRef string)
{
    ZRRange chars = {};
    ZRStringUnmapGraphemeIndices(string, {0, ZRStringGetLength(string)}, &chars);
    return chars.length;
}

// Where the chars of the last string fetched by index lie. Fetching char i next to the char fetched
// before walks one char instead of the string, so a loop over the chars of a long string stays
// linear. The string is held, so the cursor can never describe another string at its address.
struct CharCursor {
    ZRStringRef string = nullptr;
    uint32_t count = 0;     // chars in the string
    uint32_t position = 0;  // a char ...
    uint32_t offset = 0;    // ... and the code unit where it starts
};
CharCursor s_cursor;

// Char index of an immutable UTF-16 string through the cursor, with the strict element rule.
void FetchCharByCursor(ZRStringRef string, int32_t index, ZRStringRef* outValue)
{
    if (s_cursor.string != string) {
        ZRValueRelease(s_cursor.string);
        s_cursor = {ZRRetain(string), CountChars(string), 0, 0};
    }
    uint32_t count = s_cursor.count;
    int64_t position = index > 0 ? int64_t(index) - 1 : int64_t(count) + index;
    if (index == 0 || position < 0 || position >= int64_t(count)) {
        ZRLibraryThrow(ZRLibraryError::kChunkIndexOutOfRange);
        return;
    }
    const char16_t* units = ZRStringGetCharPtr(string);
    uint32_t length = ZRStringGetLength(string);
    uint32_t target = uint32_t(position);
    // Walk from the nearest of the start, the cursor and the end.
    uint32_t fromCursor = target > s_cursor.position ? target - s_cursor.position : s_cursor.position - target;
    uint32_t fromEnd = count - target;
    if (target < fromCursor && target <= fromEnd) {
        s_cursor.position = 0;
        s_cursor.offset = 0;
    } else if (fromEnd < fromCursor) {
        s_cursor.position = count;
        s_cursor.offset = length;
    }
    while (s_cursor.position < target) {
        s_cursor.offset = ZRUnicodeNextGraphemeBoundary(units, length, s_cursor.offset);
        ++s_cursor.position;
    }
    while (s_cursor.position > target) {
        s_cursor.offset = ZRUnicodePreviousGraphemeBoundary(units, s_cursor.offset);
        --s_cursor.position;
    }
    uint32_t end = ZRUnicodeNextGraphemeBoundary(units, length, s_cursor.offset);
    ZRStringCopySubstring(string, {s_cursor.offset, end - s_cursor.offset}, outValue);
}

}  // namespace

void ZRCharEvalNumberOfCharsIn(ZRStringRef target, int32_t* outCount)
{
    *outCount = int32_t(CountChars(target));
}

void ZRCharFetchCharOf(int32_t index, ZRStringRef target, ZRStringRef* outValue)
{
    // Native text is one code unit per char and needs no walk.
    if (ZRStringIsNative(target) || ZRStringIsMutable(target)) {
        ZRLibraryFetchText(target, kChar, index, index, outValue);
        return;
    }
    FetchCharByCursor(target, index, outValue);
}

void ZRCharStoreCharOf(ZRStringRef value, int32_t index, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kChar, index, index, target);
}

void ZRCharFetchCharRangeOf(int32_t start, int32_t finish, ZRStringRef target, ZRStringRef* outValue)
{
    ZRLibraryFetchText(target, kChar, start, finish, outValue);
}

void ZRCharStoreCharRangeOf(ZRStringRef value, int32_t start, int32_t finish, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kChar, start, finish, target);
}

void ZRCharFetchFirstCharOf(ZRStringRef target, ZRStringRef* outValue)
{
    ZRLibraryFetchText(target, kChar, 1, 1, outValue);
}

void ZRCharFetchLastCharOf(ZRStringRef target, ZRStringRef* outValue)
{
    ZRLibraryFetchText(target, kChar, -1, -1, outValue);
}

void ZRCharStoreFirstCharOf(ZRStringRef value, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kChar, 1, 1, target);
}

void ZRCharStoreLastCharOf(ZRStringRef value, ZRStringRef* target)
{
    ZRLibraryStoreText(value, kChar, -1, -1, target);
}

void ZRCharExecDeleteCharOf(int32_t index, ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kChar, index, index, target);
}

void ZRCharExecDeleteCharRangeOf(int32_t start, int32_t finish, ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kChar, start, finish, target);
}

void ZRCharExecDeleteFirstCharOf(ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kChar, 1, 1, target);
}

void ZRCharExecDeleteLastCharOf(ZRStringRef* target)
{
    ZRLibraryStoreText(nullptr, kChar, -1, -1, target);
}

void ZRCharEvalIsAmongTheCharsOf(ZRStringRef needle, ZRStringRef string, bool* outValue)
{
    if (CountChars(needle) != 1) {
        ZRLibraryThrow(ZRLibraryError::kNeedleNotASingleChar);
        return;
    }
    ZRTextChunkIterator* iterator;
    if (!ZRChunkCreateTextChunkIterator(string, nullptr, kZRChunkTypeChar, nullptr, nullptr, kZRStringOptionExact,
                                        &iterator))
        return;
    *outValue = iterator->IsAmong(needle);
    delete iterator;
}

void ZRCharEvalOffsetOfChars(bool isLast, ZRStringRef needle, ZRStringRef target, uint32_t* outOffset)
{
    ZRLibraryTextOffset(kChar, isLast, needle, ZRLibrarySearchPart::kWhole, 0, target, outOffset);
}

void ZRCharEvalOffsetOfCharsAfter(bool isLast, ZRStringRef needle, int32_t after, ZRStringRef target,
                                  uint32_t* outOffset)
{
    ZRLibraryTextOffset(kChar, isLast, needle, ZRLibrarySearchPart::kAfter, after, target, outOffset);
}

void ZRCharEvalOffsetOfCharsBefore(bool isLast, ZRStringRef needle, int32_t before, ZRStringRef target,
                                   uint32_t* outOffset)
{
    ZRLibraryTextOffset(kChar, isLast, needle, ZRLibrarySearchPart::kBefore, before, target, outOffset);
}

void ZRCharEvalOffsetOfCharsInRange(bool isLast, ZRStringRef needle, ZRStringRef string, ZRRange range,
                                    uint32_t* outOffset)
{
    ZRRange units = {};
    if (!ZRStringMapGraphemeIndices(string, range, &units))
        return;
    *outOffset = ZRLibraryTextOffsetInRange(kChar, isLast, needle, string, units);
}

void ZRCharEvalContains(ZRStringRef first, ZRStringRef second, bool* outValue)
{
    *outValue = ZRStringContains(first, second, kZRStringOptionExact);
}

void ZRCharEvalBeginsWith(ZRStringRef first, ZRStringRef second, bool* outValue)
{
    *outValue = ZRStringBeginsWith(first, second, kZRStringOptionExact, nullptr);
}

void ZRCharEvalEndsWith(ZRStringRef first, ZRStringRef second, bool* outValue)
{
    *outValue = ZRStringEndsWith(first, second, kZRStringOptionExact, nullptr);
}

void ZRCharEvalNewlineCharacter(ZRStringRef* outValue)
{
    ZRStringFormat(outValue, "\n");
}

bool ZRCharRepeatForEachChar(uintptr_t* iterator, ZRStringRef* outIterand, ZRStringRef container)
{
    uint32_t length = ZRStringGetLength(container);
    uintptr_t offset = *iterator;
    if (offset >= length)
        return false;
    // Native text is one char per code unit; other text is walked to the next boundary.
    uint32_t next = ZRStringIsNative(container)
                        ? uint32_t(offset) + 1
                        : ZRUnicodeNextGraphemeBoundary(ZRStringGetCharPtr(container), length, uint32_t(offset));
    if (!ZRStringCopySubstring(container, {uint32_t(offset), next - uint32_t(offset)}, outIterand))
        return false;
    *iterator = next;
    return true;
}

void ZRStringExecReverseCharsOf(ZRStringRef* target)
{
    ZRStringRef reversed;
    if (ZRStringCopyReversed(*target, &reversed))
        ZRLibraryAssign(target, reversed);
}

void ZRStringEvalCodeOfChar(ZRStringRef character, uint32_t* outCode)
{
    uint32_t length = ZRStringGetLength(character);
    char16_t units[2] = {};
    if (length == 1 || length == 2)
        ZRStringGetChars(character, {0, length}, units);
    if (length == 1) {
        *outCode = units[0];
        return;
    }
    if (length == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
        *outCode = ZRStringSurrogatesToCodepoint(units[0], units[1]);
        return;
    }
    ZRLibraryThrow(ZRLibraryError::kNotASingleCodeCharacter);
}

void ZRStringEvalCharWithCode(uint32_t code, ZRStringRef* outCharacter)
{
    if (code > kHighestCode) {
        ZRLibraryThrow(ZRLibraryError::kCodeOutOfRange);
        return;
    }
    char16_t units[2];
    uint32_t count = ZRStringCodepointToSurrogates(code, units);
    ZRStringCreateWithChars(units, count, outCharacter);
}
