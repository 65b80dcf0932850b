// Changing mutable strings: adding units or native characters at a position, and the append,
// prepend and insert families built on it. A native string stays native while every new unit has a native form and
// is widened once, at the first that has none. The claim bits stay true: a UTF-16 string keeps
// its claims only when it could be native before and every new unit has a native form.
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "native_charset_private.h"
#include "foundation/string_mutation.h"
#include "string_private.h"

namespace {

// An index past every text: the end.
constexpr uint32_t kZRStringEnd = 0xFFFFFFFFu;

bool AllHaveNativeForm(const char16_t* chars, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (!ZRUnicodeCharMapToNative(chars[i], &byte))
            return false;
    }
    return true;
}

// True when the run lies in the buffer holding the string's text, which the change may move (an
// indirect string may take that buffer over).
bool Overlaps(ZRStringRecord* record, const void* chars, size_t bytes)
{
    const ZRStringRecord* string = ZRStringResolved(record);
    size_t unit = ZRStringRecordIsNative(string) ? sizeof(char) : sizeof(char16_t);
    const char* begin = string->m_native;
    const char* end = begin + (size_t(string->m_length) + 1) * unit;
    const char* p = static_cast<const char*>(chars);
    return p < end && p + bytes > begin;
}

// Runs insert over a private copy of the run when the run lies in the string's own buffer.
template <typename Unit, typename Insert>
bool WithOwnCopy(ZRStringRecord* string, const Unit* chars, uint32_t count, Insert insert)
{
    if (!Overlaps(string, chars, size_t(count) * sizeof(Unit)))
        return insert(chars);
    void* copy;
    if (!ZRMemoryAllocateCopy(chars, size_t(count) * sizeof(Unit), &copy))
        return false;
    bool done = insert(static_cast<const Unit*>(copy));
    ZRMemoryDeallocate(copy);
    return done;
}

bool InsertText(ZRStringRecord* string, uint32_t index, const ZRStringText& text)
{
    return text.m_native ? ZRStringInsertNativeChars(string, index, text.Native(), text.m_length)
                         : ZRStringInsertChars(string, index, text.Units(), text.m_length);
}

// Inserts the clamped range of other at index (clamped to the length).
bool InsertSubstring(ZRStringRef string, uint32_t index, ZRStringRef other, ZRRange range)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    ZRAutoRef<ZRStringRef> own;
    if (other == string) {
        // The text must not change under the insertion, so work from an immutable copy.
        if (!ZRStringCopySubstring(string, range, own.Out()))
            return false;
        other = own.Get();
        range = {0, 0xFFFFFFFFu};
    }
    ZRStringText text = ZRStringGetText(other);
    ZRStringText slice = ZRStringTextSlice(text, ZRRangeClamp(range, text.m_length));
    if (!ZRStringWillChange(record))
        return false;
    return InsertText(record, index < record->m_length ? index : record->m_length, slice);
}

uint32_t Clamped(ZRStringRef string, uint32_t index)
{
    uint32_t length = ZRStringGetLength(string);
    return index < length ? index : length;
}

}  // namespace

bool ZRStringInsertChars(ZRStringRecord* string, uint32_t index, const char16_t* chars, uint32_t count)
{
    if (count == 0)
        return true;
    return WithOwnCopy(string, chars, count, [&](const char16_t* units) {
        if (!ZRStringWillChange(string))
            return false;
        bool native = AllHaveNativeForm(units, count);
        if (ZRStringRecordIsNative(string)) {
            if (native) {
                if (!ZRStringMakeRoom(string, index, count))
                    return false;
                ZRUnicodeCharsToNative(units, count, string->m_native + index, '?');
                string->m_flags = (string->m_flags & ~(kZRStringFlagScanned | kZRStringFlagWatched)) | kZRStringClaims;
                return true;
            }
            if (!ZRStringWidenInPlace(string))
                return false;
        }
        bool claims = native && ZRStringHasFlag(string, kZRStringFlagCanBeNative);
        if (!ZRStringMakeRoom(string, index, count))
            return false;
        std::memcpy(string->m_units + index, units, size_t(count) * sizeof(char16_t));
        string->m_flags &= ~(kZRStringFlagScanned | kZRStringFlagWatched | kZRStringClaims);
        if (claims)
            string->m_flags |= kZRStringClaims;
        return true;
    });
}

bool ZRStringInsertNativeChars(ZRStringRecord* string, uint32_t index, const char* chars, uint32_t count)
{
    if (count == 0)
        return true;
    return WithOwnCopy(string, chars, count, [&](const char* native) {
        if (!ZRStringWillChange(string) || !ZRStringMakeRoom(string, index, count))
            return false;
        if (ZRStringRecordIsNative(string)) {
            std::memcpy(string->m_native + index, native, count);
            string->m_flags |= kZRStringClaims;
        } else {
            ZRNativeCharsToUnicode(native, count, string->m_units + index);
        }
        string->m_flags &= ~(kZRStringFlagScanned | kZRStringFlagWatched);
        return true;
    });
}

