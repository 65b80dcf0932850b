// Find-and-replace in mutable strings. The result is built in one pass, from the text as it
// stands, into a new buffer that replaces the old text only at the end: a failure leaves the old
// text, and text shared with copies is read where it is instead of being copied first. Native text with a
// native pattern and replacement is counted first and written into a buffer of exactly the right
// size; a one-byte replacement of a byte is made in place. Every other case works in UTF-16, where
// a match's length in the text (which folding and normalisation may make differ from the
// pattern's) says where the search goes on.
#include <algorithm>
#include <cassert>
#include <optional>

#include "filtered_compare_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string_mutation.h"
#include "native_search_private.h"
#include "string_edit_private.h"
#include "string_search_private.h"
#include "text_filter_private.h"

namespace {

bool NativeByteReplace(ZRStringRecord* string, uint8_t pattern, uint8_t replacement, bool caseless)
{
    uint8_t folded = ZRNativeCharLowercase(pattern);
    caseless = caseless && ZRNativeCharIsCased(pattern);
    for (uint32_t i = 0; i < string->m_length; ++i) {
        uint8_t byte = uint8_t(string->m_native[i]);
        if (byte == pattern || (caseless && ZRNativeCharLowercase(byte) == folded))
            string->m_native[i] = char(replacement);
    }
    string->m_flags = (string->m_flags & ~(kZRStringFlagScanned | kZRStringFlagWatched)) | kZRStringClaims;
    return true;
}

// Builds the replaced text of a native string from its text as it stands (shared or not) and
// hands it to the string, so the old text is never copied first.
bool NativeReplace(ZRStringRecord* string, const ZRStringText& text, const ZRStringText& pattern,
                   const ZRStringText& replacement, bool caseless)
{
    const char* chars = text.Native();
    uint32_t occurrences = ZRNativeCount(chars, text.m_length, pattern.Native(), pattern.m_length, caseless);
    if (occurrences == 0)
        return true;
    int64_t length = int64_t(text.m_length) + int64_t(occurrences) * (int64_t(replacement.m_length) - pattern.m_length);
    if (length > kZRStringMaxLength)
        return ZRErrorThrowOutOfMemory();
    uint32_t capacity = ZRStringComputeCapacity(uint64_t(length), false);
    char* out;
    if (!ZRMemoryAllocate(capacity, reinterpret_cast<void**>(&out)))
        return false;
    char* write = out;
    for (uint32_t from = 0, offset; from <= text.m_length; from += offset + pattern.m_length) {
        if (!ZRNativeFind(chars + from, text.m_length - from, pattern.Native(), pattern.m_length, caseless,
                          &offset)) {
            std::memcpy(write, chars + from, text.m_length - from);
            write += text.m_length - from;
            break;
        }
        std::memcpy(write, chars + from, offset);
        std::memcpy(write + offset, replacement.Native(), replacement.m_length);
        write += offset + replacement.m_length;
    }
    *write = 0;
    ZRStringAdoptBuffer(string, out, uint32_t(length), capacity, false);
    string->m_flags = (string->m_flags & ~(kZRStringFlagScanned | kZRStringFlagWatched)) | kZRStringClaims;
    return true;
}

// UTF-16 units growing by doubling (from 4096 at least), for a result whose length the search
// decides.
class UnitWriter {
public:
    UnitWriter() = default;
    UnitWriter(const UnitWriter&) = delete;
    UnitWriter& operator=(const UnitWriter&) = delete;
    ~UnitWriter() { ZRMemoryDeallocate(m_units); }

    // Makes room for count units in all.
    bool Reserve(uint64_t count) { return count <= m_capacity || Grow(count); }
    // Appends the text (native characters widened), keeping room for a terminator.
    bool Append(const ZRStringText& text)
    {
        uint64_t needed = uint64_t(m_length) + text.m_length + 1;
        if (needed > m_capacity && !Grow(needed))
            return false;
        if (text.m_native)
            ZRNativeCharsToUnicode(text.Native(), text.m_length, m_units + m_length);
        else
            std::memcpy(m_units + m_length, text.m_chars, size_t(text.m_length) * sizeof(char16_t));
        m_length += text.m_length;
        m_units[m_length] = 0;
        return true;
    }
    // Hands the units to the string.
    void MoveTo(ZRStringRecord* string)
    {
        ZRStringAdoptBuffer(string, m_units, m_length, m_capacity, true);
        m_units = nullptr;
    }

private:
    bool Grow(uint64_t needed)
    {
        if (needed > uint64_t(kZRStringMaxLength) + 1)
            return ZRErrorThrowOutOfMemory();
        uint64_t capacity = m_capacity == 0 ? std::max<uint64_t>(needed, 4096) : m_capacity;
        while (capacity < needed)
            capacity *= 2;
        if (capacity > uint64_t(kZRStringMaxLength) + 1)
            capacity = uint64_t(kZRStringMaxLength) + 1;
        void* grown;
        if (!ZRMemoryReallocate(m_units, size_t(capacity) * sizeof(char16_t), &grown))
            return false;
        m_units = static_cast<char16_t*>(grown);
        m_capacity = uint32_t(capacity);
        return true;
    }

