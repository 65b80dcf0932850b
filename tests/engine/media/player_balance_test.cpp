// A player's loudness, balances and pan reach its movie: those set before the movie opens are
// passed when it opens, later ones at once, and the movie's own values read back the same.
#include <gtest/gtest.h>

#include "media/platform_player.h"
#include "player_fixture.h"

namespace {

class PlayerBalanceTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Two channels give left and right something to balance; 8000 frames at the fixture's 8000
        // a second last one second. This only writes the file, so a test can still change settings
        // before OpenSound.
        WriteSound(2, 8000);
    }
    // GetProperty writes through an untyped pointer, so T must be the C++ type that the property
    // type names, such as uint16_t for UInt16. Call it after OpenSound, once there is a movie to
    // ask.
    template <typename T>
    T Movie(ZRPlatformPlayerProperty property, ZRPlatformPropertyType type)
    {
        T value{};
        m_player->GetPlatformPlayer()->GetProperty(property, type, &value);
        return value;
    }
    double MovieReal(ZRPlatformPlayerProperty property)
    {
        return Movie<double>(property, kZRPlatformPropertyTypeDouble);
    }
};

TEST_F(PlayerBalanceTest, SettingsMadeBeforeTheMovieOpensReachIt)
{
    m_player->SetLoudnessProperty(40);
    // False sets the left balance, true the right.
    m_player->SetBalanceProperty(false, 30);
    // Out of range on purpose: 250 must arrive as 100, and the pan of -300 below as -100.
    m_player->SetBalanceProperty(true, 250);
    m_player->SetAudioPanProperty(-300);
    OpenSound();
    // The extra parentheses keep the comma between the arguments from splitting the macro's own.
    EXPECT_EQ((Movie<uint16_t>(kZRPlatformPlayerPropertyVolume, kZRPlatformPropertyTypeUInt16)), 40);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyLeftBalance), 30);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyRightBalance), 100);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyAudioPan), -100);
}

TEST_F(PlayerBalanceTest, SettingsMadeWhileTheMovieIsOpenReachItAtOnce)
{
    OpenSound();
    // An untouched balance is full, so the 55 read later can only come from the setter.
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyLeftBalance), 100);
    m_player->SetBalanceProperty(false, 55);
    m_player->SetBalanceProperty(true, 20);
    m_player->SetAudioPanProperty(35);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyLeftBalance), 55);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyRightBalance), 20);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyAudioPan), 35);
    EXPECT_EQ(m_player->GetLeftBalance(), 55);
    EXPECT_EQ(m_player->GetAudioPan(), 35);
}

}  // namespace
