// Marking text chunks: a marked text holds a whole value and a start and finish offset, and each
// text term narrows the range to its chunks inside what the previous term left. Lines and items
// are found by searching forward from the marked start for the delimiter; characters and code
// points of text whose every character is one code unit are counted directly, never walked.
// Reading a chunk copies only the final range; a target keeps the value itself so that a put can
// splice it. Also here: counting chunks, and the script-token iterator that loops over tokens.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/chunk_iterator.h"
#include "foundation/types.h"
#include "syntax/script_point.h"

class ZRExecContext;

// A value (a string, or data for byte chunks) with a marked range of its code units or bytes.
// The value is owned. added counts the code units that filling inserted.
struct ZRMarkedText {
    ZRMarkedText() = default;
    ZRMarkedText(const ZRMarkedText&) = delete;
    ZRMarkedText& operator=(const ZRMarkedText&) = delete;
    ~ZRMarkedText() { Reset(nullptr); }

    // Takes over value (which may be null) and marks all of it.
    void Reset(ZRValueRef value);
    // The value released and the offsets cleared.
    void Release() { Reset(nullptr), start = finish = 0; }
    uint32_t GetLength() const { return finish > start ? finish - start : 0; }

    ZRValueRef text = nullptr;
    uint32_t start = 0;
    uint32_t finish = 0;
    uint32_t added = 0;
    // Of a whole chunk that took a delimiter: where it would begin were it the last chunk of the
    // text around it, where it ends without the delimiter after it, and where that text ends.
    // Otherwise start, finish and finish.
    uint32_t lastStart = 0;
    uint32_t chunkFinish = 0;
    uint32_t outerFinish = 0;
};

// The extents of count chunks of the kind (a text term code) after first chunks, inside range of
// the string: *outStart and *outEnd are absolute offsets, *outAdded the number of line or item
// delimiters missing before the first chunk. With whole set and further clear, the chunk's
// delimiter is taken with it. Every function here that can fail sets the context's status to error
// when it does, with nothing pending; the caller records its own code.
bool ZRGetChunkExtents(ZRExecContext& ctxt, ZRStringRef string, ZRRange range, uint32_t kind, uint32_t first,
                       uint32_t count, bool whole, bool further, uint32_t* outStart, uint32_t* outEnd,
                       uint32_t* outAdded);

// Narrows the marked text to chunks first to last (1-based, negative from the end) of the kind,
// or to the chunk an ordinal (11-21, 24, 25) names; other ordinals are error 810. fill inserts
// missing line and item delimiters (the text then becomes a copy of its own). False with the
// context in error.
bool ZRMarkChunkByRange(ZRExecContext& ctxt, uint32_t kind, int32_t first, int32_t last, bool fill, bool whole,
                        bool further, ZRMarkedText& text);
bool ZRMarkChunkByOrdinal(ZRExecContext& ctxt, uint32_t kind, uint32_t ordinal, bool fill, bool whole,
                          bool further, ZRMarkedText& text);
// The same over the bytes of data, or of native text (one character a byte).
bool ZRMarkBytesByRange(ZRExecContext& ctxt, int32_t first, int32_t last, ZRMarkedText& text);
bool ZRMarkBytesByOrdinal(ZRExecContext& ctxt, uint32_t ordinal, ZRMarkedText& text);

// The text before was changed into the text now by replacing range with replacement units: the
// places where the last line, item and word searches of before stopped stay for the same searches
// of now when they lie before the change, and those of searches from the end ("line -i") when the
// change lies after where they stopped. Only for a before unchanged since the marks last watched
// it (ZRChunkMarksWatch, asked before the change); ZRChunkMarksBeforeReplace is told of the change
// first, while before still holds the range.
void ZRChunkMarksBeforeReplace(ZRStringRef before, ZRRange range);
void ZRChunkMarksFollowReplace(ZRStringRef before, ZRStringRef now, ZRRange range, uint32_t replacement);
bool ZRChunkMarksWatch(ZRStringRef string);

// The number of chunks of the kind inside range of the string.
bool ZRCountChunksInRange(ZRExecContext& ctxt, uint32_t kind, ZRStringRef string, ZRRange range, uint32_t* out);

// A whole chunk marked for deletion: its range, and the places ZRMarkedText keeps beside it.
struct ZRWholeChunkRange {
    ZRRange range;
    uint32_t lastStart;
    uint32_t chunkFinish;
    uint32_t outerFinish;
};
ZRWholeChunkRange ZRMarkedTextWholeRange(const ZRMarkedText& text);

// Deleting several whole chunks of one text at once, each marked before any went: a chunk whose
// followers up to the end of the text around it all go is the last chunk there once they have
// gone, so it takes the delimiter before it rather than the one after it, as when the chunks are
// deleted one at a time from the last. Chunks of the same group are of one text; their ranges
// become what is to go.
void ZRWholeChunksTakeLastDelimiters(std::vector<ZRWholeChunkRange>& chunks, const std::vector<uint32_t>& group);

// Deleting several ranges of one text, each marked before any went, from the last start to the
// first: what range (whose start is not above any removed one) still covers once the removed
// ranges are gone. The range then joins removed (disjoint, in order), so ranges that overlap
// lose what any of them names and nothing more.
ZRRange ZRRangeLeftAfterRemovals(std::vector<ZRRange>& removed, ZRRange range);

// The marked range as a new string or data (*out), the bytes of text being those of its native
// form; a failure sets the context's status to error.
bool ZRMarkedTextCopySubstring(ZRExecContext& ctxt, const ZRMarkedText& text, ZRStringRef* out);
bool ZRMarkedTextCopyBytes(ZRExecContext& ctxt, const ZRMarkedText& text, ZRDataRef* out);

// Script tokens of a text as chunks: the reader's tokens, string literals without their quotes.
// A reader error ends the iteration; the reader adds no parse errors.
class ZRScriptTokenChunkIterator final : public ZRTextChunkIterator {
public:
    ZRScriptTokenChunkIterator() = default;
    ~ZRScriptTokenChunkIterator() override;

    // Over the string, or the range of it (whose text is then iterated). False with out-of-memory
    // pending.
    bool Init(ZRStringRef string, const ZRRange* range);
    // Over the string from unit start to its end, read from script, the string's text made by
    // ZRScriptPointCreateTextScript (retained): no copy, so a search that goes on from a chunk
    // it found before costs the distance. Chunks and read starts count from the string's start.
    void InitAt(ZRStringRef string, ZRDataRef script, uint32_t start);
    bool Next() override;
    // Where reading the current token began (past the token before it), in units of the iterated
    // text: reading a text from there on gives the same tokens again.
    uint32_t GetReadStart() const { return m_readStart; }

private:
    ZRScriptPoint m_point;
    uint32_t m_readStart = 0;
};
