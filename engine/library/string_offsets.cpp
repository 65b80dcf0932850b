// Offsets of parts in texts. Characters go through the foundation's index mapping (a skip in
// characters to code units, the match back to characters); lines and items through its delimited
// search; every other kind through the context's text chunk iterator.
#include "library/string_offsets.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "exec/chunk_marking.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/chunk_iterator.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_search.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kKindParagraph = 62;
constexpr uint32_t kKindSentence = 63;
constexpr uint32_t kKindWord = 65;
constexpr uint32_t kKindTrueword = 66;
constexpr uint32_t kKindToken = 67;
constexpr uint32_t kKindCodepoint = 69;
constexpr uint32_t kKindCodeunit = 70;

void FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Where the last offset search of a text found its chunk: chunk number `chunk` (counted from 0)
// starts at unit `start`. A script stepping through a text with a growing skip goes on
// from there instead of counting every chunk before the skip again. The text is held as an
// immutable copy, so it can neither change nor give its address to another text; the engine's
// close lets it go. Tokens are read from the text's script data, kept with the mark while the
// text is the same, so that going on from the mark copies nothing.
struct ChunkMark {
    uint32_t kind = 0;  // the iterator's kind, or 0 for lines and items
    ZRStringRef text = nullptr;
    ZRStringRef delimiter = nullptr;
    ZRStringOptions options = kZRStringOptionExact;
    uint32_t chunk = 0;
    uint32_t start = 0;
    ZRDataRef script = nullptr;  // the script data of text, or null
};

ChunkMark s_lastChunk;

// The chunk and start a search of text with a skip may begin at: the mark when it is for the
// same text, delimiter and options and lies within the skip, else the text's start.
void ChunkStart(uint32_t kind, ZRStringRef text, ZRStringRef delimiter, ZRStringOptions options, uint32_t skip,
                uint32_t* chunk, uint32_t* start)
{
    const ChunkMark& mark = s_lastChunk;
    *chunk = 0;
    *start = 0;
    if (mark.kind == kind && mark.text == text && mark.options == options && mark.chunk <= skip &&
        ZRStringIsEqualTo(mark.delimiter, delimiter, kZRStringOptionExact)) {
        *chunk = mark.chunk;
        *start = mark.start;
    }
}

void SetChunkMark(uint32_t kind, ZRStringRef text, ZRStringRef delimiter, ZRStringOptions options, uint32_t chunk,
                  uint32_t start)
{
    ChunkMark& mark = s_lastChunk;
    if (mark.delimiter == nullptr || !ZRStringIsEqualTo(mark.delimiter, delimiter, kZRStringOptionExact)) {
        ZRStringRef copy;
        if (!ZRStringCopy(delimiter, &copy)) {
            ZRErrorReset();
            ZRStringsClearOffsetMark();
            return;
        }
        ZRValueRelease(mark.delimiter);
        mark.delimiter = copy;
    }
    if (mark.text != text) {
        ZRValueRelease(mark.text);
        ZRValueRelease(mark.script);
        mark.script = nullptr;
        mark.text = ZRRetain(text);
    }
    mark.kind = kind;
    mark.options = options;
    mark.chunk = chunk;
    mark.start = start;
}

// Lines and items. With wholeMatches an occurrence counts only when it fills its chunk; the
// search then goes on after that chunk, carrying the count of chunks passed.
uint32_t DelimitedOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef given, uint32_t skip,
                         ZRStringRef delimiter)
{
    const ZRStringOptions options = ctxt.GetStringOptions();
    // The immutable copy of a text is the same value from one call to the next while the text
    // is unchanged.
    ZRAutoRef<ZRStringRef> whole;
    if (!ZRStringCopy(given, whole.Out())) {
        FailSilently(ctxt);
        return 0;
    }
    const uint32_t length = ZRStringGetLength(whole.Get());
    uint32_t passed, start;
    ChunkStart(0, whole.Get(), delimiter, options, skip, &passed, &start);
    uint32_t searchSkip = skip - passed;
    while (start <= length) {
        uint32_t chunk;
        ZRRange found, before, after;
        if (!ZRStringDelimitedOffset(whole.Get(), ZRRange{start, length - start}, part, delimiter, searchSkip, options,
                                     &chunk, &found, &before, &after))
            return 0;
        if (!ctxt.GetWholeMatches() ||
            (found.offset == before.offset + before.length && found.offset + found.length == after.offset)) {
            SetChunkMark(0, whole.Get(), delimiter, options, passed + chunk, before.offset + before.length);
            return passed + chunk - skip + 1;
        }
        if (after.length == 0)
            return 0;  // the occurrence was in the last chunk
        passed += chunk + 1;
        searchSkip = 0;
        start = after.offset + after.length;
    }
    return 0;
}

// The iterators read a skip with every bit set as "test the current chunk first".
constexpr uint32_t kTestCurrentFirst = UINT32_MAX;

// Where reading the iterator's current chunk began, in units of the text.
uint32_t ChunkReadStart(const ZRTextChunkIterator& iterator, uint32_t kind)
{
    // A quoted token starts before its text.
    if (kind == kKindToken)
        return static_cast<const ZRScriptTokenChunkIterator&>(iterator).GetReadStart();
    return iterator.GetChunk().offset;
}

