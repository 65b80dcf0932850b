// The text chunk iterators. A step moves the current chunk and never allocates; only the sentence
// and true-word iterator allocates, once, for the break iterator and its copy of the text. Native
// text is walked byte by byte: a one-byte delimiter without case is found with memchr, and white
// space is a table lookup. The iterators read their text, delimiter and options afresh at every
// step, so the engine may change the delimiter or the options between two steps.
#include "foundation/chunk_iterator.h"

#include <array>
#include <cassert>
#include <cstring>

#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_search.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "native_search_private.h"
#include "string_index_private.h"
#include "string_private.h"
#include "string_search_private.h"

namespace {

constexpr uint32_t kTestCurrentFirst = 0xFFFFFFFF;

// Which native bytes, and which code points below U+0100, are Unicode white space.
struct SpaceTables {
    std::array<bool, 256> m_native;
    std::array<bool, 256> m_latin1;
};

const SpaceTables& Spaces()
{
    static const SpaceTables tables = [] {
        SpaceTables made;
        for (uint32_t i = 0; i < 256; ++i) {
            made.m_native[i] = ZRUnicodeIsWhitespace(ZRNativeCharToUnicode(uint8_t(i)));
            made.m_latin1[i] = ZRUnicodeIsWhitespace(i);
        }
        return made;
    }();
    return tables;
}

bool IsSpaceUnit(const SpaceTables& spaces, char16_t unit)
{
    return unit < 256 ? spaces.m_latin1[unit] : ZRUnicodeIsWhitespace(unit);
}

char16_t UnitAt(const ZRStringText& text, uint32_t index)
{
    return text.m_native ? ZRNativeCharToUnicode(uint8_t(text.Native()[index])) : text.Units()[index];
}

bool IsCaseless(ZRStringOptions options)
{
    return (options & kZRStringOptionCaseless) != 0;
}

// The native byte to look for with memchr in native text: the one unit of a pattern that has a
// native form and no case (or is searched exactly), as the string search would look for it; -1
// when the pattern needs the general search.
int32_t PatternByte(ZRStringRef pattern, ZRStringOptions options)
{
    ZRStringText needle = ZRStringGetText(pattern);
    uint8_t byte;
    if (needle.m_length != 1 || !ZRUnicodeCharMapToNative(UnitAt(needle, 0), &byte))
        return -1;
    return IsCaseless(options) && ZRNativeCharIsCased(byte) ? -1 : byte;
}

bool FindByte(const ZRStringText& text, uint32_t from, uint32_t to, int32_t byte, ZRRange* outFound)
{
    const char* hit = static_cast<const char*>(std::memchr(text.Native() + from, byte, to - from));
    if (hit == nullptr)
        return false;
    *outFound = {uint32_t(hit - text.Native()), 1};
    return true;
}

// The first occurrence of the pattern in [from, to) of the string's text under the options, as
// {offset, matched length}. A one-unit pattern that has no case (or is searched exactly) is
// looked for directly, as the string search would.
bool FindPattern(const ZRStringText& text, ZRStringRef string, uint32_t from, uint32_t to, ZRStringRef pattern,
                 ZRStringOptions options, ZRRange* outFound)
{
    if (from >= to || pattern == nullptr)
        return false;
    ZRStringText needle = ZRStringGetText(pattern);
    if (text.m_native) {
        int32_t byte = PatternByte(pattern, options);
        if (byte >= 0)
            return FindByte(text, from, to, byte, outFound);
        if (needle.m_native) {
            uint32_t offset;
            if (!ZRNativeFind(text.Native() + from, to - from, needle.Native(), needle.m_length, IsCaseless(options),
                              &offset))
                return false;
            *outFound = {from + offset, needle.m_length};
            return true;
        }
    } else if (needle.m_length == 1) {
        const char16_t unit = UnitAt(needle, 0);
        if (unit < u'A' || options == kZRStringOptionExact) {
            const char16_t* units = text.Units();
            for (uint32_t i = from; i < to; ++i) {
                if (units[i] == unit && ZRStringUnitIsWhole(units, i, to, options)) {
                    *outFound = {i, 1};
                    return true;
                }
            }
            return false;
        }
    }
    return ZRStringFind(string, {from, to - from}, pattern, options, outFound);
}

uint32_t SkipSpaces(const ZRStringText& text, uint32_t i, uint32_t end)
{
    const SpaceTables& spaces = Spaces();
    if (text.m_native) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.Native());
        while (i < end && spaces.m_native[bytes[i]])
            ++i;
    } else {
        while (i < end && IsSpaceUnit(spaces, text.Units()[i]))
            ++i;
    }
    return i;
}

