// Helpers shared by the foundation's ICU wrappers: turning an ICU failure into the pending error,
// and reading code points out of UTF-16 runs. ICU lengths are signed 32-bit, so every run handed to
// ICU is checked against that limit first.
#pragma once
#include <unicode/utypes.h>

#include <climits>
#include <cstdint>

#include "foundation/memory.h"

// Raises the foundation error for a failed ICU status: out-of-memory for ICU's allocation failure,
// the generic error naming the status for any other. Returns false.
bool ZRUnicodeThrowICUError(UErrorCode status);
// Frees the block of texts kept by ZRUnicodeGetPropertyOfChars (at finish).
void ZRUnicodeReleasePropertyTexts();
// Raises the generic error for a text longer than ICU's signed lengths allow. Returns false.
bool ZRUnicodeThrowTextTooLong();
// True when count fits ICU's signed lengths; otherwise raises that error and returns false.
inline bool ZRUnicodeCheckICULength(uint32_t count)
{
    return count <= uint32_t(INT32_MAX) || ZRUnicodeThrowTextTooLong();
}

// The code point at index (index < count) and the number of units it takes: a high surrogate
// followed by a low one is joined, any other unit stands alone.
inline char32_t ZRUnicodeCodepointAt(const char16_t* units, uint32_t count, uint32_t index, uint32_t* length)
{
    char32_t unit = units[index];
    if ((unit & 0xFC00) == 0xD800 && index + 1 < count && (units[index + 1] & 0xFC00) == 0xDC00) {
        *length = 2;
        return 0x10000 + ((unit - 0xD800) << 10) + (units[index + 1] - 0xDC00);
    }
    *length = 1;
    return unit;
}

// The code point ending just before index (0 < index <= count) and the number of units it takes.
inline char32_t ZRUnicodeCodepointBefore(const char16_t* units, uint32_t index, uint32_t* length)
{
    char32_t unit = units[index - 1];
    if ((unit & 0xFC00) == 0xDC00 && index >= 2 && (units[index - 2] & 0xFC00) == 0xD800) {
        *length = 2;
        return 0x10000 + ((char32_t(units[index - 2]) - 0xD800) << 10) + (unit - 0xDC00);
    }
    *length = 1;
    return unit;
}

// Runs an ICU function that writes a result of units (UTF-16, or bytes for a converter) into
// (destination, capacity) and returns the length it needs, into a new block made by the
// foundation's allocator: first at guess units, then once more at the exact size when ICU asks for
// more room. On success *out holds the result with a zero unit after it that *outCount excludes;
// the caller frees it with ZRMemoryDeallocate.
template <typename Transform, typename Unit>
bool ZRUnicodeTransformIntoNewArray(uint32_t guess, Transform transform, Unit** out, uint32_t* outCount)
{
    int32_t capacity = int32_t(guess > uint32_t(INT32_MAX) - 1 ? INT32_MAX : guess + 1);
    for (;;) {
        void* block;
        if (!ZRMemoryAllocate(size_t(capacity) * sizeof(Unit), &block))
            return false;
        Unit* result = static_cast<Unit*>(block);
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = transform(result, capacity, &status);
        if (U_SUCCESS(status) && length < capacity) {
            result[length] = 0;
            *out = result;
            *outCount = uint32_t(length);
            return true;
        }
        ZRMemoryDeallocate(result);
        if (status != U_BUFFER_OVERFLOW_ERROR && status != U_STRING_NOT_TERMINATED_WARNING)
            return ZRUnicodeThrowICUError(U_FAILURE(status) ? status : U_INTERNAL_PROGRAM_ERROR);
        if (length >= INT32_MAX)
            return ZRUnicodeThrowICUError(U_INDEX_OUTOFBOUNDS_ERROR);
        capacity = length + 1;
    }
}
