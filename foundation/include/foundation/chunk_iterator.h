// Text chunk iterators: a string, or a range of it, walked chunk by chunk (lines, paragraphs,
// items, words, true words, sentences, characters, code points, code units), with the questions
// chunk expressions ask of them: the position of a matching chunk, the number of chunks, whether
// a text is among them. These are the engine's hottest text paths ("repeat for each line"), so a
// step never allocates: it moves the current chunk, a {start, length} range of code units, and
// the caller reads the chunk's text from the string itself.
//
// The engine derives its own iterators (script tokens) from ZRTextChunkIterator. Iterators are
// made with new (std::nothrow) from the foundation's memory (null with out-of-memory pending) and
// deleted with delete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/chunk.h"
#include "foundation/locale.h"
#include "foundation/types.h"

class ZRTextChunkIterator {
public:
    ZRTextChunkIterator(const ZRTextChunkIterator&) = delete;
    ZRTextChunkIterator& operator=(const ZRTextChunkIterator&) = delete;
    // Releases what the iterator holds, and then its text.
    virtual ~ZRTextChunkIterator();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;

    // Moves to the next chunk; false when there is none (and at every later call).
    virtual bool Next() = 0;
    // The number, counting from 1, of the first chunk that equals the needle (wholeMatches) or
    // contains it, among the chunks that follow skip further ones; 0 when none does. A skip of
    // 0xFFFFFFFF tests the current chunk first, as chunk 1. Moves the iterator.
    virtual uint32_t ChunkOffset(ZRStringRef needle, uint32_t skip, bool wholeMatches);
    // The number of chunks after the current one. May move the iterator to the end.
    virtual uint32_t CountChunks();
    // Whether one of the chunks after the current one equals the needle; an empty needle is
    // among them only for iterators with empty chunks. Moves the iterator.
    virtual bool IsAmong(ZRStringRef needle);

    // The current chunk in code units of the text; {start, 0} before the first step.
    ZRRange GetChunk() const { return m_chunk; }
    // True once the chunk reaching the end of the iterated text has been produced.
    bool IsExhausted() const { return m_exhausted; }
    // The text iterated (borrowed).
    ZRStringRef GetText() const { return m_text; }
    ZRChunkType GetChunkType() const { return m_type; }
    ZRStringOptions GetOptions() const { return m_options; }
    // The options of searches and comparisons, read afresh at every step.
    void SetOptions(ZRStringOptions options) { m_options = options; }

protected:
    ZRTextChunkIterator() = default;

    // Base set-up over the range of the string (retained), before its first chunk; a length of
    // 0xFFFFFFFF, or one running past the text, reaches the end of the text. Exhausted when the
    // range is empty or starts at or past the end.
    void InitWithRange(ZRStringRef string, ZRChunkType type, ZRRange range);
    // Releases the text; the destructor does it too.
    void Finalize();

    // Whether the current chunk equals (wholeMatches) or contains the needle under the options.
    bool ChunkMatches(ZRStringRef needle, bool wholeMatches) const;

    ZRStringRef m_text = nullptr;
    ZRRange m_chunk = {0, 0};
    bool m_exhausted = true;
    uint32_t m_end = 0;  // code unit where iteration stops
    ZRStringOptions m_options = kZRStringOptionFolded;
    ZRChunkType m_type = kZRChunkTypeCodeunit;
};

// Lines, paragraphs and items: the text between occurrences of a delimiter. A text ending with the
// delimiter has no empty last chunk; a leading delimiter gives an empty first chunk.
class ZRDelimitedTextChunkIterator final : public ZRTextChunkIterator {
public:
    ZRDelimitedTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRChunkType type, ZRStringRef delimiter);
    ~ZRDelimitedTextChunkIterator() override;

    bool Next() override;
    uint32_t ChunkOffset(ZRStringRef needle, uint32_t skip, bool wholeMatches) override;
    bool IsAmong(ZRStringRef needle) override;

    // Replaces the delimiter (retained) from the next step on.
    void SetDelimiter(ZRStringRef delimiter);
    // The delimiter in use (borrowed).
    ZRStringRef GetDelimiter() const { return m_delimiter; }

