// Finding characters and substrings in strings, for all four comparison options. When both texts
// are native the bytes are searched directly; any other pair goes through the text filters.
// Offsets count the haystack's own code units even when normalisation changes a match's length.
// A native haystack and a UTF-16 pattern that the flags prove cannot be native skip the search.
#include "foundation/string_search.h"
#include "foundation/unicode.h"

#include "filtered_compare_private.h"
#include "native_charset_private.h"
#include "native_search_private.h"
#include "string_private.h"
#include "string_search_private.h"
#include "text_filter_private.h"

namespace {

// Stands for the entire text: ZRRangeClamp cuts it to the real length, so {0, 0xFFFFFFFF} over a
// 10-unit text becomes {0, 10}.
constexpr ZRRange kWhole = {0, 0xFFFFFFFFu};
// Numbers past the last code point are characters of no text.
constexpr uint32_t kLastCodepoint = 0x10FFFF;

// Where the pattern occurs in a text, as {offset in the text, matched length}.
bool FindInText(const ZRStringText& text, const ZRStringText& pattern, ZRStringOptions options, bool last,
                ZRRange* out)
{
    // One UTF-16 side is enough to send the pair through the filters. There the search itself
    // reports the matched length, which may differ from the pattern's.
    if (!text.m_native || !pattern.m_native)
        return last ? ZRUnicodeFindLast(text, pattern, options, out) : ZRUnicodeFind(text, pattern, options, out);
    // Between two native texts just the case part of the options counts: the normalised option
    // searches like the exact one, and the folded option like the caseless one.
    bool caseless = ZRStringOptionsCaseless(options);
    uint32_t offset;
    bool found = last ? ZRNativeFindLast(text.Native(), text.m_length, pattern.Native(), pattern.m_length, caseless,
                                         &offset)
                      : ZRNativeFind(text.Native(), text.m_length, pattern.Native(), pattern.m_length, caseless,
                                     &offset);
    // Byte matching pairs one text byte with one pattern byte, so the matched length is the
    // pattern's own. On a miss *out keeps its old value.
    if (found)
        *out = {offset, pattern.m_length};
    return found;
}

// FindInText over the part of text from `from` to `to`, with the result's offset in text.
bool FindBetween(const ZRStringText& text, uint32_t from, uint32_t to, const ZRStringText& pattern,
                 ZRStringOptions options, bool last, ZRRange* out)
{
    ZRRange found;
    // The test for from >= to must come first: it keeps to - from from wrapping, and it makes an
    // empty stretch hold no match, whatever the pattern. Because the search sees just the slice, a
    // match has to lie wholly inside [from, to).
    if (from >= to || !FindInText(ZRStringTextSlice(text, {from, to - from}), pattern, options, last, &found))
        return false;
    *out = {from + found.offset, found.length};
    return true;
}

// True when the pattern cannot occur in the native text: the can't-be-equal shortcut.
bool CannotOccur(const ZRStringText& text, ZRStringRef pattern, ZRStringOptions options)
{
    return text.m_native && ZRStringCantBeEqualToNative(pattern, options);
}

// How many occurrences of the pattern follow one another in text[from, to).
uint32_t CountBetween(const ZRStringText& text, uint32_t from, uint32_t to, const ZRStringText& pattern,
                      ZRStringOptions options)
{
    // Two native texts are counted in one call; a mixed or UTF-16 pair is counted by repeated
    // searches below.
    if (text.m_native && pattern.m_native)
        return ZRNativeCount(text.Native() + from, to - from, pattern.Native(), pattern.m_length,
                             ZRStringOptionsCaseless(options));
    uint32_t count = 0;
    // Each search resumes after the previous match, so matches do not overlap: in UTF-16 "aaaa"
    // the pattern "aa" is found at 0 and 2, giving 2. The step uses the length matched in the
    // text, not the pattern's, and a match of length 0 still moves on by one unit so that the loop
    // ends.
    for (ZRRange found; FindBetween(text, from, to, pattern, options, false, &found);
         from = found.offset + (found.length > 0 ? found.length : 1))
        ++count;
    return count;
}

// The text of one (valid) code point: its native byte when the haystack is native and it has one,
// else its UTF-16 units. *units must outlive the view.
ZRStringText CharText(uint32_t codepoint, bool nativeHaystack, char* byte, char16_t* units)
{
    uint8_t native;
    // The range test has to precede the cast to char16_t, which would otherwise cut U+10041 down
    // to 0x0041 and look up 'A'.
    if (nativeHaystack && codepoint <= 0xFFFF && ZRUnicodeCharMapToNative(char16_t(codepoint), &native)) {
        *byte = char(native);
        return {byte, 1, true};
    }
    // A code point past U+FFFF takes two units, so the view's length is 2 there: U+1F600 becomes
    // D83D DE00.
    return {units, ZRStringCodepointToSurrogates(codepoint, units), false};
}

// Whether a character without a native form can occur in native text: only where folding or
// normalisation can turn it into one (the Kelvin sign folds to 'k', U+212B composes to U+00C5).
bool CharCannotOccur(const ZRStringText& text, const ZRStringText& character, ZRStringOptions options)
{
    return text.m_native && !character.m_native && options == kZRStringOptionExact;
}

}  // namespace

