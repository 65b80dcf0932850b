// The debugger's hooks on a running context: the per-statement hook, the failure hook, the
// "breakpoint" command, variable and "msg" changes, and the one place where a debugger message is
// sent. While the message runs the reported context is on the context stack, the result goes to a
// variable of its own, and the engine waits until the debugger sets "tracereturn".
#include <array>
#include <span>
#include <utility>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/interface_state.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/stream.h"
#include "foundation/system_file.h"
#include "foundation/memory.h"
#include "foundation/error.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Execution error that names the object whose statement failed, for "traceError".
constexpr ZRScriptErrorCode kErrorInObject = 353;
// The longest the debugger's user interface waits in one pass before "tracereturn" is checked.
constexpr double kTraceReturnWaitSeconds = 10;

bool s_onErrorActive;
// Debugger messages being delivered, nested ones counted.
uint32_t s_sending;

// A debugger message goes along the running object's path, delivered even to a disabled object.
ZRExecStatus SendToObject(ZRObject* object, ZRNameRef message, std::span<const ZRValueRef> parameters)
{
    if (object == nullptr)
        return kZRExecStatusNotHandled;
    ZRParameter* values = nullptr;
    if (!ZRParameterListCreateWithValues(parameters, &values)) {
        ZRErrorReset();
        return kZRExecStatusNotHandled;
    }
    ZRExecStatus status = object->SendMessage(message, values, true, true, true);
    ZRParameterListDelete(values);
    return status;
}

ZRNameRef HandlerName(const ZRExecContext& ctxt)
{
    return ctxt.GetHandler() != nullptr ? ctxt.GetHandler()->GetName() : kZREmptyName;
}

// Shows the text of "msg" where the message box would show it: without a window system layer,
// on the standard output, ending with a line feed.
void ShowMessage(ZRStringRef text)
{
    ZRStreamRef output;
    if (!ZRSStreamGetStandardOutput(&output)) {
        ZRErrorReset();
        return;
    }
    char* bytes = nullptr;
    size_t count = 0;
    if (ZRStringConvertToUTF8(text, &bytes, &count)) {
        const bool ends = count > 0 && bytes[count - 1] == '\n';
        if (!ZRStreamWrite(output, bytes, count) || (!ends && !ZRStreamWrite(output, "\n", 1)))
            ZRErrorReset();
    } else {
        ZRErrorReset();
    }
    ZRMemoryDeallocate(bytes);
    ZRValueRelease(output);
}

bool CreateNumber(uint32_t number, ZRAutoRef<ZRValueRef>& out)
{
    ZRNumberRef value;
    if (!ZRNumberCreateWithUnsignedInteger(number, &value))
        return false;
    out.Reset(value);
    return true;
}

// Pushes the context while the stack has room, and pops it again at the end of the scope.
class ContextPush {
public:
    explicit ContextPush(ZRExecContext* context) : m_pushed(ZRExecContextStackPush(context)) {}
    ~ContextPush()
    {
        if (m_pushed)
            ZRExecContextStackPop();
    }
    bool Pushed() const { return m_pushed; }

private:
    bool m_pushed;
};

}  // namespace

