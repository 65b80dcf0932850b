// The controller bar's geometry: which parts a player of a given width has, where the marks sit
// without a movie (a duration of 0 never divides), the volume thumb and level by loudness, and
// which part a point hits.
#include <gtest/gtest.h>

#include "controls/player.h"
#include "runtime/globals.h"
#include "support/script_harness.h"

namespace {

ZRRectangle Strip(uint16_t width)
{
    return ZRRectangle{0, 100, width, 26};
}

}  // namespace

TEST(PlayerControllerTest, NarrowPlayersLoseTheScrubButtonsAndThenTheWell)
{
    ScriptHarness harness;
    ZRPlayer player;
    struct Case {
        uint16_t width;
        ZRRectangle well;
        bool scrub;
    };
    const Case cases[] = {
        {77, {0, 0, 0, 0}, false},
        {78, {52, 100, 26, 26}, false},
        {155, {52, 100, 103, 26}, false},
        {156, {52, 100, 52, 26}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(player.GetPartRect(Strip(c.width), kZRPlayerPartWell), c.well);
        const ZRRectangle back = player.GetPartRect(Strip(c.width), kZRPlayerPartScrubBack);
        const ZRRectangle forward = player.GetPartRect(Strip(c.width), kZRPlayerPartScrubForward);
        if (c.scrub) {
            EXPECT_EQ(back, (ZRRectangle{int16_t(c.width - 52), 100, 26, 26}));
            EXPECT_EQ(forward, (ZRRectangle{int16_t(c.width - 26), 100, 26, 26}));
        } else {
            EXPECT_EQ(back, (ZRRectangle{0, 0, 0, 0}));
            EXPECT_EQ(forward, (ZRRectangle{0, 0, 0, 0}));
        }
        EXPECT_EQ(player.GetPartRect(Strip(c.width), kZRPlayerPartPlay), (ZRRectangle{26, 100, 26, 26}));
        EXPECT_EQ(player.GetPartRect(Strip(c.width), kZRPlayerPartVolumeButton), (ZRRectangle{0, 100, 26, 26}));
    }
}

TEST(PlayerControllerTest, WithoutAMovieTheMarksSitAtTheWellsEnds)
{
    ScriptHarness harness;
    ZRPlayer player;
    const double end = 500;
    player.SetEndTimeProperty(&end);
    const ZRRectangle strip = Strip(200);
    const ZRRectangle well = player.GetPartRect(strip, kZRPlayerPartWell);
    EXPECT_EQ(player.GetPartRect(strip, kZRPlayerPartSelectionStart), (ZRRectangle{well.x, 100, 13, 26}));
    EXPECT_EQ(player.GetPartRect(strip, kZRPlayerPartSelectionEnd),
              (ZRRectangle{int16_t(well.x + well.width - 13), 100, 13, 26}));
    EXPECT_EQ(player.GetPartRect(strip, kZRPlayerPartSelection),
              (ZRRectangle{int16_t(well.x + 6), 100, uint16_t(well.width - 13), 26}));
    // No platform player: no play head.
    EXPECT_EQ(player.GetPartRect(strip, kZRPlayerPartPlayHead), (ZRRectangle{0, 0, 0, 0}));
    EXPECT_EQ(player.GetPartRect(strip, kZRPlayerPartLoaded).width, 0);
}

TEST(PlayerControllerTest, TheVolumeThumbFollowsTheLoudness)
{
    ScriptHarness harness;
    ZRPlayer player;
    const ZRRectangle strip = Strip(200);
    const ZRRectangle well = player.GetPartRect(strip, kZRPlayerPartVolumeWell);
    EXPECT_EQ(well, (ZRRectangle{10, 32, 6, 58}));
    for (uint32_t loudness : {0u, 50u, 100u}) {
        SCOPED_TRACE(loudness);
        player.SetLoudnessProperty(loudness);
        const ZRRectangle thumb = player.GetPartRect(strip, kZRPlayerPartVolumeThumb);
        EXPECT_EQ(thumb.y, int(well.y + well.height) - int(well.height - 13) * int(loudness) / 100 - 13);
        const ZRRectangle level = player.GetPartRect(strip, kZRPlayerPartVolumeLevel);
        EXPECT_EQ(level.y, thumb.y + 2);
        EXPECT_EQ(int(level.y) - 2 + int(level.height), int(well.y + well.height));
    }
}

TEST(PlayerControllerTest, HitTestingFindsTheBarsParts)
{
    ScriptHarness harness;
    ZRPlayer player;
    player.SetRect(ZRRectangle{0, 0, 200, 126});
    EXPECT_EQ(player.HitTestController(5, 110), kZRPlayerPartVolumeButton);
    EXPECT_EQ(player.HitTestController(30, 110), kZRPlayerPartPlay);
    EXPECT_EQ(player.HitTestController(100, 110), kZRPlayerPartWell);
    EXPECT_EQ(player.HitTestController(160, 110), kZRPlayerPartScrubBack);
    EXPECT_EQ(player.HitTestController(190, 110), kZRPlayerPartScrubForward);
    // Above the bar nothing, as long as the volume popup is not shown.
    EXPECT_EQ(player.HitTestController(12, 60), kZRPlayerPartNone);
}

// Shift on the time line with showSelection starts a selection at the current time and grabs its
// nearer mark; the second press of a double click presses the bar again, so its moves drag too.
TEST(PlayerControllerTest, ShiftPressesOnTheTimeLineGrabTheNearerMarkAndDoublePressesPressAgain)
{
    ScriptHarness harness;
    ZRPlayer player;
    player.SetRect(ZRRectangle{0, 0, 200, 126});
    player.SetFlag(true, kZRPlayerFlagShowController);
    player.SetState(true, kZRObjectStateInternal);  // browse, whatever the tool
    const ZRRectangle well = player.GetPartRect(player.GetControllerStrip(), kZRPlayerPartWell);
    const int16_t middle = int16_t(well.x + well.width / 2);
    struct Case {
        bool selection;
        uint16_t modifiers;
        uint32_t grabbed;
    };
    const Case cases[] = {
        {true, 1, kZRPlayerPartSelectionStart},  // no movie: the current time and the mark are 0
        {true, 0, kZRPlayerPartNone},
        {false, 1, kZRPlayerPartNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection << " " << c.modifiers);
        player.SetFlag(c.selection, kZRPlayerFlagShowSelection);
        ZRmodifierstate = c.modifiers;
        player.SetMousePosition(ZRPoint{middle, 113});
        EXPECT_TRUE(player.MouseDown(1));
        EXPECT_EQ(player.GetGrabbedPart(), c.grabbed);
        player.MouseUp(1, false);
        EXPECT_EQ(player.GetGrabbedPart(), kZRPlayerPartNone);
        EXPECT_TRUE(player.MouseDoubleDown(1));
        EXPECT_EQ(player.GetGrabbedPart(), c.grabbed);
        EXPECT_TRUE(player.GetState(kZRControlStatePressed));
        EXPECT_TRUE(player.MouseDoubleUp(1));
        EXPECT_FALSE(player.GetState(kZRControlStatePressed));
        EXPECT_EQ(player.GetGrabbedPart(), kZRPlayerPartNone);
    }
    ZRmodifierstate = 0;
}
