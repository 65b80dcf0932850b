// Text operator bodies over the foundation's strings, searches and chunk iterators.
#include "library/string_operators.h"

#include <algorithm>
#include <memory>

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

// Implements the script's text and data operators: joining, containment, prefix and suffix tests,
// membership among chunks or bytes, and an ASCII test. Text comparisons take their options from
// the context, and the containment, prefix and suffix tests accept a hit only where it falls on
// character boundaries. The negative operators call their positive twin and flip its answer.
// Failures to build a result or a chunk iterator clear the pending error and set the error status
// instead of raising an error code.
void FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Whether a plural chunk word's code names a kind of text chunk (61 lines ... 70 codeunits).
bool IsTextChunkKind(uint32_t chunkType)
{
    return chunkType >= 61 && chunkType <= 70;
}

}  // namespace

void ZRStringsEvalConcatenate(ZRExecContext& ctxt, ZRStringRef left, ZRStringRef right, ZRStringRef* out)
{
    if (!ZRStringCreateWithStrings(out, left, right))
        FailSilently(ctxt);
}

void ZRStringsEvalConcatenateWithSpace(ZRExecContext& ctxt, ZRStringRef left, ZRStringRef right, ZRStringRef* out)
{
    if (!ZRStringCreateWithStringsAndSeparator(out, u' ', left, right))
        FailSilently(ctxt);
}

void ZRStringsEvalConcatenateData(ZRExecContext& ctxt, ZRDataRef left, ZRDataRef right, ZRDataRef* out)
{
    if (!ZRDataCreateWithData(out, left, right))
        FailSilently(ctxt);
}

void ZRStringsEvalContains(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    // The occurrence must start and end between characters; one that ends inside a character
    // does not hide a whole one further on.
    r = false;
    // Empty text is contained in nothing, so the negated operator answers true for it.
    if (ZRStringIsEmpty(part))
        return;
    const ZRStringOptions options = ctxt.GetStringOptions();
    const uint32_t length = ZRStringGetLength(whole);
    ZRRange found;
    // The search resumes one unit after the last hit, not after its end, so overlapping
    // occurrences are tried too. Looking exactly for "e" in e, combining accent, e: the hit at 0
    // ends inside a character, and the one at 2 is accepted.
    for (uint32_t from = 0; from < length && ZRStringFind(whole, ZRRange{from, length - from}, part, options, &found);
         from = found.offset + 1) {
        if (ZRStringIsGraphemeClusterBoundary(whole, found.offset) &&
            ZRStringIsGraphemeClusterBoundary(whole, found.offset + found.length)) {
            r = true;
            return;
        }
    }
}

void ZRStringsEvalDoesNotContain(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    ZRStringsEvalContains(ctxt, whole, part, r);
    r = !r;
}

// The start needs no boundary test, but the end does: "e" does not begin a text whose first
// character is e plus a combining accent. The length comes from the comparison, because text equal
// under the options may differ in length from part.
void ZRStringsEvalBeginsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    uint32_t length = 0;
    r = ZRStringBeginsWith(whole, part, ctxt.GetStringOptions(), &length) &&
        ZRStringIsGraphemeClusterBoundary(whole, length);
}

void ZRStringsEvalEndsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    uint32_t length = 0;
    // The match starts at the whole length minus the matched length: with 5 units and a match of
    // 2, the boundary is tested at 3.
    r = ZRStringEndsWith(whole, part, ctxt.GetStringOptions(), &length) &&
        ZRStringIsGraphemeClusterBoundary(whole, ZRStringGetLength(whole) - length);
}

void ZRStringsEvalIsAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                bool& r)
{
    r = false;
    if (!IsTextChunkKind(chunkType))
        return;
    ZRTextChunkIterator* made;
    if (!ctxt.CreateTextChunkIterator(text, chunkType, &made)) {
        FailSilently(ctxt);
        return;
    }
    // Takes ownership of the iterator, and only after creation succeeded, since made is not
    // initialised before that.
    std::unique_ptr<ZRTextChunkIterator> iterator(made);
    r = iterator->IsAmong(needle);
}

void ZRStringsEvalIsNotAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                   bool& r)
{
    // The kind is tested here as well, because flipping the positive operator's false would give
    // true. For a code outside the text chunks both operators answer false.
    if (!IsTextChunkKind(chunkType)) {
        r = false;
        return;
    }
    ZRStringsEvalIsAmongChunks(ctxt, needle, text, chunkType, r);
    r = !r;
}

void ZRStringsEvalIsAmongBytes(ZRExecContext&, ZRDataRef needle, ZRDataRef data, bool& r)
{
    // Several bytes are "among" the bytes when they occur together.
    const uint32_t needleLength = ZRDataGetLength(needle);
    const uint32_t length = ZRDataGetLength(data);
    r = false;
    // An empty needle must be turned away here, as std::search would report it found at the start
    // of any non-empty data.
    if (needleLength == 0 || needleLength > length)
        return;
    // The bytes must be adjacent and in order: 2 3 is among 1 2 3, but 1 3 is not.
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint8_t* wanted = ZRDataGetBytePtr(needle);
    r = std::search(bytes, bytes + length, wanted, wanted + needleLength) != bytes + length;
}

void ZRStringsEvalIsNotAmongBytes(ZRExecContext& ctxt, ZRDataRef needle, ZRDataRef data, bool& r)
{
    ZRStringsEvalIsAmongBytes(ctxt, needle, data, r);
    r = !r;
}

void ZRStringsEvalIsAscii(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    r = false;
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray)
        return;
    ZRAutoRef<ZRStringRef> text;
    // Saved so that a failed conversion can be undone: a value that has no text form answers false
    // and does not fail the script.
    const ZRExecStatus status = ctxt.GetStatus();
    if (!ctxt.ConvertToString(value, text.Out())) {
        ctxt.SetStatus(status);
        return;
    }
    const uint32_t length = ZRStringGetLength(text.Get());
    if (length == 0)
        return;
    // A unit below 128 is its own native byte; every other unit is not native or maps above 127.
    for (uint32_t i = 0; i < length; ++i)
        if (ZRStringGetCharAtIndex(text.Get(), i) >= 0x80)
            return;
    // Reached only by non-empty text whose units are all below 0x80.
    r = true;
}
