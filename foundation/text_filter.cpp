// The text filter stages that live out of line, and the chains built from them. Sources read
// their text in place; the normalising stage holds one run and one segment at a time in a fixed
// buffer, so no filter allocates and no filtered comparison can fail.
#include <algorithm>
#include <cstring>

#include "foundation/unicode.h"
#include "text_filter_private.h"

namespace {

// Below this code point nothing decomposes, composes or has a normalisation boundary missing.
constexpr char32_t kFirstNormalizing = 0x300;

// Code points below U+0300 fold to code points of one unit.
char16_t FoldPlain(char32_t codepoint, bool fold)
{
    return char16_t(fold ? ZRUnicodeSimpleFold(codepoint) : codepoint);
}

// Whether folding the segment needs its decomposition first: only the iota subscript (U+0345,
// alone or inside the Greek Extended letters) folds to a character of another combining class.
bool FoldsApartFromDecomposition(const char16_t* units, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (units[i] == 0x345 || (units[i] >= 0x1F80 && units[i] <= 0x1FFF))
            return true;
    return false;
}

// The segment's NFC form, written into buffer; when folding, of its canonical decomposition
// folded, so that canonically equivalent segments fold alike. A segment that ICU cannot
// normalise into the room there is is delivered as it stands (folded), rather than lost.
uint32_t NormaliseSegment(const char16_t* units, uint32_t count, bool fold, char16_t* buffer, uint32_t capacity)
{
    constexpr uint32_t kRoom = 4 * ZRNormalizedTextFilter::kSegmentCapacity;
    char16_t decomposed[kRoom], folded[2 * kRoom];
    const char16_t* source = units;
    uint32_t length = count, written;
    if (fold) {
        if (FoldsApartFromDecomposition(units, count) &&
            ZRUnicodeNormaliseNFDIntoBuffer(units, count, decomposed, kRoom, &written)) {
            source = decomposed;
            length = written;
        }
        uint32_t foldedLength = 0;
        for (uint32_t i = 0, width; i < length; i += width)
            foldedLength += ZRStringCodepointToSurrogates(
                ZRUnicodeSimpleFold(ZRUnicodeCodepointAt(source, length, i, &width)), folded + foldedLength);
        source = folded;
        length = foldedLength;
    }
    if (ZRUnicodeNormaliseNFCIntoBuffer(source, length, buffer, capacity, &written))
        return written;
    length = 0;
    for (uint32_t i = 0, width; i < count; i += width) {
        const char32_t codepoint = ZRUnicodeCodepointAt(units, count, i, &width);
        length += ZRStringCodepointToSurrogates(fold ? ZRUnicodeSimpleFold(codepoint) : codepoint, buffer + length);
    }
    return length;
}

}  // namespace

char32_t ZRUnicodeSimpleFoldSlow(char32_t codepoint)
{
    return ZRUnicodeGetCodepointMappingProperty(codepoint, kZRUnicodePropertySimpleCaseFolding);
}

bool ZRUTF16TextFilter::AdvanceTo(char32_t target, bool fold)
{
    const char16_t* units = m_units;
    uint32_t count = m_count, length;
    if (!m_backward) {
        if (!fold && (target < 0xD800 || (target >= 0xE000 && target <= 0xFFFF))) {
            const char16_t* found = std::find(units + m_cursor, units + count, char16_t(target));
            m_cursor = uint32_t(found - units);
            return m_cursor < count;
        }
        for (uint32_t i = m_cursor; i < count; i += length) {
            char32_t codepoint = ZRUnicodeCodepointAt(units, count, i, &length);
            if ((fold ? ZRUnicodeSimpleFold(codepoint) : codepoint) == target) {
                m_cursor = i;
                return true;
            }
        }
    } else {
        for (uint32_t end = count - m_cursor; end > 0; end -= length) {
            char32_t codepoint = ZRUnicodeCodepointBefore(units, end, &length);
            if ((fold ? ZRUnicodeSimpleFold(codepoint) : codepoint) == target) {
                m_cursor = count - end;
                return true;
            }
        }
    }
    m_cursor = count;
    return false;
}

bool ZRUTF16TextFilter::StartsCharacter(uint32_t index) const
{
    uint32_t length;
    return ZRUnicodeHasNFCBoundaryBefore(ZRUnicodeCodepointAt(m_units, m_count, index, &length));
}

