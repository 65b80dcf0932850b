// Text filters: stages chained behind one another that deliver a text's code points one at a time,
// forwards or backwards, each stage transforming what its upstream delivers: a source over native
// or UTF-16 storage, simple case folding, and NFC normalisation segment by segment. The filtered
// comparisons read their texts through chains without copying them.
//
// Positions. A stage reports where its cursor lies in the source text as a count of source units
// read (from the start, or from the end for a backward chain). Inside a normalised segment the
// source has no position for the cursor, since normalisation may change the segment's length:
// there IsAtBoundary is false, and a match may only begin and end where it is true.
#pragma once
#include <cstdint>

#include "native_charset_private.h"
#include "string_private.h"
#include "unicode_private.h"

class ZRTextFilter {
public:
    virtual ~ZRTextFilter() = default;

    // The code point at the cursor, without consuming it (past the end, the source's end mark).
    virtual char32_t GetNextCodepoint() = 0;
    // Moves past the code point at the cursor; true while data remains.
    virtual bool AdvanceCursor() = 0;
    // Whether a code point remains.
    virtual bool HasData() = 0;
    // The cursor's position: source units read so far. Meaningful where IsAtBoundary holds; inside
    // a normalised segment it is the segment's start.
    virtual uint32_t MarkText() { return m_upstream->MarkText(); }
    // Whether the cursor lies between two source units.
    virtual bool IsAtBoundary() { return m_upstream->IsAtBoundary(); }

    // Makes upstream the source this stage reads from. Sources read no stage and refuse (false).
    virtual bool PlaceAfter(ZRTextFilter* upstream)
    {
        m_upstream = upstream;
        return true;
    }

protected:
    ZRTextFilter() = default;
    ZRTextFilter(const ZRTextFilter&) = default;
    ZRTextFilter& operator=(const ZRTextFilter&) = default;

    ZRTextFilter* m_upstream = nullptr;
};

// The simple case folding of a code point (ASCII without a call).
char32_t ZRUnicodeSimpleFoldSlow(char32_t codepoint);
inline char32_t ZRUnicodeSimpleFold(char32_t codepoint)
{
    if (codepoint < 0x80) [[likely]]
        return codepoint - 'A' < 26u ? codepoint + 0x20 : codepoint;
    return ZRUnicodeSimpleFoldSlow(codepoint);
}

// Source over UTF-16 units, a valid surrogate pair being one code point. Out of data it delivers
// 0xFFFF.
class ZRUTF16TextFilter final : public ZRTextFilter {
public:
    ZRUTF16TextFilter() = default;
    ZRUTF16TextFilter(const char16_t* units, uint32_t count, bool backward)
        : m_units(units), m_count(count), m_backward(backward)
    {
    }
    ZRUTF16TextFilter(const ZRUTF16TextFilter&) = default;
    ZRUTF16TextFilter& operator=(const ZRUTF16TextFilter&) = default;

    char32_t GetNextCodepoint() override
    {
        uint32_t length;
        return m_cursor >= m_count ? 0xFFFF : Read(&length);
    }
    bool AdvanceCursor() override
    {
        if (m_cursor >= m_count)
            return false;
        uint32_t length;
        Read(&length);
        m_cursor += length;
        return m_cursor < m_count;
    }
    bool HasData() override { return m_cursor < m_count; }
    uint32_t MarkText() override { return m_cursor; }
    bool IsAtBoundary() override { return true; }
    bool PlaceAfter(ZRTextFilter*) override { return false; }
    // Moves the cursor to the next code point (simple-folded first when fold is set) equal to
    // target; at the end, false.
    bool AdvanceTo(char32_t target, bool fold);
    // Whether the cursor lies between two characters: the code point after it, in text order,
    // does not join the one before it as a combining mark does.
    bool IsBetweenCharacters() const
    {
        uint32_t next = m_backward ? m_count - m_cursor : m_cursor;
        return next == 0 || next >= m_count || m_units[next] < 0x300 || StartsCharacter(next);
    }

private:
    bool StartsCharacter(uint32_t index) const;
    char32_t Read(uint32_t* length) const
    {
        return m_backward ? ZRUnicodeCodepointBefore(m_units, m_count - m_cursor, length)
                          : ZRUnicodeCodepointAt(m_units, m_count, m_cursor, length);
    }

