// Reading strings: predicates on the storage flags, lengths, units and characters, the pointers
// lent into a string's storage, and the cached number. Lending native text of a string that has
// characters without a native form never rewrites the string: the lossy form is a separate buffer
// kept with the string until it changes or ends.
#include <cstring>

#include "foundation/memory.h"
#include "native_charset_private.h"
#include "string_private.h"
#include "string_unicode_private.h"

namespace {

// ZRStringGetCharPtr lends this single zero unit for an empty native string, because a null result
// there means that widening failed.
constexpr char16_t kNoUnits[1] = {0};

// The lossy native form kept with a UTF-16 record that failed to narrow: a 32-bit count, then
// the characters and a zero.
const char* LossyNative(ZRStringRecord* string, uint32_t* outLength)
{
    // Built on the first request and reused afterwards. A failed attempt leaves m_nativeCopy null,
    // so the next call tries again.
    if (string->m_nativeCopy == nullptr) {
        char* chars;
        uint32_t count;
        if (!ZRUnicodeNarrowLossy(string->m_units, string->m_length, &chars, &count))
            return nullptr;
        void* block;
        // One block holds everything: three characters take 4 + 3 + 1 = 8 bytes, and the pointer
        // lent out starts 4 bytes in.
        if (!ZRMemoryAllocate(sizeof(uint32_t) + size_t(count) + 1, &block)) {
            ZRMemoryDeallocate(chars);
            return nullptr;
        }
        std::memcpy(block, &count, sizeof(uint32_t));
        std::memcpy(static_cast<char*>(block) + sizeof(uint32_t), chars, size_t(count) + 1);
        ZRMemoryDeallocate(chars);
        string->m_nativeCopy = static_cast<char*>(block);
    }
    std::memcpy(outLength, string->m_nativeCopy, sizeof(uint32_t));
    return string->m_nativeCopy + sizeof(uint32_t);
}

}  // namespace

bool ZRStringIsMutable(ZRStringRef string)
{
    return ZRStringHasFlag(ZRStringRecordOf(string), kZRStringFlagMutable);
}

bool ZRStringIsEmpty(ZRStringRef string)
{
    // Null counts as empty, and is tested first so that it is never resolved.
    return string == nullptr || ZRStringResolved(string)->m_length == 0;
}

bool ZRStringIsNative(ZRStringRef string)
{
    return ZRStringRecordIsNative(ZRStringResolved(string));
}

// Reads the flag as it stands, without the ZRStringCheck call that ZRStringCantBeEqualToNative
// makes before reading the same one.
bool ZRStringCanBeNative(ZRStringRef string)
{
    ZRStringRecord* record = ZRStringResolved(string);
    return ZRStringRecordIsNative(record) || ZRStringHasFlag(record, kZRStringFlagCanBeNative);
}

// Sets one flag that a later change takes away: MapCase clears it after every successful mapping,
// even one that altered no character. ZRStringIsUnchangedSinceWatch only looks whether it is still
// there.
void ZRStringWatch(ZRStringRef string)
{
    ZRStringRecordOf(string)->m_flags |= kZRStringFlagWatched;
}

bool ZRStringIsUnchangedSinceWatch(ZRStringRef string)
{
    return ZRStringHasFlag(ZRStringRecordOf(string), kZRStringFlagWatched);
}

bool ZRStringIsBasic(ZRStringRef string)
{
    // MapCase drops the scanned flag after a change, so the check has to run before the flag is
    // read, here and in ZRStringIsTrivial.
    ZRStringCheck(string);
    ZRStringRecord* record = ZRStringResolved(string);
    return ZRStringRecordIsNative(record) || ZRStringHasFlag(record, kZRStringFlagBasic);
}

bool ZRStringIsTrivial(ZRStringRef string)
{
    ZRStringCheck(string);
    ZRStringRecord* record = ZRStringResolved(string);
    return ZRStringRecordIsNative(record) || ZRStringHasFlag(record, kZRStringFlagTrivial);
}

// Accepts only the plain decimal spelling: "0", "-12" and also "-0" pass, while "+5" and "007"
// fail. The number of digits is not limited, so a true result does not promise that the value fits
// an integer type.
bool ZRStringIsInteger(ZRStringRef string)
{
    ZRStringText text = ZRStringGetText(string);
    uint32_t start = text.m_length > 0 && ZRStringTextUnitAt(text, 0) == '-' ? 1 : 0;
    // Catches the empty text (0 == 0) and a lone minus (1 == 1), leaving at least one unit to read
    // at start.
    if (start == text.m_length)
        return false;
    if (ZRStringTextUnitAt(text, start) == '0' && text.m_length > start + 1)
        return false;
    for (uint32_t i = start; i < text.m_length; ++i) {
        char16_t unit = ZRStringTextUnitAt(text, i);
        if (unit < '0' || unit > '9')
            return false;
    }
    return true;
}

uint32_t ZRStringGetLength(ZRStringRef string)
{
    return ZRStringResolved(string)->m_length;
}

// Non-empty native text is converted to UTF-16 for good, so ZRStringGetNativeCharPtr returns null
// for the string afterwards.
const char16_t* ZRStringGetCharPtr(ZRStringRef string)
{
    if (ZRStringIsNative(string)) {
        if (ZRStringGetLength(string) == 0)
            return kNoUnits;  // the constant empty string stays native
        if (!ZRStringWidenInPlace(ZRStringRecordOf(string)))
            return nullptr;
    }
    return ZRStringResolved(string)->m_units;
}

// Never converts: null means that the text is stored as UTF-16, not that something failed.
const char* ZRStringGetNativeCharPtr(ZRStringRef string)
{
    ZRStringRecord* record = ZRStringResolved(string);
    return ZRStringRecordIsNative(record) ? record->m_native : nullptr;
}

