// Object moves on a test clock: speed and duration, segments, replacing, locking, stopping,
// deleted objects, paths without length, and the stepping inside the wait loop.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runloop_fixture.h"
#include "runtime/globals.h"
#include "runtime/object_move.h"

namespace {

class Moves : public RunloopTest {
public:
    // A 10 x 20 object whose centre is at (cx, cy).
    LoggingObject* NewBox(const char* label, int16_t cx, int16_t cy)
    {
        LoggingObject* box = NewObject(label);
        box->SetRect(ZRRectangleSet(int16_t(cx - 5), int16_t(cy - 10), 10, 20));
        return box;
    }

    // Starts a move along the points; answers the duration it reports.
    double Start(ZRObject* object, std::initializer_list<ZRPoint> points, double duration, bool quiet = false)
    {
        void* block;
        EXPECT_TRUE(ZRMemoryAllocateCopy(points.begin(), points.size() * sizeof(ZRPoint), &block));
        EXPECT_TRUE(ZRObjectMoveStart(object, static_cast<ZRPoint*>(block), uint32_t(points.size()), &duration, quiet));
        return duration;
    }

    // Steps the moves at the test clock's start plus seconds.
    void StepAt(double seconds)
    {
        double next = 0;
        m_screen->StepMoves(m_start + seconds, &next);
    }

    static ZRPoint Centre(const LoggingObject* box)
    {
        const ZRRectangle& rect = box->GetRect();
        return {int16_t(rect.x + rect.width / 2), int16_t(rect.y + rect.height / 2)};
    }
};

}  // namespace

TEST_F(Moves, ADurationOfZeroMovesAtTheMoveSpeed)
{
    ZRmovespeed = 200;
    LoggingObject* box = NewBox("box", 0, 0);
    EXPECT_DOUBLE_EQ(Start(box, {{100, 100}, {500, 100}}, 0), 2.0);
    EXPECT_EQ(Centre(box), (ZRPoint{100, 100}));
    StepAt(1);
    EXPECT_EQ(Centre(box), (ZRPoint{300, 100}));
    StepAt(1.999);
    EXPECT_EQ(m_log, "");
    StepAt(2);
    EXPECT_EQ(Centre(box), (ZRPoint{500, 100}));
    EXPECT_EQ(m_log, "box:send moveStopped;");
    StepAt(3);
    EXPECT_EQ(m_log, "box:send moveStopped;");

    // A move speed of 0 counts as 1 pixel per second.
    ZRmovespeed = 0;
    EXPECT_DOUBLE_EQ(Start(box, {{0, 0}, {3, 4}}, 0), 5.0);
}

TEST_F(Moves, ThreePointsPassTheMiddleAndStopOnceAtTheEnd)
{
    LoggingObject* box = NewBox("box", 0, 0);
    Start(box, {{0, 0}, {100, 0}, {100, 100}}, 2);
    StepAt(0.5);
    EXPECT_EQ(Centre(box), (ZRPoint{50, 0}));
    // The first segment ends at 1 second; the step after it starts the second segment.
    StepAt(1.25);
    EXPECT_EQ(Centre(box), (ZRPoint{100, 0}));
    StepAt(1.5);
    EXPECT_EQ(m_log, "");
    EXPECT_EQ(Centre(box).x, 100);
    EXPECT_GT(Centre(box).y, 0);
    StepAt(5);
    EXPECT_EQ(Centre(box), (ZRPoint{100, 100}));
    EXPECT_EQ(m_log, "box:send moveStopped;");
}

TEST_F(Moves, AnOvershootPastTheWholePathEndsAtOnce)
{
    LoggingObject* box = NewBox("box", 0, 0);
    Start(box, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 3);
    StepAt(10);
    EXPECT_EQ(Centre(box), (ZRPoint{30, 0}));
    EXPECT_EQ(m_log, "box:send moveStopped;");
}