    const char16_t* m_units = nullptr;
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;  // units read, from the end when backward
    bool m_backward = false;
};

// Source over native characters, each delivered as its Unicode code point. Out of data it
// delivers 0.
class ZRNativeTextFilter final : public ZRTextFilter {
public:
    ZRNativeTextFilter() = default;
    ZRNativeTextFilter(const char* chars, uint32_t count, bool backward)
        : m_chars(chars), m_count(count), m_backward(backward)
    {
    }
    ZRNativeTextFilter(const ZRNativeTextFilter&) = default;
    ZRNativeTextFilter& operator=(const ZRNativeTextFilter&) = default;

    char32_t GetNextCodepoint() override
    {
        if (m_cursor >= m_count)
            return 0;
        return ZRNativeCharToUnicode(uint8_t(m_chars[m_backward ? m_count - 1 - m_cursor : m_cursor]));
    }
    bool AdvanceCursor() override { return m_cursor < m_count && ++m_cursor < m_count; }
    bool HasData() override { return m_cursor < m_count; }
    uint32_t MarkText() override { return m_cursor; }
    bool IsAtBoundary() override { return true; }
    bool PlaceAfter(ZRTextFilter*) override { return false; }
    // As ZRUTF16TextFilter::AdvanceTo.
    bool AdvanceTo(char32_t target, bool fold);

private:
    const char* m_chars = nullptr;
    uint32_t m_count = 0;
    uint32_t m_cursor = 0;
    bool m_backward = false;
};

// Simple case folding of each code point the upstream delivers.
class ZRSimpleFoldTextFilter final : public ZRTextFilter {
public:
    ZRSimpleFoldTextFilter() = default;
    ZRSimpleFoldTextFilter(const ZRSimpleFoldTextFilter&) = default;
    ZRSimpleFoldTextFilter& operator=(const ZRSimpleFoldTextFilter&) = default;

    char32_t GetNextCodepoint() override { return ZRUnicodeSimpleFold(m_upstream->GetNextCodepoint()); }
    bool AdvanceCursor() override { return m_upstream->AdvanceCursor(); }
    bool HasData() override { return m_upstream->HasData(); }
};

// NFC normalisation, one segment at a time. A segment runs from a code point with an NFC boundary
// before it to the next such code point, so that normalising segment by segment gives the NFC form
// of the whole text. Code points below U+0300 neither decompose nor compose, so a run of them is
// taken whole, unchanged, each a segment of its own: there every unit is a position. A segment
// longer than the collecting buffer (a run of hundreds of combining marks, which no real text
// holds) is cut where the buffer fills.
class ZRNormalizedTextFilter final : public ZRTextFilter {
public:
    explicit ZRNormalizedTextFilter(bool backward = false) : m_backward(backward) {}
    // Folds case as well, after decomposing each segment: folding first would miss that a
    // precomposed character and its decomposition fold alike (U+1FB3 and alpha with U+0345).
    void SetFolds(bool folds) { m_folds = folds; }
    ZRNormalizedTextFilter(const ZRNormalizedTextFilter& other);
    ZRNormalizedTextFilter& operator=(const ZRNormalizedTextFilter& other);

    char32_t GetNextCodepoint() override;
    bool AdvanceCursor() override;
    bool HasData() override { return m_read < m_count || m_upstream->HasData(); }
    uint32_t MarkText() override
    {
        if (m_read <= m_plain)
            return m_start + m_read;
        return m_read == m_count ? m_end : m_start + m_plain;
    }
    bool IsAtBoundary() override { return m_read <= m_plain || m_read == m_count; }

