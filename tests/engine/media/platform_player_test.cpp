// The GStreamer platform player, headless: what an open reports for a sound and for a movie, the
// clock-driven ticks, markers and the end of a movie as they reach the engine thread, looping,
// volume, and the properties a player leaves alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "media/platform_player.h"
#include "media_files.h"
#include "objects/rectangle.h"
#include "runtime/notification.h"

namespace {

// Drives a real player through its property interface and records what its callbacks report. Each
// test opens a generated file, sets properties, starts the player, and then pumps notifications
// until the recorded counts reach what it waits for. The callbacks write through a static pointer
// to the fixture's own record, so that pointer must be set before a player can report anything.
// Times are in units of 100 ns, ten million to the second, and most position checks allow for the
// time that passes while playing.
struct Heard {
    std::vector<uint64_t> markers;
    int ticks = 0;
    int finished = 0;
};

// The callbacks receive only the player and are plain function pointers that cannot capture, so
// they find the running test's record here. Null between tests.
Heard* s_heard = nullptr;

const ZRPlatformPlayerCallbacks kRecorder = {
    [](ZRPlatformPlayer*, uint64_t time) { s_heard->markers.push_back(time); },
    [](ZRPlatformPlayer*) { ++s_heard->ticks; },
    [](ZRPlatformPlayer*) { ++s_heard->finished; },
};

class PlatformPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Notifications are set up before the player is created and, in TearDown, shut down after
        // it is released.
        ASSERT_TRUE(ZRNotifyInitialize());
        s_heard = &m_heard;
        // mkdtemp replaces the X's in place, so it needs a writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-media-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        m_player = ZRPlatformPlayerCreate();
        ASSERT_NE(m_player, nullptr);
        m_player->SetCallbacks(&kRecorder);
    }
    // googletest calls this even when SetUp stopped at a failed assertion, hence the null check.
    // The record stays reachable until the player and the notifications are gone.
    void TearDown() override
    {
        if (m_player != nullptr)
            m_player->Release();
        ZRNotifyFinalize();
        std::filesystem::remove_all(m_folder);
        s_heard = nullptr;
    }

    // The property takes the address of the string reference, not the reference itself. A failed
    // load is not reported here; tests read the LoadFailed property afterwards.
    void Open(const std::string& path)
    {
        ZRAutoRef<ZRStringRef> name;
        ASSERT_TRUE(ZRStringCreateWithCString(path.c_str(), name.Out()));
        ZRStringRef value = name.Get();
        m_player->SetProperty(kZRPlatformPlayerPropertyFilename, kZRPlatformPropertyTypeString, &value);
    }
    // At 8000 Hz, 8-bit mono, a frame is one byte, so 0.5 seconds gives 4000 bytes of samples.
    // Every call writes the same path, so a second sound in one test replaces the first.
    std::string Wave(double seconds)
    {
        const std::string path = m_folder + "/sound.wav";
        WriteBytes(path, MakeWave(8000, 1, 8, uint32_t(8000 * seconds)));
        return path;
    }
    // T must match the type id, since the player writes through an untyped pointer. A property the
    // player does not write leaves initial in place, so tests pass a wrong value as initial where
    // an untouched result must not pass as a right one.
    template <typename T>
    T Get(ZRPlatformPlayerProperty property, ZRPlatformPropertyType type, T initial = T{})
    {
        T value = initial;
        m_player->GetProperty(property, type, &value);
        return value;
    }
    // Runs the engine thread's notifications until done or the time runs out.
    template <typename Done>
    bool PumpUntil(Done done, double seconds = 5)
    {
        // The condition is tested before the deadline, so one that already holds succeeds without
        // dispatching anything.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ZRNotifyDispatch(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    Heard m_heard;
    std::string m_folder;
    ZRPlatformPlayer* m_player = nullptr;
};

}  // namespace

