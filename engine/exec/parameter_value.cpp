// Actual parameters at run time: evaluating their expressions, and the value or container a call
// binds to each.
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/variable.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "syntax/expression.h"

// Supplies a parameter's value at two stages: the first three methods evaluate its expression,
// while Eval and EvalBoundExecValue read what was bound to it, a container or m_value. The setters
// release the old m_value before filling it, and ZRParameterGetValueRef boxes a native value in
// place so that later reads reuse the box.
bool ZRParameter::EvalContainer(ZRExecContext& ctxt, ZRContainer& out)
{
    return m_expression != nullptr && m_expression->GetVariableReference() != nullptr &&
           m_expression->EvalContainer(ctxt, out);
}

bool ZRParameter::EvalExpression(ZRExecContext& ctxt, ZRExecValue& out)
{
    if (m_expression == nullptr) {
        ZRExecValueSetWithValueRef(out, ZRValueRetain(kZREmptyString));
        return true;
    }
    return ctxt.EvalExpr(m_expression, kZRScriptErrorParameterEval, out);
}

bool ZRParameter::EvalValue(ZRExecContext& ctxt, ZRValueRef* out)
{
    return ctxt.EvalOptionalExprAsValue(m_expression, kZREmptyString, kZRScriptErrorParameterEval, out);
}

bool ZRParameter::Eval(ZRExecContext& ctxt, ZRValueRef* out)
{
    // A bound container is read at the time of the call, so the result follows later changes to
    // it. Otherwise the borrowed reference is retained for the caller.
    if (m_container != nullptr)
        return m_container->Eval(ctxt, out);
    *out = ZRValueRetain(ZRParameterGetValueRef(this));
    return true;
}

bool ZRParameter::EvalBoundExecValue(ZRExecContext& ctxt, ZRExecValue& out)
{
    // A container's element read at binding (under the caller's case sensitivity) is its value.
    if (m_container != nullptr && m_value.m_type == kZRExecValueTypeNone && m_value.m_valueRef == nullptr)
        return m_container->EvalExecValue(ctxt, out);
    if (m_value.m_type == kZRExecValueTypeNone && m_value.m_valueRef == nullptr) {
        ZRExecValueSetWithValueRef(out, ZRValueRetain(kZREmptyString));
        return true;
    }
    // Copying leaves m_value in place for the next read.
    ZRExecValueCopy(m_value, out);
    return true;
}

void ZRParameter::SetValue(ZRValueRef value)
{
    ZRExecValueRelease(m_value);
    ZRExecValueSetWithValueRef(m_value, ZRValueRetain(value));
}

void ZRParameter::SetExecValue(ZRExecValue& value)
{
    ZRExecValueRelease(m_value);
    // Ownership moves: the caller's value is blanked, so that one reference is not released twice.
    m_value = value;
    value = ZRExecValue();
}

void ZRParameter::SetReal(double value)
{
    ZRExecValueRelease(m_value);
    ZRExecValueSetDouble(m_value, value);
}

ZRValueRef ZRParameterGetValueRef(ZRParameter* parameter)
{
    // The result is borrowed from the parameter; a caller that keeps it must retain it, as Eval
    // does.
    ZRExecValue& value = parameter->m_value;
    if (ZRExecValueTypeIsValueRef(value.m_type))
        return value.m_valueRef;
    if (value.m_type == kZRExecValueTypeNone)
        return value.m_valueRef != nullptr ? value.m_valueRef : kZREmptyString;
    // An unboxed value owns nothing, so a failed boxing can put it back.
    const ZRExecValue unboxed = value;
    ZRExecContext ctxt;
    ZRValueRef boxed;
    if (!ctxt.ExecValueToValueRef(value, &boxed)) {
        value = unboxed;
        return kZREmptyString;
    }
    ZRExecValueSetWithValueRef(value, boxed);
    return boxed;
}

void ZRParameterSetValueRef(ZRParameter* parameter, ZRValueRef value)
{
    parameter->SetValue(value);
}