// Finds the first or last occurrence of one code point by turning it into a one-character pattern
// for FindBetween. It reports the matched length as well as the offset, since under normalisation
// the match may span a different number of units than the character. *outMatch is written on
// success alone.
bool ZRStringFindCharMatch(ZRStringRef string, uint32_t codepoint, ZRRange range, ZRStringOptions options, bool last,
                           ZRRange* outMatch)
{
    // CharText expects a valid code point, so larger numbers are turned away before it runs.
    if (codepoint > kLastCodepoint)
        return false;
    ZRStringText text = ZRStringGetText(string);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    char byte;
    char16_t units[2];
    // The view points into byte or units, which therefore have to live in this frame until the
    // search returns.
    ZRStringText character = CharText(codepoint, text.m_native, &byte, units);
    if (CharCannotOccur(text, character, options))
        return false;
    return FindBetween(text, clamped.offset, clamped.offset + clamped.length, character, options, last, outMatch);
}

// Tells whether the character after index may combine with what stands before it under NFC, as
// U+0301 does after 'e'. The last unit before end joins nothing, and testing that first keeps the
// read at index + 1 inside the text.
bool ZRStringUnitJoinsNext(const char16_t* units, uint32_t index, uint32_t end)
{
    uint32_t length;
    return index + 1 < end && !ZRUnicodeHasNFCBoundaryBefore(ZRUnicodeCodepointAt(units, end, index + 1, &length));
}

// Lets the library's other sources search a stretch of a text view. The caller supplies bounds
// that already lie within the text, as nothing is clamped here; the offset found counts from the
// start of text, not from `from`.
bool ZRStringTextFind(const ZRStringText& text, uint32_t from, uint32_t to, const ZRStringText& pattern,
                      ZRStringOptions options, ZRRange* outMatch)
{
    return FindBetween(text, from, to, pattern, options, false, outMatch);
}

