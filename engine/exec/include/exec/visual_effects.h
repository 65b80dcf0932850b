// Visual effects scripts ask for ("visual", and hide, show and unlock with an effect): requests
// queued until the next card change or screen unlock plays them. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/types.h"

struct ZRVisualEffectArgument {
    ZRAutoRef<ZRStringRef> name;
    ZRAutoRef<ZRStringRef> value;
};

struct ZRVisualEffectRequest {
    uint32_t effect = 0;       // the effect word's code (17 "dissolve" ...), 0 for none
    uint32_t direction = 0;    // 3 "close" to 13 "top", 0 for none
    uint32_t speed = 32;       // 30 very slow, 31 slow, 32 normal, 33 fast, 34 very fast
    uint32_t destination = 38; // 37 black, 38 card, 39 gray, 40 inverse, 41 white
    ZRAutoRef<ZRStringRef> name;
    ZRAutoRef<ZRStringRef> sound;  // null for none
    std::vector<ZRVisualEffectArgument> arguments;
};

// The requests, oldest first.
const std::vector<ZRVisualEffectRequest>& ZRVisualEffectQueue();
// Appends a request (its sound left out when empty); false when memory runs out.
bool ZRVisualEffectQueueAppend(ZRVisualEffectRequest&& request);
// Hands over every request, oldest first, and leaves the queue empty: what a player takes.
std::vector<ZRVisualEffectRequest> ZRVisualEffectQueueTake();
// Drops every request: what playing them comes to without a window to play them in, and the
// engine's close.
void ZRVisualEffectQueueClear();
