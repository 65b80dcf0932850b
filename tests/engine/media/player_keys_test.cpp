// A focused player's keys and its held scrub buttons, on a real sound played by GStreamer: Space
// and Return play and pause, Left and Right step a frame and pause, Shift-Space plays making a
// selection; a scrub button held down runs the movie at twice the rate while the pointer stays on
// it, holds it while the pointer is off it, and its release brings back the rate and the playing
// from before the press.
#include <gtest/gtest.h>

#include "media/platform_player.h"
#include "player_fixture.h"
#include "runtime/engine_names.h"

namespace {

constexpr uint32_t kSpace = 32;
constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kLeft = 0xFF51;
constexpr uint32_t kRight = 0xFF53;
constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;
constexpr uint16_t kAlt = 4;
constexpr uint64_t kSecond = kZRPlatformPlayerTimeScale;

class PlayerKeysTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        WriteSound(1, 8000 * 4);
        // The bar along the bottom of a player wide enough for the scrub buttons, which a sound
        // without a picture would otherwise shrink to the bar alone.
        m_player->SetFlag(true, kZRPlayerFlagShowController | kZRObjectFlagLockLocation);
        m_player->SetRect(ZRRectangle{0, 0, 200, 126});
    }
    uint64_t Now() { return m_player->GetMovieTime(kZRPlatformPlayerPropertyCurrentTime); }
    double MovieRate()
    {
        double rate = 0;
        m_player->GetPlatformPlayer()->GetProperty(kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble,
                                                   &rate);
        return rate;
    }
    bool MoviePlays() { return m_player->GetPlatformPlayer()->IsPlaying(); }
    void Press(int16_t x, uint16_t modifiers = 0)
    {
        ZRmodifierstate = modifiers;
        m_player->SetMousePosition(ZRPoint{x, 113});
        ASSERT_TRUE(m_player->MouseDown(1));
        ZRmodifierstate = 0;
    }
    void MoveTo(int16_t x, int16_t y)
    {
        m_player->SetMousePosition(ZRPoint{x, y});
        m_player->MouseMove(x, y);
    }
    void Tick() { m_player->Timer(ZREngineName<"internal">(), nullptr); }
    void Release() { m_player->MouseUp(1, false); }

    // The scrub buttons of the 200-pixel bar.
    static constexpr int16_t kBack = 160;
    static constexpr int16_t kForward = 186;
};