namespace {

// Narrows the match of ZRStringFindCharMatch to its offset; *outOffset stays as it was when
// nothing is found.
bool FindChar(ZRStringRef string, uint32_t codepoint, ZRRange range, ZRStringOptions options, bool last,
              uint32_t* outOffset)
{
    ZRRange found;
    if (!ZRStringFindCharMatch(string, codepoint, range, options, last, &found))
        return false;
    *outOffset = found.offset;
    return true;
}

// The common path of the substring searches: shortcut, clamp, then FindBetween. Neither string may
// be null, as both records are read here. Options are used as given, so a caller that wants them
// adapted to the pattern applies ZRStringFindOptions first.
bool FindString(ZRStringRef string, ZRStringRef pattern, ZRRange range, ZRStringOptions options, bool last,
                ZRRange* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (CannotOccur(text, pattern, options))
        return false;
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    return FindBetween(text, clamped.offset, clamped.offset + clamped.length, ZRStringGetText(pattern), options, last,
                       out);
}

// Counts the equal bytes at the start of both texts, or at their end when backward. Caseless,
// "Hello" and "help" share 3 from the front; from the back 'o' and 'p' differ at once, giving 0.
uint32_t NativeSharedRun(const ZRStringText& a, const ZRStringText& b, bool caseless, bool backward)
{
    uint32_t count = a.m_length < b.m_length ? a.m_length : b.m_length;
    uint32_t i = 0;
    for (; i < count; ++i) {
        uint8_t x = uint8_t(a.Native()[backward ? a.m_length - 1 - i : i]);
        uint8_t y = uint8_t(b.Native()[backward ? b.m_length - 1 - i : i]);
        // Lowercasing both sides makes the comparison symmetric, and equal bytes skip the lookup.
        if (x != y && (!caseless || ZRNativeCharLowercase(x) != ZRNativeCharLowercase(y)))
            break;
    }
    return i;
}

// Measures how far a range of string agrees with other, from the front or the back. The result
// says whether other was used up: "foobar" against "foo" gives length 3 and true, against "fox"
// length 2 and false. Unlike the searches, it sets *outLength in both cases.
bool SharedRun(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options, bool backward,
               uint32_t* outLength)
{
    ZRStringText text = ZRStringGetText(string);
    // The range limits string alone; other takes part with its full text.
    ZRStringText a = ZRStringTextSlice(text, ZRRangeClamp(range, text.m_length)), b = ZRStringGetText(other);
    uint32_t lengthA, lengthB;
    if (a.m_native && b.m_native) {
        lengthA = lengthB = NativeSharedRun(a, b, ZRStringOptionsCaseless(options), backward);
    } else if (backward) {
        ZRUnicodeSharedSuffix(a, b, options, &lengthA, &lengthB);
    } else {
        // Two lengths are needed because equal text can differ in units: a precomposed U+00E9 is
        // one unit, its decomposed form two. The caller gets the length in string, while the
        // length in other decides the result.
        ZRUnicodeSharedPrefix(a, b, options, &lengthA, &lengthB);
    }
    *outLength = lengthA;
    return lengthB == b.m_length;
}

}  // namespace

bool ZRStringSharedPrefix(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options,
                          uint32_t* outLength)
{
    return SharedRun(string, range, other, options, false, outLength);
}

bool ZRStringSharedSuffix(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options,
                          uint32_t* outLength)
{
    return SharedRun(string, range, other, options, true, outLength);
}

bool ZRStringContains(ZRStringRef string, ZRStringRef pattern, ZRStringOptions options)
{
    return ZRStringSubstringContains(string, kWhole, pattern, options);
}

bool ZRStringSubstringContains(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options)
{
    ZRRange found;
    // The null test must come before FindString, which reads the pattern's record. A null pattern
    // thus counts as not contained.
    return pattern != nullptr && FindString(string, pattern, range, options, false, &found);
}

bool ZRStringFirstIndexOf(ZRStringRef string, ZRStringRef pattern, uint32_t offset, ZRStringOptions options,
                          uint32_t* outOffset)
{
    // The oversized length means "to the end"; clamping handles it without overflow, so offset 3
    // in a 10-unit text searches {3, 7}. The offset reported still counts from the start of the
    // string.
    return ZRStringFirstIndexOfStringInRange(string, pattern, {offset, 0xFFFFFFFFu}, options, outOffset);
}

bool ZRStringFirstIndexOfStringInRange(ZRStringRef string, ZRStringRef pattern, ZRRange range,
                                       ZRStringOptions options, uint32_t* outOffset)
{
    ZRRange found;
    if (!FindString(string, pattern, range, options, false, &found))
        return false;
    *outOffset = found.offset;
    return true;
}

