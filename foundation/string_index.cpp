// Index mapping between code units and the units scripts count, grapheme navigation over strings,
// and normalised copies. The string's claims decide in one test whether a walk is needed: native
// text and trivial UTF-16 text have one character (and one code point) per unit, so their mappings
// only clamp. The walks never allocate; only true words and sentences make a break iterator, which
// they destroy before returning.
#include "foundation/string_index.h"

#include "foundation/bidi.h"
#include "foundation/chunk.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "string_index_private.h"
#include "string_private.h"
#include "unicode_private.h"

namespace {

constexpr uint32_t kToTheEnd = 0xFFFFFFFF;

uint32_t CodepointLength(const char16_t* units, uint32_t count, uint32_t index)
{
    return ZRUnicodeIsHighSurrogate(units[index]) && index + 1 < count && ZRUnicodeIsLowSurrogate(units[index + 1])
               ? 2
               : 1;
}

// The range's end, which must not lie beyond the text; a length of all bits set reaches the end.
bool CheckedEnd(ZRRange* range, uint32_t length, uint32_t* outEnd)
{
    if (range->length == kToTheEnd)
        *range = ZRRangeClamp(*range, length);
    uint64_t end = uint64_t(range->offset) + range->length;
    if (end > length)
        return false;
    *outEnd = uint32_t(end);
    return true;
}

// Whether [from, to) holds a code point that makes a segment a true word.
bool HoldsWordPart(const ZRStringText& text, uint32_t from, uint32_t to)
{
    if (text.m_native) {
        for (uint32_t i = from; i < to; ++i)
            if (ZRStringCodepointIsWordPart(ZRNativeCharToUnicode(uint8_t(text.Native()[i]))))
                return true;
        return false;
    }
    for (uint32_t i = from; i < to;) {
        uint32_t length;
        if (ZRStringCodepointIsWordPart(ZRUnicodeCodepointAt(text.Units(), to, i, &length)))
            return true;
        i += length;
    }
    return false;
}

// A break iterator of the locale over the string, destroyed with the holder. A failure to make it
// is an answer of the mapping functions, so its error is not left pending.
class TextBreaks {
public:
    TextBreaks(const TextBreaks&) = delete;
    TextBreaks& operator=(const TextBreaks&) = delete;
    TextBreaks() = default;
    ~TextBreaks() { ZRBreakIteratorDestroy(m_iterator); }

    bool Open(ZRLocaleRef locale, ZRBreakIteratorKind kind, ZRStringRef string)
    {
        if (ZRLocaleCreateBreakIterator(locale, kind, &m_iterator) && ZRBreakIteratorSetText(m_iterator, string))
            return true;
        ZRErrorReset();
        return false;
    }