private:
    // Whether the occurrence at found stands between delimiters (or the search start and the end).
    bool IsWholeChunk(ZRRange found, uint32_t searchStart) const;
    // The native byte that native text is searched for with memchr under the current delimiter
    // and options, or -1 when the delimiter needs the general search.
    int32_t DelimiterByte();

    uint32_t m_delimiterLength = 0;  // the length of the delimiter match found last
    ZRStringRef m_delimiter;
    bool m_firstStep = true;
    // DelimiterByte's answer, kept until the delimiter or the options change.
    bool m_byteKnown = false;
    int32_t m_byte = -1;
    ZRStringOptions m_byteOptions = kZRStringOptionExact;
};

// Words: runs of characters other than white space, or quoted runs (which an unclosed quote ends
// at the next line delimiter, included).
class ZRWordTextChunkIterator final : public ZRTextChunkIterator {
public:
    ZRWordTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRStringRef lineDelimiter);
    ~ZRWordTextChunkIterator() override;

    bool Next() override;
    uint32_t CountChunks() override;

private:
    ZRStringRef m_lineDelimiter;
};

// Sentences and true words: the segments of the default locale's break iterators, found one step
// at a time, so that a search that stops early reads no further.
class ZRBreakTextChunkIterator final : public ZRTextChunkIterator {
public:
    ZRBreakTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRChunkType type);
    ~ZRBreakTextChunkIterator() override;

    // Hands the text to a break iterator. False, with an error pending, when memory or the break
    // iterator fails.
    bool Prepare();
    bool Next() override;

private:
    ZRBreakIteratorRef m_breaks = nullptr;
    uint32_t m_base = 0;        // where the break iterator's text starts
    ZRRange m_segment = {0, 0};  // the last segment, relative to m_base
};

// Characters (grapheme clusters).
class ZRGraphemeTextChunkIterator final : public ZRTextChunkIterator {
public:
    ZRGraphemeTextChunkIterator(ZRStringRef string, const ZRRange* range);

    bool Next() override;
};

// Code points: a valid surrogate pair is one chunk.
class ZRCodepointTextChunkIterator final : public ZRTextChunkIterator {
public:
    ZRCodepointTextChunkIterator(ZRStringRef string, const ZRRange* range);

    bool Next() override;
};

// Code units.
class ZRCodeunitTextChunkIterator final : public ZRTextChunkIterator {
public:
    ZRCodeunitTextChunkIterator(ZRStringRef string, const ZRRange* range);

    bool Next() override;
    uint32_t ChunkOffset(ZRStringRef needle, uint32_t skip, bool wholeMatches) override;
    uint32_t CountChunks() override;
    bool IsAmong(ZRStringRef needle) override;

private:
    // The first one-unit occurrence of the needle at or after from, or false.
    bool FindUnit(ZRStringRef needle, uint32_t from, uint32_t* outOffset) const;
};

extern "C" {

// Makes an iterator over the string (or the range of it) for the chunk kind: lines and items split
// at their delimiters, paragraphs at line feeds; characters and code points of text without
// clusters or pairs are walked as code units. The options govern delimiter searches and chunk
// comparisons. *out receives the iterator, which the caller deletes. False, with an error pending,
// when memory or the break iterator fails, or for tokens and bytes, which no text iterator serves.
bool ZRChunkCreateTextChunkIterator(ZRStringRef string, const ZRRange* range, ZRChunkType type,
                                    ZRStringRef lineDelimiter, ZRStringRef itemDelimiter, ZRStringOptions options,
                                    ZRTextChunkIterator** out);

// Moves *ioIndex over the word at it: a quoted run through its closing quote (or through the next
// line delimiter, or to the end, when the quote is not closed), else up to the next white space.
// With skipTrailingSpace it then moves over the white space that follows.
void ZRStringScanWord(ZRStringRef string, ZRStringRef lineDelimiter, ZRStringOptions options, bool skipTrailingSpace,
                      uint32_t* ioIndex);

}  // extern "C"