// The end of a quoted word whose quote is at i: just past the closing quote, or past the line
// delimiter when one comes first, or end when neither follows.
uint32_t QuotedWordEnd(const ZRStringText& text, ZRStringRef string, uint32_t i, uint32_t end,
                       ZRStringRef lineDelimiter, ZRStringOptions options)
{
    uint32_t quote = end;
    if (text.m_native) {
        const char* hit = static_cast<const char*>(std::memchr(text.Native() + i + 1, '"', end - i - 1));
        if (hit != nullptr)
            quote = uint32_t(hit - text.Native());
    } else {
        for (uint32_t k = i + 1; k < end; ++k) {
            if (text.Units()[k] == u'"') {
                quote = k;
                break;
            }
        }
    }
    // Only a delimiter that starts before the quote matters, so the search stops there unless the
    // delimiter itself holds a quote; this keeps a long line of quoted words linear.
    uint32_t limit = quote;
    if (lineDelimiter != nullptr) {
        ZRStringText delimiter = ZRStringGetText(lineDelimiter);
        for (uint32_t k = 0; k < delimiter.m_length && limit != end; ++k)
            if (UnitAt(delimiter, k) == u'"')
                limit = end;
    }
    ZRRange found;
    if (FindPattern(text, string, i + 1, limit, lineDelimiter, options, &found) && found.offset < quote)
        return found.offset + found.length;
    return quote < end ? quote + 1 : end;
}

// The end of the word at i, which is not white space unless the text is exhausted there.
uint32_t WordEnd(const ZRStringText& text, ZRStringRef string, uint32_t i, uint32_t end, ZRStringRef lineDelimiter,
                 ZRStringOptions options)
{
    if (UnitAt(text, i) == u'"')
        return QuotedWordEnd(text, string, i, end, lineDelimiter, options);
    const SpaceTables& spaces = Spaces();
    if (text.m_native) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.Native());
        while (i < end && !spaces.m_native[bytes[i]])
            ++i;
    } else {
        while (i < end && !IsSpaceUnit(spaces, text.Units()[i]))
            ++i;
    }
    return i;
}

// The range an iterator walks: the one given, or the whole text when there is none.
ZRRange RangeOrWholeText(const ZRRange* range)
{
    return range != nullptr ? *range : ZRRange{0, 0xFFFFFFFF};
}

// Moves past skip + 1 chunks, unless skip asks for the current chunk to be tested first; false
// when the text runs out on the way.
bool SkipChunks(ZRTextChunkIterator& iterator, uint32_t skip)
{
    if (skip == kTestCurrentFirst)
        return true;
    for (uint64_t k = 0; k <= skip; ++k)
        if (!iterator.Next())
            return false;
    return true;
}

// The split points of a delimited text, found as the delimited iterator's steps find them. With a
// delimiter of several units, matches can overlap ("--" in "---"), and a delimiter that stands
// before or after an occurrence in the text need not be one that the steps split at; candidates
// are then checked against the real splits. Starts are asked for in increasing order.
class Splits {
public:
    Splits(const ZRStringText& text, ZRStringRef string, uint32_t start, uint32_t end, ZRStringRef delimiter,
           ZRStringOptions options)
        : m_text(text), m_string(string), m_next(start), m_end(end), m_delimiter(delimiter), m_options(options),
          m_needed(ZRStringGetLength(delimiter) > 1)
    {
    }

    // Whether the occurrence starts a chunk and ends where the steps split (or at the end): from
    // its start, the delimiters the steps find lead to one that begins where it ends.
    bool Bound(ZRRange occurrence)
    {
        if (!m_needed)
            return true;
        while (m_next < occurrence.offset && m_next <= m_end)
            m_next = After(uint32_t(m_next));
        if (m_next != occurrence.offset)
            return false;
        uint32_t after = occurrence.offset + occurrence.length;
        for (uint32_t at = occurrence.offset; at <= m_end;) {
            ZRRange found;
            if (!FindPattern(m_text, m_string, at, m_end, m_delimiter, m_options, &found) || found.length == 0)
                return after >= m_end;
            if (found.offset >= after)
                return found.offset == after;
            at = found.offset + found.length;
        }
        return after >= m_end;
    }

private:
    // The start of the chunk after the one that starts at start; past the end when there is none.
    uint64_t After(uint32_t start) const
    {
        ZRRange found;
        if (!FindPattern(m_text, m_string, start, m_end, m_delimiter, m_options, &found) || found.length == 0)
            return uint64_t(m_end) + 1;
        return uint64_t(found.offset) + found.length;
    }

