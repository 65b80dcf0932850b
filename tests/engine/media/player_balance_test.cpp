// A player's loudness, balances and pan reach its movie: those set before the movie opens are
// passed when it opens, later ones at once, and the movie's own values read back the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/player.h"
#include "engine/objects/stack_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "media/platform_player.h"
#include "media_files.h"
#include "objects/card.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"

namespace {

class PlayerBalanceTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRNotifyInitialize());
        ZREventQueueInitialize();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-balance-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        m_sound = (std::filesystem::path(m_folder) / "tune.wav").string();
        WriteBytes(m_sound, MakeWave(8000, 2, 16, 8000));
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangle{100, 50, 400, 300});
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        m_player = new ZRPlayer();
        m_player->SetParent(m_stack->GetCurrentCard());
        m_player->AttachToOwner(kZRControlPlaceAsIs, false);
    }
    void TearDown() override
    {
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        StackTest::TearDown();
        ZRNotifyFinalize();
        std::filesystem::remove_all(m_folder);
    }
    void OpenSound()
    {
        ZRAutoRef<ZRStringRef> name;
        ASSERT_TRUE(ZRStringCreateWithCString(m_sound.c_str(), name.Out()));
        ASSERT_TRUE(m_player->SetFileNameProperty(name.Get()));
        ASSERT_TRUE(m_player->IsPrepared());
    }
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

    std::unique_ptr<OneDisplayScreen> m_screen;
    std::string m_folder, m_sound;
    ZRStack* m_stack = nullptr;
    ZRPlayer* m_player = nullptr;
};

TEST_F(PlayerBalanceTest, SettingsMadeBeforeTheMovieOpensReachIt)
{
    m_player->SetLoudnessProperty(40);
    m_player->SetBalanceProperty(false, 30);
    m_player->SetBalanceProperty(true, 250);
    m_player->SetAudioPanProperty(-300);
    OpenSound();
    EXPECT_EQ((Movie<uint16_t>(kZRPlatformPlayerPropertyVolume, kZRPlatformPropertyTypeUInt16)), 40);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyLeftBalance), 30);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyRightBalance), 100);
    EXPECT_EQ(MovieReal(kZRPlatformPlayerPropertyAudioPan), -100);
}

TEST_F(PlayerBalanceTest, SettingsMadeWhileTheMovieIsOpenReachItAtOnce)
{
    OpenSound();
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
