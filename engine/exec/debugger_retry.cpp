// Operand evaluation that lets the debugger repair a failure: control structures and parameter
// binding evaluate this way, so that while a script debugger runs it can fix the cause and have
// the evaluation run again instead of the statement failing.
#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/globals.h"
#include "syntax/expression.h"

namespace {

// After a failed evaluation: true when the debugger took the failure and the evaluation should run
// again. Otherwise the operand's code is added at the context's position (not at line and column)
// and the status is 0. A debugger that declines repairs nothing, so that is a failure too.
bool RetryAfterFailure(ZRExecContext& ctxt, uint16_t line, uint16_t column, ZRScriptErrorCode code)
{
    if (ZRDebugIsActive() && ZRtrydepth == 0 && !ZRlockerrordialogs) {
        bool retry = ctxt.DebugOnError(line, column, code);
        ctxt.SetStatus(kZRExecStatusNormal);
        if (retry)
            return true;
    }
    return ctxt.ThrowError(code);
}

// Runs evaluate (true on success, else the status shows the failure and nothing is recorded for
// the operand) until it succeeds or no retry is wanted.
template <typename Evaluate>
bool WithRetry(ZRExecContext& ctxt, uint16_t line, uint16_t column, ZRScriptErrorCode code, Evaluate evaluate)
{
    for (;;) {
        if (evaluate())
            return true;
        if (!RetryAfterFailure(ctxt, line, column, code))
            return false;
    }
}

// Evaluates into value; false, with the value released, when the evaluation failed.
bool Evaluate(ZRExecContext& ctxt, ZRExpression* expr, ZRExecValue& value)
{
    expr->Eval(ctxt, value);
    if (!ctxt.HasError())
        return true;
    ZRExecValueRelease(value);
    return false;
}

}  // namespace

bool ZRExecContext::EvalExprAsValueWithRetry(ZRExpression* expr, uint16_t line, uint16_t column,
                                             ZRScriptErrorCode code, ZRValueRef* out)
{
    return WithRetry(*this, line, column, code, [&] {
        ZRExecValue value;
        return Evaluate(*this, expr, value) && ExecValueToValueRef(value, out);
    });
}

bool ZRExecContext::EvalExprAsRealWithRetry(ZRExpression* expr, uint16_t line, uint16_t column,
                                            ZRScriptErrorCode code, double* out)
{
    return WithRetry(*this, line, column, code, [&] {
        ZRExecValue value;
        if (!Evaluate(*this, expr, value))
            return false;
        // Loop bounds and steps are usually numbers already, or text that has been one before.
        switch (value.m_type) {
        case kZRExecValueTypeDouble:
            *out = value.m_double;
            return true;
        case kZRExecValueTypeInt:
            *out = value.m_int;
            return true;
        case kZRExecValueTypeUInt:
            *out = value.m_uint;
            return true;
        case kZRExecValueTypeFloat:
            *out = value.m_float;
            return true;
        case kZRExecValueTypeStringRef:
            if (ZRStringGetNumericValue(value.m_stringRef, out)) {
                ZRExecValueRelease(value);
                return true;
            }
            break;
        default:
            break;
        }
        return ConvertExecValue(value, kZRExecValueTypeDouble, out);
    });
}

bool ZRExecContext::EvalParameterWithRetry(ZRParameter* parameter, uint16_t line, uint16_t column,
                                           ZRScriptErrorCode code, ZRExecValue& out)
{
    return WithRetry(*this, line, column, code, [&] {
        if (parameter->m_expression != nullptr)
            return Evaluate(*this, parameter->m_expression, out);
        ZRExecValueSetWithValueRef(out, ZRRetain(kZREmptyString));
        return true;
    });
}

bool ZRExecContext::EvalBoolPastFirst(ZRExecValue& first, ZRExpression* expr, uint16_t line, uint16_t column,
                                      ZRScriptErrorCode code, bool* out)
{
    bool evaluated = true;
    return WithRetry(*this, line, column, code, [&] {
        ZRExecValue value;
        ZRStringRef text;
        if (evaluated) {
            // The caller's evaluation stands for the first attempt.
            evaluated = false;
            value = first;
            first = ZRExecValue();
            if (HasError()) {
                ZRExecValueRelease(value);
                return false;
            }
        } else if (!Evaluate(*this, expr, value)) {
            return false;
        }
        if (value.m_type == kZRExecValueTypeBool) {
            // A comparison's answer needs no text.
            *out = value.m_bool;
            return true;
        }
        if (!ConvertExecValue(value, kZRExecValueTypeStringRef, &text))
            return false;
        *out = ZRStringIsEqualToCString(text, "true", kZRStringOptionFolded);
        ZRValueRelease(text);
        return true;
    });
}

bool ZRExecContext::StoreRealWithRetry(ZRExpression* variable, uint16_t line, uint16_t column,
                                       ZRScriptErrorCode code, double value)
{
    return WithRetry(*this, line, column, code, [&] {
        ZRExecValue real;
        real.m_double = value;
        real.m_type = kZRExecValueTypeDouble;
        bool stored;
        if (ZRVarRef* reference = variable->GetVariableReference()) {
            stored = reference->SetExecValue(*this, real, kZRPutInto);
        } else {
            ZRContainer container;
            stored = variable->EvalContainer(*this, container) && container.SetExecValue(*this, real, kZRPutInto);
        }
        if (!stored)
            SetStatus(kZRExecStatusError);
        return stored;
    });
}