    const ZRStringText& m_text;
    ZRStringRef m_string;
    uint64_t m_next;  // the first chunk start not yet passed
    uint32_t m_end;
    ZRStringRef m_delimiter;
    ZRStringOptions m_options;
    bool m_needed;
};

}  // namespace

// --- The base iterator.

ZRTextChunkIterator::~ZRTextChunkIterator()
{
    Finalize();
}

void* ZRTextChunkIterator::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block;
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRTextChunkIterator::operator delete(void* block) noexcept
{
    ZRMemoryDeallocate(block);
}

void ZRTextChunkIterator::InitWithRange(ZRStringRef string, ZRChunkType type, ZRRange range)
{
    m_text = ZRRetain(string);
    m_type = type;
    m_chunk = {range.offset, 0};
    const uint32_t length = ZRStringGetLength(string);
    // A range running past the text stops at its end: nothing past it is ever read.
    uint64_t end = uint64_t(range.offset) + range.length;
    m_end = range.length == 0xFFFFFFFF || end > length ? length : uint32_t(end);
    m_exhausted = range.length == 0 || range.offset >= length;
}

void ZRTextChunkIterator::Finalize()
{
    ZRValueRelease(m_text);
    m_text = nullptr;
}

bool ZRTextChunkIterator::ChunkMatches(ZRStringRef needle, bool wholeMatches) const
{
    return wholeMatches ? ZRStringSubstringIsEqualTo(m_text, m_chunk, needle, m_options)
                        : ZRStringSubstringContains(m_text, m_chunk, needle, m_options);
}

uint32_t ZRTextChunkIterator::ChunkOffset(ZRStringRef needle, uint32_t skip, bool wholeMatches)
{
    if (!SkipChunks(*this, skip))
        return 0;
    for (uint32_t number = 1;; ++number) {
        if (ChunkMatches(needle, wholeMatches))
            return number;
        if (!Next())
            return 0;
    }
}

uint32_t ZRTextChunkIterator::CountChunks()
{
    // Characters are counted by the index mapping, which goes on from the mark the last walk over
    // the string left (a negative character index counts them all, at every use) instead of
    // stepping through the rest of the text. A range starting inside a character counts that
    // character once either way.
    const uint32_t p = m_chunk.offset + m_chunk.length;
    ZRRange counted;
    if (m_type == kZRChunkTypeChar && !m_exhausted && p < m_end &&
        ZRStringUnmapGraphemeIndices(m_text, {p, m_end - p}, &counted)) {
        m_chunk = {m_end, 0};
        m_exhausted = true;
        return counted.length;
    }
    uint32_t count = 0;
    while (Next())
        ++count;
    return count;
}

bool ZRTextChunkIterator::IsAmong(ZRStringRef needle)
{
    if (ZRStringIsEmpty(needle))
        return false;
    while (Next())
        if (ZRStringSubstringIsEqualTo(m_text, m_chunk, needle, m_options))
            return true;
    return false;
}

// --- Lines, paragraphs and items.

ZRDelimitedTextChunkIterator::ZRDelimitedTextChunkIterator(ZRStringRef string, const ZRRange* range,
                                                           ZRChunkType type, ZRStringRef delimiter)
    : m_delimiter(ZRRetain(delimiter))
{
    InitWithRange(string, type, RangeOrWholeText(range));
}

ZRDelimitedTextChunkIterator::~ZRDelimitedTextChunkIterator()
{
    ZRValueRelease(m_delimiter);
}

void ZRDelimitedTextChunkIterator::SetDelimiter(ZRStringRef delimiter)
{
    ZRStringRef old = m_delimiter;
    m_delimiter = ZRRetain(delimiter);
    ZRValueRelease(old);
    m_byteKnown = false;
}

