// The order of the engine's windows on the display, kept by the engine itself: they stand as the
// open-stack list has them (palettes and modal windows ahead of plain ones), with the backdrop
// directly below them. A window raised without being activated goes directly below the window of
// the stack ahead of it; an activated one brings its stack forward in the list, and the windows
// ahead of it come forward with it. With "raiseWindows" or a backdrop every engine window comes
// along, in the list's order. Windows kept above the others ("system" windows, menus, tooltips)
// stay on top of the engine's and are not ordered. Without a window manager nothing else would
// order them; with one the restack requests go through it.
#include <vector>

#include "objects/stack.h"
#include "objects/stack_list.h"
#include "platform/x11_display.h"
#include "runtime/globals.h"
#include "x11_screen.h"
#include "x11_window_style.h"

namespace {

bool IsKeptOnTop(const ZRStack* stack)
{
    const uint32_t mode = stack->GetMode();
    return (stack->GetFlag(kZRStackFlagDecorationsExplicit) &&
            (stack->GetDecorations() & kZRX11DecorationSystem) != 0) ||
           (mode >= kZRStackModePulldown && mode != kZRStackModeDrawer);
}

}  // namespace

uint32_t ZRX11Screen::OrderedWindowOf(ZRStack* stack)
{
    if (stack == nullptr || stack->IsIconified() || IsKeptOnTop(stack) || !IsWindowVisible(stack->GetWindow()))
        return 0;
    const Entry* entry = FindEntry(stack->GetWindow());
    return entry != nullptr && !entry->hiddenInactive ? entry->xid : 0;
}

bool ZRX11Screen::ConstrainWindowOrder(uint32_t xid, bool activating)
{
    if (ZRstacks == nullptr || xid == 0)
        return false;
    const bool backdrop = xid == GetBackdropWindow();
    Entry* entry = FindEntryByXWindow(xid);
    ZRStack* stack = entry != nullptr ? StackOf(entry->window) : nullptr;
    if (!backdrop && (stack == nullptr || IsKeptOnTop(stack)))
        return false;
    if (activating && stack != nullptr)
        ZRstacks->Restack(stack);

    std::vector<uint32_t> chain;
    uint32_t above = 0;
    const uint32_t count = ZRstacks->GetCount();
    uint32_t index = 0;
    // The windows ahead of this one's stack: brought forward with it, or left where they are with
    // this one going directly below the last of them.
    for (; index < count && ZRstacks->GetAt(index) != stack; ++index) {
        if (const uint32_t window = OrderedWindowOf(ZRstacks->GetAt(index))) {
            if (activating)
                chain.push_back(window);
            else
                above = window;
        }
    }
    if (backdrop || (!IsBackdropShown() && !ZRraisewindows)) {
        chain.push_back(xid);
    } else {
        for (; index < count; ++index)
            if (const uint32_t window = OrderedWindowOf(ZRstacks->GetAt(index)))
                chain.push_back(window);
        if (IsBackdropShown())
            chain.push_back(m_backdropWindow);
    }
    // What goes on top goes below the windows kept above the others.
    if (above == 0) {
        std::vector<uint32_t> top;
        for (index = 0; index < count; ++index) {
            ZRStack* other = ZRstacks->GetAt(index);
            if (IsKeptOnTop(other) && !other->IsIconified() && IsWindowVisible(other->GetWindow()))
                if (const Entry* kept = FindEntry(other->GetWindow()); kept != nullptr && kept->xid != 0)
                    top.push_back(kept->xid);
        }
        chain.insert(chain.begin(), top.begin(), top.end());
    }
    ZRHostWindowsRestack(m_display, above, chain.data(), uint32_t(chain.size()));
    return true;
}
