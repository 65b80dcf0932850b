// Strings: the foundation's Unicode text values (kind 4). A string stores its text either as native
// 8-bit characters (Windows-1252) or as UTF-16 code units, and means the same text in both; every
// length, offset and range counts units of the storage in use. Creation keeps text native whenever
// every unit has a native form. A mutable string shares its text with the immutable copies made
// from it until its next change, so no holder ever sees another holder's change. Pointers that
// the accessors lend stay valid until the string changes, changes storage, or is released.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// Constant strings made at start-up and held for the whole run; all native and immutable.
extern ZRStringRef kZREmptyString;    // "": every empty immutable result but concatenation's
extern ZRStringRef kZRTrueString;     // "true"
extern ZRStringRef kZRFalseString;    // "false"
extern ZRStringRef kZRMixedString;    // "mixed"
extern ZRStringRef kZRCommaString;    // ","
extern ZRStringRef kZRLineEndString;  // one line feed
extern ZRStringRef kZRTabString;      // one tab
extern ZRStringRef kZRNulString;      // one zero character (length 1)

// --- Creation. Each gives *out one reference the caller releases; false means out-of-memory is
// pending unless the comment says otherwise. AndRelease forms take over the caller's buffer (made
// with the foundation's memory functions) on success; on failure the caller keeps it.

// An immutable string of count UTF-16 units; native storage when every unit has a native form.
bool ZRStringCreateWithChars(const char16_t* chars, uint32_t count, ZRStringRef* out);
bool ZRStringCreateWithCharsAndRelease(char16_t* chars, uint32_t count, ZRStringRef* out);
// As ZRStringCreateWithChars but always in UTF-16 storage.
bool ZRStringCreateUnicodeWithChars(const char16_t* chars, uint32_t count, ZRStringRef* out);
// As ZRStringCreateWithChars over the units before the first zero unit.
bool ZRStringCreateWithWString(const char16_t* text, ZRStringRef* out);
bool ZRStringCreateWithWStringAndRelease(char16_t* text, ZRStringRef* out);
// A native string of count characters; null or a count of 0 gives kZREmptyString.
bool ZRStringCreateWithNativeChars(const char* chars, uint32_t count, ZRStringRef* out);
bool ZRStringCreateWithNativeCharsAndRelease(char* chars, uint32_t count, ZRStringRef* out);
// Adopts buffer as the string's storage (resized to count + 1 bytes and terminated); a count of
// 0 frees it and gives kZREmptyString. bufferSize is not used.
bool ZRStringCreateWithNativeCharBufferAndRelease(char* buffer, uint32_t count, uint32_t bufferSize,
                                                  ZRStringRef* out);
// A native string of zero-terminated native text; null gives kZREmptyString.
bool ZRStringCreateWithCString(const char* text, ZRStringRef* out);
bool ZRStringCreateWithCStringAndRelease(char* text, ZRStringRef* out);
// Only the empty Pascal string (first byte 0) is accepted; any other fails with no error pending.
bool ZRStringCreateWithPascalString(const uint8_t* pascal, ZRStringRef* out);
// A new record holding left then right (also when both are empty). Note that out comes first.
bool ZRStringCreateWithStrings(ZRStringRef* out, ZRStringRef left, ZRStringRef right);
// A new record holding left, the separator unit, then right.
bool ZRStringCreateWithStringsAndSeparator(ZRStringRef* out, char16_t separator, ZRStringRef left,
                                           ZRStringRef right);
// An empty mutable native string with room for at least initialCapacity units; room beyond the
// longest text fails with out-of-memory.
bool ZRStringCreateMutable(uint32_t initialCapacity, ZRStringRef* out);
// The interned string of a C literal. The caller does not own it and never releases it; it lives
// for the rest of the run. Null, with out-of-memory pending, only when memory runs out.
ZRStringRef ZRSTR(const char* literal);

// --- Copies. Each gives *out one reference; false means out-of-memory is pending. AndRelease
// forms take over the caller's reference to the string on success.

// An immutable string with the same text; an immutable string is only retained, and a mutable
// one hands its text to the copy without copying it.
bool ZRStringCopy(ZRStringRef string, ZRStringRef* out);
// As ZRStringCopy; a mutable string held only by the caller is frozen in place.
bool ZRStringCopyAndRelease(ZRStringRef string, ZRStringRef* out);
// A new mutable string that shares the text until its first change.
bool ZRStringMutableCopy(ZRStringRef string, ZRStringRef* out);
// As ZRStringMutableCopy; a string held only by the caller becomes mutable in place.
bool ZRStringMutableCopyAndRelease(ZRStringRef string, ZRStringRef* out);
// An immutable string of the clamped range.
bool ZRStringCopySubstring(ZRStringRef string, ZRRange range, ZRStringRef* out);
bool ZRStringCopySubstringAndRelease(ZRStringRef string, ZRRange range, ZRStringRef* out);
// A new mutable string in the source's storage holding the clamped range.
bool ZRStringMutableCopySubstring(ZRStringRef string, ZRRange range, ZRStringRef* out);
bool ZRStringMutableCopySubstringAndRelease(ZRStringRef string, ZRRange range, ZRStringRef* out);
// An immutable native string: characters without a native form become '?' (after NFC, one '?'
// per grapheme cluster). The source is never changed.
bool ZRStringNativeCopy(ZRStringRef string, ZRStringRef* out);
// An immutable string in UTF-16 storage with the same text.
bool ZRStringUnicodeCopy(ZRStringRef string, ZRStringRef* out);

