// The engine's side of the browser library: its waits become the engine's own (dispatching, so
// that windows stay live while a page answers), and the engine's run loop drives the library's
// run-loop actions, coming round often while the web runtime runs.
#include "browser/browser.h"
#include "browser/browser_object.h"
#include "runtime/foreign_loop.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"

namespace {

ZRRunloopAction* s_action = nullptr;

bool Wait()
{
    if (ZRscreen != nullptr)
        ZRscreen->Wait(60.0, true, true);
    return true;
}

void BreakWait()
{
    ZRNotifyPush([](void*) {}, nullptr, kZRNotifyOptionSafe);
}

}  // namespace

extern "C" {

bool ZREngineBrowserLibrarySetupRunloop()
{
    if (s_action != nullptr)
        return true;
    ZRBrowserRunloopCallback callback = nullptr;
    void* context = nullptr;
    if (ZRscreen == nullptr || !ZRBrowserLibraryGetRunloopCallback(&callback, &context) ||
        !ZRscreen->AddRunloopAction(callback, context, &s_action))
        return false;
    ZRBrowserLibrarySetWaitFunction(Wait);
    ZRBrowserLibrarySetBreakWaitFunction(BreakWait);
    ZRWaitSetForeignLoop(ZRBrowserLibraryRunloopIsActive);
    return true;
}

void ZREngineBrowserLibraryTeardownRunloop()
{
    if (s_action == nullptr)
        return;
    if (ZRscreen != nullptr)
        ZRscreen->RemoveRunloopAction(s_action);
    s_action = nullptr;
    ZRBrowserLibrarySetWaitFunction(nullptr);
    ZRBrowserLibrarySetBreakWaitFunction(nullptr);
    ZRWaitSetForeignLoop(nullptr);
}

}  // extern "C"