TEST_F(Moves, ASecondMoveReplacesTheFirstSilently)
{
    LoggingObject* box = NewBox("box", 0, 0);
    Start(box, {{0, 0}, {100, 0}}, 1);
    Start(box, {{0, 50}, {0, 150}}, 1);
    StepAt(2);
    EXPECT_EQ(Centre(box), (ZRPoint{0, 150}));
    EXPECT_EQ(m_log, "box:send moveStopped;");
}

TEST_F(Moves, LockedMovesStayPutAndResumeWithoutAJump)
{
    LoggingObject* box = NewBox("box", 0, 0);
    Start(box, {{0, 0}, {100, 0}}, 1);
    m_clock->AdvanceSeconds(0.5);
    StepAt(0.5);
    EXPECT_EQ(Centre(box), (ZRPoint{50, 0}));

    m_screen->SetLockMoves(true);
    EXPECT_TRUE(m_screen->GetLockMoves());
    m_clock->AdvanceSeconds(10);
    StepAt(10.5);
    EXPECT_EQ(Centre(box), (ZRPoint{50, 0}));

    m_screen->SetLockMoves(false);
    StepAt(10.5);
    EXPECT_EQ(Centre(box), (ZRPoint{50, 0}));
    StepAt(10.75);
    EXPECT_EQ(Centre(box), (ZRPoint{75, 0}));
    StepAt(11);
    EXPECT_EQ(m_log, "box:send moveStopped;");
}

TEST_F(Moves, AMoveStartedWhileLockedStartsFromTheLockTime)
{
    LoggingObject* box = NewBox("box", 0, 0);
    m_screen->SetLockMoves(true);
    m_clock->AdvanceSeconds(4);
    Start(box, {{0, 0}, {100, 0}}, 1);
    m_screen->SetLockMoves(false);
    StepAt(4.5);
    EXPECT_EQ(Centre(box), (ZRPoint{50, 0}));
}

TEST_F(Moves, ADeletedObjectsMoveEndsSilently)
{
    LoggingObject* box = NewBox("box", 0, 0);
    LoggingObject* other = NewBox("other", 0, 0);
    Start(box, {{0, 0}, {100, 0}}, 1);
    Start(other, {{0, 0}, {0, 100}}, 1);
    DeleteObject(box);
    StepAt(0.5);
    ZRAutoRef<ZRStringRef> moving;
    ASSERT_TRUE(m_screen->ListMovingControls(moving.Out()));
    EXPECT_TRUE(ZRStringIsEqualToCString(moving.Get(), LongId(other).c_str(), kZRStringOptionExact));
    StepAt(1);
    EXPECT_EQ(m_log, "other:send moveStopped;");
}

TEST_F(Moves, StopMoveGoesToTheEndOnRequestAndSendsNothing)
{
    LoggingObject* a = NewBox("a", 0, 0);
    LoggingObject* b = NewBox("b", 0, 0);
    Start(a, {{0, 0}, {100, 0}, {100, 80}}, 10);
    Start(b, {{0, 0}, {40, 0}}, 10);
    ZRAutoRef<ZRStringRef> moving;
    ASSERT_TRUE(m_screen->ListMovingControls(moving.Out()));
    EXPECT_TRUE(ZRStringIsEqualToCString(moving.Get(), (LongId(a) + "\n" + LongId(b)).c_str(), kZRStringOptionExact));

    m_screen->StopMove(a, true);
    EXPECT_EQ(Centre(a), (ZRPoint{100, 80}));
    m_screen->StopMove(b, false);
    EXPECT_EQ(Centre(b), (ZRPoint{0, 0}));
    StepAt(20);
    EXPECT_EQ(m_log, "");
    ASSERT_TRUE(m_screen->ListMovingControls(moving.Out()));
    EXPECT_TRUE(ZRStringIsEmpty(moving.Get()));
}

