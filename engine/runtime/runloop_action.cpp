// Run-loop actions: callbacks that every pass of every wait runs. They sit in a singly linked list,
// newest first, and are counted, so that registering the same callback and context twice runs it
// once per pass and needs two removals.
#include "foundation/memory.h"
#include "runtime/ui_context.h"

struct ZRRunloopAction {
    ZRRunloopCallback callback;
    void* context;
    uint32_t references;
    ZRRunloopAction* next;
};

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
    *added = {callback, context, 1, m_runloopActions};
    m_runloopActions = added;
    *action = added;
    return true;
}

void ZRUIContext::RemoveRunloopAction(ZRRunloopAction* action)
{
    if (action == nullptr)
        return;
    if (action->references > 1) {
        --action->references;
        return;
    }
    for (ZRRunloopAction** link = &m_runloopActions; *link != nullptr; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            ZRMemoryDelete(action);
            return;
        }
    }
}

void ZRUIContext::RunRunloopActions()
{
    // The action running and the one after it each hold an extra reference meanwhile, so that a
    // callback may remove any action, its own included, without the walk touching freed memory.
    // An action whose only holder is the walk was removed by its owner: it is not called, and the
    // walk's release frees it.
    ZRRunloopAction* action = m_runloopActions;
    if (action != nullptr)
        ++action->references;
    while (action != nullptr) {
        ZRRunloopAction* next = action->next;
        if (next != nullptr)
            ++next->references;
        if (action->references > 1)
            action->callback(action->context);
        RemoveRunloopAction(action);
        action = next;
    }
}
