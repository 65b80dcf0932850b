// Run-loop actions: callbacks that every pass of every wait runs. They sit in a singly linked list,
// newest first, and are counted, so that registering the same callback and context twice runs it
// once per pass and needs two removals. Running walks hold the actions they stand on apart from
// the owners' count, so an action whose owners removed it is never called again, even by a walk
// nested in a callback, and is freed when the last walk lets go.
#include "foundation/memory.h"
#include "runtime/ui_context.h"

struct ZRRunloopAction {
    ZRRunloopCallback callback;
    void* context;
    uint32_t references;  // the owners' registrations; 0 once removed
    uint32_t walks;       // running walks standing on it
    ZRRunloopAction* next;
};

namespace {

// Unlinks and frees an action nobody refers to any more.
void Free(ZRRunloopAction*& head, ZRRunloopAction* action)
{
    for (ZRRunloopAction** link = &head; *link != nullptr; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            ZRMemoryDelete(action);
            return;
        }
    }
}

}  // namespace

bool ZRUIContext::AddRunloopAction(ZRRunloopCallback callback, void* context, ZRRunloopAction** action)
{
    for (ZRRunloopAction* existing = m_runloopActions; existing != nullptr; existing = existing->next) {
        if (existing->callback == callback && existing->context == context) {
            ++existing->references;
            *action = existing;
            return true;
        }
    }
    ZRRunloopAction* added;
    if (!ZRMemoryNew(&added))
        return false;
    *added = {callback, context, 1, 0, m_runloopActions};
    m_runloopActions = added;
    *action = added;
    return true;
}

void ZRUIContext::RemoveRunloopAction(ZRRunloopAction* action)
{
    if (action == nullptr || action->references == 0)
        return;
    if (--action->references == 0 && action->walks == 0)
        Free(m_runloopActions, action);
}

void ZRUIContext::RunRunloopActions()
{
    // The action running and the one after it are held meanwhile, so that a callback may remove
    // any action, its own included, without the walk touching freed memory.
    ZRRunloopAction* action = m_runloopActions;
    if (action != nullptr)
        ++action->walks;
    while (action != nullptr) {
        ZRRunloopAction* next = action->next;
        if (next != nullptr)
            ++next->walks;
        if (action->references > 0)
            action->callback(action->context);
        if (--action->walks == 0 && action->references == 0)
            Free(m_runloopActions, action);
        action = next;
    }
}
