// Reading a list of chunk targets joined by "and".
#include "syntax/statement_targets.h"

#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/error.h"
#include "foundation/value.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

constexpr uint32_t kAndOperator = 25;

ZRParseStatus Fail(ZRScriptPoint& sp, ZRChunk** head, uint16_t code)
{
    ZRChunkListDelete(head);
    if (ZRErrorIsPending())
        return kZRParseError;
    return ZRScriptPointThrowParseError(sp, code);
}

// Whether the next token is "else"; the point does not move.
bool ElseFollows(ZRScriptPoint& sp)
{
    ZRScriptPoint here(sp);
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row;
    const bool found = ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
                       sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal &&
                       row->type == kZRTokenTypeElse;
    sp.Assign(here);
    return found;
}

}  // namespace

ZRParseStatus ZRStatementParseTargetList(ZRScriptPoint& sp, ZRChunk** head, bool destination)
{
    *head = nullptr;
    ZRChunk* last = nullptr;
    for (;;) {
        if (ElseFollows(sp))
            return kZRParseNormal;
        ZRChunk* chunk = new (std::nothrow) ZRChunk(destination);
        if (chunk == nullptr)
            return Fail(sp, head, kZRParseErrorTargetList);
        if (last == nullptr)
            *head = chunk;
        else
            last->SetNext(chunk);
        last = chunk;
        if (chunk->Parse(sp, false) != kZRParseNormal)
            return Fail(sp, head, kZRParseErrorTargetList);
        ZRScriptPoint beforeWord(sp);
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseEndOfLine || read == kZRParseEndOfScript)
            return kZRParseNormal;
        if (read != kZRParseNormal)
            return Fail(sp, head, kZRParseErrorTargetSeparator);
        const ZRKeywordRow* row;
        if (sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal && row->type == kZRTokenTypeElse) {
            sp.Assign(beforeWord);
            return kZRParseNormal;
        }
        if (sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal)
            return Fail(sp, head, kZRParseErrorTargetSeparator);
        if (row->type == kZRTokenTypeTo) {
            sp.Assign(beforeWord);
            return kZRParseNormal;
        }
        if (row->type != kZRTokenTypeBinaryOperator || row->code != kAndOperator)
            return Fail(sp, head, kZRParseErrorTargetSeparator);
        ZRScriptPoint afterAnd(sp);
        const ZRParseStatus next = ZRScriptPointNext(sp, &symbol);
        if (next != kZRParseNormal)
            return Fail(sp, head, kZRParseErrorTargetList);
        sp.Assign(afterAnd);
    }
}

ZRParseStatus ZRStatementParseContainerOrExpression(ZRScriptPoint& sp, ZRChunk** container, ZRExpression** expression,
                                                    bool singleFactor, bool allowComma, uint16_t error)
{
    ZRScriptPoint start(sp);
    *container = new (std::nothrow) ZRChunk(true);
    if (*container == nullptr)
        return kZRParseError;
    ++ZRsuppresserrors;
    const ZRParseStatus chunk = (*container)->Parse(sp, false);
    --ZRsuppresserrors;
    if (chunk == kZRParseNormal)
        return kZRParseNormal;
    delete *container;
    *container = nullptr;
    sp.Assign(start);
    if (sp.ParseExpression(singleFactor, allowComma, expression) != kZRParseNormal)
        return ZRScriptPointFail(sp, error);
    return kZRParseNormal;
}

bool ZRStatementContainer::Read(ZRExecContext& ctxt, ZRScriptErrorCode code, ZRValueRef* out)
{
    if (m_chunk->IsVariableTextChunk()) {
        m_kind = Kind::kVariableText;
        return ZRVariableChunkRead(ctxt, *m_chunk, m_text, out) || ctxt.ThrowError(code);
    }
    if (m_chunk->IsVariableChunk()) {
        m_kind = Kind::kVariable;
        return (m_chunk->GetVariableReference()->EvalContainer(ctxt, m_whole) && m_whole.Eval(ctxt, out)) ||
               ctxt.ThrowError(code);
    }
    m_kind = Kind::kOther;
    return ctxt.EvalExprAsValue(m_chunk, code, out);
}

bool ZRStatementContainer::Store(ZRExecContext& ctxt, ZRValueRef value)
{
    switch (m_kind) {
    case Kind::kVariable:
        // As a put does: a variable that read as its own name holds the value from now on.
        m_chunk->GetVariableReference()->ClearUnsetMarker(ctxt);
        return m_whole.Set(ctxt, value, kZRPutInto) && !ctxt.HasError();
    case Kind::kVariableText:
        return ZRVariableChunkPut(ctxt, m_text, value, kZRChunkPrepositionInto) && !ctxt.HasError();
    case Kind::kOther:
        break;
    }
    return m_chunk->Put(ctxt, kZRChunkPrepositionInto, value, false);
}