// --- Accessors and predicates.

bool ZRStringIsMutable(ZRStringRef string);
// True for null and for an empty string.
bool ZRStringIsEmpty(ZRStringRef string);
// True when the text is stored as native characters.
bool ZRStringIsNative(ZRStringRef string);
// True when the text is native or known to have a native form for every unit (never scans).
bool ZRStringCanBeNative(ZRStringRef string);
// True when the text holds no surrogate pair (scans UTF-16 text once).
bool ZRStringIsBasic(ZRStringRef string);
// True when every unit is a character of its own (scans UTF-16 text once).
bool ZRStringIsTrivial(ZRStringRef string);
// True for an optional '-' and decimal digits without a leading zero ("0" and "-0" included).
bool ZRStringIsInteger(ZRStringRef string);
// Starts a watch on the string's text: ZRStringIsUnchangedSinceWatch answers true until the text
// changes. One watch per string, so a second watcher would restart the first one's: the delimited
// chunk search of the engine is the only watcher.
void ZRStringWatch(ZRStringRef string);
bool ZRStringIsUnchangedSinceWatch(ZRStringRef string);
uint32_t ZRStringGetLength(ZRStringRef string);
// The UTF-16 units, zero-terminated; native text is widened in place first (the text keeps its
// meaning). Null, with out-of-memory pending, only when that widening runs out of memory.
const char16_t* ZRStringGetCharPtr(ZRStringRef string);
// The native characters, zero-terminated, or null when the storage is UTF-16.
const char* ZRStringGetNativeCharPtr(ZRStringRef string);
// The text as zero-terminated native characters and its length. UTF-16 text whose every unit has
// a native form is narrowed in place; other text keeps its storage and the pointer is a converted
// copy kept with the string ('?' for what has no native form, as ZRStringNativeCopy), so no holder
// sees its text change. Null, with out-of-memory pending, only when memory runs out.
const char* ZRStringGetNativeCharPtrAndLength(ZRStringRef string, uint32_t* outLength);
// As ZRStringGetNativeCharPtrAndLength without the length; null gives null.
const char* ZRStringGetCString(ZRStringRef string);
// Narrows the storage in place when that loses nothing. False, with no error pending, when some
// character has no native form (the string is unchanged); false with out-of-memory pending when
// memory runs out.
bool ZRStringNativize(ZRStringRef string);
// The UTF-16 unit at index (0 beyond the end).
char16_t ZRStringGetCharAtIndex(ZRStringRef string, uint32_t index);
// The native character at index; '?' for a unit without a native form (0 beyond the end).
char ZRStringGetNativeCharAtIndex(ZRStringRef string, uint32_t index);
// The code point at index: a valid surrogate pair joined, any other unit itself (0 beyond the end).
uint32_t ZRStringGetCodepointAtIndex(ZRStringRef string, uint32_t index);
// Copies the clamped range as UTF-16 units into buffer (room for range.length units); returns how
// many were copied.
uint32_t ZRStringGetChars(ZRStringRef string, ZRRange range, char16_t* buffer);
// As ZRStringGetChars as native characters ('?' for units without a native form).
uint32_t ZRStringGetNativeChars(ZRStringRef string, ZRRange range, char* buffer);
// Joins a surrogate pair without validating it.
uint32_t ZRStringSurrogatesToCodepoint(char16_t high, char16_t low);
// Writes the code point's one unit (below 0x10000) or its surrogate pair; returns 1 or 2.
uint32_t ZRStringCodepointToSurrogates(uint32_t codepoint, char16_t* outUnits);
// True when the storage is UTF-16 and a high surrogate at index is followed by a low surrogate.
bool ZRStringIsValidSurrogatePair(ZRStringRef string, uint32_t index);
// Caches a number on the string (an indirect mutable string caches it on its shared text). False,
// with no error pending, on a mutable string that owns its text.
bool ZRStringSetNumericValue(ZRStringRef string, double number);
// The cached number; false, with no error pending, when none is cached.
bool ZRStringGetNumericValue(ZRStringRef string, double* outNumber);

// --- Comparison under ZRStringOptions (exact, normalized, caseless, folded). None allocates or
// raises an error: false is always the answer "not equal".