// Null means failure and leaves outLength unwritten. A narrowing that succeeds but reports
// narrowed as false is no failure: the text stays UTF-16 and the lossy copy is lent instead.
const char* ZRStringGetNativeCharPtrAndLength(ZRStringRef string, uint32_t* outLength)
{
    bool narrowed;
    if (!ZRStringNarrowInPlace(ZRStringRecordOf(string), &narrowed))
        return nullptr;
    // Resolved only after the narrowing, so that the pointer and length describe the storage it
    // left behind.
    ZRStringRecord* record = ZRStringResolved(string);
    if (!narrowed)
        return LossyNative(record, outLength);
    *outLength = record->m_length;
    return record->m_native;
}

const char* ZRStringGetCString(ZRStringRef string)
{
    uint32_t length;
    return string != nullptr ? ZRStringGetNativeCharPtrAndLength(string, &length) : nullptr;
}

bool ZRStringNativize(ZRStringRef string)
{
    bool narrowed;
    // Success of the call is not enough, since text without a full native form also succeeds, with
    // narrowed left false.
    return ZRStringNarrowInPlace(ZRStringRecordOf(string), &narrowed) && narrowed;
}

char16_t ZRStringGetCharAtIndex(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    // An index past the end gives 0, which a zero character in the text gives too; only the length
    // tells them apart.
    return index < text.m_length ? ZRStringTextUnitAt(text, index) : 0;
}

char ZRStringGetNativeCharAtIndex(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    if (index >= text.m_length)
        return 0;
    return text.m_native ? text.Native()[index] : char(ZRUnicodeCharToNative(text.Units()[index]));
}

uint32_t ZRStringGetCodepointAtIndex(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    if (index >= text.m_length)
        return 0;
    char16_t unit = ZRStringTextUnitAt(text, index);
    // The index is already below the length, so index + 1 cannot wrap. An unpaired surrogate, or
    // an index at the low half of a pair, yields that unit unchanged.
    if (!text.m_native && ZRUnicodeIsHighSurrogate(unit) && index + 1 < text.m_length &&
        ZRUnicodeIsLowSurrogate(text.Units()[index + 1]))
        return ZRStringSurrogatesToCodepoint(unit, text.Units()[index + 1]);
    return unit;
}

// The buffer needs room for the clamped range, whose length is returned. The UTF-16 branch copies
// just those units and adds no terminating zero.
uint32_t ZRStringGetChars(ZRStringRef string, ZRRange range, char16_t* buffer)
{
    ZRStringText text = ZRStringGetText(string);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    if (text.m_native)
        ZRNativeCharsToUnicode(text.Native() + clamped.offset, clamped.length, buffer);
    else
        std::memcpy(buffer, text.Units() + clamped.offset, size_t(clamped.length) * sizeof(char16_t));
    return clamped.length;
}

uint32_t ZRStringGetNativeChars(ZRStringRef string, ZRRange range, char* buffer)
{
    ZRStringText text = ZRStringGetText(string);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    if (text.m_native)
        std::memcpy(buffer, text.Native() + clamped.offset, clamped.length);
    else
        ZRUnicodeCharsToNative(text.Units() + clamped.offset, clamped.length, buffer, '?');
    return clamped.length;
}

uint32_t ZRStringSurrogatesToCodepoint(char16_t high, char16_t low)
{
    // Adding 0x40 before the shift supplies the 0x10000 offset: 0xD83D and 0xDE00 give (0x3D +
    // 0x40) << 10 = 0x1F400, then | 0x200 = 0x1F600. The masks hide wrong input, so callers test
    // both halves first.
    return ((uint32_t(high & 0x3FF) + 0x40) << 10) | (low & 0x3FF);
}

uint32_t ZRStringCodepointToSurrogates(uint32_t codepoint, char16_t* outUnits)
{
    if (codepoint < 0x10000) {
        outUnits[0] = char16_t(codepoint);
        return 1;
    }
    // 0xD7C0 is 0xD800 less the 0x40 that the offset adds: 0x1F600 >> 10 is 0x7D, giving 0xD83D.
    // Values above 0x10FFFF would run past the high surrogates.
    outUnits[0] = char16_t(0xD7C0 + (codepoint >> 10));
    outUnits[1] = char16_t(0xDC00 | (codepoint & 0x3FF));
    return 2;
}

bool ZRStringIsValidSurrogatePair(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    // The sum is 64-bit because the index is still unchecked: 0xFFFFFFFF + 1 in 32 bits would wrap
    // to 0 and pass.
    return !text.m_native && uint64_t(index) + 1 < text.m_length && ZRUnicodeIsHighSurrogate(text.Units()[index]) &&
           ZRUnicodeIsLowSurrogate(text.Units()[index + 1]);
}

bool ZRStringSetNumericValue(ZRStringRef string, double number)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    // A mutable string is refused unless it is indirect; then the number goes into the resolved
    // record, where ZRStringGetNumericValue looks for it.
    if (ZRStringHasFlag(record, kZRStringFlagMutable) && !ZRStringHasFlag(record, kZRStringFlagIndirect))
        return false;
    ZRStringRecord* holder = ZRStringResolved(string);
    holder->m_number = number;
    // The mark flag is cleared in the same step, so the two flags are never left set together
    // here.
    holder->m_flags = (holder->m_flags & ~kZRStringFlagHasMark) | kZRStringFlagHasNumber;
    return true;
}

bool ZRStringGetNumericValue(ZRStringRef string, double* outNumber)
{
    ZRStringRecord* holder = ZRStringResolved(string);
    if (!ZRStringHasFlag(holder, kZRStringFlagHasNumber))
        return false;
    *outNumber = holder->m_number;
    return true;
}