    ZRBreakIteratorRef Get() const { return m_iterator; }

private:
    ZRBreakIteratorRef m_iterator = nullptr;
};

using Normaliser = bool (*)(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount);

bool NormaliseInto(Normaliser normalise, const char16_t* units, uint32_t count, ZRStringRef* out)
{
    char16_t* result;
    uint32_t resultCount;
    if (!normalise(units, count, &result, &resultCount))
        return false;
    if (!ZRStringCreateWithCharsAndRelease(result, resultCount, out)) {
        ZRMemoryDeallocate(result);
        return false;
    }
    return true;
}

// The NFC and NFKC copies: the string's own units, or a widened copy of native text.
bool ComposedCopy(Normaliser normalise, ZRStringRef string, ZRStringRef* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (!text.m_native)
        return NormaliseInto(normalise, text.Units(), text.m_length, out);
    char16_t* units;
    uint32_t count;
    if (!ZRStringConvertToUnicode(string, &units, &count))
        return false;
    bool made = NormaliseInto(normalise, units, count, out);
    ZRMemoryDeallocate(units);
    return made;
}

// The NFD and NFKD copies, over the string's storage widened in place.
bool DecomposedCopy(Normaliser normalise, ZRStringRef string, ZRStringRef* out)
{
    const char16_t* units = ZRStringGetCharPtr(string);
    if (units == nullptr)
        return false;
    return NormaliseInto(normalise, units, ZRStringGetLength(string), out);
}

bool IsAscii(const ZRStringText& text)
{
    for (uint32_t i = 0; i < text.m_length; ++i)
        if (uint8_t(text.Native()[i]) >= 0x80)
            return false;
    return true;
}

// What a mark counts: the walks over characters and over code points share the one mark, and
// each uses only a mark of its own kind.
enum class MarkKind : bool { kCharacter, kCodepoint };

// The string's mark when a walk to index (or to unit) may start there, else the text's start.
// Only UTF-16 text that was scanned since its last change keeps a mark.
ZRStringMark ValidMark(ZRStringRef string, MarkKind kind)
{
    const ZRStringRecord* record = ZRStringResolved(string);
    constexpr uint32_t kNeeded = kZRStringFlagHasMark | kZRStringFlagScanned | kZRStringFlagUnicode;
    if ((record->m_flags & kNeeded) != kNeeded ||
        ZRStringHasFlag(record, kZRStringFlagCodepointMark) != (kind == MarkKind::kCodepoint))
        return {0, 0};
    return record->m_mark;
}

ZRStringMark StartingMark(ZRStringRef string, MarkKind kind, uint32_t index)
{
    const ZRStringMark mark = ValidMark(string, kind);
    return mark.m_index <= index ? mark : ZRStringMark{0, 0};
}

// The start needs no mark, and one there would replace a mark further on that the next walk may
// use (a chunk is found by a walk to its container's start first).
void SetMark(ZRStringRef string, MarkKind kind, ZRStringMark mark)
{
    if (mark.m_unit == 0)
        return;
    ZRStringRecord* record = ZRStringResolved(string);
    constexpr uint32_t kNeeded = kZRStringFlagScanned | kZRStringFlagUnicode;
    if ((record->m_flags & kNeeded) != kNeeded || ZRStringHasFlag(record, kZRStringFlagHasNumber))
        return;
    record->m_mark = mark;
    record->m_flags |= kZRStringFlagHasMark;
    if (kind == MarkKind::kCodepoint)
        record->m_flags |= kZRStringFlagCodepointMark;
    else
        record->m_flags &= ~kZRStringFlagCodepointMark;
}

}  // namespace

int32_t ZRStringNextGraphemeBoundary(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    if (index + 1 >= uint64_t(text.m_length))
        return -1;
    if (ZRStringIsTrivial(string))
        return int32_t(index + 1);
    uint32_t next = ZRUnicodeNextGraphemeBoundary(text.Units(), text.m_length, index);
    return next < text.m_length ? int32_t(next) : -1;
}

int32_t ZRStringPreviousGraphemeBoundary(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    if (index > text.m_length)
        index = text.m_length;
    if (index == 0)
        return -1;
    if (ZRStringIsTrivial(string))
        return int32_t(index - 1);
    return int32_t(ZRUnicodePreviousGraphemeBoundary(text.Units(), index));
}

bool ZRStringIsGraphemeClusterBoundary(ZRStringRef string, uint32_t index)
{
    ZRStringText text = ZRStringGetText(string);
    if (index == 0 || index >= text.m_length || ZRStringIsTrivial(string))
        return true;
    const char16_t* units = text.Units();
    uint32_t length;
    char32_t before = ZRUnicodeCodepointBefore(units, index, &length);
    if (CodepointLength(units, text.m_length, index - 1) == 2)
        return false;  // index lies between the two units of a pair
    return ZRUnicodeIsGraphemeBreakBetween(before, ZRUnicodeCodepointAt(units, text.m_length, index, &length));
}

bool ZRStringMapIndices(ZRStringRef string, ZRCharChunkType unit, ZRRange range, ZRRange* out)
{
    switch (ZRChunkEffectiveType(string, ZRChunkTypeFromCharUnit(unit))) {
    case kZRChunkTypeChar:
        return ZRStringMapGraphemeIndices(string, range, out);
    case kZRChunkTypeCodepoint:
        return ZRStringMapCodepointIndices(string, range, out);
    default:
        *out = range;
        return true;
    }
}

bool ZRStringUnmapIndices(ZRStringRef string, ZRCharChunkType unit, ZRRange range, ZRRange* out)
{
    switch (ZRChunkEffectiveType(string, ZRChunkTypeFromCharUnit(unit))) {
    case kZRChunkTypeChar:
        return ZRStringUnmapGraphemeIndices(string, range, out);
    case kZRChunkTypeCodepoint:
        return ZRStringUnmapCodepointIndices(string, range, out);
    default:
        *out = range;
        return true;
    }
}