bool ZRStringIsEqualTo(ZRStringRef string, ZRStringRef other, ZRStringOptions options);
bool ZRStringIsEqualToNativeChars(ZRStringRef string, const char* chars, uint32_t count,
                                  ZRStringOptions options);
// The clamped range of string equals the native characters.
bool ZRStringSubstringIsEqualToNativeChars(ZRStringRef string, ZRRange range, const char* chars,
                                           uint32_t count, ZRStringOptions options);
bool ZRStringIsEqualToCString(ZRStringRef string, const char* text, ZRStringOptions options);
bool ZRStringSubstringIsEqualToCString(ZRStringRef string, ZRRange range, const char* text,
                                       ZRStringOptions options);
// The clamped range of string equals the whole other string.
bool ZRStringSubstringIsEqualTo(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options);
// The two clamped ranges are equal.
bool ZRStringSubstringIsEqualToSubstring(ZRStringRef string, ZRRange range, ZRStringRef other,
                                         ZRRange otherRange, ZRStringOptions options);
// Negative, zero or positive: by code point (after folding for the caseless options), then by
// length, whichever storage either text has.
int32_t ZRStringCompareTo(ZRStringRef string, ZRStringRef other, ZRStringOptions options);
// The code points ZRStringCompareTo reads from the string under the options (folded and
// normalised as they say): the first capacity of them go into buffer, and the count of all is
// returned, so that a caller short of room can ask again. Two such sequences compared code point
// by code point, a prefix first, order their strings as ZRStringCompareTo does.
uint32_t ZRStringGetComparisonCodepoints(ZRStringRef string, ZRStringOptions options, char32_t* buffer,
                                         uint32_t capacity);
// True only when no native text can equal the string under the options. Only exact comparison is
// decided so (under folding or normalisation a character without a native form may become one);
// UTF-16 text is scanned once for it.
bool ZRStringCantBeEqualToNative(ZRStringRef string, ZRStringOptions options);
// True when string begins with prefix; *outLength (may be null) receives how many units of
// string the prefix covers.
bool ZRStringBeginsWith(ZRStringRef string, ZRStringRef prefix, ZRStringOptions options, uint32_t* outLength);
// True when string ends with suffix; *outLength (may be null) as for ZRStringBeginsWith.
bool ZRStringEndsWith(ZRStringRef string, ZRStringRef suffix, ZRStringOptions options, uint32_t* outLength);
bool ZRStringBeginsWithCString(ZRStringRef string, const char* prefix, ZRStringOptions options);
bool ZRStringEndsWithCString(ZRStringRef string, const char* suffix, ZRStringOptions options);
// 32-bit FNV-1a over the text's UTF-16 units under the options; a native string and a UTF-16
// string with equal text hash alike.
uint32_t ZRStringHash(ZRStringRef string, ZRStringOptions options);

// --- Appending to a mutable string. False means out-of-memory is pending (also past 0x7FFFFFFE
// units); the string is then unchanged. Text without a native form widens the string to UTF-16.

// Appends other's text; other may be the string itself.
bool ZRStringAppend(ZRStringRef string, ZRStringRef other);
// Appends the clamped range of other.
bool ZRStringAppendSubstring(ZRStringRef string, ZRStringRef other, ZRRange range);
bool ZRStringAppendChars(ZRStringRef string, const char16_t* chars, uint32_t count);
bool ZRStringAppendNativeChars(ZRStringRef string, const char* chars, uint32_t count);
bool ZRStringAppendChar(ZRStringRef string, char16_t unit);
bool ZRStringAppendNativeChar(ZRStringRef string, char character);
// One unit below 0x10000, else its surrogate pair; above U+10FFFF, U+FFFD.
bool ZRStringAppendCodepoint(ZRStringRef string, uint32_t codepoint);

// --- Formatting. The format is the C library's printf format plus %@, which inserts a value:
// a string unchanged, null as "(null)", any other value as its description. %*@ takes a
// ZRRange* before the value and inserts only that range of the text. Every other directive goes
// to vsnprintf with its arguments, whose output is taken as native characters; "I64", "I32" and
// "I" length modifiers are accepted as 64-bit, 32-bit and pointer-sized integers.
// Format strings are always constants of our own code and never come from outside data: a format
// is trusted to match its arguments. A conversion that is not in the C library's list (such as
// %n or %k), a value that cannot be described, or a segment the C library rejects fails with no
// error pending; running out of memory fails with out-of-memory pending.

// A new immutable string; *out untouched on failure.
bool ZRStringFormat(ZRStringRef* out, const char* format, ...);
bool ZRStringFormatV(ZRStringRef* out, const char* format, va_list arguments);
// Formats and appends to a mutable string; on failure the string keeps its text.
bool ZRStringAppendFormat(ZRStringRef string, const char* format, ...);
bool ZRStringAppendFormatV(ZRStringRef string, const char* format, va_list arguments);

}  // extern "C"