TEST_F(PlatformPlayerTest, ASoundOpensPausedWithItsDurationAndNoPicture)
{
    void* view = nullptr;
    EXPECT_FALSE(m_player->GetNativeView(&view));
    Open(Wave(0.5));
    // Starting from true shows that the player really wrote false.
    EXPECT_FALSE(Get<bool>(kZRPlatformPlayerPropertyLoadFailed, kZRPlatformPropertyTypeBool, true));
    EXPECT_EQ(Get<uint32_t>(kZRPlatformPlayerPropertyMediaTypes, kZRPlatformPropertyTypeMediaTypes),
              kZRPlatformPlayerMediaTypeAudio);
    const ZRRectangle natural = Get<ZRRectangle>(kZRPlatformPlayerPropertyNaturalRect, kZRPlatformPropertyTypeRectangle,
                                                 ZRRectangle{1, 1, 9, 9});
    EXPECT_EQ(natural, (ZRRectangle{0, 0, 0, 0}));
    EXPECT_EQ(Get<uint64_t>(kZRPlatformPlayerPropertyTimeScale, kZRPlatformPropertyTypeUInt64), 10000000u);
    // Half a second at 10000000 units a second is 5000000; the tolerance of 1000 is a tenth of a
    // millisecond.
    EXPECT_NEAR(double(Get<uint64_t>(kZRPlatformPlayerPropertyDuration, kZRPlatformPropertyTypeUInt64)), 5000000, 1000);
    EXPECT_FALSE(m_player->IsPlaying());
    ZRImageBitmap* bitmap = nullptr;
    EXPECT_FALSE(m_player->LockBitmap(10, 10, &bitmap));
    // An id the player does not handle leaves the caller's value alone.
    EXPECT_EQ(Get<double>(kZRPlatformPlayerPropertyQTVRPan, kZRPlatformPropertyTypeDouble, 7.5), 7.5);
    EXPECT_TRUE(m_player->SetNativeParentView(reinterpret_cast<void*>(0x10)));
    // A second parent is accepted, but the view reported below remains the first one, 0x10.
    EXPECT_TRUE(m_player->SetNativeParentView(reinterpret_cast<void*>(0x20)));
    ASSERT_TRUE(m_player->GetNativeView(&view));
    EXPECT_EQ(view, reinterpret_cast<void*>(0x10));
}

TEST_F(PlatformPlayerTest, PlayingTicksPassesMarkersAndFinishes)
{
    Open(Wave(0.6));
    // Two markers within one tick report the later one only.
    const uint64_t times[] = {1000000, 1000001, 3000000};
    // The struct only points at the array, which therefore has to outlive its use; here both last
    // until the test ends.
    const ZRPlatformPlayerMarkers markers{times, 3};
    m_player->SetProperty(kZRPlatformPlayerPropertyMarkers, kZRPlatformPropertyTypeMarkerArray, &markers);
    ASSERT_TRUE(m_player->Start(1.0));
    EXPECT_TRUE(m_player->IsPlaying());
    ASSERT_TRUE(PumpUntil([&] { return m_heard.finished > 0; }));
    EXPECT_EQ(m_heard.finished, 1);
    EXPECT_GT(m_heard.ticks, 1);
    ASSERT_FALSE(m_heard.markers.empty());
    EXPECT_EQ(m_heard.markers.back(), 3000000u);
    // 1000000 and 1000001 are 100 ns apart, so they fall within the same tick and the earlier one
    // must not be reported.
    for (uint64_t marker : m_heard.markers)
        EXPECT_NE(marker, 1000000u);
    EXPECT_FALSE(m_player->IsPlaying());
}

// Callbacks written out of time order still come in time order, each one once.
TEST_F(PlatformPlayerTest, MarkersGivenOutOfOrderAreReachedInTimeOrder)
{
    Open(Wave(0.6));
    // The two distinct times are 0.2 seconds apart, which must be longer than a tick for both to
    // be heard; within one tick the earlier would be dropped, as in the test above.
    const uint64_t times[] = {3000000, 1000000, 3000000};
    const ZRPlatformPlayerMarkers markers{times, 3};
    m_player->SetProperty(kZRPlatformPlayerPropertyMarkers, kZRPlatformPropertyTypeMarkerArray, &markers);
    ASSERT_TRUE(m_player->Start(1.0));
    ASSERT_TRUE(PumpUntil([&] { return m_heard.finished > 0; }));
    EXPECT_EQ(m_heard.markers, (std::vector<uint64_t>{1000000, 3000000}));
}

