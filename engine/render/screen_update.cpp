// The screen lock, the dirty screen and the screen update. Requesting the redraw sets the redraw
// bit of the deferred work, and only when an update could run now: unlocked, dirty and enabled.
#include "render/screen_update.h"

#include "exec/interface_state.h"
#include "exec/visual_effects.h"
#include "objects/default_stack.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "render/visual_effect.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"

bool ZRscreendirty = false;
bool ZRscreenupdatesdisabled = false;

namespace {

uint32_t s_modulePaintings = 0;

void RequestRedraw()
{
    if (ZRlockscreen == 0 && ZRscreendirty && !ZRscreenupdatesdisabled)
        ZRdeferredwork |= kZRDeferredWorkRedraw;
}

}  // namespace

bool ZRRedrawIsScreenLocked()
{
    return ZRlockscreen != 0;
}

uint16_t ZRRedrawSaveLockScreen()
{
    return ZRlockscreen;
}

void ZRRedrawRestoreLockScreen(uint16_t count)
{
    ZRlockscreen = count;
    if (count == 0)
        RequestRedraw();
}

void ZRRedrawLockScreen()
{
    ZRlockscreen = uint16_t(ZRlockscreen + 1);
    if (ZRlockscreen == 0)
        RequestRedraw();
}

uint16_t ZRRedrawUnlockScreen()
{
    if (ZRlockscreen == 0)
        return 0;
    if (--ZRlockscreen == 0)
        RequestRedraw();
    return ZRlockscreen;
}

void ZRRedrawUnlockScreenWithEffects()
{
    if (ZRlockscreen == 0)
        return;
    if (--ZRlockscreen != 0)
        return;
    // The default stack's window goes from what it showed when the screen was locked to what it
    // shows now.
    if (!ZRVisualEffectQueue().empty()) {
        auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
        bool aborted = false;
        if (stack != nullptr)
            ZRVisualEffectsPlay(stack, ZRRectangle{0, 0, stack->GetRect().width, stack->GetRect().height}, nullptr,
                                &aborted);
        ZRVisualEffectQueueClear();
    }
    if (ZRlockscreen == 0)
        RequestRedraw();
}

void ZRRedrawForceUnlockScreen()
{
    ZRlockscreen = 0;
    RequestRedraw();
}

bool ZRRedrawIsScreenDirty()
{
    return ZRscreendirty;
}

void ZRRedrawDirtyScreen()
{
    ZRscreendirty = true;
    RequestRedraw();
}

void ZRRedrawDirtyAllStacks()
{
    if (ZRstacks == nullptr)
        return;
    for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i)
        ZRstacks->GetAt(i)->RedrawAll();
}

void ZRRedrawUpdateScreen()
{
    if (ZRlockscreen != 0 || !ZRscreendirty || !ZRRedrawCanUpdateScreen())
        return;
    if (ZRstacks != nullptr) {
        // A stack's update may run scripts that close windows: the count is read on every turn.
        for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i)
            ZRstacks->GetAt(i)->ApplyPendingUpdates();
    }
    ZRscreendirty = false;
}

bool ZRRedrawCanUpdateScreen()
{
    return !ZRscreenupdatesdisabled && s_modulePaintings == 0;
}

void ZRRedrawBeginModulePainting()
{
    ++s_modulePaintings;
}

void ZRRedrawEndModulePainting()
{
    if (s_modulePaintings > 0 && --s_modulePaintings == 0)
        RequestRedraw();
}

void ZRRedrawDisableScreenUpdates()
{
    ZRscreenupdatesdisabled = true;
}

void ZRRedrawEnableScreenUpdates()
{
    ZRscreenupdatesdisabled = false;
    RequestRedraw();
}