ZRExecStatus ZRExecContext::DebugSendMessage(ZRNameRef message, std::span<const ZRValueRef> parameters)
{
    // The debugger's handlers run as a nested run: the running script's interface settings, its
    // result and result mode are set aside and come back afterwards. The recursion guard stays on
    // (the debugger's scripts run on the same machine stack as the script they follow).
    bool exitToTop = ZRexittotop;
    ZRInterfaceState state;
    state.Save();
    ZRResetInterfaceState(false);
    ZRtrace = false;
    ZRObject* traced = ZRtracestack.Get();
    ZRdebugwindowobject.Assign(traced != nullptr ? traced : m_object);
    ZRVariable* result = ZRresult;
    ZRVariable* debugResult = nullptr;
    if (ZRVariableCreateWithName(ZRNAME("ZRdebugresult"), &debugResult))
        ZRresult = debugResult;
    else
        ZRErrorReset();
    const uint32_t resultMode = ZRresultmode;
    ZRtracereturn = false;
    ZRtraceabort = false;

    ++s_sending;
    // A failed debugger handler's errors are its own: a later error of this script must not read
    // as them.
    ZRErrorStateSnapshot errors;
    ZRExecStatus status = SendToObject(m_object, message, parameters);
    if (status == kZRExecStatusError)
        errors.Restore();
    if (status == kZRExecStatusNormal) {
        // The debugger's user interface runs until a script releases the engine; quitting ends
        // the wait too.
        while (!ZRtracereturn && !ZRquit && ZRscreen != nullptr) {
            ZRResetInterfaceState(false);
            ZRscreen->Wait(kTraceReturnWaitSeconds, true, false);
        }
    }
    --s_sending;
    if (status == kZRExecStatusNormal) {
        if (!ZRtracedonetarget.IsValid())
            ZRtracedonetarget.Assign(m_object);
        if (ZRtraceabort) {
            ZRtraceabort = false;
            exitToTop = true;
        } else if (ZRtracestack.IsValid()) {
            ZRtrace = true;
        }
    }
    ZRresult = result;
    delete debugResult;
    ZRdebugwindowobject.Clear();
    state.Restore();
    ZRexittotop = exitToTop;
    ZRresultmode = resultMode;
    return status;
}

bool ZRDebugIsSending()
{
    return s_sending != 0;
}

ZRExecStatus ZRDebugSendTraceMessage(ZRExecContext* context, ZRNameRef message, uint16_t line, uint16_t column,
                                     uint16_t code, ZRStringRef text)
{
    ContextPush push(context);
    if (push.Pushed())
        context->SetLineAndColumn(line, column);
    ZRAutoRef<ZRValueRef> lineNumber, columnNumber, fourth;
    if (!CreateNumber(line, lineNumber) || !CreateNumber(column, columnNumber)) {
        ZRErrorReset();
        return kZRExecStatusError;
    }
    if (code != 0) {
        ZRexecerrors.AddAtPosition(code, line, column);
        ZRAutoRef<ZRStringRef> id;
        ZRObject* object = context->GetObject();
        if (object != nullptr && !object->CopyLongId(id.Out()))
            ZRErrorReset();
        ZRexecerrors.Add(kErrorInObject, line, column, id.Get());
        ZRStringRef errors;
        if (ZRexecerrors.CopyText(&errors))
            fourth.Reset(errors);
        else
            ZRErrorReset();
    } else if (text != nullptr && !ZRStringIsEmpty(text)) {
        fourth.Reset(ZRRetain(text));
    }
    std::array<ZRValueRef, 4> parameters = {HandlerName(*context), lineNumber.Get(), columnNumber.Get(), fourth.Get()};
    ZRDeletionPoolsLock();
    ZRExecStatus status = context->DebugSendMessage(message, std::span(parameters.data(), fourth ? 4 : 3));
    ZRDeletionPoolsUnlock();
    if (code != 0)
        ZRErrorListClear(&ZRexecerrors);
    return status;
}

void ZRExecContext::DebugAtLine(uint16_t line, uint16_t column)
{
    // The wrappers that run "do" text are not traced.
    if (m_handler != nullptr && ZRNameIsEqualToCaseless(m_handler->GetName(), ZREngineName<"message">()))
        return;
    if (ZRtrace && (ZRtraceuntil == kZRTraceUntilEveryStatement || ZRtraceuntil == ZRExecContextStackGetDepth())) {
        ZRtraceuntil = kZRTraceUntilEveryStatement;
        ZRDebugSendTraceMessage(this, ZREngineName<"trace">(), line, column, 0, nullptr);
        return;
    }
    // The debugger may change the breakpoints while one of them is reported.
    for (size_t index = 0; index < ZRbreakpoints.size(); ++index) {
        const ZRBreakpoint& breakpoint = ZRbreakpoints[index];
        if (breakpoint.line != line || !breakpoint.object.Refers(m_object))
            continue;
        // A breakpoint set without a condition has none.
        ZRAutoRef<ZRStringRef> condition(breakpoint.condition != nullptr ? ZRRetain(breakpoint.condition) : nullptr);
        ZRDebugSendTraceMessage(this, ZREngineName<"traceBreak">(), line, column, 0, condition.Get());
    }
}