    char16_t* m_units = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
};

// Builds the replaced text in UTF-16 from the string's text as it stands, in either storage.
bool GeneralReplace(ZRStringRecord* string, const ZRStringText& text, const ZRStringText& pattern,
                    ZRStringRef replacement, ZRStringOptions options)
{
    ZRStringRecord* holder = ZRStringResolved(string);
    ZRStringWriteClaims claims{ZRStringCanBeNative(replacement),
                               text.m_native || ZRStringHasFlag(holder, kZRStringFlagCanBeNative)};
    // A one-unit pattern below 'A' has no case: it is found unit by unit, as the searches find it.
    options = ZRStringFindOptions(pattern, options);
    ZRStringText with = ZRStringGetText(replacement);
    UnitWriter writer;
    uint32_t from = 0;
    bool replaced = false;
    // Most replacements leave the length about as it was: start there rather than grow to it.
    uint64_t estimate = uint64_t(text.m_length) + (with.m_length > pattern.m_length ? text.m_length / 8 : 0) + 1;
    // Where every unit is a position of its own the search needs no filter chain; elsewhere one
    // chain reads the whole text rather than one built, and read ahead, at every occurrence.
    ZRSimpleUnitSearch simple;
    bool isSimple = simple.Prepare(text, pattern, options);
    std::optional<ZRUnicodeOccurrences> occurrences;
    if (!isSimple)
        occurrences.emplace(text, pattern, options);
    for (ZRRange found; from < text.m_length; from = found.offset + found.length) {
        if (isSimple ? !simple.Find(from, &found) : !occurrences->Next(&found))
            break;
        assert(found.length > 0);  // a match covers at least one code point
        if (!replaced && !writer.Reserve(estimate))
            return false;
        if (!writer.Append(ZRStringTextSlice(text, {from, found.offset - from})) || !writer.Append(with))
            return false;
        replaced = true;
    }
    if (!replaced)
        return true;
    if (!writer.Append(ZRStringTextSlice(text, {from, text.m_length - from})))
        return false;
    writer.MoveTo(string);
    ZRStringDidWrite(string, claims);
    return true;
}

bool IsSurrogate(uint32_t codepoint)
{
    return codepoint - 0xD800u < 0x800u;
}

}  // namespace

bool ZRStringFindAndReplace(ZRStringRef string, ZRStringRef pattern, ZRStringRef replacement, ZRStringOptions options)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    ZRAutoRef<ZRStringRef> ownPattern, ownReplacement;
    if (pattern == string) {
        if (!ZRStringCopy(string, ownPattern.Out()))
            return false;
        pattern = ownPattern.Get();
    }
    if (replacement == string) {
        if (!ZRStringCopy(string, ownReplacement.Out()))
            return false;
        replacement = ownReplacement.Get();
    }
    ZRStringText needle = ZRStringGetText(pattern);
    if (needle.m_length == 0)
        return true;
    ZRStringText text = ZRStringGetText(string);
    if (text.m_native && ZRStringCantBeEqualToNative(pattern, options))
        return true;
    ZRStringText with = ZRStringGetText(replacement);
    bool caseless = ZRStringOptionsCaseless(options);
    if (!text.m_native || !needle.m_native || !with.m_native)
        return GeneralReplace(record, text, needle, replacement, options);
    if (needle.m_length == 1 && with.m_length == 1)
        return ZRStringWillChange(record) &&
               NativeByteReplace(record, uint8_t(needle.Native()[0]), uint8_t(with.Native()[0]), caseless);
    return NativeReplace(record, text, needle, with, caseless);
}

bool ZRStringFindAndReplaceChar(ZRStringRef string, uint32_t pattern, uint32_t replacement, ZRStringOptions options)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    // Surrogates are left to the general way, which never splits a pair.
    bool inPlace = options == kZRStringOptionExact && pattern < 0x10000 && replacement < 0x10000 &&
                   !IsSurrogate(pattern) && !IsSurrogate(replacement);
    uint8_t from, to;
    if (inPlace && ZRStringRecordIsNative(ZRStringResolved(string))) {
        inPlace = ZRUnicodeCharMapToNative(char16_t(pattern), &from) &&
                  ZRUnicodeCharMapToNative(char16_t(replacement), &to);
        if (inPlace)
            return ZRStringWillChange(record) && NativeByteReplace(record, from, to, false);
    } else if (inPlace) {
        if (!ZRStringWillChange(record))
            return false;
        ZRStringWriteClaims claims{ZRUnicodeCharMapToNative(char16_t(replacement), &to),
                                   ZRStringHasFlag(record, kZRStringFlagCanBeNative)};
        for (uint32_t i = 0; i < record->m_length; ++i)
            if (record->m_units[i] == pattern)
                record->m_units[i] = char16_t(replacement);
        ZRStringDidWrite(record, claims);
        return true;
    }
    if (pattern > 0x10FFFF)
        return true;  // no text holds it
    char16_t units[2];
    ZRAutoRef<ZRStringRef> patternString, replacementString;
    return ZRStringCreateWithChars(units, ZRStringCodepointToSurrogates(pattern, units), patternString.Out()) &&
           ZRStringCreateWithChars(units,
                                   ZRStringCodepointToSurrogates(replacement <= 0x10FFFF ? replacement : 0xFFFD, units),
                                   replacementString.Out()) &&
           ZRStringFindAndReplace(string, patternString.Get(), replacementString.Get(), options);
}