TEST_F(PlayerKeysTest, KeysPlayPauseAndStepOnlyAPreparedMovie)
{
    // Nothing to play yet: the keys change nothing.
    EXPECT_FALSE(m_player->KeyDown(kZREmptyString, kSpace));
    EXPECT_FALSE(m_player->IsPlaying());

    OpenSound();
    struct Case {
        uint32_t key;
        bool playing;
    };
    const Case cases[] = {{kSpace, true}, {kSpace, false}, {kReturn, true}, {kReturn, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_player->KeyDown(kZREmptyString, c.key);
        EXPECT_EQ(m_player->IsPlaying(), c.playing);
        EXPECT_EQ(m_player->GetState(kZRPlayerStatePaused), !c.playing);
    }

    // Left and Right move a frame, and pause a playing movie.
    m_player->SetCurrentTime(2 * kSecond, false);
    m_player->KeyDown(kZREmptyString, kRight);
    const uint64_t forward = Now();
    EXPECT_GT(forward, 2 * kSecond);
    m_player->KeyDown(kZREmptyString, kLeft);
    EXPECT_LT(Now(), forward);
    m_player->KeyDown(kZREmptyString, kSpace);
    ASSERT_TRUE(m_player->IsPlaying());
    m_player->KeyDown(kZREmptyString, kLeft);
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_TRUE(m_player->GetState(kZRPlayerStatePaused));
}

TEST_F(PlayerKeysTest, ShiftSpacePlaysMakingASelectionAndOtherShiftKeysPassOn)
{
    OpenSound();
    m_player->SetCurrentTime(kSecond, false);
    ZRmodifierstate = kShift;
    // Shift-Right is no key of the player's: its handling is the common one.
    EXPECT_FALSE(m_player->KeyDown(kZREmptyString, kRight));
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_EQ(Now(), kSecond);

    EXPECT_TRUE(m_player->KeyDown(kZREmptyString, kSpace));
    EXPECT_TRUE(m_player->IsPlaying());
    EXPECT_NE(m_player->GetControllerFlags() & kZRPlayerControllerShiftPlay, 0);
    EXPECT_EQ(m_player->GetStartTime(), kSecond);
    EXPECT_EQ(m_player->GetEndTime(), kSecond);
    // Without the movie's ticks reaching it, the selection grows at the next one; let go of Shift,
    // that tick pauses the movie.
    ZRmodifierstate = 0;
    m_player->CurrentTimeChanged();
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_EQ(m_player->GetControllerFlags() & kZRPlayerControllerShiftPlay, 0);
}

TEST_F(PlayerKeysTest, AHeldScrubButtonScrubsWhileThePointerStaysOnIt)
{
    OpenSound();
    m_player->SetCurrentTime(2 * kSecond, false);
    struct Case {
        int16_t x;
        uint32_t part;
        bool wasPlaying;
    };
    const Case cases[] = {
        {kForward, kZRPlayerPartScrubForward, false},
        {kBack, kZRPlayerPartScrubBack, false},
        {kForward, kZRPlayerPartScrubForward, true},
        {kBack, kZRPlayerPartScrubBack, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.wasPlaying);
        m_player->SetCurrentTime(2 * kSecond, false);
        if (c.wasPlaying)
            m_player->SetPaused(false);
        const uint64_t before = Now();
        Press(c.x);
        EXPECT_EQ(m_player->GetGrabbedPart(), c.part);
        // The press steps a frame and pauses.
        EXPECT_FALSE(MoviePlays());
        if (!c.wasPlaying) {
            EXPECT_EQ(Now() > before, c.part == kZRPlayerPartScrubForward);
        }

        // Each tick of the press runs the movie at twice the rate; a sound that cannot play
        // backwards jumps back as far as that rate would take it until the next tick.
        const auto scrubbed = [&](uint64_t from) {
            if (c.part == kZRPlayerPartScrubForward)
                return MoviePlays() && MovieRate() == 2.0;
            return (MoviePlays() && MovieRate() == -2.0) || Now() + kSecond < from;
        };
        uint64_t from = Now();
        Tick();
        EXPECT_TRUE(scrubbed(from));
        // Off the button the movie holds; back on, it runs again.
        MoveTo(c.x, 60);
        Tick();
        EXPECT_FALSE(MoviePlays());
        const uint64_t held = Now();
        Tick();
        usleep(100000);
        // As still as a paused movie reads: the sink may yet report what it had buffered.
        EXPECT_NEAR(double(Now()), double(held), double(kSecond) / 20);
        MoveTo(c.x, 113);
        m_player->SetCurrentTime(2 * kSecond, false);
        from = Now();
        Tick();
        EXPECT_TRUE(scrubbed(from));

        Release();
        EXPECT_EQ(m_player->GetGrabbedPart(), kZRPlayerPartNone);
        EXPECT_EQ(m_player->GetControllerFlags() & (kZRPlayerControllerScrubBack | kZRPlayerControllerScrubForward), 0);
        EXPECT_EQ(MovieRate(), 1.0);
        EXPECT_EQ(m_player->IsPlaying(), c.wasPlaying);
        EXPECT_EQ(m_player->GetState(kZRPlayerStatePaused), !c.wasPlaying);
        // The press is over: its tick no longer scrubs.
        Tick();
        EXPECT_EQ(MoviePlays(), c.wasPlaying);
        m_player->SetPaused(true);
    }
}

TEST_F(PlayerKeysTest, ControlAndAltPressesOnTheScrubButtonsSetTheRateOrTheEndAlone)
{
    OpenSound();
    m_player->SetCurrentTime(2 * kSecond, false);
    const double slow = 0.5;
    m_player->GetPlatformPlayer()->SetProperty(kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble, &slow);
    ASSERT_EQ(MovieRate(), slow);
    Press(kForward, kControl);
    EXPECT_EQ(m_player->GetGrabbedPart(), kZRPlayerPartNone);
    EXPECT_EQ(MovieRate(), 1.0);
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_EQ(Now(), 2 * kSecond);
    Release();
    EXPECT_EQ(MovieRate(), 1.0);

    Press(kForward, kAlt);
    EXPECT_EQ(Now(), uint64_t(m_player->GetDuration()));
    Release();
    Press(kBack, kAlt);
    EXPECT_EQ(Now(), 0u);
    Release();
    EXPECT_FALSE(m_player->IsPlaying());
}

TEST_F(PlayerKeysTest, TheFlagsTheMovieFollowsReachItAtOnceAndThePressFocuses)
{
    OpenSound();
    const auto movie = [&](ZRPlatformPlayerProperty property) {
        bool on = false;
        m_player->GetPlatformPlayer()->GetProperty(property, kZRPlatformPropertyTypeBool, &on);
        return on;
    };
    struct Case {
        void (*set)(ZRPlayer*, bool);
        ZRPlatformPlayerProperty property;
        uint32_t flag;
    };
    const Case cases[] = {
        {[](ZRPlayer* p, bool on) { p->SetPlaySelectionProperty(on); }, kZRPlatformPlayerPropertyPlaySelection,
         kZRPlayerFlagPlaySelection},
        {[](ZRPlayer* p, bool on) { p->SetMirroredProperty(on); }, kZRPlatformPlayerPropertyMirrored,
         kZRPlayerFlagMirrored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        for (bool on : {true, false}) {
            c.set(m_player, on);
            EXPECT_EQ(m_player->GetFlag(c.flag), on);
            EXPECT_EQ(movie(c.property), on);
        }
    }

    // The bar comes and goes below the movie's area.
    m_player->SetShowControllerProperty(false);
    EXPECT_EQ(m_player->GetRect(), (ZRRectangle{0, 0, 200, 100}));
    m_player->SetShowControllerProperty(false);
    EXPECT_EQ(m_player->GetRect(), (ZRRectangle{0, 0, 200, 100}));
    m_player->SetShowControllerProperty(true);
    EXPECT_EQ(m_player->GetRect(), (ZRRectangle{0, 0, 200, 126}));

    EXPECT_FALSE(m_player->GetState(kZRObjectStateFocused));
    Press(30);
    EXPECT_TRUE(m_player->GetState(kZRObjectStateFocused));
    Release();
}

}  // namespace
