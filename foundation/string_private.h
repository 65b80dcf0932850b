// The string record and the storage operations the string library's files share.
//
// Invariants. The buffer holds length + 1 units: the text and one zero unit. Bits 3, 5 and 7 of
// the flags are claims: a set bit states the property, a clear one states nothing; native text
// satisfies all three. An indirect (mutable) string keeps its text in m_shared, an immutable
// string it holds one reference to, and changes nothing there: every change first resolves it.
// A string shared by other holders never gives up or moves its buffer, so pointers lent to one
// holder survive another holder's changes. An interned string is never changed nor stolen from.
// Short texts live in the record itself (m_inline): a buffer is only ever freed, resized or
// handed to another record through the functions below, which know the difference.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"
#include "native_charset_private.h"
#include "value_private.h"

enum ZRStringFlags : uint32_t {
    kZRStringFlagIndirect = 1u << 0,    // the text lives in m_shared
    kZRStringFlagMutable = 1u << 1,
    kZRStringFlagUnicode = 1u << 2,     // UTF-16 units; clear: native characters
    kZRStringFlagBasic = 1u << 3,       // claim: no surrogate pair
    kZRStringFlagScanned = 1u << 4,     // the classification scan ran since the last change
    kZRStringFlagTrivial = 1u << 5,     // claim: every unit is a character of its own
    kZRStringFlagHasNumber = 1u << 6,   // m_number holds a cached number
    kZRStringFlagCanBeNative = 1u << 7, // claim: every unit has a native form
    kZRStringFlagHasMark = 1u << 8,     // m_mark holds a character boundary (valid while scanned)
    kZRStringFlagWatched = 1u << 9,     // unchanged since ZRStringWatch: every change clears it
    kZRStringFlagRetired = 1u << 10,    // m_nativeCopy is the text's buffer in the other storage
    // With kZRStringFlagHasMark: m_mark counts code points, not characters.
    kZRStringFlagCodepointMark = 1u << 11,
};

constexpr uint32_t kZRStringClaims = kZRStringFlagBasic | kZRStringFlagTrivial | kZRStringFlagCanBeNative;

// The longest text a string may hold, in units.
constexpr uint32_t kZRStringMaxLength = 0x7FFFFFFE;
// Bytes of text (terminator included) that a record holds without a separate buffer.
constexpr size_t kZRStringInlineBytes = 16;

// The last character boundary a walk over UTF-16 text found: character m_index starts at unit
// m_unit (code point m_index, with kZRStringFlagCodepointMark). A change clears the scan and with
// it the mark, so walks that go on from where the last one stopped (a script stepping through a
// long text) cost the distance, not the whole prefix.
struct ZRStringMark {
    uint32_t m_index;
    uint32_t m_unit;
};

struct ZRStringRecord : __ZRString {
    uint32_t m_length;    // units of text
    uint32_t m_capacity;  // units the buffer holds, terminator included; 0: exactly length + 1
    union {
        char* m_native;            // native storage
        char16_t* m_units;         // UTF-16 storage
        ZRStringRecord* m_shared;  // indirect: the immutable string holding the text
    };
    union {
        double m_number;  // valid while kZRStringFlagHasNumber is set
        ZRStringMark m_mark;  // valid while kZRStringFlagHasMark and kZRStringFlagScanned are set
    };
    char* m_nativeCopy;   // lossy native form lent by the accessors (a 32-bit count, then the
                          // characters and a zero), or null; dropped on change. With
                          // kZRStringFlagRetired instead the buffer an immutable string held
                          // before its storage was converted in place (possibly m_inline)
    char m_inline[kZRStringInlineBytes];  // the buffer of a short text
};

inline ZRStringRecord* ZRStringRecordOf(ZRStringRef string)
{
    return static_cast<ZRStringRecord*>(string);
}

inline bool ZRStringHasFlag(const ZRStringRecord* string, uint32_t flag)
{
    return (string->m_flags & flag) != 0;
}

// The record that holds the text: the shared copy of an indirect string, else the string itself.
inline ZRStringRecord* ZRStringResolved(ZRStringRef string)
{
    ZRStringRecord* record = ZRStringRecordOf(string);
    return ZRStringHasFlag(record, kZRStringFlagIndirect) ? record->m_shared : record;
}

inline bool ZRStringRecordIsNative(const ZRStringRecord* record)
{
    return !ZRStringHasFlag(record, kZRStringFlagUnicode);
}

// A view of a string's text in its own storage; valid while the string is unchanged.
struct ZRStringText {
    const void* m_chars;
    uint32_t m_length;
    bool m_native;

    const char* Native() const { return static_cast<const char*>(m_chars); }
    const char16_t* Units() const { return static_cast<const char16_t*>(m_chars); }
};

// The hash ZRStringHash gives native text, caseless (folded) or exact.
uint32_t ZRHashNativeText(const char* chars, uint32_t length, bool caseless);

inline ZRStringText ZRStringGetText(ZRStringRef string)
{
    ZRStringRecord* record = ZRStringResolved(string);
    return {record->m_native, record->m_length, ZRStringRecordIsNative(record)};
}

// The view of a clamped range of a text.
inline ZRStringText ZRStringTextSlice(const ZRStringText& text, ZRRange clamped)
{
    size_t unit = text.m_native ? sizeof(char) : sizeof(char16_t);
    return {static_cast<const char*>(text.m_chars) + size_t(clamped.offset) * unit, clamped.length, text.m_native};
}

