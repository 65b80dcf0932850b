// Locales and the services that depend on one: break iterators (characters, words, lines,
// sentences, titles) and collation. A locale is reference counted and makes each kind of break
// iterator once, on first use; iterators handed out are clones their owner destroys. Offsets are in
// UTF-16 code units of the iterated text, -1 meaning none.
#pragma once
#include <cstdint>

#include "foundation/types.h"

using ZRLocaleRef = struct ZRLocaleRecord*;
using ZRBreakIteratorRef = struct ZRBreakIteratorRecord*;
using ZRCollatorRef = struct ZRCollatorRecord*;

// Break iterator kinds, in ICU's order.
enum ZRBreakIteratorKind : uint32_t {
    kZRBreakIteratorCharacter = 0,
    kZRBreakIteratorWord = 1,
    kZRBreakIteratorLine = 2,
    kZRBreakIteratorSentence = 3,
    kZRBreakIteratorTitle = 4,
};

// Collation options: the low four bits give the strength (1 primary, 2 secondary, 3 tertiary,
// 4 quaternary, 15 identical, 0 the collator's default); the flags below switch features on.
enum ZRUnicodeCollateOptions : uint32_t {
    kZRUnicodeCollateStrengthMask = 0x0F,
    kZRUnicodeCollatePrimary = 1,
    kZRUnicodeCollateSecondary = 2,
    kZRUnicodeCollateTertiary = 3,
    kZRUnicodeCollateQuaternary = 4,
    kZRUnicodeCollateIdentical = 15,
    kZRUnicodeCollateNormalise = 0x10,   // canonically equivalent texts compare equal
    kZRUnicodeCollateNumeric = 0x20,     // runs of digits compare by value
    kZRUnicodeCollateIgnorePunctuation = 0x40,  // punctuation and spaces are ignorable ("shifted")
};

extern "C" {

// The library's default locale, "en_US", made at foundation start-up and released at finish.
// Borrowed: retain it to keep it.
extern ZRLocaleRef kZRDefaultLocale;

// Locales --------------------------------------------------------------------------------------

// Makes a locale from an ICU locale name such as "en_US" or "tr_TR" (an unknown name gives a
// locale whose services follow ICU's root rules). On success *out holds a reference the caller
// releases; false only when memory runs out.
bool ZRLocaleCreateWithCString(const char* name, ZRLocaleRef* out);
// As ZRLocaleCreateWithCString with the name's native characters.
bool ZRLocaleCreateWithName(ZRStringRef name, ZRLocaleRef* out);
// Makes the locale of a Windows locale id (0x0409 is en_US). False, with an error pending, when
// ICU knows no locale for the id or memory runs out.
bool ZRLocaleCreateWithLCID(uint32_t lcid, ZRLocaleRef* out);
// The locale's name written in the language of displayLocale ("German (Germany)" for de_DE shown
// in en_US). On success *out holds a string the caller releases; false, with an error pending,
// when ICU or memory fails.
bool ZRLocaleCopyDisplayName(ZRLocaleRef locale, ZRLocaleRef displayLocale, ZRStringRef* out);
// Adds a reference and returns the locale.
ZRLocaleRef ZRLocaleRetain(ZRLocaleRef locale);
// Drops a reference; the last one destroys the locale with its break iterator prototypes. Null is
// ignored.
void ZRLocaleRelease(ZRLocaleRef locale);

// Break iterators ------------------------------------------------------------------------------

// Hands out a new iterator of the kind for the locale, over empty text; the caller destroys it
// with ZRBreakIteratorDestroy. False, with an error pending, for an unknown kind or when ICU or
// memory fails.
bool ZRLocaleCreateBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, ZRBreakIteratorRef* out);
// Points the iterator at a private copy of the units (replacing and freeing its previous copy) and
// moves it to offset 0. False, with an error pending, when memory or ICU fails; the iterator keeps
// its previous text then.
bool ZRBreakIteratorSetChars(ZRBreakIteratorRef iterator, const char16_t* units, uint32_t count);
// As ZRBreakIteratorSetChars with the string's text; the string itself is left as it is.
bool ZRBreakIteratorSetText(ZRBreakIteratorRef iterator, ZRStringRef string);
// Points the iterator at the clamped range of the string's text, read where the string keeps it
// (native text is widened a little at a time), so that starting costs the same for any length;
// the iterator holds an immutable copy of the string (ZRStringCopy), not of its text. Offsets count
// from the range's start. False, with an error pending, when ICU fails; the iterator keeps its
// previous text then.
bool ZRBreakIteratorSetStringRange(ZRBreakIteratorRef iterator, ZRStringRef string, ZRRange range);
// Frees the iterator and its text copy; null is ignored.
void ZRBreakIteratorDestroy(ZRBreakIteratorRef iterator);
// Moves to the next boundary and returns it, or -1 past the last one.
int32_t ZRBreakIteratorNext(ZRBreakIteratorRef iterator);
// Moves over count boundaries from the current one and returns the last reached, or -1 when they
// run out first; a count of 0 returns the current boundary.
int32_t ZRBreakIteratorAdvance(ZRBreakIteratorRef iterator, uint32_t count);
// True when offset is a boundary. Moves the iterator to offset, or to the next boundary after it.
bool ZRBreakIteratorIsBoundary(ZRBreakIteratorRef iterator, int32_t offset);
// The last boundary before offset, or -1; the iterator moves there.
int32_t ZRBreakIteratorBoundaryBefore(ZRBreakIteratorRef iterator, int32_t offset);
// The first boundary after offset, or -1; the iterator moves there.
int32_t ZRBreakIteratorBoundaryAfter(ZRBreakIteratorRef iterator, int32_t offset);
// Steps from the end of *range from boundary to boundary and sets *range to the first segment
// holding a word part (an alphabetic code point or a decimal digit). False, with nothing pending
// and *range untouched, when the boundaries run out first.
bool ZRBreakIteratorNextWord(ZRBreakIteratorRef iterator, ZRRange* range);

// Collation ------------------------------------------------------------------------------------

// Makes a collator for the locale (ICU's root collator when ICU has none for it) set up by the
// options; the caller destroys it with ZRCollatorDestroy. False, with an error pending, when ICU
// fails.
bool ZRLocaleCreateCollator(ZRLocaleRef locale, uint32_t options, ZRCollatorRef* out);
// Frees a collator; null is ignored.
void ZRCollatorDestroy(ZRCollatorRef collator);
// Compares two texts with a collator made for the call: negative, zero or positive, 0 when the
// collator cannot be made (the error is then reset, not left pending).
int32_t ZRLocaleCompareStrings(ZRLocaleRef locale, uint32_t options, const char16_t* a, uint32_t countA,
                               const char16_t* b, uint32_t countB);
// Compares two texts with a collator: negative, zero or positive.
int32_t ZRCollatorCompareChars(ZRCollatorRef collator, const char16_t* a, uint32_t countA, const char16_t* b,
                               uint32_t countB);
// The sort key of a text: byte strings of two texts compare (memcmp) as the texts collate. On
// success *out is a new block of *outLength bytes, the last a zero, that the caller frees with
// ZRMemoryDeallocate.
bool ZRCollatorCreateSortKey(ZRCollatorRef collator, const char16_t* units, uint32_t count, uint8_t** out,
                             uint32_t* outLength);
// The collation options that sort as the string comparison options compare: exact 15, normalised
// 31, caseless 3, caseless and normalised 18.
uint32_t ZRUnicodeCollateOptionsFromStringOptions(ZRStringOptions options);

}  // extern "C"
