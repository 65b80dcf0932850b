// Iterating over the chunks of a text for "repeat for each" and for counting: the foundation's
// iterators for every kind but tokens, and the script-token iterator, which reads the text with
// the script reader. A loop steps its iterator through the context, which hands it the current
// options and delimiters first, so that a change made inside the loop applies from the next step
// without starting the walk again.
#include "exec/chunk.h"
#include "exec/chunk_marking.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"

namespace {

bool Failed(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

bool CreateIterator(ZRExecContext& ctxt, ZRStringRef string, const ZRRange* range, uint32_t kind,
                    ZRTextChunkIterator** out)
{
    const ZRChunkType type = ZRChunkTermCodeToChunkType(kind);
    if (type == kZRChunkTypeToken) {
        auto* tokens = new (std::nothrow) ZRScriptTokenChunkIterator;
        if (tokens == nullptr)
            return Failed(ctxt);
        if (!tokens->Init(string, range)) {
            delete tokens;
            return Failed(ctxt);
        }
        // Tokens are compared under the context's options, as every other kind is.
        tokens->SetOptions(ctxt.GetStringOptions());
        *out = tokens;
        return true;
    }
    if (type == kZRChunkTypeByte)
        return Failed(ctxt);  // bytes are stepped over data, not text
    if (!ZRChunkCreateTextChunkIterator(string, range, type, ctxt.GetLineDelimiter(), ctxt.GetItemDelimiter(),
                                        ctxt.GetStringOptions(), out))
        return Failed(ctxt);
    return true;
}

}  // namespace

ZRScriptTokenChunkIterator::~ZRScriptTokenChunkIterator() = default;

bool ZRScriptTokenChunkIterator::Init(ZRStringRef string, const ZRRange* range)
{
    ZRAutoRef<ZRStringRef> text;
    if (range != nullptr) {
        if (!ZRStringCopySubstring(string, *range, text.Out()))
            return false;
    } else {
        text.Reset(ZRRetain(string));
    }
    if (!ZRScriptPointInitWithText(m_point, text.Get()))
        return false;
    InitWithRange(text.Get(), kZRChunkTypeToken, ZRRange{0, UINT32_MAX});
    m_exhausted = false;
    return true;
}

void ZRScriptTokenChunkIterator::InitAt(ZRStringRef string, ZRDataRef script, uint32_t start)
{
    ZRScriptPointInitAt(m_point, script, start);
    InitWithRange(string, kZRChunkTypeToken, ZRRange{start, UINT32_MAX});
    m_readStart = start;
    m_exhausted = false;
}

bool ZRScriptTokenChunkIterator::Next()
{
    if (m_exhausted)
        return false;
    ZRScriptSymbol symbol;
    m_readStart = m_point.GetOffset();
    ++ZRsuppresserrors;
    const ZRParseStatus read = ZRScriptPointNextNonEmptyToken(m_point, &symbol);
    --ZRsuppresserrors;
    if (read != kZRParseNormal) {
        ZRErrorReset();
        m_exhausted = true;
        return false;
    }
    // A string literal's text lies between its quotes; the point is past the closing one.
    const uint32_t length = m_point.GetTokenLength();
    const uint32_t end = m_point.GetOffset() - (symbol == kZRScriptSymbolQuote ? 1 : 0);
    m_chunk = ZRRange{end - length, length};
    return true;
}

bool ZRExecContext::CountChunks(uint32_t kind, ZRStringRef string, uint32_t* out)
{
    return ZRCountChunksInRange(*this, kind, string, ZRRange{0, ZRStringGetLength(string)}, out);
}

bool ZRExecContext::CreateTextChunkIterator(ZRStringRef string, uint32_t kind, ZRTextChunkIterator** out)
{
    return CreateIterator(*this, string, nullptr, kind, out);
}

bool ZRExecContext::CreateTextChunkIteratorInRange(ZRStringRef string, ZRRange range, uint32_t kind,
                                                   ZRTextChunkIterator** out)
{
    return CreateIterator(*this, string, &range, kind, out);
}

bool ZRExecContext::StepTextChunkIterator(ZRTextChunkIterator* iterator)
{
    iterator->SetOptions(m_stringOptions);
    const ZRChunkType type = iterator->GetChunkType();
    if (type == kZRChunkTypeLine || type == kZRChunkTypeItem) {
        auto* delimited = static_cast<ZRDelimitedTextChunkIterator*>(iterator);
        ZRStringRef delimiter = type == kZRChunkTypeLine ? m_lineDelimiter : m_itemDelimiter;
        if (delimited->GetDelimiter() != delimiter)
            delimited->SetDelimiter(delimiter);
    }
    return iterator->Next();
}