bool ZRStringAppend(ZRStringRef string, ZRStringRef other)
{
    // The common growing append: native text onto a native string of its own with room to spare,
    // with nothing cached to drop, goes in with one copy.
    ZRStringRecord* record = ZRStringRecordOf(string);
    if (other != string && (record->m_flags & (kZRStringFlagIndirect | kZRStringFlagUnicode)) == 0 &&
        record->m_nativeCopy == nullptr) {
        ZRStringText text = ZRStringGetText(other);
        uint64_t length = uint64_t(record->m_length) + text.m_length;
        if (text.m_native && length < record->m_capacity) {
            std::memcpy(record->m_native + record->m_length, text.m_chars, text.m_length);
            record->m_native[length] = 0;
            record->m_length = uint32_t(length);
            if (text.m_length != 0)
                record->m_flags = (record->m_flags & ~(kZRStringFlagScanned | kZRStringFlagHasNumber | kZRStringFlagWatched)) |
                                 kZRStringClaims;
            return true;
        }
    }
    return InsertSubstring(string, kZRStringEnd, other, {0, 0xFFFFFFFFu});
}

bool ZRStringAppendSubstring(ZRStringRef string, ZRStringRef other, ZRRange range)
{
    return InsertSubstring(string, kZRStringEnd, other, range);
}

bool ZRStringAppendChars(ZRStringRef string, const char16_t* chars, uint32_t count)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    return ZRStringInsertChars(record, ZRStringGetLength(string), chars, count);
}

bool ZRStringAppendNativeChars(ZRStringRef string, const char* chars, uint32_t count)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    return ZRStringInsertNativeChars(record, ZRStringGetLength(string), chars, count);
}

bool ZRStringAppendChar(ZRStringRef string, char16_t unit)
{
    return ZRStringAppendChars(string, &unit, 1);
}

bool ZRStringAppendNativeChar(ZRStringRef string, char character)
{
    return ZRStringAppendNativeChars(string, &character, 1);
}

bool ZRStringAppendCodepoint(ZRStringRef string, uint32_t codepoint)
{
    char16_t units[2];
    uint32_t count = ZRStringCodepointToSurrogates(codepoint <= 0x10FFFF ? codepoint : 0xFFFD, units);
    return ZRStringAppendChars(string, units, count);
}

bool ZRStringPrepend(ZRStringRef string, ZRStringRef other)
{
    return InsertSubstring(string, 0, other, {0, 0xFFFFFFFFu});
}

bool ZRStringPrependSubstring(ZRStringRef string, ZRStringRef other, ZRRange range)
{
    return InsertSubstring(string, 0, other, range);
}

bool ZRStringPrependChars(ZRStringRef string, const char16_t* chars, uint32_t count)
{
    return ZRStringInsertChars(ZRStringRecordOf(string), 0, chars, count);
}

bool ZRStringPrependNativeChars(ZRStringRef string, const char* chars, uint32_t count)
{
    return ZRStringInsertNativeChars(ZRStringRecordOf(string), 0, chars, count);
}

bool ZRStringPrependChar(ZRStringRef string, char16_t unit)
{
    return ZRStringPrependChars(string, &unit, 1);
}

bool ZRStringPrependNativeChar(ZRStringRef string, char character)
{
    return ZRStringPrependNativeChars(string, &character, 1);
}

bool ZRStringPrependCodepoint(ZRStringRef string, uint32_t codepoint)
{
    return ZRStringInsertCodepoint(string, 0, codepoint);
}

bool ZRStringInsert(ZRStringRef string, uint32_t index, ZRStringRef other)
{
    return InsertSubstring(string, index, other, {0, 0xFFFFFFFFu});
}

bool ZRStringInsertSubstring(ZRStringRef string, uint32_t index, ZRStringRef other, ZRRange range)
{
    return InsertSubstring(string, index, other, range);
}

bool ZRStringInsertChars(ZRStringRef string, uint32_t index, const char16_t* chars, uint32_t count)
{
    return ZRStringInsertChars(ZRStringRecordOf(string), Clamped(string, index), chars, count);
}

bool ZRStringInsertNativeChars(ZRStringRef string, uint32_t index, const char* chars, uint32_t count)
{
    return ZRStringInsertNativeChars(ZRStringRecordOf(string), Clamped(string, index), chars, count);
}

bool ZRStringInsertChar(ZRStringRef string, uint32_t index, char16_t unit)
{
    return ZRStringInsertChars(string, index, &unit, 1);
}

bool ZRStringInsertNativeChar(ZRStringRef string, uint32_t index, char character)
{
    return ZRStringInsertNativeChars(string, index, &character, 1);
}

bool ZRStringInsertCodepoint(ZRStringRef string, uint32_t index, uint32_t codepoint)
{
    char16_t units[2];
    uint32_t count = ZRStringCodepointToSurrogates(codepoint <= 0x10FFFF ? codepoint : 0xFFFD, units);
    return ZRStringInsertChars(string, index, units, count);
}