TEST_F(PlatformPlayerTest, StopKeepsThePositionAndSeekingMoves)
{
    Open(Wave(2));
    const uint64_t at = 7000000;
    m_player->SetProperty(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, &at);
    // The seek is made while paused, so the position is not moving and a tolerance of 1 ms is
    // enough.
    EXPECT_NEAR(double(Get<uint64_t>(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64)), 7000000,
                10000);
    ASSERT_TRUE(m_player->Start(1.0));
    ASSERT_TRUE(PumpUntil([&] { return m_heard.ticks >= 2; }));
    ASSERT_TRUE(m_player->Stop());
    const uint64_t stopped = Get<uint64_t>(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64);
    EXPECT_GT(stopped, at);
    // Had the clock kept running, this wait would add about 2000000 to the position, so the exact
    // comparison below would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Get<uint64_t>(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64), stopped);
    EXPECT_EQ(m_heard.finished, 0);
}

TEST_F(PlatformPlayerTest, ALoopingSoundPlaysOnWithoutFinishing)
{
    Open(Wave(0.2));
    const bool looping = true;
    m_player->SetProperty(kZRPlatformPlayerPropertyLooping, kZRPlatformPropertyTypeBool, &looping);
    ASSERT_TRUE(m_player->Start(1.0));
    // Seven ticks have to last longer than the 0.2 seconds of sound, or the test would end before
    // the first loop. With a shorter tick interval this count would have to grow.
    ASSERT_TRUE(PumpUntil([&] { return m_heard.ticks >= 7; }));
    EXPECT_EQ(m_heard.finished, 0);
    EXPECT_TRUE(m_player->IsPlaying());
}

TEST_F(PlatformPlayerTest, VolumeIsKeptWithinItsRange)
{
    Open(Wave(0.2));
    // The loop variable is a uint16_t because its address is passed as that type. 250 reads back
    // as 100.
    for (uint16_t volume : {0, 50, 100, 250}) {
        m_player->SetProperty(kZRPlatformPlayerPropertyVolume, kZRPlatformPropertyTypeUInt16, &volume);
        EXPECT_EQ(Get<uint16_t>(kZRPlatformPlayerPropertyVolume, kZRPlatformPropertyTypeUInt16),
                  std::min<uint16_t>(volume, 100));
    }
}

