// Changing mutable strings and cutting strings up: prepending and inserting, removing and
// replacing ranges, padding, find-and-replace, folding and case changes; and, for any string, the
// reversed copy, splitting into arrays, dividing at a character or index, breaking into chunk
// ranges and normalising line endings. Appending is in string.h.
//
// A change gives a string that shares its text with copies a text of its own first, so no other
// holder sees it. Text without a native form widens a native string to UTF-16. An argument that
// is the changed string itself is read from an immutable copy. Ranges and indices are clamped to
// the text. False means an error is pending (out-of-memory, also past 0x7FFFFFFE units) and the
// string keeps its text.
#pragma once
#include <cstdint>

#include "foundation/types.h"

using ZRLocaleRef = struct ZRLocaleRecord*;

enum ZRLineEndingStyle : uint32_t {
    kZRLineEndingStyleLineFeed = 0,
    kZRLineEndingStyleCarriageReturn = 1,
    kZRLineEndingStyleCarriageReturnLineFeed = 2,
};

// Bits of the options of ZRStringNormalizeLineEndings.
enum ZRLineEndingOptions : uint32_t {
    kZRLineEndingOptionParagraphSeparators = 1,  // each U+2029 becomes a line feed
    kZRLineEndingOptionLineSeparators = 2,       // each U+2028 becomes a vertical tab
};

extern "C" {

// --- Adding text at the start, or at an index (clamped to the length). Each mirrors its append
// member of string.h.

bool ZRStringPrepend(ZRStringRef string, ZRStringRef other);
bool ZRStringPrependSubstring(ZRStringRef string, ZRStringRef other, ZRRange range);
bool ZRStringPrependChars(ZRStringRef string, const char16_t* chars, uint32_t count);
bool ZRStringPrependNativeChars(ZRStringRef string, const char* chars, uint32_t count);
bool ZRStringPrependChar(ZRStringRef string, char16_t unit);
bool ZRStringPrependNativeChar(ZRStringRef string, char character);
// One unit below 0x10000, else its surrogate pair; above U+10FFFF, U+FFFD.
bool ZRStringPrependCodepoint(ZRStringRef string, uint32_t codepoint);
bool ZRStringInsert(ZRStringRef string, uint32_t index, ZRStringRef other);
bool ZRStringInsertSubstring(ZRStringRef string, uint32_t index, ZRStringRef other, ZRRange range);
bool ZRStringInsertChars(ZRStringRef string, uint32_t index, const char16_t* chars, uint32_t count);
bool ZRStringInsertNativeChars(ZRStringRef string, uint32_t index, const char* chars, uint32_t count);
bool ZRStringInsertChar(ZRStringRef string, uint32_t index, char16_t unit);
bool ZRStringInsertNativeChar(ZRStringRef string, uint32_t index, char character);
bool ZRStringInsertCodepoint(ZRStringRef string, uint32_t index, uint32_t codepoint);

// --- Other changes of a mutable string.

// Removes the clamped range.
bool ZRStringRemove(ZRStringRef string, ZRRange range);
// Keeps only the clamped range.
bool ZRStringSubstring(ZRStringRef string, ZRRange range);
// Replaces the clamped range by other's text.
bool ZRStringReplace(ZRStringRef string, ZRRange range, ZRStringRef other);
// Inserts count copies of pad at index. A null pad fails with a generic error.
bool ZRStringPad(ZRStringRef string, uint32_t index, uint32_t count, ZRStringRef pad);
// Replaces every occurrence of the pattern, left to right, each search going on after the text
// the last match covered (which under folding and normalisation may differ from the pattern's
// length). An empty pattern is never found. Native text stays native when the pattern and
// replacement are native; otherwise the string ends in UTF-16 storage.
bool ZRStringFindAndReplace(ZRStringRef string, ZRStringRef pattern, ZRStringRef replacement,
                            ZRStringOptions options);
// As ZRStringFindAndReplace with the two one-character strings; exact replacements of characters
// below 0x10000 are made in place.
bool ZRStringFindAndReplaceChar(ZRStringRef string, uint32_t pattern, uint32_t replacement, ZRStringOptions options);
// Options 2 and 3: folds the text (native text through its lowercase table, UTF-16 text by each
// code point's simple lowercase mapping); options 0 and 1 change nothing.
bool ZRStringFold(ZRStringRef string, ZRStringOptions options);
// Maps the text to lowercase (uppercase): native text through its case table, UTF-16 text by
// the locale's full case mapping (null: the default locale). The length may change.
bool ZRStringLowercase(ZRStringRef string, ZRLocaleRef locale);
bool ZRStringUppercase(ZRStringRef string, ZRLocaleRef locale);

// --- Copies and cutting; the string may be immutable. Results are the caller's.

// An immutable string with the characters in backward order; combining sequences and surrogate
// pairs keep their own order.
bool ZRStringCopyReversed(ZRStringRef string, ZRStringRef* out);
// An immutable array of the elements between occurrences of elementDelimiter (a delimiter at the
// very end adds no empty element). Without a key delimiter the elements are stored under the
// keys 1, 2, 3 ...; with one, each element is divided at its first key delimiter into a key and
// a value (all key, with an empty value, when it has none), stored case-sensitively, a later key
// replacing an earlier one. An empty string gives kZREmptyArray.
bool ZRStringSplit(ZRStringRef string, ZRStringRef elementDelimiter, ZRStringRef keyDelimiter,
                   ZRStringOptions options, ZRArrayRef* out);
// An immutable proper list of the elements between occurrences of the delimiter, in order, as
// ZRStringSplit finds them; an empty string gives kZREmptyProperList.
bool ZRStringSplitByDelimiter(ZRStringRef string, ZRStringRef delimiter, ZRStringOptions options,
                              ZRProperListRef* out);
// Divides the string around the first occurrence of the character: the text before it and the
// text after it. Without one, the head is the whole string and the tail kZREmptyString.
bool ZRStringDivideAtChar(ZRStringRef string, uint32_t codepoint, ZRStringOptions options, ZRStringRef* outHead,
                          ZRStringRef* outTail);
// The units before index and those after it (the unit at index is in neither); an index at or
// past the end gives the whole string and an empty tail.
bool ZRStringDivideAtIndex(ZRStringRef string, uint32_t index, ZRStringRef* outHead, ZRStringRef* outTail);
// The ranges of the chunks between occurrences of the delimiter character, in a new array of
// *outCount ranges the caller frees with ZRMemoryDeallocate. A delimiter at the very end adds no
// empty chunk; the empty string is one empty chunk.
bool ZRStringBreakIntoChunks(ZRStringRef string, uint32_t delimiter, ZRStringOptions options, ZRRange** outRanges,
                             uint32_t* outCount);
// A new immutable string with every line ending (CR LF, CR or LF) in the given style, after the
// separator conversions the options ask for. *outDetected (may be null) receives the string's
// own style: CR LF when its first line feed follows its first carriage return, else whichever
// comes first, line feed when it has neither.
bool ZRStringNormalizeLineEndings(ZRStringRef string, ZRLineEndingStyle style, uint32_t options, ZRStringRef* out,
                                  ZRLineEndingStyle* outDetected);

}  // extern "C"
