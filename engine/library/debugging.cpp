// "assert" and "debugdo". Every push on the context stack is popped before the body returns:
// the stack holds pointers to contexts that live only while their handlers run.
#include "library/debugging.h"

#include <array>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/parameter.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/value.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "syntax/property_code.h"

namespace {

bool Passes(uint32_t kind, bool evaluated, bool value)
{
    switch (kind) {
    case kZRAssertSuccess:
        return evaluated;
    case kZRAssertFailure:
        return !evaluated;
    case kZRAssertFalse:
        return !value;
    default:
        return value;
    }
}

// "assertError" with the handler's name, the statement's line and column and the object's long id.
void SendAssertError(ZRExecContext& ctxt)
{
    ZRObject* object = ctxt.GetObject();
    if (object == nullptr)
        return;
    ZRAutoRef<ZRNumberRef> line, column;
    ZRAutoRef<ZRStringRef> longId;
    if (!ZRNumberCreateWithUnsignedInteger(ctxt.GetLine(), line.Out()) ||
        !ZRNumberCreateWithUnsignedInteger(ctxt.GetColumn(), column.Out()) ||
        !object->GetName(kZRPropertyLongId, longId.Out())) {
        ZRErrorReset();
        return;
    }
    std::array<ZRParameter, 4> parameters;
    parameters[0].SetValue(ctxt.GetHandler() != nullptr ? ZRValueRef(ctxt.GetHandler()->GetName())
                                                         : ZRValueRef(kZREmptyName));
    parameters[1].SetValue(line.Get());
    parameters[2].SetValue(column.Get());
    parameters[3].SetValue(longId.Get());
    for (size_t index = 0; index + 1 < parameters.size(); index++)
        parameters[index].m_next = &parameters[index + 1];
    object->SendMessage(ZREngineName<"assertError">(), &parameters[0]);
    for (ZRParameter& parameter : parameters)
        parameter.m_next = nullptr;
}

}  // namespace

void ZRDebuggingExecAssert(ZRExecContext& ctxt, uint32_t kind, bool evaluated, bool value)
{
    if (!evaluated && kind <= kZRAssertFalse) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (Passes(kind, evaluated, value))
        return;
    ZRErrorListClear(&ZRexecerrors);
    SendAssertError(ctxt);
    ctxt.SetStatus(kZRExecStatusNormal);
}

void ZRDebuggingExecDebugDo(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column)
{
    bool pushed = false;
    if (ZRExecContextStackGetDepth() < kZRExecContextStackCapacity) {
        ctxt.SetLineAndColumn(line, column);
        pushed = ZRExecContextStackPush(&ctxt);
    }
    ZRExecContext* target = ZRExecContextStackGetSelected();
    const uint32_t depth = ZRExecContextStackGetDepth();
    if (target == nullptr)
        target = depth > 0 ? ZRExecContextStackGetAt(depth - 1) : &ctxt;
    target->DoScriptText(script, line, column);
    target->SetStatus(kZRExecStatusNormal);
    if (pushed)
        ZRExecContextStackPop();
}