TEST_F(PlatformPlayerTest, AFileThatIsNoMovieFailsAndThePlayerStaysUsable)
{
    const std::string bad = m_folder + "/not-a-movie.wav";
    WriteBytes(bad, Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
    Open(bad);
    // Here the initial value is false, so the true must come from the player. After the good file
    // below the initial value is true, which shows that a new open clears the failure.
    EXPECT_TRUE(Get<bool>(kZRPlatformPlayerPropertyLoadFailed, kZRPlatformPropertyTypeBool));
    EXPECT_FALSE(m_player->Start(1.0));
    Open(Wave(0.2));
    EXPECT_FALSE(Get<bool>(kZRPlatformPlayerPropertyLoadFailed, kZRPlatformPropertyTypeBool, true));
}

TEST_F(PlatformPlayerTest, AMovieGivesItsSizeAndFramesScaledAndMirrored)
{
    const std::string path = m_folder + "/movie.avi";
    // Ten pictures at 10 a second make a movie of one second, long enough for the step of three
    // frames at the end.
    ASSERT_TRUE(MakeMovie(path, 32, 24, 10));
    Open(path);
    ASSERT_FALSE(Get<bool>(kZRPlatformPlayerPropertyLoadFailed, kZRPlatformPropertyTypeBool, true));
    EXPECT_EQ(Get<uint32_t>(kZRPlatformPlayerPropertyMediaTypes, kZRPlatformPropertyTypeMediaTypes),
              kZRPlatformPlayerMediaTypeVideo);
    EXPECT_EQ(Get<ZRRectangle>(kZRPlatformPlayerPropertyNaturalRect, kZRPlatformPropertyTypeRectangle),
              (ZRRectangle{0, 0, 32, 24}));
    ZRImageBitmap* bitmap = nullptr;
    // The size asked for is half the natural one in each direction, so the picture has to be
    // scaled.
    ASSERT_TRUE(m_player->LockBitmap(16, 12, &bitmap));
    ASSERT_EQ(bitmap->width, 16u);
    ASSERT_EQ(bitmap->height, 12u);
    // The test picture's bars: white on the left, blue-ish on the right; opaque everywhere.
    const uint32_t left = bitmap->pixels[0], right = bitmap->pixels[15];
    EXPECT_EQ(left >> 24, 0xFFu);
    EXPECT_NE(left, right);
    m_player->UnlockBitmap(bitmap);
    const bool mirrored = true;
    m_player->SetProperty(kZRPlatformPlayerPropertyMirrored, kZRPlatformPropertyTypeBool, &mirrored);
    ASSERT_TRUE(m_player->LockBitmap(16, 12, &bitmap));
    // Mirroring swaps left and right, so the ends of the row change places exactly. The first lock
    // was released before the setting changed, and the picture is locked anew to see it.
    EXPECT_EQ(bitmap->pixels[0], right);
    EXPECT_EQ(bitmap->pixels[15], left);
    m_player->UnlockBitmap(bitmap);
    // One frame is a tenth of a second.
    ASSERT_TRUE(m_player->Step(3));
    // Three frames of 1000000 units each from the start give 3000000.
    EXPECT_NEAR(double(Get<uint64_t>(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64)), 3000000,
                10000);
}

// Right after a start from where the movie was paused, a change of rate or a seek while it plays,
// the position is where the movie is, not where the seek under way had not yet arrived.
TEST_F(PlatformPlayerTest, ThePositionIsRightJustAfterAStartARateChangeOrASeekWhilePlaying)
{
    Open(Wave(4));
    auto position = [&] { return Get<uint64_t>(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64); };
    const uint64_t at = 10000000;
    m_player->SetProperty(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, &at);
    ASSERT_TRUE(m_player->Start(1.0));
    // While the sound plays the position moves on between the call and the check, so the tolerance
    // is 0.1 seconds rather than the 1 ms used when paused.
    EXPECT_NEAR(double(position()), 10000000, 1000000);
    ASSERT_TRUE(m_player->Stop());
    const uint64_t paused = position();
    // As a player starts its movie: the selection setting first, then the start.
    const bool selection = false;
    m_player->SetProperty(kZRPlatformPlayerPropertyPlaySelection, kZRPlatformPropertyTypeBool, &selection);
    ASSERT_TRUE(m_player->Start(1.0));
    EXPECT_NEAR(double(position()), double(paused), 1000000);
    const double rate = 2.0;
    m_player->SetProperty(kZRPlatformPlayerPropertyPlayRate, kZRPlatformPropertyTypeDouble, &rate);
    // Start is called on a player that is already running, to apply the new rate. It must neither
    // fail nor move the position back to an earlier seek target.
    EXPECT_TRUE(m_player->Start(rate));
    EXPECT_NEAR(double(position()), double(paused), 1000000);
    const uint64_t later = 25000000;
    m_player->SetProperty(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, &later);
    // 2.5 seconds lies well inside the 4 seconds of sound, so the seek cannot end the movie and it
    // must still be playing.
    EXPECT_NEAR(double(position()), 25000000, 1000000);
    EXPECT_TRUE(m_player->IsPlaying());
}

TEST_F(PlatformPlayerTest, TurningPlaySelectionOnPastTheSelectionsEndHoldsTheMovieToIt)
{
    Open(Wave(4));
    auto position = [&] { return Get<uint64_t>(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64); };
    // The position, 3 seconds, lies beyond a selection running from 1 to 2 seconds.
    const uint64_t at = 30000000, start = 10000000, end = 20000000;
    m_player->SetProperty(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, &at);
    m_player->SetProperty(kZRPlatformPlayerPropertyStartTime, kZRPlatformPropertyTypeUInt64, &start);
    m_player->SetProperty(kZRPlatformPlayerPropertyEndTime, kZRPlatformPropertyTypeUInt64, &end);
    // Setting the selection's ends while play selection is off leaves the position alone; only
    // turning it on moves the position back to the end, 20000000.
    EXPECT_NEAR(double(position()), double(at), 100000);
    const bool selection = true;
    m_player->SetProperty(kZRPlatformPlayerPropertyPlaySelection, kZRPlatformPropertyTypeBool, &selection);
    EXPECT_NEAR(double(position()), double(end), 100000);
    // Played from there, it ends at once instead of running on to the end of the sound.
    m_player->Start(1.0);
    // From 2 seconds in, the sound itself has 2 more seconds to run, so a finish within the limit
    // of 1 second can only come from the selection's end.
    ASSERT_TRUE(PumpUntil([&] { return m_heard.finished > 0; }, 1));
    // The end may be overshot by up to 0.1 seconds.
    EXPECT_LE(position(), end + 1000000);
}
