// The main-loop step and the deferred work. A step ends the program only when nothing is left
// that could produce work; otherwise it waits for the first event and then does, in a fixed
// order, the book-keeping that belongs between two top-level script runs.
#include "runtime/main_loop.h"

#include <cstdint>

#include "controls/field.h"
#include "exec/debugger.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "objects/stack_list.h"
#include "objects/tooltip.h"
#include "platform/termination_signals.h"
#include "render/screen_update.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"
#include "system/sockets.h"
#include "system/system.h"

uint16_t ZRiconifiedstackcount = 0;
bool ZRsendingshutdown = false;

namespace {

// The exit status of a run that ended by itself after an error nobody handled.
constexpr int32_t kUnhandledErrorExitCode = 1;
// A run a signal ended exits with this plus the signal's number, as shells report such an end.
constexpr int32_t kSignalExitCodeBase = 128;

void Send(ZRObject* target, ZRNameRef message)
{
    if (target != nullptr)
        target->SendMessage(message);
}

// Nothing could ever produce work again. Without a user interface nobody can act in a window, so
// open windows keep nothing running there, nor does the blink of an insertion point in one; a
// running move still has its end to announce.
bool NothingLeftToDo()
{
    const uint32_t pending = ZRscreen->GetPendingMessageCount();
    const bool onlyBlink = pending == 1 && ZRFieldIsBlinking() && ZRscreen->HasEngineMessages();
    return ZRiconifiedstackcount == 0 && (pending == 0 || onlyBlink) && !ZRscreen->HasMoves() &&
           (ZRnoui || ZRstacks == nullptr || ZRstacks->IsEmpty()) && !ZRSocketsAnyOpen();
}

// The program was asked to end: it ends as a quit does, without asking the script whether it may.
void QuitForSignal(void* context)
{
    const int32_t signal = int32_t(reinterpret_cast<intptr_t>(context));
    if (ZRquit || ZRsendingshutdown)
        return;
    ZRObject* stack = ZRdefaultstack.Get();
    if (ZRObject* card = stack != nullptr ? stack->GetCard(0) : nullptr) {
        ZRsendingshutdown = true;
        card->SendNotice(ZREngineName<"shutDown">());
        ZRsendingshutdown = false;
    }
    // A quit from shutDown chose its own code.
    if (!ZRquit)
        ZRexitcode = kSignalExitCodeBase + signal;
    ZRquit = true;
}

// On the signal module's thread: the engine thread does the work, in a wait that dispatches, so
// no handler is entered while another waits without dispatching.
void SignalArrived(int signal)
{
    ZRNotifyPush(QuitForSignal, reinterpret_cast<void*>(intptr_t(signal)), kZRNotifyOptionSafe);
}

}  // namespace

void ZREngineCatchTerminationSignals()
{
    ZRPlatformTerminationSignalsCatch(SignalArrived);
}

bool ZREngineEndIfNothingLeftToDo()
{
    if (!NothingLeftToDo())
        return false;
    ZRObject* stack = ZRdefaultstack.Get();
    ZRsendingshutdown = true;
    Send(stack != nullptr ? stack->GetCard(0) : nullptr, ZREngineName<"shutDown">());
    ZRsendingshutdown = false;
    // The run ended by itself: an error nobody handled must not read as success to whoever ran
    // the program. A quit from shutDown chose its own code.
    if (!ZRquit && ZRunhandlederror)
        ZRexitcode = kUnhandledErrorExitCode;
    ZRquit = true;
    return true;
}

bool ZREngineRunLoopIteration()
{
    ZRstackbase = uintptr_t(__builtin_frame_address(0));
    ZRRecursionGuardUpdate();

    if (ZREngineEndIfNothingLeftToDo())
        return false;

    ZRscreen->Wait(ZRmaxwait, true, true);

    ZRResetInterfaceState(true);
    if (ZRstacks != nullptr)
        ZRstacks->ApplyPendingUpdates();
    if (ZRdeferredwork & kZRDeferredWorkRedraw)
        ZRProcessDeferredWork(kZRDeferredWorkRedraw);
    ZRabortall = false;

    if (ZRObject* target = ZRtracedonetarget.Get()) {
        Send(target, ZREngineName<"traceDone">());
        ZRtracedonetarget.Clear();
    }
    if (ZRtodestroy != nullptr && !ZRtodestroy->IsEmpty()) {
        ZRTooltipClose();
        ZRtodestroy->DestroyPending();
    }
    ZRScriptRingsPurge();
    // No signal is ever raised on this platform, so none is delivered.

    if (!(ZRdefaultstack == ZRstaticdefaultstack))
        ZRdefaultstack = ZRstaticdefaultstack;
    ZRSystemSetAlarm(0);
    return true;
}

void ZRProcessDeferredWork(uint32_t mask)
{
    uint32_t bits = ZRdeferredwork & mask;
    if (bits & kZRDeferredWorkDeleteObjects) {
        ZRdeferredwork &= ~kZRDeferredWorkDeleteObjects;
        ZRDeletionPoolsFlush();
    }
    if (bits & kZRDeferredWorkRedraw) {
        ZRdeferredwork &= ~kZRDeferredWorkRedraw;
        ZRRedrawUpdateScreen();
    }
}
