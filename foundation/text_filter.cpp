// The text filter stages and the chains built from them. Sources read their text in place; the
// normalising stage holds one segment at a time in a fixed buffer, so no filter allocates and no
// filtered comparison can fail.
#include <cstring>

#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "text_filter_private.h"

namespace {

// The code point ending at units[end - 1] (a low surrogate after a high one joins it) and its
// length in units.
char32_t CodepointBefore(const char16_t* units, uint32_t end, uint32_t* length)
{
    char16_t unit = units[end - 1];
    if (ZRUnicodeIsLowSurrogate(unit) && end >= 2 && ZRUnicodeIsHighSurrogate(units[end - 2])) {
        *length = 2;
        return ZRStringSurrogatesToCodepoint(units[end - 2], unit);
    }
    *length = 1;
    return unit;
}

// The code point starting at units[index] and its length in units.
char32_t CodepointAt(const char16_t* units, uint32_t count, uint32_t index, uint32_t* length)
{
    char16_t unit = units[index];
    if (ZRUnicodeIsHighSurrogate(unit) && index + 1 < count && ZRUnicodeIsLowSurrogate(units[index + 1])) {
        *length = 2;
        return ZRStringSurrogatesToCodepoint(unit, units[index + 1]);
    }
    *length = 1;
    return unit;
}

}  // namespace

char32_t ZRUnicodeSimpleFold(char32_t codepoint)
{
    if (codepoint < 0x80)
        return codepoint - 'A' < 26u ? codepoint + 0x20 : codepoint;
    return ZRUnicodeGetCodepointMappingProperty(codepoint, kZRUnicodePropertySimpleCaseFolding);
}

ZRUTF16TextFilter::ZRUTF16TextFilter(const char16_t* units, uint32_t count, bool backward)
    : m_units(units), m_count(count), m_backward(backward)
{
}

char32_t ZRUTF16TextFilter::GetNextCodepoint()
{
    if (m_cursor >= m_count)
        return 0xFFFF;
    uint32_t length;
    return m_backward ? CodepointBefore(m_units, m_count - m_cursor, &length)
                      : CodepointAt(m_units, m_count, m_cursor, &length);
}

bool ZRUTF16TextFilter::AdvanceCursor()
{
    if (m_cursor >= m_count)
        return false;
    uint32_t length;
    if (m_backward)
        CodepointBefore(m_units, m_count - m_cursor, &length);
    else
        CodepointAt(m_units, m_count, m_cursor, &length);
    m_cursor += length;
    return m_cursor < m_count;
}

ZRNativeTextFilter::ZRNativeTextFilter(const char* chars, uint32_t count, bool backward)
    : m_chars(chars), m_count(count), m_backward(backward)
{
}

char32_t ZRNativeTextFilter::GetNextCodepoint()
{
    if (m_cursor >= m_count)
        return 0;
    uint32_t index = m_backward ? m_count - 1 - m_cursor : m_cursor;
    return ZRNativeCharToUnicode(uint8_t(m_chars[index]));
}

bool ZRNativeTextFilter::AdvanceCursor()
{
    if (m_cursor >= m_count)
        return false;
    return ++m_cursor < m_count;
}

char32_t ZRSimpleFoldTextFilter::GetNextCodepoint()
{
    return ZRUnicodeSimpleFold(m_upstream->GetNextCodepoint());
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
    // Only the segment in hand is worth copying: chains are copied at every wildcard retry.
    std::memcpy(m_buffer, other.m_buffer, size_t(other.m_count) * sizeof(char16_t));
    m_count = other.m_count;
    m_read = other.m_read;
    m_segmentStart = other.m_segmentStart;
    m_segmentEnd = other.m_segmentEnd;
    m_backward = other.m_backward;
}

void ZRNormalizedTextFilter::Refill()
{
    m_count = 0;
    m_read = 0;
    while (m_count == 0 && m_upstream->HasData()) {
        m_segmentStart = m_upstream->MarkText();
        char16_t input[kSegmentCapacity];
        // Forwards the segment grows from the front of input, backwards from its end; a backward
        // segment ends (in reading order, begins) at the first code point with a boundary before it.
        uint32_t begin = m_backward ? kSegmentCapacity : 0, end = begin;
        bool plain = true;
        do {
            char32_t codepoint = m_upstream->GetNextCodepoint();
            if (!m_backward && end > begin && ZRUnicodeHasNFCBoundaryBefore(codepoint))
                break;
            uint32_t size = codepoint > 0xFFFF ? 2 : 1;
            if (end - begin + size > kSegmentCapacity)
                break;
            if (m_backward)
                begin -= size;
            ZRStringCodepointToSurrogates(codepoint, input + (m_backward ? begin : end));
            if (!m_backward)
                end += size;
            plain = plain && codepoint < 0x300;
            m_upstream->AdvanceCursor();
            if (m_backward && ZRUnicodeHasNFCBoundaryBefore(codepoint))
                break;
        } while (m_upstream->HasData());
        m_segmentEnd = m_upstream->MarkText();
        // Below U+0300 nothing decomposes or composes, so such a segment is in NFC already. If ICU
        // cannot normalise, the segment is delivered as it stands rather than lost.
        uint32_t count = end - begin;
        if (plain || !ZRUnicodeNormaliseNFCIntoBuffer(input + begin, count, m_buffer, kBufferCapacity, &m_count)) {
            std::memcpy(m_buffer, input + begin, size_t(count) * sizeof(char16_t));
            m_count = count;
        }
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
    return m_backward ? CodepointBefore(m_buffer, m_count - m_read, &length)
                      : CodepointAt(m_buffer, m_count, m_read, &length);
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
        CodepointBefore(m_buffer, m_count - m_read, &length);
    else
        CodepointAt(m_buffer, m_count, m_read, &length);
    m_read += length;
    return HasData();
}

ZRTextFilterChain::ZRTextFilterChain(const ZRStringText& text, ZRStringOptions options, bool backward)
    : m_normalized(backward)
{
    if (text.m_native)
        m_native = ZRNativeTextFilter(text.Native(), text.m_length, backward);
    else
        m_utf16 = ZRUTF16TextFilter(text.Units(), text.m_length, backward);
    m_isNative = text.m_native;
    m_folds = ZRStringOptionsCaseless(options);
    m_normalizes = !text.m_native && ZRStringOptionsNormalize(options);
    Link();
}

ZRTextFilterChain::ZRTextFilterChain(const ZRTextFilterChain& other)
    : m_native(other.m_native),
      m_utf16(other.m_utf16),
      m_fold(other.m_fold),
      m_normalized(other.m_normalized),
      m_isNative(other.m_isNative),
      m_folds(other.m_folds),
      m_normalizes(other.m_normalizes)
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
        Link();
    }
    return *this;
}

void ZRTextFilterChain::Link()
{
    ZRTextFilter* last = m_isNative ? static_cast<ZRTextFilter*>(&m_native) : &m_utf16;
    if (m_folds) {
        m_fold.PlaceAfter(last);
        last = &m_fold;
    }
    if (m_normalizes) {
        m_normalized.PlaceAfter(last);
        last = &m_normalized;
    }
    m_last = last;
}
