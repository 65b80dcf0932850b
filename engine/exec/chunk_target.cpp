// Chunks as targets: puts into a variable or a chunk of one, and counting the chunks of what a
// chunk names. A variable target marks the variable's own text; the put releases that reference
// before it splices, so a variable that owns a mutable string is changed in place rather than
// copied. Objects and URLs as targets need the object resolvers and the store bodies of the
// script library; until those exist such a target names no object (error 77).
#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/value.h"

namespace {

constexpr ZRScriptErrorCode kErrorNoVariable = 65;
constexpr ZRScriptErrorCode kErrorCountSource = 66;
constexpr ZRScriptErrorCode kErrorNoObject = 77;
constexpr ZRScriptErrorCode kErrorMarking = 83;
constexpr ZRScriptErrorCode kErrorVariableValue = 96;
constexpr ZRScriptErrorCode kErrorCannotPut = 97;

ZRPutMode PutModeOf(ZRChunkPreposition preposition)
{
    switch (preposition) {
    case kZRChunkPrepositionAfter:
        return kZRPutAfter;
    case kZRChunkPrepositionBefore:
        return kZRPutBefore;
    default:
        return kZRPutInto;
    }
}

}  // namespace

bool ZRChunk::EvalVariableChunk(ZRExecContext& ctxt, bool wholeChunk, bool fill, ZRVariableChunkTarget& out)
{
    if (m_destination == nullptr)
        return ctxt.ThrowError(kErrorNoVariable);
    out.variable = m_destination;
    out.kind = GetInnermostTextKind();
    if (!HasTextTerms() && m_byte == nullptr)
        return true;
    ZRExecValue current;
    ZRAutoRef<ZRValueRef> value;
    if (!ctxt.EvalExpr(m_destination, kErrorVariableValue, current))
        return false;
    if (!ctxt.ExecValueToValueRef(current, value.Out()))
        return ctxt.ThrowError(kErrorVariableValue);
    if (HasTextTerms()) {
        ZRStringRef text;
        if (!ctxt.ConvertToString(value.Get(), &text))
            return ctxt.ThrowError(kErrorVariableValue);
        out.text.Reset(text);
    } else {
        ZRDataRef data;
        if (!ctxt.ConvertToData(value.Get(), &data))
            return ctxt.ThrowError(kErrorVariableValue);
        out.text.Reset(data);
    }
    value.Reset();
    if (!MarkTextTerms(ctxt, fill, wholeChunk, out.text) || ctxt.HasError())
        return ctxt.ThrowError(kErrorMarking);
    return true;
}

bool ZRVariableChunkPut(ZRExecContext& ctxt, ZRVariableChunkTarget& target, ZRValueRef value,
                        ZRChunkPreposition preposition)
{
    target.variable->ClearUnsetMarker();
    if (target.kind == kZRChunkTermNone)
        return target.variable->Set(ctxt, value, PutModeOf(preposition));
    ZRMarkedText& marked = target.text;
    ZRRange range{marked.start, marked.GetLength()};
    if (preposition == kZRChunkPrepositionAfter)
        range = ZRRange{marked.finish, 0};
    else if (preposition == kZRChunkPrepositionBefore)
        range.length = 0;
    ZRAutoRef<ZRValueRef> bytes;
    if (target.kind == kZRChunkTermByte) {
        ZRDataRef data;
        if (!ctxt.ConvertToData(value, &data))
            return false;
        bytes.Reset(data);
        value = data;
    }
    if (marked.added > 0) {
        // Filling made a text of the target's own: splice into it and store it whole.
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(value, text.Out()))
            return false;
        if (!ZRStringReplace(static_cast<ZRStringRef>(marked.text), range, text.Get())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
        ZRAutoRef<ZRValueRef> filled(marked.text);
        marked.text = nullptr;
        return target.variable->Set(ctxt, filled.Get(), kZRPutInto);
    }
    marked.Release();
    return target.variable->ReplaceRange(ctxt, value, range);
}

bool ZRChunk::Put(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRValueRef value, bool)
{
    if (m_elements != nullptr)
        return ctxt.ThrowError(kErrorCannotPut);
    if (m_destination == nullptr)
        return ctxt.ThrowError(kErrorNoObject);
    // A variable that read as its own name is empty once it is put into.
    m_destination->ClearUnsetMarker();
    ZRVariableChunkTarget target;
    if (!EvalVariableChunk(ctxt, false, true, target) || !ZRVariableChunkPut(ctxt, target, value, preposition))
        return false;
    return !ctxt.HasError();
}

bool ZRChunk::PutExecValue(ZRExecContext& ctxt, ZRChunkPreposition preposition, ZRExecValue& value, bool binary)
{
    if (IsVariableChunk() && !binary) {
        // A whole variable takes the value as it is (a number stays unboxed), or appends or
        // prepends its text in place.
        m_destination->ClearUnsetMarker();
        return m_destination->SetExecValue(ctxt, value, PutModeOf(preposition)) && !ctxt.HasError();
    }
    ZRAutoRef<ZRValueRef> boxed;
    if (!ctxt.ExecValueToValueRef(value, boxed.Out()))
        return false;
    return Put(ctxt, preposition, boxed.Get(), binary);
}

bool ZRChunk::CountChunks(ZRExecContext& ctxt, ZRChunkTermCode kind, uint32_t, uint32_t* out)
{
    if (kind == kZRChunkTermByte) {
        ZRAutoRef<ZRDataRef> data;
        if (!ctxt.EvalExprAsData(this, kErrorCountSource, data.Out()))
            return false;
        *out = ZRDataGetLength(data.Get());
        return true;
    }
    if (kind == kZRChunkTermElement) {
        ZRAutoRef<ZRValueRef> value;
        if (!ctxt.EvalExprAsValue(this, kErrorCountSource, value.Out()))
            return false;
        const bool isArray = value.Get() != nullptr && ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeArray;
        *out = isArray ? ZRArrayGetCount(static_cast<ZRArrayRef>(value.Get())) : 0;
        return true;
    }
    if (kind >= kZRChunkTermLine && kind <= kZRChunkTermCodeunit) {
        ZRAutoRef<ZRStringRef> text;
        return ctxt.EvalExprAsString(this, kErrorCountSource, text.Out()) && ctxt.CountChunks(kind, text.Get(), out);
    }
    // Objects are counted in what the chunk resolves to, which needs the object resolvers.
    return ctxt.ThrowError(kErrorNoObject);
}
