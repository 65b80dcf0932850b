// The visual-effect queue.
#include "exec/visual_effects.h"

#include <new>

#include "foundation/string.h"

namespace {

// Made at first use and never destroyed: the engine's close empties it while the values it
// holds can still be released.
std::vector<ZRVisualEffectRequest>& Queue()
{
    static auto* queue = new std::vector<ZRVisualEffectRequest>;
    return *queue;
}

}  // namespace

const std::vector<ZRVisualEffectRequest>& ZRVisualEffectQueue()
{
    return Queue();
}

bool ZRVisualEffectQueueAppend(ZRVisualEffectRequest&& request)
{
    if (request.sound && ZRStringIsEmpty(request.sound.Get()))
        request.sound.Reset();
    try {
        Queue().push_back(std::move(request));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::vector<ZRVisualEffectRequest> ZRVisualEffectQueueTake()
{
    std::vector<ZRVisualEffectRequest> taken;
    taken.swap(Queue());
    return taken;
}

void ZRVisualEffectQueueClear()
{
    Queue().clear();
}