TEST_F(Moves, PathsWithoutLengthEndAtTheNextStep)
{
    struct Case {
        const char* label;
        std::initializer_list<ZRPoint> points;
        double duration;
    };
    const Case kCases[] = {
        {"one point", {{40, 30}}, 1},
        {"one point at move speed", {{40, 30}}, 0},
        {"zero length with a duration", {{40, 30}, {40, 30}}, 2},
        {"zero length at move speed", {{40, 30}, {40, 30}, {40, 30}}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        LoggingObject* box = NewBox("box", 0, 0);
        Start(box, c.points, c.duration);
        EXPECT_EQ(Centre(box), (ZRPoint{40, 30}));
        StepAt(0);
        EXPECT_EQ(Centre(box), (ZRPoint{40, 30}));
        EXPECT_EQ(m_log, "box:send moveStopped;");
        DeleteObject(box);
    }
}

// A centre on or near the edge of the coordinates puts the top-left at the edge: wrapped round, it
// would jump to the far side, and the end of the move would never match where the steps put it.
TEST_F(Moves, CentresAtTheEdgeOfTheCoordinatesStopThere)
{
    struct Case {
        const char* label;
        ZRPoint from, to;
        ZRPoint startTopLeft, endTopLeft;
    };
    static constexpr Case kCases[] = {
        {"to the left and bottom", {0, 0}, {-32768, 32767}, {-5, -10}, {-32768, 32757}},
        {"from the left and top", {-32768, -32768}, {32767, 0}, {-32768, -32768}, {32762, -10}},
        {"along the right edge", {32767, 0}, {32767, 32767}, {32762, -10}, {32762, 32757}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        m_log.clear();
        LoggingObject* box = NewBox("box", 0, 0);
        Start(box, {c.from, c.to}, 1);
        EXPECT_EQ(box->GetRect().x, c.startTopLeft.x);
        EXPECT_EQ(box->GetRect().y, c.startTopLeft.y);
        StepAt(0.5);
        StepAt(1);
        EXPECT_EQ(box->GetRect().x, c.endTopLeft.x);
        EXPECT_EQ(box->GetRect().y, c.endTopLeft.y);
        EXPECT_EQ(m_log, "box:send moveStopped;");

        // Stopped at its end, it goes to the same place.
        Start(box, {c.to, c.from, c.to}, 10);
        m_screen->StopMove(box, true);
        EXPECT_EQ(box->GetRect().x, c.endTopLeft.x);
        EXPECT_EQ(box->GetRect().y, c.endTopLeft.y);
        DeleteObject(box);
    }
}

TEST_F(Moves, QuietMovesAndLockedMessages)
{
    LoggingObject* quiet = NewBox("quiet", 0, 0);
    Start(quiet, {{0, 0}, {10, 0}}, 1, true);
    StepAt(1);
    EXPECT_EQ(m_log, "");

    // With messages locked the notice waits as a pending message due now.
    LoggingObject* box = NewBox("box", 0, 0);
    Start(box, {{0, 0}, {10, 0}}, 1);
    ZRlockmessages = true;
    StepAt(1);
    ZRlockmessages = false;
    EXPECT_EQ(m_log, "");
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 1u);
    m_screen->Wait(-1, true, false);
    EXPECT_EQ(m_log, "box:moveStopped;");
}

TEST_F(Moves, TheWaitLoopStepsMovesAtTheSyncRate)
{
    ZRsyncrate = 100;
    LoggingObject* box = NewBox("box", 0, 0);
    Start(box, {{0, 0}, {100, 0}}, 1);
    // Each pass steps the moves, then sleeps one sync interval: the last step of this wait is the
    // one at 0.4 seconds, and its sleep ends at 0.5, past the deadline.
    m_screen->Wait(0.45, true, false);
    EXPECT_NEAR(m_clock->Seconds(), m_start + 0.5, 1e-5);
    EXPECT_EQ(Centre(box), (ZRPoint{40, 0}));
    m_screen->Wait(2, true, false);
    EXPECT_EQ(Centre(box), (ZRPoint{100, 0}));
    EXPECT_EQ(m_log, "box:send moveStopped;");
}