// A token iterator over text from start, comparing under options, reading the script data the
// mark keeps for the text, or data made now; script receives the data, for the caller to keep
// with the mark.
ZRTextChunkIterator* CreateTokenIterator(ZRStringRef text, uint32_t start, ZRStringOptions options,
                                         ZRAutoRef<ZRDataRef>& script)
{
    if (s_lastChunk.text == text && s_lastChunk.script != nullptr)
        script.Reset(ZRRetain(s_lastChunk.script));
    else if (!ZRScriptPointCreateTextScript(text, script.Out()))
        return nullptr;
    auto* tokens = new (std::nothrow) ZRScriptTokenChunkIterator;
    if (tokens != nullptr) {
        tokens->InitAt(text, script.Get(), start);
        tokens->SetOptions(options);
    }
    return tokens;
}

uint32_t IteratorOffset(ZRExecContext& ctxt, uint32_t kind, ZRStringRef part, ZRStringRef given, uint32_t skip)
{
    // No text has that many chunks, so nothing is left after such a skip.
    if (skip == kTestCurrentFirst)
        return 0;
    ZRAutoRef<ZRStringRef> whole;
    if (!ZRStringCopy(given, whole.Out())) {
        FailSilently(ctxt);
        return 0;
    }
    // A chunk that a search of the same text reached begins a walk as well as the text's start
    // does, so a search with a skip at least as large goes on from there. Code units (and the
    // code points of text without surrogates) are skipped without a walk.
    const ZRStringOptions options = ctxt.GetStringOptions();
    const bool resumes = kind != kKindCodeunit && (kind != kKindCodepoint || !ZRStringIsBasic(whole.Get()));
    uint32_t passed = 0, start = 0;
    if (resumes)
        ChunkStart(kind, whole.Get(), ctxt.GetLineDelimiter(), options, skip, &passed, &start);
    ZRTextChunkIterator* made = nullptr;
    ZRAutoRef<ZRDataRef> script;
    const uint32_t length = ZRStringGetLength(whole.Get());
    if (kind == kKindToken) {
        made = CreateTokenIterator(whole.Get(), start, options, script);
        if (made == nullptr) {
            FailSilently(ctxt);
            return 0;
        }
    } else if (!ctxt.CreateTextChunkIteratorInRange(whole.Get(), ZRRange{start, length - start}, kind, &made)) {
        FailSilently(ctxt);
        return 0;
    }
    std::unique_ptr<ZRTextChunkIterator> iterator(made);
    if (!resumes)
        return iterator->ChunkOffset(part, skip, ctxt.GetWholeMatches());
    for (uint32_t k = passed; k <= skip; ++k)
        if (!iterator->Next())
            return 0;
    SetChunkMark(kind, whole.Get(), ctxt.GetLineDelimiter(), options, skip, ChunkReadStart(*iterator, kind));
    if (script.Get() != nullptr && s_lastChunk.text == whole.Get() && s_lastChunk.script == nullptr)
        s_lastChunk.script = ZRRetain(script.Get());
    return iterator->ChunkOffset(part, kTestCurrentFirst, ctxt.GetWholeMatches());
}

}  // namespace

void ZRStringsClearOffsetMark()
{
    ZRValueRelease(s_lastChunk.text);
    ZRValueRelease(s_lastChunk.delimiter);
    ZRValueRelease(s_lastChunk.script);
    s_lastChunk = ChunkMark();
}

void ZRStringsEvalOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r)
{
    r = 0;
    if (ZRStringIsEmpty(part))
        return;
    ZRRange from;
    if (!ZRStringMapGraphemeIndices(whole, ZRRange{skip, 0}, &from)) {
        FailSilently(ctxt);
        return;
    }
    uint32_t found;
    if (!ZRStringFirstIndexOf(whole, part, from.offset, ctxt.GetStringOptions(), &found))
        return;
    ZRRange chars;
    if (!ZRStringUnmapGraphemeIndices(whole, ZRRange{found, 0}, &chars)) {
        FailSilently(ctxt);
        return;
    }
    r = chars.offset - skip + 1;
}

void ZRStringsEvalByteOffset(ZRExecContext&, ZRDataRef part, ZRDataRef whole, uint32_t skip, uint32_t& r)
{
    r = 0;
    const uint32_t partLength = ZRDataGetLength(part);
    const uint32_t wholeLength = ZRDataGetLength(whole);
    if (partLength == 0 || skip >= wholeLength)
        return;
    const uint8_t* bytes = ZRDataGetBytePtr(whole);
    const uint8_t* needle = ZRDataGetBytePtr(part);
    const uint8_t* found = std::search(bytes + skip, bytes + wholeLength, needle, needle + partLength);
    if (found != bytes + wholeLength)
        r = uint32_t(found - (bytes + skip)) + 1;
}

void ZRStringsEvalLineOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r)
{
    r = DelimitedOffset(ctxt, part, whole, skip, ctxt.GetLineDelimiter());
}

void ZRStringsEvalItemOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r)
{
    r = DelimitedOffset(ctxt, part, whole, skip, ctxt.GetItemDelimiter());
}

void ZRStringsEvalParagraphOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                  uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindParagraph, part, whole, skip);
}

void ZRStringsEvalSentenceOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                 uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindSentence, part, whole, skip);
}

void ZRStringsEvalWordOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindWord, part, whole, skip);
}

void ZRStringsEvalTruewordOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                 uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindTrueword, part, whole, skip);
}

void ZRStringsEvalTokenOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip, uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindToken, part, whole, skip);
}

void ZRStringsEvalCodepointOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                  uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindCodepoint, part, whole, skip);
}

void ZRStringsEvalCodeunitOffset(ZRExecContext& ctxt, ZRStringRef part, ZRStringRef whole, uint32_t skip,
                                 uint32_t& r)
{
    r = IteratorOffset(ctxt, kKindCodeunit, part, whole, skip);
}
