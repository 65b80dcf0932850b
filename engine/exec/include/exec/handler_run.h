// Running one handler of an object in a fresh context, as every message that reaches a handler
// does. The message path uses it, and so do the call nodes, which run a handler of the running
// script's own object in their own frame when nothing but that handler could see the call.
// Engine thread only.
#pragma once
#include <cstdint>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/parent_script.h"
#include "exec/run_hooks.h"
#include "exec/script_handler.h"
#include "objects/object.h"
#include "runtime/globals.h"

// Tells the object that a handler runs ("messageHandled"), while messageMessages is on.
void ZRAnnounceHandler(ZRObject* object, ZRScriptHandler* handler);
// True when the object is the stack or lies in it.
bool ZRObjectIsOfStack(ZRObject* object, ZRObject* stack);
// Adds the error that names the failed handler's object (or its extension's reference number).
void ZRNoteHandlerFailed(ZRObject* scriptObject, ZRScriptHandler* handler);

// ZRRecursionGuardLimit, inline for the test before every handler run.
[[gnu::always_inline]] inline uint32_t ZRRecursionGuardBytes()
{
    // What the guard leaves of the machine stack for the engine's own frames after the limit.
    constexpr uint32_t kStackReserve = 64 * 1024;
    uint32_t stackLimit = ZReffectivestacklimit > kStackReserve ? ZReffectivestacklimit - kStackReserve : 0;
    return ZRrecursionlimit < stackLimit ? ZRrecursionlimit : stackLimit;
}

// ZRRecursionLimitExceeded without counting a trip. Inline: every handler run asks, and the
// caller's frame measures as well as its own. The frame address, not a local's address, since a
// local may live on the sanitizer's fake stack.
[[gnu::always_inline]] inline bool ZRRecursionLimitReached()
{
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return here - ZRstackguardlow > ZRstackguardspan;
}

// Runs a handler of the list for the object, in a fresh context. Inline: every message runs one,
// and a call less is a measurable part of a send. counted: the caller already counts a handler as
// running in scriptObject, from before the handler is announced.
[[gnu::always_inline]] inline ZRExecStatus ZRRunHandler(ZRObject* object, ZRObject* scriptObject,
                                                        ZRScriptHandler* handler, ZRParameter* parameters,
                                                        ZRParentScriptUse* use, bool counted = false)
{
    if (ZRRecursionLimitReached()) [[unlikely]] {
        ++ZRrecursionguardtrips;
        ZRexecerrors.AddAtPosition(kZRErrorRecursionLimit, 0, 0);
        ZRerrorobject.Assign(object);
        return kZRExecStatusError;
    }
    // Counted as running before it is announced: the announcement's handlers may not replace the
    // script it belongs to, nor the behavior chain it runs on.
    if (!counted)
        scriptObject->BeginHandler();
    if (use != nullptr)
        use->BeginRun();
    bool traceEntered = false;
    if ((ZRrunhooks & (kZRRunHookMessageMessages | kZRRunHookTraceStack)) != 0) [[unlikely]] {
        if (ZRmessagemessages)
            ZRAnnounceHandler(object, handler);
        // A handler of the stack the debugger traces is traced while it runs; the call that turned
        // tracing on turns it off and tells the debugger it is done. The debugger's own handlers
        // are never traced, even when they run for an object of that stack. Asked after the
        // announcement, whose handlers may set or clear the trace stack.
        traceEntered =
            !ZRtrace && ZRtracestack.IsValid() && !ZRDebugIsSending() && ZRObjectIsOfStack(object, ZRtracestack.Get());
        if (traceEntered)
            ZRtrace = true;
    }
    ZRExecContext context(object, handler->GetHandlerList(), handler);
    context.SetBehaviorUse(use);
    ZRExecStatus status = handler->Execute(context, parameters);
    if (traceEntered) {
        ZRDebugTraceDone(&context);
        ZRtrace = false;
    }
    if (status == kZRExecStatusError) [[unlikely]]
        ZRNoteHandlerFailed(scriptObject, handler);
    if (use != nullptr)
        use->EndRun();
    if (!counted)
        scriptObject->EndHandler();
    return status;
}

// An own handler of an object without behaviors run as the object's own script runs it: a handler
// that deleted the target it had (targetExisted: ZRtarget.IsValid() now) counts as handling the
// message.
[[gnu::always_inline]] inline ZRExecStatus ZRRunOwnHandler(ZRObject* object, ZRScriptHandler* handler,
                                                           ZRParameter* parameters, bool targetExisted)
{
    object->BeginHandler();
    ZRExecStatus status = ZRRunHandler(object, object, handler, parameters, nullptr, true);
    object->EndHandler();
    if (status != kZRExecStatusNormal && status != kZRExecStatusError && targetExisted && !ZRtarget.IsValid())
        status = kZRExecStatusNormal;
    return status;
}
