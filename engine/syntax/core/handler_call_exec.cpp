// Running calls of user handlers: binding the actual parameters (by reference when they name a
// container, else by value), invoking the handler and applying the result mode. Containers for
// by-reference parameters come from a fixed stack, so a call in steady state allocates nothing.
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/error_list.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/handler_provider.h"
#include "runtime/ui_context.h"
#include "syntax/expression.h"
#include "syntax/handler_call.h"
#include "syntax/interpreter.h"

ZRExecContext* ZRactivecontext = nullptr;

namespace {

// Execution errors.
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;
constexpr ZRScriptErrorCode kErrorFunctionCall = 219;
constexpr ZRScriptErrorCode kErrorFunctionParameter = 220;
constexpr ZRScriptErrorCode kErrorAbort = 240;
constexpr ZRScriptErrorCode kErrorCommandParameter = 572;
constexpr ZRScriptErrorCode kErrorCommandCall = 573;

// The containers of by-reference parameters of the calls running, innermost last.
constexpr uint32_t kContainerCapacity = 4096;
ZRContainer gContainers[kContainerCapacity];
uint32_t gContainerTop = 0;

}  // namespace

void ZRParameterListClearValues(ZRParameter* parameters)
{
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
        if (parameter->m_container != nullptr)
            parameter->m_container->Clear();
        parameter->ClearValue();
    }
}

bool ZRExecContextBindParameters(ZRExecContext& ctxt, ZRParameter* parameters, ZRContainer* containers,
                                 uint16_t line, uint16_t column, bool isFunction)
{
    if (isFunction)
        ZRexittotop = false;
    uint32_t used = 0;
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
        ZRExpression* expression = parameter->m_expression;
        if (expression == nullptr)
            continue;
        if (containers != nullptr && parameter->EvalContainer(ctxt, containers[used])) {
            parameter->m_container = &containers[used++];
            continue;
        }
        if (ctxt.HasError())
            return false;
        ctxt.SetLineAndColumn(line, column);
        if (!ctxt.EvalExpr(expression, isFunction ? kErrorFunctionParameter : kErrorCommandParameter,
                           parameter->m_value))
            return false;
    }
    return true;
}

void ZRExecContextInvokeHandler(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line, uint16_t column,
                                bool isFunction)
{
    if (ZRscreen != nullptr && ZRscreen->AbortKey()) {
        ctxt.SetLineAndColumn(line, column);
        ctxt.ThrowError(kErrorAbort);
        return;
    }
    ZRExecContext* previous = ZRactivecontext;
    ZRactivecontext = &ctxt;
    bool pushed = false;
    if (ZRExecContextStackGetDepth() < kZRExecContextStackCapacity) {
        ctxt.SetLineAndColumn(line, column);
        pushed = ZRExecContextStackPush(&ctxt);
    }

    // Nothing on the message path answers yet: the call is not handled unless a provider runs it.
    ZRExecStatus outcome = kZRExecStatusNotHandled;
    if ((call.m_flags & kZRHandlerCallProviderClaims) != 0) {
        int32_t status = kZRExecStatusNotHandled;
        if (ZRHandlerProviderCallHandler(&ctxt, call.m_name, call.m_parameters, &status))
            outcome = ZRExecStatus(status);
    } else {
        ctxt.SetLineAndColumn(line, column);
        ctxt.ThrowError(isFunction ? kErrorFunctionCall : kErrorCommandCall, call.m_name);
        outcome = kZRExecStatusError;
    }
    if (!isFunction && outcome == kZRExecStatusExitHandler)
        outcome = kZRExecStatusNormal;

    ZRactivecontext = previous;
    if (pushed)
        ZRExecContextStackPop();
    switch (outcome) {
    case kZRExecStatusNormal:
    case kZRExecStatusExitHandler:
    case kZRExecStatusPass:
        ctxt.SetStatus(kZRExecStatusNormal);
        break;
    default:
        ctxt.SetStatus(outcome);
        break;
    }
}

void ZRHandlerCall::Call(ZRExecContext& ctxt, uint16_t line, uint16_t column, bool isFunction)
{
    // The private-handler lookup is made once per node; until scripts can hold private handlers
    // for this lookup to find, it finds none.
    m_flags |= kZRHandlerCallLookedUp;

    ZRContainer* containers = nullptr;
    uint32_t base = gContainerTop;
    if (m_byReferenceCount > 0) {
        if (kContainerCapacity - gContainerTop < m_byReferenceCount) {
            ctxt.SetLineAndColumn(line, column);
            ctxt.ThrowError(kErrorOutOfMemory);
            return;
        }
        containers = &gContainers[gContainerTop];
        gContainerTop += m_byReferenceCount;
    }
    if (ZRExecContextBindParameters(ctxt, m_parameters, containers, line, column, isFunction))
        ZRExecContextInvokeHandler(ctxt, *this, line, column, isFunction);
    ZRParameterListClearValues(m_parameters);
    gContainerTop = base;
}

void ZRCommandCall::Exec(ZRExecContext& ctxt)
{
    m_call.Call(ctxt, m_line, m_column, false);
    if (ctxt.HasError())
        return;
    if (ZRresultmode == 2)
        ZRresultmode = 0;
}

void ZRFunctionCall::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    m_call.Call(ctxt, m_line, m_column, true);
    if (ctxt.HasError())
        return;
    if (ZRresultmode == 2) {
        ZRresultmode = 0;
        out.m_valueRef = ZRRetain(ZRValueRef(kZREmptyString));
        out.m_type = kZRExecValueTypeValueRef;
        return;
    }
    ZRValueRef value = nullptr;
    if (ZRresult == nullptr || !ZRresult->CopyValueRef(&value)) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    out.m_valueRef = value;
    out.m_type = kZRExecValueTypeValueRef;
    if (ZRresultmode == 1)
        ZRExecContextClearResult(&ctxt);
}
