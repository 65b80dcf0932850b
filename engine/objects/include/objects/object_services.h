// What the object base class needs of engine parts that sit above it or are built around it (the
// run loop's timed messages, the image patterns, native layers). Each part fills in its entries
// when it starts; an entry left null means that part is absent, and the object then behaves as it
// does when that part has nothing to say (the default named at each entry). Main thread only; the
// table is read at the moment of each call.
#pragma once
#include <cstdint>


class ZRObject;
class ZRNativeLayer;
struct ZRPattern;

struct ZRObjectServices {
    // The cached pattern made from the image with that id as seen from the object, counting one
    // more use, or null when there is no such image; and the release of one use. Absent: open
    // objects hold no cached patterns.
    ZRPattern* (*acquirePattern)(uint32_t imageId, ZRObject* object);
    void (*releasePattern)(ZRPattern* pattern);
    // Cancels an object's pending timed messages before it is queued for deletion. Absent:
    // nothing.
    void (*cancelMessages)(ZRObject* object);
    // A native layer for the object showing the platform view, or null when none can be made.
    // Absent: none can be made.
    ZRNativeLayer* (*createNativeLayer)(ZRObject* object, void* view);
};

// The engine's one table; parts write their entries at start-up.
extern ZRObjectServices ZRobjectservices;