bool ZRDelimitedTextChunkIterator::Next()
{
    if (m_exhausted)
        return false;
    uint32_t p = m_chunk.offset + m_chunk.length;
    if (m_firstStep)
        m_firstStep = false;
    else
        p += m_delimiterLength;
    if (p >= m_end) {
        m_exhausted = true;
        return false;
    }
    const ZRStringText text = ZRStringGetText(m_text);
    const int32_t byte = text.m_native ? DelimiterByte() : -1;
    ZRRange found;
    bool hit = byte >= 0 ? FindByte(text, p, m_end, byte, &found)
                         : FindPattern(text, m_text, p, m_end, m_delimiter, m_options, &found);
    // A match of no length (an empty delimiter) would never move on: the rest is one chunk.
    if (hit && found.length > 0) {
        m_chunk = {p, found.offset - p};
        m_delimiterLength = found.length;
        m_exhausted = found.offset + found.length >= m_end;
    } else {
        m_chunk = {p, m_end - p};
        m_exhausted = true;
    }
    return true;
}

int32_t ZRDelimitedTextChunkIterator::DelimiterByte()
{
    if (m_byteKnown && m_byteOptions == m_options)
        return m_byte;
    int32_t byte = PatternByte(m_delimiter, m_options);
    // A mutable delimiter may change between steps, so its answer is never kept.
    if (!ZRStringIsMutable(m_delimiter)) {
        m_byte = byte;
        m_byteKnown = true;
        m_byteOptions = m_options;
    }
    return byte;
}

bool ZRDelimitedTextChunkIterator::IsWholeChunk(ZRRange found, uint32_t searchStart) const
{
    const ZRStringOptions options = ZRStringFindOptions(ZRStringGetText(m_delimiter), m_options);
    uint32_t shared;
    if (found.offset != searchStart &&
        !ZRStringSharedSuffix(m_text, {searchStart, found.offset - searchStart}, m_delimiter, options, &shared))
        return false;
    uint32_t after = found.offset + found.length;
    return after >= m_end || ZRStringSharedPrefix(m_text, {after, m_end - after}, m_delimiter, options, &shared);
}

uint32_t ZRDelimitedTextChunkIterator::ChunkOffset(ZRStringRef needle, uint32_t skip, bool wholeMatches)
{
    // An empty delimiter splits nothing, though every occurrence stands between two of its matches.
    if (ZRStringIsEmpty(needle) || ZRStringIsEmpty(m_delimiter))
        return ZRTextChunkIterator::ChunkOffset(needle, skip, wholeMatches);
    if (!SkipChunks(*this, skip))
        return 0;
    const ZRStringText text = ZRStringGetText(m_text);
    const uint32_t searchStart = m_chunk.offset;
    Splits splits(text, m_text, searchStart, m_end, m_delimiter, m_options);
    ZRRange found;
    for (uint32_t from = searchStart; FindPattern(text, m_text, from, m_end, needle, m_options, &found);
         from = found.offset + 1) {
        if (!wholeMatches || (IsWholeChunk(found, searchStart) && splits.Bound(found)))
            return 1 + ZRStringCount(m_text, {searchStart, found.offset - searchStart}, m_delimiter, m_options);
    }
    return 0;
}

bool ZRDelimitedTextChunkIterator::IsAmong(ZRStringRef needle)
{
    if (ZRStringIsEmpty(m_delimiter))
        return ZRTextChunkIterator::IsAmong(needle);
    if (ZRStringIsEmpty(needle)) {
        while (Next())
            if (m_chunk.length == 0)
                return true;
        return false;
    }
    const ZRStringText text = ZRStringGetText(m_text);
    const uint32_t searchStart = m_chunk.offset;
    Splits splits(text, m_text, searchStart, m_end, m_delimiter, m_options);
    ZRRange found;
    for (uint32_t from = searchStart; FindPattern(text, m_text, from, m_end, needle, m_options, &found);
         from = found.offset + 1) {
        if (IsWholeChunk(found, searchStart) && splits.Bound(found))
            return true;
    }
    return false;
}

// --- Words.

ZRWordTextChunkIterator::ZRWordTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRStringRef lineDelimiter)
    : m_lineDelimiter(ZRRetain(lineDelimiter))
{
    InitWithRange(string, kZRChunkTypeWord, RangeOrWholeText(range));
}

ZRWordTextChunkIterator::~ZRWordTextChunkIterator()
{
    ZRValueRelease(m_lineDelimiter);
}

bool ZRWordTextChunkIterator::Next()
{
    if (m_exhausted)
        return false;
    const ZRStringText text = ZRStringGetText(m_text);
    uint32_t p = SkipSpaces(text, m_chunk.offset + m_chunk.length, m_end);
    if (p >= m_end) {
        m_exhausted = true;
        return false;
    }
    uint32_t end = WordEnd(text, m_text, p, m_end, m_lineDelimiter, m_options);
    m_chunk = {p, end - p};
    m_exhausted = end >= m_end;
    return true;
}

