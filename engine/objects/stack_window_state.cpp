// Window state kept beside the stack records rather than in them: few stacks ever have a scale
// other than 1 or a library that wants idle calls, so the records stay as they are and an entry
// whose stack went is dropped when next looked through.
#include "objects/stack_window_state.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "objects/card.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

struct Entry {
    ZRObjectHandle stack;
    float scale = 1.0f;
    ZRStackExternalIdleCallback idle = nullptr;
};

std::vector<Entry> s_entries;

Entry* Find(const ZRObject* stack)
{
    std::erase_if(s_entries, [](const Entry& entry) { return !entry.stack.IsValid(); });
    auto at = std::find_if(s_entries.begin(), s_entries.end(),
                           [stack](const Entry& entry) { return entry.stack.Refers(stack); });
    return at != s_entries.end() ? &*at : nullptr;
}

Entry* FindOrAdd(ZRStack* stack)
{
    if (Entry* entry = Find(stack))
        return entry;
    try {
        s_entries.push_back(Entry{ZRObjectHandle(stack)});
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    return &s_entries.back();
}

void ScheduleIdle(ZRObject* stack)
{
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(stack, ZREngineName<"idle">(), ZRidlerate))
        ZRErrorReset();  // the idle calls stop; nothing else is lost
}

}  // namespace

float ZRStackGetScaleFactor(const ZRStack* stack)
{
    const Entry* entry = Find(stack);
    return entry != nullptr ? entry->scale : 1.0f;
}

void ZRStackSetScaleFactor(ZRStack* stack, float scale)
{
    if (!(scale > 0.0f) || !std::isfinite(scale) || scale == ZRStackGetScaleFactor(stack))
        return;
    Entry* entry = FindOrAdd(stack);
    if (entry == nullptr) {
        ZRErrorReset();  // the window keeps drawing at the scale it had
        return;
    }
    entry->scale = scale;
    stack->RedrawAll();
}

void ZRStackSyncViewWithWindow(ZRStack* stack)
{
    ZRRectangle actual{0, 0, 0, 0};
    if (!stack->IsOpenInWindow() || stack->GetWindow() == nullptr || ZRscreen == nullptr ||
        !ZRscreen->GetWindowRect(stack->GetWindow(), &actual) || actual == stack->GetRect())
        return;
    // The object's own rectangle: the window is where it should be already.
    stack->ZRObject::SetRect(actual);
    stack->RedrawAll();
}

void ZRStackSendMouseEnter(ZRStack* stack)
{
    if (ZRCard* card = stack->GetCurrentCard())
        card->SendNotice(ZREngineName<"mouseEnter">());
}

bool ZRStackScheduleExternalIdle(ZRStack* stack, ZRStackExternalIdleCallback callback)
{
    if (callback == nullptr) {
        ZRStackForgetExternalIdle(stack);
        return true;
    }
    Entry* entry = FindOrAdd(stack);
    if (entry == nullptr)
        return false;
    entry->idle = callback;
    ScheduleIdle(stack);
    return true;
}

void ZRStackForgetExternalIdle(const ZRStack* stack)
{
    if (Entry* entry = Find(stack))
        entry->idle = nullptr;
}

bool ZRStackRunExternalIdle(ZRObject* object, const ZRMessageParameters*)
{
    auto* stack = dynamic_cast<ZRStack*>(object);
    const Entry* entry = stack != nullptr ? Find(stack) : nullptr;
    if (entry == nullptr || entry->idle == nullptr)
        return false;
    if (stack->GetOpenCount() == 0 || stack->ZRObject::GetEffectiveTool() != kZRToolBrowse)
        return true;
    const ZRObjectHandle held(stack);
    const ZRStackExternalIdleCallback idle = entry->idle;  // the call may add entries
    idle();
    if (!held.IsValid())
        return true;
    if ((stack->GetHandlerFlags() & kZRObjectHandlesIdle) != 0 &&
        stack->SendMessage(ZREngineName<"idle">(), nullptr, true, true, false) == kZRExecStatusError) {
        stack->ReportScriptError();
        return true;
    }
    if (held.IsValid())
        ScheduleIdle(stack);
    return true;
}
