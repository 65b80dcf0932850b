// The comma operator joins the text of its two operands with ",".
#include "syntax/comma_operator.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"

namespace {

constexpr ZRScriptErrorCode kZRErrorOutOfMemory = 1;
constexpr ZRScriptErrorCode kZRErrorCommaLeft = 118;
constexpr ZRScriptErrorCode kZRErrorCommaRight = 119;

// The operand's value as text, or false with code thrown.
bool EvalAsString(ZRExecContext& ctxt, ZRExpression* operand, ZRScriptErrorCode code, ZRStringRef* out)
{
    ZRExecValue value;
    operand->Eval(ctxt, value);
    if (ctxt.HasError()) {
        ZRExecValueRelease(value);
        return ctxt.ThrowError(code);
    }
    if (!ctxt.ConvertExecValue(value, kZRExecValueTypeStringRef, out))
        return ctxt.ThrowError(code);
    return true;
}

}  // namespace

void ZRCommaOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> left, right, joined;
    if (!EvalAsString(ctxt, m_left, kZRErrorCommaLeft, left.Out()) ||
        !EvalAsString(ctxt, m_right, kZRErrorCommaRight, right.Out()))
        return;
    if (!ZRStringCreateWithStringsAndSeparator(joined.Out(), u',', left.Get(), right.Get())) {
        ZRErrorReset();
        ctxt.ThrowError(kZRErrorOutOfMemory);
        return;
    }
    out.m_stringRef = joined.Take();
    out.m_type = kZRExecValueTypeStringRef;
}