// The unit at index of a text (index <= length: the terminator reads as 0), native characters
// widened.
inline char16_t ZRStringTextUnitAt(const ZRStringText& text, uint32_t index)
{
    return text.m_native ? ZRNativeCharToUnicode(uint8_t(text.Native()[index])) : text.Units()[index];
}

inline bool ZRUnicodeIsHighSurrogate(uint32_t unit)
{
    return unit - 0xD800u < 0x400u;
}
inline bool ZRUnicodeIsLowSurrogate(uint32_t unit)
{
    return unit - 0xDC00u < 0x400u;
}

// Exact comparison that still keeps matches to whole characters, never ending before a combining
// mark: what the other options make of a pattern that neither folds nor normalises. Only the
// searches inside the library use it; to everything else it is the exact option.
constexpr ZRStringOptions kZRStringOptionWholeUnits = ZRStringOptions(4);

// Whether comparisons under the options fold case, and whether they normalise.
inline bool ZRStringOptionsCaseless(ZRStringOptions options)
{
    return options == kZRStringOptionCaseless || options == kZRStringOptionFolded;
}

inline bool ZRStringOptionsNormalize(ZRStringOptions options)
{
    return options == kZRStringOptionNormalized || options == kZRStringOptionFolded;
}

// The clamped range {start, length} of a range over a text of the given length.
inline ZRRange ZRRangeClamp(ZRRange range, uint32_t length)
{
    uint32_t start = range.offset < length ? range.offset : length;
    uint32_t room = 0xFFFFFFFFu - range.offset;
    uint64_t end = uint64_t(range.offset) + (range.length < room ? range.length : room);
    if (end > length)
        end = length;
    return {start, uint32_t(end - start)};
}

// Makes a new record with the given flags and a buffer of count + 1 units (terminated); the text
// is left for the caller to write. Count must not exceed kZRStringMaxLength.
bool ZRStringAllocate(uint32_t count, uint32_t flags, ZRStringRecord** out);

// The classification scan of UTF-16 text; runs at most once per change.
void ZRStringCheck(ZRStringRef string);

// The capacity in units of a mutable buffer for n units of text.
uint32_t ZRStringComputeCapacity(uint64_t n, bool unicode);
// Gives an indirect mutable string its own buffer (copying only when others share the text).
bool ZRStringResolveIndirect(ZRStringRecord* string);
// Hands a mutable string's text to a new immutable record that it then refers to.
bool ZRStringMakeIndirect(ZRStringRecord* string);
// Resizes the buffer to exactly length + 1 units; capacity becomes 0.
bool ZRStringShrinkToFit(ZRStringRecord* string);
// Before any change of a mutable string: resolve it, drop the lent native copy and the number.
bool ZRStringWillChange(ZRStringRecord* string);
// Opens a gap of count units at index and raises the length; fails past kZRStringMaxLength.
bool ZRStringMakeRoom(ZRStringRecord* string, uint32_t index, uint32_t count);
// Closes count units at index (index + count <= length) and lowers the length; a buffer left
// less than half used shrinks by the capacity policy (when that fails the larger one stays).
void ZRStringRemoveRange(ZRStringRecord* string, uint32_t index, uint32_t count);
// Gives a mutable string the buffer (from ZRMemoryAllocate, holding length units and a
// terminator, capacity units in all) in place of its text, in native or UTF-16 storage; an
// indirect string lets go of its shared copy instead of copying it first. The claim and scanned
// bits are left for the caller to set.
void ZRStringAdoptBuffer(ZRStringRecord* string, void* buffer, uint32_t length, uint32_t capacity, bool unicode);
// Converts native storage to UTF-16 in place (the text keeps its meaning). An indirect string
// takes the converted text as its own and leaves its shared copy as it was. An immutable string
// keeps the buffer it gave up, since other holders may still read a pointer it lent them, and
// takes it back on the way back (conversions to and fro swap the two buffers).
bool ZRStringWidenInPlace(ZRStringRecord* string);
// Converts UTF-16 storage to native in place when every unit has a native form; *narrowed says
// whether it did (an indirect string and an immutable one as for widening). False only with
// out-of-memory pending.
bool ZRStringNarrowInPlace(ZRStringRecord* string, bool* narrowed);
// Frees the buffer (and lent copy) of a record that owns its text.
void ZRStringFreeStorage(ZRStringRecord* string);
// Frees the buffer an immutable string kept from its other storage, when it is made mutable.
void ZRStringDropKeptBuffer(ZRStringRecord* string);
// Gives a record that owns its text a new, uninitialised buffer of bytes bytes in place of its
// old one (freed), in the record when it fits.
bool ZRStringReplaceBuffer(ZRStringRecord* string, size_t bytes);

// Inserts units, or native characters, at index of a mutable string (widening it when a unit
// has no native form) and keeps the flags true.
bool ZRStringInsertChars(ZRStringRecord* string, uint32_t index, const char16_t* chars, uint32_t count);
bool ZRStringInsertNativeChars(ZRStringRecord* string, uint32_t index, const char* chars, uint32_t count);

// The text of string as native characters in a new buffer (count + 1 bytes, terminated): exact
// when every unit maps, else the lossy form ('?' per grapheme cluster without a native form).
bool ZRStringCopyLossyNative(ZRStringRef string, char** outChars, uint32_t* outCount);
