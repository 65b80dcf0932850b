// The parse and run halves of "add", "subtract", "multiply" and "divide". Operands become doubles
// or arrays as the arithmetic operators make them; the numeric bodies do the work and check their
// results. Add's array-by-array form keeps the keys of the source, the others those of the
// destination.
#include "syntax/arithmetic_statements.h"

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_value.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "library/numeric.h"
#include "syntax/keyword_table.h"
#include "syntax/operators.h"
#include "syntax/script_point.h"

namespace {

struct CommandRow {
    bool destinationFirst;       // multiply and divide name the destination first
    ZRTokenType word;            // the optional word between the operands (table 8)
    uint16_t parseSource;        // a bad source expression
    uint16_t parseWord;          // reading the word failed
    uint16_t parseDestination;   // a bad destination
    ZRScriptErrorCode source;    // the source does not evaluate to a number or an array
    ZRScriptErrorCode destination;
    ZRScriptErrorCode mismatch;  // an array source with a number destination
    ZRScriptErrorCode store;
    int16_t operatorCode;
    bool sourceKeysWin;          // array by array: the source's keys are the result's
};

// In ZRArithmeticCommand order.
constexpr CommandRow kCommands[] = {
    {false, kZRTokenTypeTo, 7, 8, 6, 10, 9, 12, 11, kZROperatorPlus, true},
    {false, kZRTokenTypeFrom, 405, 406, 404, 579, 578, 581, 580, kZROperatorMinus, false},
    {true, kZRTokenTypePreposition, 253, 254, 252, 334, 333, 336, 335, kZROperatorTimes, false},
    {true, kZRTokenTypePreposition, 81, 82, 80, 149, 148, 151, 150, kZROperatorOver, false},
};

// A text or byte chunk of a variable, without element terms.
bool IsVariableText(ZRChunk& chunk)
{
    return chunk.GetVariableReference() != nullptr && chunk.GetSource() == nullptr &&
           chunk.GetElementTerms() == nullptr && chunk.HasTextChunkTerms();
}

// The marked range as a value of its own: bytes of data, else text.
bool ReadMarked(ZRExecContext& ctxt, const ZRMarkedText& text, ZRExecValue& out)
{
    if (text.text != nullptr && ZRValueGetTypeCode(text.text) == kZRValueTypeCodeData) {
        ZRDataRef bytes;
        if (!ZRMarkedTextCopyBytes(ctxt, text, &bytes))
            return false;
        ZRExecValueSetWithValueRef(out, bytes);
        return true;
    }
    ZRStringRef part;
    if (!ZRMarkedTextCopySubstring(ctxt, text, &part))
        return false;
    ZRExecValueSetWithValueRef(out, part);
    return true;
}

// Evaluates a value as a double or an array; false with code thrown.
bool CoerceOrThrow(ZRExecContext& ctxt, ZRExecValue& value, ZRScriptErrorCode code)
{
    if (ctxt.CoerceExecValueToRealOrArray(value))
        return true;
    ctxt.ThrowError(code);
    return false;
}

// The command's body for the two operands (both consumed); false when it failed.
[[gnu::always_inline]] inline bool Compute(ZRExecContext& ctxt, const CommandRow& row, ZRExecValue& source,
                                           ZRExecValue& destination, ZRExecValue& out)
{
    const bool sourceArray = source.m_type == kZRExecValueTypeArrayRef;
    const bool destinationArray = destination.m_type == kZRExecValueTypeArrayRef;
    if (!sourceArray && !destinationArray) {
        double r;
        ZRNumericEvalOperator(ctxt, row.operatorCode, destination.m_double, source.m_double, r);
        if (!ctxt.HasError())
            ZRExecValueSetDouble(out, r);
        return !ctxt.HasError();
    }
    ZRArrayRef result = nullptr;
    if (!destinationArray)
        ctxt.ThrowError(row.mismatch);
    else if (!sourceArray)
        ZRNumericArrayOpNumber(ctxt, destination.m_arrayRef, row.operatorCode, source.m_double, &result);
    else if (row.sourceKeysWin)
        ZRNumericArrayOpArray(ctxt, source.m_arrayRef, row.operatorCode, destination.m_arrayRef,
                              ZRNumericArrayErrorCode(row.operatorCode), &result);
    else
        ZRNumericArrayOpArray(ctxt, destination.m_arrayRef, row.operatorCode, source.m_arrayRef,
                              ZRNumericArrayErrorCode(row.operatorCode), &result);
    ZRExecValueRelease(source);
    ZRExecValueRelease(destination);
    if (ctxt.HasError()) {
        ZRValueRelease(result);
        return false;
    }
    out.m_arrayRef = result;
    out.m_type = kZRExecValueTypeArrayRef;
    return true;
}


// The destination made a number or an array, then the command's body (both operands consumed);
// false with the error thrown.
[[gnu::always_inline]] inline bool ComputeOrThrow(ZRExecContext& ctxt, const CommandRow& row, ZRExecValue& source,
                                                  ZRExecValue& destination, ZRExecValue& out)
{
    if (!CoerceOrThrow(ctxt, destination, row.destination)) {
        ZRExecValueRelease(source);
        return false;
    }
    const uint16_t errors = ZRexecerrors.GetCount();
    if (Compute(ctxt, row, source, destination, out))
        return true;
    // An element of the destination that is no number fails the body without a line of its own.
    if (ZRexecerrors.GetCount() == errors)
        ctxt.ThrowError(row.destination);
    return false;
}

// Into a text chunk of a variable (source consumed): the chunk is marked once, so that its terms
// and keys run once and the result goes where the operand was read ("add 1 to item random(10) of
// counts"). Out of line: a plain variable, the common destination, pays nothing for it.
[[gnu::noinline]] void ExecIntoVariableText(ZRExecContext& ctxt, const CommandRow& row, ZRChunk& target,
                                            ZRExecValue& source)
{
    ZRVariableChunkTarget chunk;
    ZRExecValue destination;
    target.GetVariableReference()->ClearUnsetMarker(ctxt);
    if (!target.EvalVariableChunk(ctxt, false, true, chunk) || !ReadMarked(ctxt, chunk.text, destination)) {
        ZRExecValueRelease(source);
        ctxt.ThrowError(row.destination);
        return;
    }
    ZRExecValue result;
    if (!ComputeOrThrow(ctxt, row, source, destination, result))
        return;
    ZRAutoRef<ZRValueRef> boxed;
    if (!ctxt.ExecValueToValueRef(result, boxed.Out()) ||
        !ZRVariableChunkPut(ctxt, chunk, boxed.Get(), kZRChunkPrepositionInto) || ctxt.HasError())
        ctxt.ThrowError(row.store);
}

}  // namespace

