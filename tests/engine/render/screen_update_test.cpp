// The screen lock, the dirty screen and the updates-disabled flag decide when the redraw is asked
// for (the redraw bit of the deferred work) and when the screen update runs.
#include <gtest/gtest.h>

#include "exec/interface_state.h"
#include "render/screen_update.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"

namespace {

// Drives short sequences of lock, dirty and disable calls and reads the outcome from four globals:
// the lock count, the dirty flag, the disabled flag and the deferred work bits. A request for a
// redraw is seen as the redraw bit in the deferred work, so a test can tell the asking apart from
// the update itself. The globals outlive a test, so they are reset both before and after it;
// otherwise a lock left over from one test would hold back the redraw in the next.
class ScreenUpdate : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ZRlockscreen = 0;
        ZRscreendirty = false;
        ZRscreenupdatesdisabled = false;
        ZRdeferredwork = 0;
    }
    static bool RedrawRequested() { return (ZRdeferredwork & kZRDeferredWorkRedraw) != 0; }
};

TEST_F(ScreenUpdate, NestedLocksHoldTheRedrawUntilTheLastUnlock)
{
    ZRRedrawLockScreen();
    ZRRedrawLockScreen();
    ZRRedrawDirtyScreen();
    EXPECT_TRUE(ZRRedrawIsScreenDirty());
    EXPECT_FALSE(RedrawRequested());
    EXPECT_EQ(ZRRedrawUnlockScreen(), 1);
    EXPECT_TRUE(ZRRedrawIsScreenLocked());
    EXPECT_FALSE(RedrawRequested());
    EXPECT_EQ(ZRRedrawUnlockScreen(), 0);
    EXPECT_TRUE(RedrawRequested());
    // Unlocking an unlocked screen does nothing and never goes below 0.
    ZRdeferredwork = 0;
    EXPECT_EQ(ZRRedrawUnlockScreen(), 0);
    EXPECT_FALSE(RedrawRequested());
    // The count is unsigned, so a step below 0 would show up as 65535 in the check that follows.
    ZRRedrawUnlockScreenWithEffects();
    EXPECT_EQ(ZRlockscreen, 0);
}

TEST_F(ScreenUpdate, RequestsNeedAnUnlockedDirtyEnabledScreen)
{
    struct Case {
        uint16_t locks;
        bool dirty;
        bool disabled;
        bool requested;
    };
    static constexpr Case kCases[] = {
        {0, true, false, true},
        {0, false, false, false},
        {0, true, true, false},
        {1, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.locks << " " << c.dirty << " " << c.disabled);
        Reset();
        ZRscreendirty = c.dirty;
        ZRscreenupdatesdisabled = c.disabled;
        // Restoring a count of 0 acts like an unlock and may ask for the redraw, while restoring 1
        // holds it back. The flags above are set directly, so this call alone can set the bit.
        ZRRedrawRestoreLockScreen(c.locks);
        EXPECT_EQ(RedrawRequested(), c.requested);
    }
}

TEST_F(ScreenUpdate, EnablingUpdatesRequestsTheRedrawThatUnlockingCouldNot)
{
    ZRRedrawLockScreen();
    ZRRedrawDirtyScreen();
    // Updates go off while the lock is still held, so the unlock reaches 0 with a dirty screen and
    // still may not ask. The request is not lost: enabling looks at the dirty flag again.
    ZRRedrawDisableScreenUpdates();
    EXPECT_FALSE(ZRRedrawCanUpdateScreen());
    ZRRedrawUnlockScreenWithEffects();
    EXPECT_FALSE(RedrawRequested());
    ZRRedrawEnableScreenUpdates();
    EXPECT_TRUE(ZRRedrawCanUpdateScreen());
    EXPECT_TRUE(RedrawRequested());
}

TEST_F(ScreenUpdate, TheLockCountWrapsAfter65535Locks)
{
    // Set directly and not through ZRRedrawDirtyScreen, so that the redraw bit can come only from
    // the lock calls.
    ZRscreendirty = true;
    for (uint32_t i = 0; i < 65535; ++i)
        ZRRedrawLockScreen();
    EXPECT_EQ(ZRlockscreen, 65535);
    EXPECT_FALSE(RedrawRequested());
    // The count has 16 bits: 65535 + 1 gives 0, which counts as unlocked, so here a lock call asks
    // for the redraw.
    ZRRedrawLockScreen();
    EXPECT_EQ(ZRlockscreen, 0);
    EXPECT_TRUE(RedrawRequested());
}

TEST_F(ScreenUpdate, ForcedUnlocksAndSavedCounts)
{
    ZRRedrawLockScreen();
    ZRRedrawLockScreen();
    const uint16_t saved = ZRRedrawSaveLockScreen();
    EXPECT_EQ(saved, 2);
    ZRRedrawDirtyScreen();
    ZRRedrawForceUnlockScreen();
    EXPECT_FALSE(ZRRedrawIsScreenLocked());
    EXPECT_TRUE(RedrawRequested());
    ZRRedrawRestoreLockScreen(saved);
    EXPECT_EQ(ZRlockscreen, 2);
}

TEST_F(ScreenUpdate, TheUpdateCleansOnlyAnUnlockedEnabledScreen)
{
    ZRscreendirty = true;
    ZRRedrawLockScreen();
    ZRRedrawUpdateScreen();
    EXPECT_TRUE(ZRscreendirty);
    ZRRedrawUnlockScreen();
    ZRRedrawDisableScreenUpdates();
    // A refused update must leave the screen dirty, or the change would never be drawn once
    // updates are enabled again.
    ZRRedrawUpdateScreen();
    EXPECT_TRUE(ZRscreendirty);
    ZRRedrawEnableScreenUpdates();
    ZRRedrawUpdateScreen();
    EXPECT_FALSE(ZRscreendirty);
}

}  // namespace