bool ZRStringLastIndexOf(ZRStringRef string, ZRStringRef pattern, uint32_t offset, ZRStringOptions options,
                         uint32_t* outOffset)
{
    // Here offset is the end of the searched range, not the last allowed start: in "abcabc" with
    // offset 5, "abc" is found at 0, because the second one ends at 6.
    return ZRStringLastIndexOfStringInRange(string, pattern, {0, offset}, options, outOffset);
}

bool ZRStringLastIndexOfStringInRange(ZRStringRef string, ZRStringRef pattern, ZRRange range, ZRStringOptions options,
                                      uint32_t* outOffset)
{
    ZRRange found;
    if (!FindString(string, pattern, range, options, true, &found))
        return false;
    *outOffset = found.offset;
    return true;
}

bool ZRStringFirstIndexOfChar(ZRStringRef string, uint32_t codepoint, uint32_t offset, ZRStringOptions options,
                              uint32_t* outOffset)
{
    return FindChar(string, codepoint, {offset, 0xFFFFFFFFu}, options, false, outOffset);
}

bool ZRStringFirstIndexOfCharInRange(ZRStringRef string, uint32_t codepoint, ZRRange range, ZRStringOptions options,
                                     uint32_t* outOffset)
{
    return FindChar(string, codepoint, range, options, false, outOffset);
}

bool ZRStringLastIndexOfChar(ZRStringRef string, uint32_t codepoint, uint32_t offset, ZRStringOptions options,
                             uint32_t* outOffset)
{
    // The unit at offset itself is outside the range: in "abca" the last 'a' before offset 3 is at
    // 0, and offset 4 is needed to find the one at 3.
    return FindChar(string, codepoint, {0, offset}, options, true, outOffset);
}

bool ZRStringFind(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options, ZRRange* outRange)
{
    // The options are first adapted to the pattern, and the whole match is returned, so the caller
    // learns its length in the string too.
    return FindString(string, pattern, range, ZRStringFindOptions(ZRStringGetText(pattern), options), false, outRange);
}

uint32_t ZRStringCount(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options)
{
    ZRStringText text = ZRStringGetText(string);
    if (CannotOccur(text, pattern, options))
        return 0;
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    ZRStringText needle = ZRStringGetText(pattern);
    // An empty pattern counts as no occurrence, decided before any search runs.
    if (needle.m_length == 0)
        return 0;
    return CountBetween(text, clamped.offset, clamped.offset + clamped.length, needle,
                        ZRStringFindOptions(needle, options));
}

uint32_t ZRStringCountChar(ZRStringRef string, ZRRange range, uint32_t codepoint, ZRStringOptions options)
{
    if (codepoint > kLastCodepoint)
        return 0;
    ZRStringText text = ZRStringGetText(string);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    char byte;
    char16_t units[2];
    ZRStringText character = CharText(codepoint, text.m_native, &byte, units);
    if (CharCannotOccur(text, character, options))
        return 0;
    return CountBetween(text, clamped.offset, clamped.offset + clamped.length, character, options);
}

bool ZRStringWildcardMatch(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options)
{
    ZRStringText text = ZRStringGetText(string);
    // Native and UTF-16 texts take the same route here, without a separate byte search; the range
    // limits the string, while the pattern is used whole.
    return ZRUnicodeWildcardMatch(ZRStringTextSlice(text, ZRRangeClamp(range, text.m_length)),
                                  ZRStringGetText(pattern), options);
}