bool ZRNativeTextFilter::AdvanceTo(char32_t target, bool fold)
{
    uint8_t byte;
    if (!fold && target <= 0xFFFF && ZRUnicodeCharMapToNative(char16_t(target), &byte)) {
        const void* found = m_backward ? memrchr(m_chars, byte, m_count - m_cursor)
                                       : std::memchr(m_chars + m_cursor, byte, m_count - m_cursor);
        if (found == nullptr) {
            m_cursor = m_count;
            return false;
        }
        uint32_t index = uint32_t(static_cast<const char*>(found) - m_chars);
        m_cursor = m_backward ? m_count - 1 - index : index;
        return true;
    }
    for (; m_cursor < m_count; ++m_cursor) {
        char32_t codepoint = ZRNativeCharToUnicode(uint8_t(m_chars[m_backward ? m_count - 1 - m_cursor : m_cursor]));
        if ((fold ? ZRUnicodeSimpleFold(codepoint) : codepoint) == target)
            return true;
    }
    return false;
}

ZRNormalizedTextFilter::ZRNormalizedTextFilter(const ZRNormalizedTextFilter& other) : ZRTextFilter(other)
{
    CopyFrom(other);
}

ZRNormalizedTextFilter& ZRNormalizedTextFilter::operator=(const ZRNormalizedTextFilter& other)
{
    ZRTextFilter::operator=(other);
    CopyFrom(other);
    return *this;
}

void ZRNormalizedTextFilter::CopyFrom(const ZRNormalizedTextFilter& other)
{
    // Only the text in hand is worth copying: chains are copied at every candidate of a search.
    std::memcpy(m_buffer, other.m_buffer, size_t(other.m_count) * sizeof(char16_t));
    m_count = other.m_count;
    m_read = other.m_read;
    m_plain = other.m_plain;
    m_start = other.m_start;
    m_end = other.m_end;
    m_backward = other.m_backward;
    m_folds = other.m_folds;
}

// Takes a plain run, then, when the upstream goes on with a code point that joins the run's last
// one (or the run is empty), the segment that begins there, normalised.
void ZRNormalizedTextFilter::RefillForward()
{
    char16_t input[kRunCapacity + kSegmentCapacity];
    uint32_t count = 0;
    while (count < kRunCapacity && m_upstream->HasData()) {
        char32_t codepoint = m_upstream->GetNextCodepoint();
        if (codepoint >= kFirstNormalizing)
            break;
        input[count++] = FoldPlain(codepoint, m_folds);
        m_upstream->AdvanceCursor();
    }
    uint32_t plain = count, segment = count;
    bool joins = m_upstream->HasData() && !ZRUnicodeHasNFCBoundaryBefore(m_upstream->GetNextCodepoint());
    if (count == 0 || joins) {
        if (count > 0) {
            // The run's last code point is a segment's base: a plain unit is a unit of the source.
            plain = segment = count - 1;
        }
        for (bool first = segment == count; m_upstream->HasData(); first = false) {
            char32_t codepoint = m_upstream->GetNextCodepoint();
            if (!first && ZRUnicodeHasNFCBoundaryBefore(codepoint))
                break;
            if (count - segment + (codepoint > 0xFFFF ? 2 : 1) > kSegmentCapacity)
                break;
            count += ZRStringCodepointToSurrogates(codepoint, input + count);
            m_upstream->AdvanceCursor();
        }
    }
    std::memcpy(m_buffer, input, size_t(plain) * sizeof(char16_t));
    m_plain = plain;
    m_count = plain + NormaliseSegment(input + segment, count - segment, m_folds, m_buffer + plain,
                                       kBufferCapacity - plain);
}

