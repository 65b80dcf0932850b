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

#include "string_private.h"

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

// Source over UTF-16 units: a high surrogate followed by a low one is one code point, any other
// unit stands alone. Out of data it delivers 0xFFFF.
class ZRUTF16TextFilter final : public ZRTextFilter {
public:
    ZRUTF16TextFilter() = default;
    ZRUTF16TextFilter(const char16_t* units, uint32_t count, bool backward);
    ZRUTF16TextFilter(const ZRUTF16TextFilter&) = default;
    ZRUTF16TextFilter& operator=(const ZRUTF16TextFilter&) = default;

    char32_t GetNextCodepoint() override;
    bool AdvanceCursor() override;
    bool HasData() override { return m_cursor < m_count; }
    uint32_t MarkText() override { return m_cursor; }
    bool IsAtBoundary() override { return true; }
    bool PlaceAfter(ZRTextFilter*) override { return false; }

private:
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
    ZRNativeTextFilter(const char* chars, uint32_t count, bool backward);
    ZRNativeTextFilter(const ZRNativeTextFilter&) = default;
    ZRNativeTextFilter& operator=(const ZRNativeTextFilter&) = default;

    char32_t GetNextCodepoint() override;
    bool AdvanceCursor() override;
    bool HasData() override { return m_cursor < m_count; }
    uint32_t MarkText() override { return m_cursor; }
    bool IsAtBoundary() override { return true; }
    bool PlaceAfter(ZRTextFilter*) override { return false; }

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

    char32_t GetNextCodepoint() override;
    bool AdvanceCursor() override { return m_upstream->AdvanceCursor(); }
    bool HasData() override { return m_upstream->HasData(); }
};

// NFC normalisation, one segment at a time. A segment runs from a code point with an NFC boundary
// before it to the next such code point, so that normalising segment by segment gives the NFC form
// of the whole text. A segment longer than the collecting buffer (a run of hundreds of combining
// marks, which no real text holds) is cut where the buffer fills.
class ZRNormalizedTextFilter final : public ZRTextFilter {
public:
    explicit ZRNormalizedTextFilter(bool backward = false) : m_backward(backward) {}
    ZRNormalizedTextFilter(const ZRNormalizedTextFilter& other);
    ZRNormalizedTextFilter& operator=(const ZRNormalizedTextFilter& other);

    char32_t GetNextCodepoint() override;
    bool AdvanceCursor() override;
    bool HasData() override { return m_read < m_count || m_upstream->HasData(); }
    uint32_t MarkText() override { return m_read == m_count ? m_segmentEnd : m_segmentStart; }
    bool IsAtBoundary() override { return m_read == 0 || m_read == m_count; }

    // Units a segment may collect, and room for its normalised form (NFC at most triples a text).
    static constexpr uint32_t kSegmentCapacity = 256;
    static constexpr uint32_t kBufferCapacity = 3 * kSegmentCapacity;

private:
    // Collects and normalises the next segment once the current one is delivered.
    void Refill();
    void CopyFrom(const ZRNormalizedTextFilter& other);

    char16_t m_buffer[kBufferCapacity];  // the normalised segment, in reading order
    uint32_t m_count = 0;                // units in m_buffer
    uint32_t m_read = 0;                 // units delivered (from the end when backward)
    uint32_t m_segmentStart = 0;         // source positions of the segment's two ends
    uint32_t m_segmentEnd = 0;
    bool m_backward;
};

// A chain over one text for a comparison option: the source, then a fold stage for the caseless
// options, then, for UTF-16 text under the normalising options, a normalising stage (native text
// is always in NFC). Chains live on the stack; a copy reads on from where the original stood.
class ZRTextFilterChain {
public:
    ZRTextFilterChain(const ZRStringText& text, ZRStringOptions options, bool backward = false);
    ZRTextFilterChain(const ZRTextFilterChain& other);
    ZRTextFilterChain& operator=(const ZRTextFilterChain& other);

    ZRTextFilter* operator->() { return m_last; }
    ZRTextFilter& operator*() { return *m_last; }
    // Whether the chain normalises (so that some positions are not boundaries).
    bool Normalizes() const { return m_normalizes; }

private:
    void Link();

    ZRNativeTextFilter m_native;
    ZRUTF16TextFilter m_utf16;
    ZRSimpleFoldTextFilter m_fold;
    ZRNormalizedTextFilter m_normalized;
    bool m_isNative;
    bool m_folds;
    bool m_normalizes;
    ZRTextFilter* m_last = nullptr;
};

inline bool ZRStringOptionsCaseless(ZRStringOptions options)
{
    return options == kZRStringOptionCaseless || options == kZRStringOptionFolded;
}

inline bool ZRStringOptionsNormalize(ZRStringOptions options)
{
    return options == kZRStringOptionNormalized || options == kZRStringOptionFolded;
}

// The simple case folding of a code point (ASCII without a call).
char32_t ZRUnicodeSimpleFold(char32_t codepoint);
