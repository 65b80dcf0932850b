// Text operator bodies over the foundation's strings, searches and chunk iterators.
#include "library/string_operators.h"

#include <memory>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/chunk_iterator.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_search.h"
#include "foundation/value.h"

namespace {

void FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// The text chunk kind of a plural chunk word's code, or false for codes no text iterator serves.
bool TextChunkType(uint32_t chunkType, ZRChunkType* out)
{
    switch (chunkType) {
    case 61:
        *out = kZRChunkTypeLine;
        return true;
    case 62:
        *out = kZRChunkTypeParagraph;
        return true;
    case 63:
        *out = kZRChunkTypeSentence;
        return true;
    case 64:
        *out = kZRChunkTypeItem;
        return true;
    case 65:
        *out = kZRChunkTypeWord;
        return true;
    case 66:
        *out = kZRChunkTypeTrueWord;
        return true;
    case 68:
        *out = kZRChunkTypeChar;
        return true;
    case 69:
        *out = kZRChunkTypeCodepoint;
        return true;
    case 70:
        *out = kZRChunkTypeCodeunit;
        return true;
    default:
        return false;
    }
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
    r = ZRStringContains(whole, part, ctxt.GetStringOptions());
}

void ZRStringsEvalDoesNotContain(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    ZRStringsEvalContains(ctxt, whole, part, r);
    r = !r;
}

void ZRStringsEvalBeginsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    r = ZRStringBeginsWith(whole, part, ctxt.GetStringOptions(), nullptr);
}

void ZRStringsEvalEndsWith(ZRExecContext& ctxt, ZRStringRef whole, ZRStringRef part, bool& r)
{
    r = ZRStringEndsWith(whole, part, ctxt.GetStringOptions(), nullptr);
}

void ZRStringsEvalIsAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                bool& r)
{
    r = false;
    ZRChunkType type;
    if (!TextChunkType(chunkType, &type))
        return;
    ZRTextChunkIterator* made;
    if (!ZRChunkCreateTextChunkIterator(text, nullptr, type, ctxt.GetLineDelimiter(), ctxt.GetItemDelimiter(),
                                        ctxt.GetStringOptions(), &made)) {
        FailSilently(ctxt);
        return;
    }
    std::unique_ptr<ZRTextChunkIterator> iterator(made);
    r = iterator->IsAmong(needle);
}

void ZRStringsEvalIsNotAmongChunks(ZRExecContext& ctxt, ZRStringRef needle, ZRStringRef text, uint32_t chunkType,
                                   bool& r)
{
    ZRChunkType type;
    if (!TextChunkType(chunkType, &type)) {
        r = false;
        return;
    }
    ZRStringsEvalIsAmongChunks(ctxt, needle, text, chunkType, r);
    r = !r;
}

void ZRStringsEvalIsAmongBytes(ZRExecContext&, ZRDataRef needle, ZRDataRef data, bool& r)
{
    r = false;
    if (ZRDataGetLength(needle) != 1)
        return;
    const uint8_t byte = ZRDataGetByteAtIndex(needle, 0);
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    for (uint32_t i = 0, n = ZRDataGetLength(data); i < n && !r; ++i)
        r = bytes[i] == byte;
}

void ZRStringsEvalIsNotAmongBytes(ZRExecContext& ctxt, ZRDataRef needle, ZRDataRef data, bool& r)
{
    ZRStringsEvalIsAmongBytes(ctxt, needle, data, r);
    r = !r;
}

void ZRStringsEvalIsAscii(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    r = false;
    ZRAutoRef<ZRStringRef> text;
    const ZRExecStatus status = ctxt.GetStatus();
    if (!ctxt.ConvertToString(value, text.Out())) {
        ctxt.SetStatus(status);
        return;
    }
    for (uint32_t i = 0, n = ZRStringGetLength(text.Get()); i < n; ++i)
        if (ZRStringGetCharAtIndex(text.Get(), i) >= 0x80)
            return;
    r = true;
}