// Finds needle among delimited chunks and tells which chunk holds it, counted from 0, with the
// delimiters on either side. For "a,b,c,d", needle "c" and skip 1, the search starts at 2 and
// finds {4, 1}; the delimiter at 3 raises the chunk to 2, before is {3, 1} and after {5, 1}. On
// failure no output is written.
bool ZRStringDelimitedOffset(ZRStringRef string, ZRRange range, ZRStringRef needle, ZRStringRef delimiter,
                             uint32_t skip, ZRStringOptions options, uint32_t* outChunkCount, ZRRange* outFound,
                             ZRRange* outBefore, ZRRange* outAfter)
{
    ZRStringText text = ZRStringGetText(string);
    ZRStringText what = ZRStringGetText(needle), separator = ZRStringGetText(delimiter);
    if (what.m_length == 0)
        return false;
    const ZRStringOptions separatorOptions = ZRStringFindOptions(separator, options);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    uint32_t end = clamped.offset + clamped.length;
    // Without a delimiter ahead of the needle, before stays an empty range at the start of the
    // searched range.
    ZRRange before = {clamped.offset, 0}, occurrence;
    uint32_t from = clamped.offset;
    // Passes over skip delimiters, so the needle is looked for from chunk number skip on. Too few
    // delimiters means failure.
    for (uint32_t i = 0; i < skip; ++i) {
        if (!FindBetween(text, from, end, separator, separatorOptions, false, &before))
            return false;
        from = before.offset + before.length;
    }
    ZRRange found;
    if (!FindBetween(text, from, end, what, ZRStringFindOptions(what, options), false, &found))
        return false;
    uint32_t chunk = skip;
    // The needle is located first and the delimiters up to it are counted afterwards. Ending at
    // found.offset leaves out a delimiter that overlaps the needle, and the last one counted
    // becomes before.
    for (; FindBetween(text, from, found.offset, separator, separatorOptions, false, &occurrence);
         from = occurrence.offset + occurrence.length) {
        before = occurrence;
        ++chunk;
    }
    ZRRange after;
    // The search starts behind the needle, so a delimiter inside it is passed over. If none
    // follows, after is an empty range at the end.
    if (!FindBetween(text, found.offset + found.length, end, separator, separatorOptions, false, &after))
        after = {end, 0};
    *outChunkCount = chunk;
    if (outFound != nullptr)
        *outFound = found;
    if (outBefore != nullptr)
        *outBefore = before;
    if (outAfter != nullptr)
        *outAfter = after;
    return true;
}

// Gives the range covering chunks.length chunks from chunk number chunks.offset, with the
// delimiters between them but not the one after the last. For "a,b,c,d" and chunks {1, 2}, start
// becomes 2 and stop goes to 3, then 5, giving {2, 3}, the text "b,c".
void ZRStringForwardDelimitedRegion(ZRStringRef string, ZRRange range, ZRStringRef delimiter, ZRRange chunks,
                                    ZRStringOptions options, ZRRange* outRange)
{
    ZRStringText text = ZRStringGetText(string), separator = ZRStringGetText(delimiter);
    options = ZRStringFindOptions(separator, options);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    uint32_t end = clamped.offset + clamped.length;
    uint32_t start = clamped.offset;
    ZRRange occurrence;
    for (uint32_t i = 0; i < chunks.offset; ++i) {
        // Fewer chunks than asked to skip yields an empty range at the end of the searched range.
        if (!FindBetween(text, start, end, separator, options, false, &occurrence)) {
            *outRange = {end, 0};
            return;
        }
        start = occurrence.offset + occurrence.length;
    }
    // Zero chunks gives {0, 0} rather than an empty range at start. The skipping comes first, so
    // running out of delimiters there still gives {end, 0}.
    if (chunks.length == 0) {
        *outRange = {0, 0};
        return;
    }
    uint32_t stop = end;
    for (uint32_t i = 0, from = start; i < chunks.length; ++i) {
        // The last chunk has no delimiter behind it, so it runs to end, and asking for more chunks
        // than remain takes what is left.
        if (!FindBetween(text, from, end, separator, options, false, &occurrence)) {
            stop = end;
            break;
        }
        // stop is set before the delimiter and from after it: the delimiter joins the result just
        // when a further chunk is taken.
        stop = occurrence.offset;
        from = occurrence.offset + occurrence.length;
    }
    *outRange = {start, stop - start};
}