bool ZRExecContext::DebugOnError(uint16_t line, uint16_t column, ZRScriptErrorCode code)
{
    if (ZRscreen != nullptr)
        ZRscreen->RunRunloopActions();
    if (s_onErrorActive)
        return false;
    s_onErrorActive = true;
    ZRExecStatus status = ZRDebugSendTraceMessage(this, ZREngineName<"traceError">(), line, column, code, nullptr);
    s_onErrorActive = false;
    ++ZRsuppresserrors;
    return status == kZRExecStatusNormal;
}

bool ZRExecContext::DebugRetryStatement(uint16_t line, uint16_t column, ZRScriptErrorCode code, bool retried)
{
    return ZRDebugIsActive() && ZRtrydepth == 0 && !ZRlockerrordialogs && (!retried || ZRtrace) &&
           DebugOnError(line, column, code);
}

void ZRExecContext::DebugBreak(uint16_t line, uint16_t column)
{
    if (ZRscreen != nullptr)
        ZRscreen->RunRunloopActions();
    ZRDebugSendTraceMessage(this, ZREngineName<"traceBreak">(), line, column, 0, nullptr);
}

bool ZRExecContext::DebugSetWatchedVariables(ZRStringRef text)
{
    return ZRDebugSetWatchedVariables(this, text);
}

ZRExecStatus ZRDebugTraceDone(ZRExecContext* context)
{
    return context->DebugSendMessage(ZREngineName<"traceDone">(), {});
}

ZRExecStatus ZRDebugNotifyVariableChanged(ZRExecContext* context, ZRValueRef value, ZRNameRef name)
{
    ContextPush push(context);
    ZRAutoRef<ZRValueRef> line;
    if (!CreateNumber(context->GetLine(), line)) {
        ZRErrorReset();
        return kZRExecStatusError;
    }
    std::array<ZRValueRef, 3> parameters = {line.Get(), name, value};
    return context->DebugSendMessage(ZREngineName<"updateVariable">(), parameters);
}

void ZRExecContext::NotifyMessageChanged(ZRStringRef text)
{
    ZRObject* target = m_object != nullptr ? m_object : ZRdefaultstack.Get();
    if (target != nullptr) {
        ZRAutoRef<ZRValueRef> line;
        if (!CreateNumber(m_line, line)) {
            ZRErrorReset();
            return;
        }
        ZRParameter name, lineParameter;
        name.SetValue(HandlerName(*this));
        lineParameter.SetValue(line.Get());
        name.m_next = &lineParameter;
        const bool lockMessages = std::exchange(ZRlockmessages, false);
        uint32_t savedSender = 0;
        const bool pushed = m_object != nullptr && ZRExecContextStackPushSender(this, &savedSender);
        // A failed handler's errors are its own: the put goes on, and a later error of this
        // script must not read as that one.
        ZRErrorListSnapshot before;
        ZRObjectHandle errorObject = ZRerrorobject;
        ZRExecStatus status = target->SendMessage(ZREngineName<"msgchanged">(), &name);
        if (status == kZRExecStatusError) {
            before.Restore();
            ZRerrorobject = errorObject;
        }
        if (pushed)
            ZRExecContextStackPopSender(savedSender);
        name.m_next = nullptr;
        ZRlockmessages = lockMessages;
        if (status != kZRExecStatusPass && status != kZRExecStatusNotHandled)
            return;
    }
    ShowMessage(text);
}