uint32_t ZRWordTextChunkIterator::CountChunks()
{
    const ZRStringText text = ZRStringGetText(m_text);
    if (m_exhausted || !text.m_native)
        return ZRTextChunkIterator::CountChunks();
    // Nothing runs between the steps of a count, so native text is walked in one loop with the
    // space table looked up once ("the number of words" of every line of a long text).
    const std::array<bool, 256>& spaces = Spaces().m_native;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.Native());
    const uint32_t end = m_end;
    uint32_t count = 0;
    ZRRange last = m_chunk;
    for (uint32_t i = m_chunk.offset + m_chunk.length;;) {
        while (i < end && spaces[bytes[i]])
            ++i;
        if (i >= end)
            break;
        const uint32_t start = i;
        if (bytes[i] == '"') {
            i = QuotedWordEnd(text, m_text, i, end, m_lineDelimiter, m_options);
        } else {
            while (i < end && !spaces[bytes[i]])
                ++i;
        }
        last = {start, i - start};
        ++count;
    }
    m_chunk = last;
    m_exhausted = true;
    return count;
}

// --- Sentences and true words.

ZRBreakTextChunkIterator::ZRBreakTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRChunkType type)
{
    InitWithRange(string, type, RangeOrWholeText(range));
}

ZRBreakTextChunkIterator::~ZRBreakTextChunkIterator()
{
    ZRBreakIteratorDestroy(m_breaks);
}

bool ZRBreakTextChunkIterator::Prepare()
{
    if (m_exhausted)
        return true;
    ZRBreakIteratorKind kind = m_type == kZRChunkTypeSentence ? kZRBreakIteratorSentence : kZRBreakIteratorWord;
    if (!ZRLocaleCreateBreakIterator(kZRDefaultLocale, kind, &m_breaks))
        return false;
    m_base = m_chunk.offset;
    return ZRBreakIteratorSetStringRange(m_breaks, m_text, ZRRange{m_base, m_end - m_base});
}

bool ZRBreakTextChunkIterator::Next()
{
    if (m_exhausted || m_breaks == nullptr)
        return false;
    if (m_type == kZRChunkTypeSentence) {
        const uint32_t previous = m_segment.offset + m_segment.length;
        const int32_t boundary = ZRBreakIteratorNext(m_breaks);
        if (boundary < 0 || uint32_t(boundary) <= previous) {
            m_exhausted = true;
            return false;
        }
        m_segment = {previous, uint32_t(boundary) - previous};
    } else if (!ZRBreakIteratorNextWord(m_breaks, &m_segment)) {
        m_exhausted = true;
        return false;
    }
    m_chunk = {m_base + m_segment.offset, m_segment.length};
    m_exhausted = m_chunk.offset + m_chunk.length >= m_end;
    return true;
}

// --- Characters, code points and code units.

ZRGraphemeTextChunkIterator::ZRGraphemeTextChunkIterator(ZRStringRef string, const ZRRange* range)
{
    InitWithRange(string, kZRChunkTypeChar, RangeOrWholeText(range));
}

bool ZRGraphemeTextChunkIterator::Next()
{
    if (m_exhausted)
        return false;
    uint32_t p = m_chunk.offset + m_chunk.length;
    int32_t boundary = ZRStringNextGraphemeBoundary(m_text, p);
    // A range may end inside a character; the chunk stops there.
    uint32_t end = boundary < 0 || uint32_t(boundary) >= m_end ? m_end : uint32_t(boundary);
    m_chunk = {p, end - p};
    m_exhausted = end == m_end;
    return true;
}

ZRCodepointTextChunkIterator::ZRCodepointTextChunkIterator(ZRStringRef string, const ZRRange* range)
{
    InitWithRange(string, kZRChunkTypeCodepoint, RangeOrWholeText(range));
}

bool ZRCodepointTextChunkIterator::Next()
{
    if (m_exhausted)
        return false;
    uint32_t p = m_chunk.offset + m_chunk.length;
    uint32_t length = p + 1 < m_end && ZRStringIsValidSurrogatePair(m_text, p) ? 2 : 1;
    m_chunk = {p, length};
    m_exhausted = p + length >= m_end;
    return true;
}

ZRCodeunitTextChunkIterator::ZRCodeunitTextChunkIterator(ZRStringRef string, const ZRRange* range)
{
    InitWithRange(string, kZRChunkTypeCodeunit, RangeOrWholeText(range));
}