ZRArithmeticStatement::~ZRArithmeticStatement()
{
    delete m_source;
    if (OwnsVariable())
        delete m_destinationVariable;
    delete m_destinationChunk;
}

bool ZRArithmeticStatement::OwnsVariable() const
{
    return m_destinationChunk == nullptr;
}

ZRParseStatus ZRArithmeticStatement::ParseDestination(ZRScriptPoint& sp)
{
    const CommandRow& row = kCommands[size_t(m_command)];
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return ZRScriptPointFail(sp, row.parseDestination);
    if (read == kZRParseNormal && symbol == kZRScriptSymbolIdentifier) {
        ZRNameRef name;
        if (!ZRScriptPointGetTokenName(sp, &name))
            return kZRParseError;
        const ZRParseStatus found = sp.FindVariable(name, &m_destinationVariable);
        if (found == kZRParseError)
            return kZRParseError;
        if (found == kZRParseNormal)
            return m_destinationVariable->ParseKeys(sp);
    }
    if (read == kZRParseNormal)
        ZRScriptPointBackup(sp);
    m_destinationChunk = new (std::nothrow) ZRChunk(true);
    if (m_destinationChunk == nullptr || m_destinationChunk->Parse(sp, false) != kZRParseNormal)
        return ZRScriptPointFail(sp, row.parseDestination);
    if (m_destinationChunk->IsVariableChunk())
        m_destinationVariable = m_destinationChunk->GetVariableReference();
    return kZRParseNormal;
}

ZRParseStatus ZRArithmeticStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    const CommandRow& row = kCommands[size_t(m_command)];
    if (row.destinationFirst && ParseDestination(sp) != kZRParseNormal)
        return kZRParseError;
    if (!row.destinationFirst && sp.ParseExpression(false, true, &m_source) != kZRParseNormal)
        return ZRScriptPointFail(sp, row.parseSource);
    // The word between the operands may be left out; another word is the next operand's.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, row.word, 0) == kZRParseError)
        return ZRScriptPointFail(sp, row.parseWord);
    if (row.destinationFirst && sp.ParseExpression(false, true, &m_source) != kZRParseNormal)
        return ZRScriptPointFail(sp, row.parseSource);
    if (!row.destinationFirst && ParseDestination(sp) != kZRParseNormal)
        return kZRParseError;
    return kZRParseNormal;
}

void ZRArithmeticStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    const CommandRow& row = kCommands[size_t(m_command)];
    ZRExecValue source;
    if (!ctxt.EvalExpr(m_source, row.source, source) || !CoerceOrThrow(ctxt, source, row.source))
        return;

    ZRContainer container;
    ZRExecValue destination;
    if (m_destinationVariable != nullptr) {
        if (!m_destinationVariable->EvalContainer(ctxt, container) || !container.EvalExecValue(ctxt, destination)) {
            ZRExecValueRelease(source);
            ctxt.ThrowError(row.destination);
            return;
        }
    } else if (IsVariableText(*m_destinationChunk)) {
        return ExecIntoVariableText(ctxt, row, *m_destinationChunk, source);
    } else if (!ctxt.EvalExpr(m_destinationChunk, row.destination, destination)) {
        ZRExecValueRelease(source);
        return;
    }
    ZRExecValue result;
    if (!ComputeOrThrow(ctxt, row, source, destination, result))
        return;
    if (m_destinationVariable != nullptr) {
        // A failed store has set the status without a code of its own.
        container.SetExecValue(ctxt, result, kZRPutInto);
        return;
    }
    if (!m_destinationChunk->PutExecValue(ctxt, kZRChunkPrepositionInto, result, false))
        ctxt.ThrowError(row.store);
}