    // Units of a plain run, units of a segment, and room for a run and a normalised segment (NFC
    // at most triples a text).
    static constexpr uint32_t kRunCapacity = 256;
    static constexpr uint32_t kSegmentCapacity = 256;
    static constexpr uint32_t kBufferCapacity = kRunCapacity + 3 * kSegmentCapacity;

private:
    // Collects the next run and segment once the buffer is delivered.
    void Refill();
    void RefillForward();
    void RefillBackward();
    void CopyFrom(const ZRNormalizedTextFilter& other);

    char16_t m_buffer[kBufferCapacity];  // delivered text in reading order (from the end backwards)
    uint32_t m_count = 0;                // units in m_buffer
    uint32_t m_read = 0;                 // units delivered
    uint32_t m_plain = 0;                // units of the plain run that the buffer begins with
    uint32_t m_start = 0;                // source positions of the buffer's two ends
    uint32_t m_end = 0;
    bool m_backward;
    bool m_folds = false;
};

// A chain over one text for a comparison option: the source, then a fold stage for the caseless
// options, then, for UTF-16 text under the normalising options, a normalising stage (native text
// is always in NFC) that then folds in place of the fold stage. Chains live on the stack; a copy
// reads on from where the original stood. The chain's own operations reach the stages without
// virtual calls unless it normalises.
class ZRTextFilterChain {
public:
    ZRTextFilterChain(const ZRStringText& text, ZRStringOptions options, bool backward = false);
    ZRTextFilterChain(const ZRTextFilterChain& other);
    ZRTextFilterChain& operator=(const ZRTextFilterChain& other);

    char32_t GetNextCodepoint()
    {
        if (m_normalizes)
            return m_normalized.GetNextCodepoint();
        char32_t codepoint = m_isNative ? m_native.GetNextCodepoint() : m_utf16.GetNextCodepoint();
        return m_folds ? ZRUnicodeSimpleFold(codepoint) : codepoint;
    }
    bool AdvanceCursor()
    {
        if (m_normalizes)
            return m_normalized.AdvanceCursor();
        return m_isNative ? m_native.AdvanceCursor() : m_utf16.AdvanceCursor();
    }
    bool HasData()
    {
        if (m_normalizes)
            return m_normalized.HasData();
        return m_isNative ? m_native.HasData() : m_utf16.HasData();
    }
    uint32_t MarkText()
    {
        if (m_normalizes)
            return m_normalized.MarkText();
        return m_isNative ? m_native.MarkText() : m_utf16.MarkText();
    }
    // Without normalisation the caseless option still takes whole characters, so a match neither
    // begins nor ends inside a base-plus-marks run; the exact option may.
    bool IsAtBoundary()
    {
        if (m_normalizes)
            return m_normalized.IsAtBoundary();
        return !m_wholeCharacters || m_utf16.IsBetweenCharacters();
    }
    // Moves the cursor to the next code point equal to target (the current one included); at the
    // end, false. Without normalisation this is a scan of the source in place.
    bool AdvanceTo(char32_t target)
    {
        if (!m_normalizes)
            return m_isNative ? m_native.AdvanceTo(target, m_folds) : m_utf16.AdvanceTo(target, m_folds);
        for (; m_normalized.HasData(); m_normalized.AdvanceCursor())
            if (m_normalized.GetNextCodepoint() == target)
                return true;
        return false;
    }

private:
    void Link();

    ZRNativeTextFilter m_native;
    ZRUTF16TextFilter m_utf16;
    ZRSimpleFoldTextFilter m_fold;
    ZRNormalizedTextFilter m_normalized;
    bool m_isNative;
    bool m_folds;
    bool m_normalizes;
    bool m_wholeCharacters;  // UTF-16 text under the caseless option alone, or whole units
};