bool ZRCodeunitTextChunkIterator::Next()
{
    if (m_exhausted)
        return false;
    uint32_t p = m_chunk.offset + m_chunk.length;
    m_chunk = {p, 1};
    m_exhausted = p + 1 >= m_end;
    return true;
}

bool ZRCodeunitTextChunkIterator::FindUnit(ZRStringRef needle, uint32_t from, uint32_t* outOffset) const
{
    const ZRStringText text = ZRStringGetText(m_text);
    ZRRange found;
    for (; FindPattern(text, m_text, from, m_end, needle, m_options, &found); from = found.offset + 1) {
        if (found.length == 1) {
            *outOffset = found.offset;
            return true;
        }
    }
    return false;
}

uint32_t ZRCodeunitTextChunkIterator::ChunkOffset(ZRStringRef needle, uint32_t skip, bool)
{
    // A chunk of one unit contains the needle only where it equals it, so both kinds of match are
    // one-unit occurrences.
    uint64_t from = skip == kTestCurrentFirst ? m_chunk.offset : uint64_t(m_chunk.offset) + m_chunk.length + skip;
    uint32_t offset;
    if (from >= m_end || ZRStringIsEmpty(needle) || !FindUnit(needle, uint32_t(from), &offset))
        return 0;
    return offset - uint32_t(from) + 1;
}

uint32_t ZRCodeunitTextChunkIterator::CountChunks()
{
    uint32_t p = m_chunk.offset + m_chunk.length;
    return p >= m_end ? 0 : m_end - p;
}

bool ZRCodeunitTextChunkIterator::IsAmong(ZRStringRef needle)
{
    uint32_t offset;
    return !ZRStringIsEmpty(needle) && FindUnit(needle, m_chunk.offset + m_chunk.length, &offset);
}

// --- Making iterators, and the word scan.

bool ZRChunkCreateTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRChunkType type,
                                    ZRStringRef lineDelimiter, ZRStringRef itemDelimiter, ZRStringOptions options,
                                    ZRTextChunkIterator** out)
{
    ZRTextChunkIterator* iterator = nullptr;
    ZRBreakTextChunkIterator* breaks = nullptr;
    switch (ZRChunkEffectiveType(string, type)) {
    case kZRChunkTypeLine:
        iterator = new (std::nothrow) ZRDelimitedTextChunkIterator(string, range, type, lineDelimiter);
        break;
    case kZRChunkTypeParagraph:
        iterator = new (std::nothrow) ZRDelimitedTextChunkIterator(string, range, type, kZRLineEndString);
        break;
    case kZRChunkTypeSentence:
    case kZRChunkTypeTrueWord:
        iterator = breaks = new (std::nothrow) ZRBreakTextChunkIterator(string, range, type);
        break;
    case kZRChunkTypeItem:
        iterator = new (std::nothrow) ZRDelimitedTextChunkIterator(string, range, type, itemDelimiter);
        break;
    case kZRChunkTypeWord:
        iterator = new (std::nothrow) ZRWordTextChunkIterator(string, range, lineDelimiter);
        break;
    case kZRChunkTypeChar:
        iterator = new (std::nothrow) ZRGraphemeTextChunkIterator(string, range);
        break;
    case kZRChunkTypeCodepoint:
        iterator = new (std::nothrow) ZRCodepointTextChunkIterator(string, range);
        break;
    case kZRChunkTypeCodeunit:
        iterator = new (std::nothrow) ZRCodeunitTextChunkIterator(string, range);
        break;
    case kZRChunkTypeToken:
    case kZRChunkTypeByte:
        return ZRErrorThrowUnimplemented(ZRSTR("text chunk iterator for tokens or bytes"));
    }
    if (iterator == nullptr)
        return false;
    if (breaks != nullptr && !breaks->Prepare()) {
        delete iterator;
        return false;
    }
    iterator->SetOptions(options);
    *out = iterator;
    return true;
}

void ZRStringScanWord(ZRStringRef string, ZRStringRef lineDelimiter, ZRStringOptions options, bool skipTrailingSpace,
                      uint32_t* ioIndex)
{
    const ZRStringText text = ZRStringGetText(string);
    uint32_t i = *ioIndex;
    if (i >= text.m_length)
        return;
    i = WordEnd(text, string, i, text.m_length, lineDelimiter, options);
    if (skipTrailingSpace)
        i = SkipSpaces(text, i, text.m_length);
    *ioIndex = i;
}