bool ZRStringMapCodepointIndices(ZRStringRef string, ZRRange range, ZRRange* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (ZRStringIsBasic(string)) {
        *out = ZRRangeClamp(range, text.m_length);
        return true;
    }
    const char16_t* units = text.Units();
    const ZRStringMark from = StartingMark(string, MarkKind::kCodepoint, range.offset);
    uint32_t position = from.m_unit;
    for (uint32_t k = from.m_index; k < range.offset && position < text.m_length; ++k)
        position += CodepointLength(units, text.m_length, position);
    uint32_t start = position;
    if (start < text.m_length)
        SetMark(string, MarkKind::kCodepoint, {range.offset, start});
    for (uint32_t k = 0; k < range.length && position < text.m_length; ++k)
        position += CodepointLength(units, text.m_length, position);
    *out = {start, position - start};
    return true;
}

bool ZRStringUnmapCodepointIndices(ZRStringRef string, ZRRange range, ZRRange* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (ZRStringCanBeNative(string) || ZRStringIsBasic(string)) {
        *out = ZRRangeClamp(range, text.m_length);
        return true;
    }
    uint32_t end;
    if (!CheckedEnd(&range, text.m_length, &end))
        return false;
    const char16_t* units = text.Units();
    const ZRStringMark mark = ValidMark(string, MarkKind::kCodepoint);
    const ZRStringMark from = mark.m_unit <= range.offset ? mark : ZRStringMark{0, 0};
    uint32_t position = from.m_unit, before = from.m_index, within = 0;
    for (; position < range.offset; ++before)
        position += CodepointLength(units, text.m_length, position);
    if (position < text.m_length)
        SetMark(string, MarkKind::kCodepoint, {before, position});
    // A mark inside the range counts the code points up to it.
    if (position < mark.m_unit && mark.m_unit <= end) {
        within = mark.m_index - before;
        position = mark.m_unit;
    }
    for (; position < end; ++within)
        position += CodepointLength(units, text.m_length, position);
    *out = {before, within};
    return true;
}

bool ZRStringMapGraphemeIndices(ZRStringRef string, ZRRange range, ZRRange* out)
{
    ZRStringText text = ZRStringGetText(string);
    if (ZRStringIsTrivial(string)) {
        *out = ZRRangeClamp(range, text.m_length);
        return true;
    }
    const char16_t* units = text.Units();
    ZRStringMark from = StartingMark(string, MarkKind::kCharacter, range.offset);
    uint32_t position = from.m_unit;
    for (uint32_t k = from.m_index; k < range.offset && position < text.m_length; ++k)
        position = ZRUnicodeNextGraphemeBoundary(units, text.m_length, position);
    uint32_t start = position;
    if (start < text.m_length)
        SetMark(string, MarkKind::kCharacter, {range.offset, start});
    for (uint32_t k = 0; k < range.length && position < text.m_length; ++k)
        position = ZRUnicodeNextGraphemeBoundary(units, text.m_length, position);
    *out = {start, position - start};
    return true;
}

bool ZRStringUnmapGraphemeIndices(ZRStringRef string, ZRRange range, ZRRange* out)
{
    ZRRange clamped = ZRRangeClamp(range, ZRStringGetLength(string));
    if (ZRStringCanBeNative(string) || ZRStringIsTrivial(string)) {
        *out = clamped;
        return true;
    }
    // One walk over the boundaries: the characters that end at or before the range start come
    // before it; the range then counts every character it touches, the one its start lies inside
    // included, so any range within one character names that character.
    ZRStringText text = ZRStringGetText(string);
    const char16_t* units = text.Units();
    const ZRStringMark mark = ValidMark(string, MarkKind::kCharacter);
    const ZRStringMark from = mark.m_unit <= clamped.offset ? mark : ZRStringMark{0, 0};
    uint32_t position = from.m_unit, before = from.m_index;
    while (position < text.m_length) {
        uint32_t next = ZRUnicodeNextGraphemeBoundary(units, text.m_length, position);
        if (next > clamped.offset)
            break;
        ++before;
        position = next;
    }
    if (position < text.m_length)
        SetMark(string, MarkKind::kCharacter, {before, position});
    uint32_t end = clamped.offset + clamped.length, within = 0;
    // A mark inside the range counts the characters up to it (counting all of a long text, as
    // the last character's index needs, then costs the distance from the last walk's end).
    if (clamped.length != 0 && position < mark.m_unit && mark.m_unit <= end) {
        within = mark.m_index - before;
        position = mark.m_unit;
    }
    while (clamped.length != 0 && position < end) {
        ++within;
        position = ZRUnicodeNextGraphemeBoundary(units, text.m_length, position);
    }
    *out = {before, within};
    return true;
}

bool ZRStringMapTrueWordIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out)
{
    TextBreaks breaks;
    if (!breaks.Open(locale, kZRBreakIteratorWord, string))
        return false;
    ZRRange word = {0, 0};
    for (uint64_t k = 0; k <= range.offset; ++k) {
        if (!ZRBreakIteratorNextWord(breaks.Get(), &word)) {
            *out = {ZRStringGetLength(string), 0};
            return true;
        }
    }
    uint32_t start = word.offset;
    // A length of 0 goes on to the last word.
    uint32_t more = range.length - 1;
    for (uint32_t k = 0; k < more && ZRBreakIteratorNextWord(breaks.Get(), &word); ++k) {
    }
    uint32_t end = word.offset + word.length;
    *out = end < start ? ZRRange{end, 0} : ZRRange{start, end - start};
    return true;
}

bool ZRStringUnmapTrueWordIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out)
{
    ZRStringText text = ZRStringGetText(string);
    uint32_t end;
    if (!CheckedEnd(&range, text.m_length, &end))
        return false;
    TextBreaks breaks;
    if (!breaks.Open(locale, kZRBreakIteratorWord, string))
        return false;
    uint32_t before = 0, within = 0, previous = 0;
    for (int32_t boundary = ZRBreakIteratorNext(breaks.Get()); boundary != -1 && uint32_t(boundary) <= end;
         boundary = ZRBreakIteratorNext(breaks.Get())) {
        if (HoldsWordPart(text, previous, uint32_t(boundary)))
            ++(uint32_t(boundary) <= range.offset ? before : within);
        previous = uint32_t(boundary);
    }
    *out = {before, within};
    return true;
}

bool ZRStringMapSentenceIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out)
{
    TextBreaks breaks;
    if (!breaks.Open(locale, kZRBreakIteratorSentence, string))
        return false;
    const int32_t length = int32_t(ZRStringGetLength(string));
    int32_t start = ZRBreakIteratorAdvance(breaks.Get(), range.offset);
    int32_t end = start == -1 ? length : ZRBreakIteratorAdvance(breaks.Get(), range.length);
    if (start == -1)
        start = length;
    if (end == -1)
        end = length;
    *out = end < start ? ZRRange{uint32_t(end), 0} : ZRRange{uint32_t(start), uint32_t(end - start)};
    return true;
}

bool ZRStringUnmapSentenceIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out)
{
    uint32_t end;
    if (!CheckedEnd(&range, ZRStringGetLength(string), &end))
        return false;
    TextBreaks breaks;
    if (!breaks.Open(locale, kZRBreakIteratorSentence, string))
        return false;
    uint32_t before = 0, within = 0;
    for (int32_t boundary = 0; boundary != -1 && uint32_t(boundary) < end;
         boundary = ZRBreakIteratorNext(breaks.Get()))
        ++(uint32_t(boundary) < range.offset ? before : within);
    *out = {before, within};
    return true;
}

bool ZRStringNormalizedCopyNFC(ZRStringRef string, ZRStringRef* out)
{
    if (ZRStringIsNative(string))
        return ZRStringCopy(string, out);
    return ComposedCopy(ZRUnicodeNormaliseNFC, string, out);
}

bool ZRStringNormalizedCopyNFKC(ZRStringRef string, ZRStringRef* out)
{
    // Native letters such as the superscript two and the trade mark sign have compatibility
    // decompositions, so only ASCII text is its own NFKC form.
    ZRStringText text = ZRStringGetText(string);
    if (text.m_native && IsAscii(text))
        return ZRStringCopy(string, out);
    return ComposedCopy(ZRUnicodeNormaliseNFKC, string, out);
}

bool ZRStringNormalizedCopyNFD(ZRStringRef string, ZRStringRef* out)
{
    return DecomposedCopy(ZRUnicodeNormaliseNFD, string, out);
}

bool ZRStringNormalizedCopyNFKD(ZRStringRef string, ZRStringRef* out)
{
    return DecomposedCopy(ZRUnicodeNormaliseNFKD, string, out);
}

bool ZRStringCodepointIsWordPart(uint32_t codepoint)
{
    return ZRUnicodeIsAlphabetic(codepoint) || ZRUnicodeIsDecimalDigit(codepoint);
}

bool ZRStringResolvesLeftToRight(ZRStringRef string)
{
    return ZRStringCanBeNative(string) || !ZRStringFirstStrongIsRightToLeft(string, 0);
}
