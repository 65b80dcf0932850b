// The message-path collector. Membership is a linear scan: paths hold a handful of objects.
#include "exec/message_path_collector.h"

#include <algorithm>
#include <new>

#include "exec/parent_script.h"
#include "foundation/error.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/stack.h"

// Lists the objects a message visits: front scripts, the target and its message parents, back
// scripts, then the stacks in use, each followed by its behaviors. Appending goes through Add,
// which skips an object already listed, so the earliest position wins. ZRCollectMessagePath fills
// a local collector and moves it out as its last step, so a failure leaves the caller's collector
// untouched.
bool ZRMessagePathCollector::Add(ZRObject* object)
{
    for (const Node& node : m_nodes)
        if (node.object == object)
            return true;
    object->ParseScript(false, false);
    try {
        m_nodes.push_back(Node{object, 0});
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

bool ZRMessagePathCollector::AddWithBehaviors(ZRObject* object)
{
    if (!Add(object))
        return false;
    try {
        // The chain starts with the object itself, so the size test admits at most
        // kZRBehaviorChainLimit behaviors after it.
        std::vector<ZRObject*> chain{object};
        for (ZRParentScriptUse* use = object->GetParentScript();
             use != nullptr && chain.size() <= kZRBehaviorChainLimit;) {
            ZRObject* behavior = use->GetParentScript()->GetObject();
            if (behavior == nullptr || std::find(chain.begin(), chain.end(), behavior) != chain.end())
                break;  // missing, or a behavior loop
            // Add also succeeds for a behavior that an earlier object brought in, so the walk goes
            // on to that behavior's own behaviors.
            if (!Add(behavior))
                return false;
            chain.push_back(behavior);
            use = behavior->GetParentScript();
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

bool ZRMessagePathCollector::AddScriptRing(const std::vector<ZRScriptRingEntry>& ring)
{
    for (const ZRScriptRingEntry& entry : ring) {
        ZRObject* object = entry.object.Get();
        // Ring entries that are marked removed or whose object is gone are skipped, not treated as
        // failures.
        if (!entry.removed && object != nullptr && !AddWithBehaviors(object))
            return false;
    }
    return true;
}

bool ZRCollectMessagePath(ZRObject* object, ZRMessagePathCollector* out)
{
    ZRMessagePathCollector collector;
    if (!collector.AddScriptRing(ZRfrontscripts))
        return false;
    for (ZRObject* level = object; level != nullptr; level = level->GetMessageParent())
        if (!collector.AddWithBehaviors(level))
            return false;
    if (!collector.AddScriptRing(ZRbackscripts))
        return false;
    for (ZRStack* stack : ZRstacksinuse)
        if (stack != object && !collector.AddWithBehaviors(stack))
            return false;
    *out = std::move(collector);
    return true;
}
