// The application's activation on an X display: it is active while one of its windows has the
// keyboard focus. When that changes, palettes hide or show again (with "hidePalettes"), so does the
// backdrop (with "hideBackdrop"), and the default stack's current card hears "suspend" or "resume".
#include "exec/interface_state.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "platform/x11_display.h"
#include "runtime/engine_names.h"
#include "runtime/x11_screen.h"
#include "x11_screen.h"

void ZRX11Screen::CheckActivation()
{
    const uint32_t focus = ZRHostDisplayGetInputFocus(m_display);
    const bool active = focus != 0 && (FindEntryByXWindow(focus) != nullptr || focus == m_backdropWindow);
    if (active == m_applicationActive)
        return;
    m_applicationActive = active;
    SetPalettesActive(!active);
    HideBackdropOnDeactivate(!active);
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    if (ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr)
        card->SendMessage(active ? ZREngineName<"resume">() : ZREngineName<"suspend">());
}

void ZRX11Screen::SetPalettesActive(bool deactivated)
{
    if (!ZRhidepalettes || ZRstacks == nullptr)
        return;
    // Palettes float over the application's other windows; without one of those there is nothing
    // for them to hide with.
    bool others = false;
    for (uint32_t i = 0; i < ZRstacks->GetCount() && !others; ++i) {
        ZRStack* stack = ZRstacks->GetAt(i);
        others = stack != nullptr && stack->GetMode() != kZRStackModeClosed && stack->GetMode() < kZRStackModePalette;
    }
    if (!others)
        return;
    for (uint32_t i = 0; i < ZRstacks->GetCount(); ++i) {
        ZRStack* stack = ZRstacks->GetAt(i);
        if (stack == nullptr || stack->GetMode() != kZRStackModePalette || !IsWindowVisible(stack->GetWindow()))
            continue;
        Entry* entry = FindEntry(stack->GetWindow());
        if (entry == nullptr || entry->xid == 0 || entry->hiddenInactive == deactivated)
            continue;
        entry->hiddenInactive = deactivated;
        if (deactivated)
            ZRHostWindowHide(m_display, entry->xid);
        else
            ZRHostWindowShow(m_display, entry->xid, false);
    }
    ZRHostDisplayFlush(m_display, false);
}

void ZRX11Screen::HideBackdropOnDeactivate(bool deactivating)
{
    if (!ZRhidebackdrop || !IsBackdropShown())
        return;
    if (deactivating) {
        ZRHostWindowHide(m_display, m_backdropWindow);
    } else {
        ZRHostWindowShow(m_display, m_backdropWindow, false);
        ConstrainWindowOrder(m_backdropWindow, false);
        PaintBackdrop();
    }
}
