// Object moves: an object travelling along a polyline at constant speed with its centre on the
// path. A move is registered with the screen, whose wait loop steps every running move in each
// pass; it ends with "moveStopped" unless asked not to. The running moves form a ring whose head
// the screen keeps; "lockmoves" freezes them all and resuming shifts their clocks, so nothing
// jumps.
#pragma once
#include <cstdint>

#include "objects/list_node.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"

class ZRObject;

class ZRObjectMove : public ZRListNode {
public:
    // Takes over points (a block from the foundation's memory functions).
    ZRObjectMove(ZRObject* object, ZRPoint* points, uint32_t count, bool noMessages);
    // Frees the points and drops the handle.
    ~ZRObjectMove() override;
    ZRObjectMove(const ZRObjectMove&) = delete;
    ZRObjectMove& operator=(const ZRObjectMove&) = delete;

    ZRObjectHandle object;
    ZRPoint* points;
    uint32_t lastSegment;     // the number of points - 1
    uint32_t currentSegment;
    ZRPoint target;           // the top-left that puts the centre on the current segment's end
    double dx = 0;            // the current segment's vector
    double dy = 0;
    double startTime = 0;     // seconds, when the current segment started
    double segmentDuration = 0;
    double speed = 0;         // pixels per second along the path
    bool noMessages;
};

// Starts moving the object along the points (taking them over, also on failure), replacing a
// running move of the same object; the object's centre goes to the first point at once. A
// duration of 0 moves at "movespeed" pixels per second and writes the time that takes back into
// *duration. A single point, or a path of no length, ends at the next step. False with
// out-of-memory pending.
bool ZRObjectMoveStart(ZRObject* object, ZRPoint* points, uint32_t count, double* duration, bool noMessages);
