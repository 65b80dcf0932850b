// Object moves and their stepping in the wait loop. A step walks the ring once; moves that end go
// to a ring of their own first and get their "moveStopped" only after the walk, so a handler that
// starts or stops moves never meets a ring in the middle of being walked. A path without length
// (one point, or points on top of each other) ends at the next step instead of dividing by zero.
#include "runtime/object_move.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/ui_context.h"

namespace {

double SegmentLength(const ZRPoint& from, const ZRPoint& to)
{
    return std::hypot(double(to.x) - from.x, double(to.y) - from.y);
}

// A coordinate on the path, truncated and kept to 16 bits.
int16_t ToCoordinate(double value)
{
    return int16_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

// The top-left that puts the object's centre on the point (halves rounded down). Near the edge of
// the coordinates it stops at the edge, where wrapping round would send the object to the far side.
ZRPoint CentredAt(ZRObject* object, const ZRPoint& point)
{
    const ZRRectangle& rect = object->GetRect();
    return {ToCoordinate(point.x - rect.width / 2), ToCoordinate(point.y - rect.height / 2)};
}

// Moves the object's top-left to position, keeping its size; true when it moved. A control redraws
// where it was and where it goes.
bool Place(ZRObject* object, ZRPoint position)
{
    ZRRectangle rect = object->GetRect();
    if (rect.x == position.x && rect.y == position.y)
        return false;
    rect.x = position.x;
    rect.y = position.y;
    if (object->GetType() >= kZRObjectTypeGroup)
        static_cast<ZRControl*>(object)->LayerSetRect(rect);
    else
        object->SetGeometry(rect);
    return true;
}

// Makes the move's current segment the given one: its vector and its duration at the move's speed
// (0 for a path without length).
void EnterSegment(ZRObjectMove* move, uint32_t segment)
{
    move->currentSegment = segment;
    const ZRPoint& from = move->points[segment];
    const ZRPoint& to = move->points[segment < move->lastSegment ? segment + 1 : segment];
    move->dx = double(to.x) - from.x;
    move->dy = double(to.y) - from.y;
    move->segmentDuration = move->speed > 0 ? SegmentLength(from, to) / move->speed : 0;
}

const ZRPoint& SegmentEnd(const ZRObjectMove* move)
{
    uint32_t segment = move->currentSegment;
    return move->points[segment < move->lastSegment ? segment + 1 : segment];
}

void SendMoveStopped(ZRObject* object)
{
    ZRNameRef message = ZREngineName<"moveStopped">();
    if (ZRlockmessages) {
        if (!ZRscreen->PostPendingMessage(object, message, nullptr, nullptr))
            ZRErrorReset();  // a lost notice is all that running out of memory costs here
    } else {
        object->SendNotice(message);
    }
}

// Steps one move at now; true when it is done with its last segment. *moved is set when the
// object moved.
bool StepMove(ZRObjectMove* move, ZRObject* object, double now, bool* moved)
{
    for (;;) {
        double end = move->startTime + move->segmentDuration;
        const ZRRectangle& rect = object->GetRect();
        bool done = now >= end || move->segmentDuration <= 0 ||
                    (rect.x == move->target.x && rect.y == move->target.y);
        ZRPoint position = move->target;
        if (!done) {
            const ZRPoint& from = move->points[move->currentSegment];
            double fraction = (now - move->startTime) / move->segmentDuration;
            position.x = ToCoordinate(from.x + fraction * move->dx - rect.width / 2);
            position.y = ToCoordinate(from.y + fraction * move->dy - rect.height / 2);
        }
        *moved |= Place(object, position);
        if (!done)
            return false;
        if (move->currentSegment >= move->lastSegment)
            return true;

        // Into the following segments by the time overshot; the same move is then stepped again,
        // which puts the object on the start of its new segment or, past the path's end, ends it.
        double overshoot = now - end;
        do {
            EnterSegment(move, move->currentSegment + 1);
            overshoot -= move->segmentDuration;
        } while (overshoot > 0 && move->currentSegment < move->lastSegment);
        move->segmentDuration = -overshoot;
        move->startTime = now;
        move->target = CentredAt(object, SegmentEnd(move));
    }
}

}  // namespace

ZRObjectMove::ZRObjectMove(ZRObject* owner, ZRPoint* movePoints, uint32_t count, bool quiet)
    : object(owner), points(movePoints), lastSegment(count - 1), currentSegment(0), target{0, 0},
      noMessages(quiet)
{
}

ZRObjectMove::~ZRObjectMove()
{
    ZRMemoryDeallocate(points);
}

bool ZRObjectMoveStart(ZRObject* object, ZRPoint* points, uint32_t count, double* duration, bool noMessages)
{
    ZRUIContext* screen = ZRscreen;
    screen->StopMove(object, false);
    if (count == 0) {
        ZRMemoryDeallocate(points);
        return true;
    }
    ZRObjectMove* move = new (std::nothrow) ZRObjectMove(object, points, count, noMessages);
    if (move == nullptr) {
        ZRMemoryDeallocate(points);
        return ZRErrorThrowOutOfMemory();
    }

    double length = 0;
    for (uint32_t i = 0; i + 1 < count; ++i)
        length += SegmentLength(points[i], points[i + 1]);
    if (*duration == 0) {
        move->speed = ZRmovespeed != 0 ? ZRmovespeed : 1;
        *duration = length / move->speed;
    } else {
        move->speed = length / *duration;
    }
    EnterSegment(move, 0);
    move->target = CentredAt(object, SegmentEnd(move));
    Place(object, CentredAt(object, points[0]));
    move->startTime = screen->m_lockMoves ? screen->m_lockTime : ZRRunloopGetTime();
    move->AppendTo(screen->m_moves);
    return true;
}

void ZRUIContext::StopMove(ZRObject* object, bool goToEnd)
{
    ZRObjectMove* move = m_moves;
    for (bool first = true; move != nullptr && (first || move != m_moves); move = move->Next<ZRObjectMove>()) {
        first = false;
        if (move->object.Get() != object)
            continue;
        if (goToEnd && object != nullptr)
            Place(object, CentredAt(object, move->points[move->lastSegment]));
        delete move->RemoveFrom(m_moves);
        return;
    }
}

bool ZRUIContext::ListMovingControls(ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return false;
    ZRObjectMove* move = m_moves;
    for (bool first = true; move != nullptr && (first || move != m_moves); move = move->Next<ZRObjectMove>()) {
        first = false;
        ZRObject* object = move->object.Get();
        if (object == nullptr)
            continue;
        ZRAutoRef<ZRStringRef> longId;
        if (!object->CopyLongId(longId.Out()))
            return false;
        if (!ZRStringIsEmpty(list.Get()) && !ZRStringAppendNativeChar(list.Get(), '\n'))
            return false;
        if (!ZRStringAppend(list.Get(), longId.Get()))
            return false;
    }
    return ZRStringCopy(list.Get(), out);
}

void ZRUIContext::SetLockMoves(bool lock)
{
    if (lock == m_lockMoves)
        return;
    double now = ZRRunloopGetTime();
    m_lockMoves = lock;
    if (lock) {
        m_lockTime = now;
        return;
    }
    ZRObjectMove* move = m_moves;
    for (bool first = true; move != nullptr && (first || move != m_moves); move = move->Next<ZRObjectMove>()) {
        first = false;
        move->startTime += now - m_lockTime;
    }
}

void ZRUIContext::StepMoves(double now, double* next)
{
    if (m_lockMoves)
        return;
    *next = now + ZRsyncrate / 1000.0;

    ZRObjectMove* finished = nullptr;
    bool moved = false;
    ZRObjectMove* move = m_moves;
    ZRObjectMove* last = m_moves != nullptr ? m_moves->Previous<ZRObjectMove>() : nullptr;
    while (move != nullptr) {
        bool atLast = move == last;
        ZRObjectMove* following = move->Next<ZRObjectMove>();
        ZRObject* object = move->object.Get();
        if (object == nullptr) {
            delete move->RemoveFrom(m_moves);
        } else if (StepMove(move, object, now, &moved)) {
            move->RemoveFrom(m_moves);
            move->AppendTo(finished);
        }
        move = atLast || m_moves == nullptr ? nullptr : following;
    }

    while (finished != nullptr) {
        ZRObjectMove* done = finished->RemoveFrom(finished);
        ZRObject* object = done->object.Get();
        bool notify = !done->noMessages && object != nullptr;
        delete done;
        if (notify)
            SendMoveStopped(object);
    }
    if (moved && (ZRdeferredwork & kZRDeferredWorkRedraw))
        ZRProcessDeferredWork(kZRDeferredWorkRedraw);
}

void ZRUIContext::DeleteMoves()
{
    while (m_moves != nullptr)
        delete m_moves->RemoveFrom(m_moves);
}