// Reading backwards a segment's base comes last, so every plain code point read ends a segment
// (the one read before it began one) and a run needs no look-ahead.
void ZRNormalizedTextFilter::RefillBackward()
{
    char16_t input[kRunCapacity + kSegmentCapacity];
    const uint32_t end = kRunCapacity + kSegmentCapacity;
    uint32_t begin = end;
    while (end - begin < kRunCapacity && m_upstream->HasData()) {
        char32_t codepoint = m_upstream->GetNextCodepoint();
        if (codepoint >= kFirstNormalizing)
            break;
        input[--begin] = FoldPlain(codepoint, m_folds);
        m_upstream->AdvanceCursor();
    }
    if (begin < end) {
        std::memcpy(m_buffer, input + begin, size_t(end - begin) * sizeof(char16_t));
        m_plain = m_count = end - begin;
        return;
    }
    while (m_upstream->HasData()) {
        char32_t codepoint = m_upstream->GetNextCodepoint();
        uint32_t size = codepoint > 0xFFFF ? 2 : 1;
        if (end - begin + size > kSegmentCapacity)
            break;
        begin -= size;
        ZRStringCodepointToSurrogates(codepoint, input + begin);
        m_upstream->AdvanceCursor();
        if (ZRUnicodeHasNFCBoundaryBefore(codepoint))
            break;
    }
    m_plain = 0;
    m_count = NormaliseSegment(input + begin, end - begin, m_folds, m_buffer, kBufferCapacity);
}

void ZRNormalizedTextFilter::Refill()
{
    m_count = m_read = m_plain = 0;
    while (m_count == 0 && m_upstream->HasData()) {
        m_start = m_upstream->MarkText();
        if (m_backward)
            RefillBackward();
        else
            RefillForward();
        m_end = m_upstream->MarkText();
    }
}

char32_t ZRNormalizedTextFilter::GetNextCodepoint()
{
    if (m_read == m_count) {
        if (!m_upstream->HasData())
            return m_upstream->GetNextCodepoint();
        Refill();
    }
    uint32_t length;
    return m_backward ? ZRUnicodeCodepointBefore(m_buffer, m_count - m_read, &length)
                      : ZRUnicodeCodepointAt(m_buffer, m_count, m_read, &length);
}

bool ZRNormalizedTextFilter::AdvanceCursor()
{
    if (m_read == m_count) {
        if (!m_upstream->HasData())
            return false;
        Refill();
    }
    uint32_t length;
    if (m_backward)
        ZRUnicodeCodepointBefore(m_buffer, m_count - m_read, &length);
    else
        ZRUnicodeCodepointAt(m_buffer, m_count, m_read, &length);
    m_read += length;
    return HasData();
}

ZRTextFilterChain::ZRTextFilterChain(const ZRStringText& text, ZRStringOptions options, bool backward)
    : m_normalized(backward),
      m_isNative(text.m_native),
      m_folds(ZRStringOptionsCaseless(options)),
      m_normalizes(!text.m_native && ZRStringOptionsNormalize(options)),
      m_wholeCharacters(!text.m_native && ((m_folds && !m_normalizes) || options == kZRStringOptionWholeUnits))
{
    if (text.m_native)
        m_native = ZRNativeTextFilter(text.Native(), text.m_length, backward);
    else
        m_utf16 = ZRUTF16TextFilter(text.Units(), text.m_length, backward);
    Link();
}

ZRTextFilterChain::ZRTextFilterChain(const ZRTextFilterChain& other)
    : m_native(other.m_native),
      m_utf16(other.m_utf16),
      m_fold(other.m_fold),
      m_normalized(other.m_normalized),
      m_isNative(other.m_isNative),
      m_folds(other.m_folds),
      m_normalizes(other.m_normalizes),
      m_wholeCharacters(other.m_wholeCharacters)
{
    Link();
}

ZRTextFilterChain& ZRTextFilterChain::operator=(const ZRTextFilterChain& other)
{
    if (this != &other) {
        m_native = other.m_native;
        m_utf16 = other.m_utf16;
        m_fold = other.m_fold;
        m_normalized = other.m_normalized;
        m_isNative = other.m_isNative;
        m_folds = other.m_folds;
        m_normalizes = other.m_normalizes;
        m_wholeCharacters = other.m_wholeCharacters;
        Link();
    }
    return *this;
}

// Only the normalising stage reads another stage; the chain's own operations apply the source and
// the fold directly.
void ZRTextFilterChain::Link()
{
    ZRTextFilter* last = m_isNative ? static_cast<ZRTextFilter*>(&m_native) : &m_utf16;
    m_normalized.SetFolds(m_folds && m_normalizes);
    if (m_folds && !m_normalizes) {
        m_fold.PlaceAfter(last);
        last = &m_fold;
    }
    m_normalized.PlaceAfter(last);
}
