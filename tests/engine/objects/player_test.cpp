// Players without a media layer: their defaults, the engine-wide list (most recent first, every
// player still reachable when one in the middle goes), the settings' clamps and the selection,
// and the record: the rate as a tenth in 31-bit fixed point (beyond ten either way written as
// ten), no selection as 0xFFFFFFFF, and the same bytes written again after a read.
#include <gtest/gtest.h>

#include <vector>

#include "controls/player.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The stored rate: the 32-bit value after the file name and the selection, which a record with an
// empty file name and empty callbacks keeps at a fixed distance from its end.
int32_t StoredRate(const Bytes& record, size_t tail)
{
    const size_t at = record.size() - tail - 4;
    return int32_t(uint32_t(record[at]) << 24 | uint32_t(record[at + 1]) << 16 | uint32_t(record[at + 2]) << 8 |
                   record[at + 3]);
}

class PlayerTest : public StackFileTest {};

}  // namespace

TEST_F(PlayerTest, ANewPlayerHasTheDefaults)
{
    ZRPlayer player;
    EXPECT_EQ(player.GetRect().width, 128);
    EXPECT_EQ(player.GetRect().height, 128);
    EXPECT_TRUE(player.GetFlag(kZRObjectFlagTraversalOn));
    EXPECT_EQ(player.GetLoudness(), 100);
    EXPECT_EQ(player.GetPlayRate(), 1.0);
    EXPECT_EQ(player.GetStartTime(), kZRPlayerNoTime);
    EXPECT_EQ(player.GetEndTime(), kZRPlayerNoTime);
    EXPECT_EQ(player.GetLeftBalance(), 100);
    EXPECT_EQ(player.GetRightBalance(), 100);
    EXPECT_EQ(player.GetAudioPan(), 0);
}

TEST_F(PlayerTest, TheListFindsTheMostRecentFirstAndSurvivesDeletions)
{
    auto* first = new ZRPlayer();
    auto* second = new ZRPlayer();
    auto* third = new ZRPlayer();
    first->SetNameFromCString("Movie");
    second->SetNameFromCString("other");
    third->SetNameFromCString("MOVIE");
    second->SetAltId(42);
    EXPECT_EQ(ZRPlayerFindByName(Utf8("movie").Get()), third);
    EXPECT_EQ(ZRPlayerFindByAltId(42), second);
    EXPECT_EQ(ZRPlayerFindByName(Utf8("none").Get()), nullptr);

    delete second;
    EXPECT_EQ(ZRplayers.Get(), third);
    EXPECT_EQ(third->GetNextPlayer(), first);
    EXPECT_EQ(ZRPlayerFindByAltId(42), nullptr);
    delete third;
    EXPECT_EQ(ZRPlayerFindByName(Utf8("movie").Get()), first);
    ZRPlayer* copy = static_cast<ZRPlayer*>(first->Clone());
    EXPECT_EQ(ZRplayers.Get(), copy);
    delete first;
    delete copy;
    EXPECT_EQ(ZRPlayerFindByName(Utf8("movie").Get()), nullptr);
}

TEST_F(PlayerTest, SettingsAreClampedAndTheSelectionKeptInOrder)
{
    ZRPlayer player;
    player.SetLoudnessProperty(150);
    player.SetBalanceProperty(false, 250);
    player.SetBalanceProperty(true, 30);
    player.SetAudioPanProperty(-300);
    EXPECT_EQ(player.GetLoudness(), 100);
    EXPECT_EQ(player.GetLeftBalance(), 100);
    EXPECT_EQ(player.GetRightBalance(), 30);
    EXPECT_EQ(player.GetAudioPan(), -100);

    // Without a movie the duration is 0: an end can be no later.
    const double five = 5, seven = 7, nine = 9;
    player.SetEndTimeProperty(&nine);
    EXPECT_EQ(player.GetStartTime(), 0u);
    EXPECT_EQ(player.GetEndTime(), 0u);
    player.SetStartTimeProperty(&five);
    EXPECT_EQ(player.GetEndTime(), 5u);
    player.SetStartTimeProperty(&seven);
    EXPECT_EQ(player.GetEndTime(), 7u);
    player.SetEndTimeProperty(nullptr);
    EXPECT_EQ(player.GetStartTime(), kZRPlayerNoTime);
    EXPECT_EQ(player.GetEndTime(), kZRPlayerNoTime);

    player.SetTemporary(true);
    EXPECT_TRUE(SavedRecord(player, 8100).empty());
}

TEST_F(PlayerTest, RecordsKeepTheSettings)
{
    struct Case {
        const char* what;
        double rate;
        int32_t stored;
        double read;
    };
    const Case cases[] = {
        {"normal speed", 1.0, 214748364, 214748364 * 10.0 / 2147483647},
        {"stopped", 0, 0, 0},
        {"backwards", -2.5, -536870911, -536870911 * 10.0 / 2147483647},
        // Read back, these scale to a hair below the stored value, which must not lose a unit.
        {"a tenth", 0.1, 21474836, 21474836 * 10.0 / 2147483647},
        {"backwards by a tenth", -0.1, -21474836, -21474836 * 10.0 / 2147483647},
        {"ten", 10, 2147483647, 10},
        {"beyond ten", 25, 2147483647, 10},
        {"beyond minus ten", -1e9, -2147483647, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRPlayer player;
        player.SetPlayRateProperty(c.rate);
        Bytes record = SavedRecord(player, 8100);
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record[0], kZRObjectRecordPlayer);
        // An empty callbacks text and the end of the custom property sets follow the rate.
        EXPECT_EQ(StoredRate(record, 2), c.stored);
        ZRPlayer read;
        ASSERT_EQ(LoadedRecord(read, record, 8100), kZRIOStatusNormal);
        EXPECT_DOUBLE_EQ(read.GetPlayRate(), c.read);
        EXPECT_EQ(read.GetStartTime(), kZRPlayerNoTime);
        EXPECT_EQ(read.GetEndTime(), kZRPlayerNoTime);
        EXPECT_EQ(SavedRecord(read, 8100), record);
    }

    for (uint32_t version : {2400u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        ZRPlayer player;
        player.SetId(12);
        ASSERT_TRUE(player.SetFileNameProperty(Utf8(version >= 7000 ? "/films/été.mov" : "/films/ete.mov").Get()));
        player.SetCallbacksProperty(Utf8("100,tick\n200,tock").Get());
        const double start = 3;
        player.SetStartTimeProperty(&start);
        Bytes record = SavedRecord(player, version);
        ZRPlayer read;
        ASSERT_EQ(LoadedRecord(read, record, version), kZRIOStatusNormal);
        EXPECT_EQ(ToUtf8(read.GetMovieFileName()), ToUtf8(player.GetMovieFileName()));
        EXPECT_EQ(ToUtf8(read.GetCallbacks()), "100,tick\n200,tock");
        // Without a movie the selection would end at the duration, 0: the end follows the start.
        EXPECT_EQ(read.GetStartTime(), 3u);
        EXPECT_EQ(read.GetEndTime(), 3u);
        EXPECT_EQ(SavedRecord(read, version), record);
    }
}
