// A player on the card of an open main stack, on a screen of one display, for the player's tests.
// A sound for it is written on demand into a folder of the test's own, which goes with the test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/player.h"
#include "engine/objects/stack_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "media_files.h"
#include "objects/card.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"

class PlayerTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRNotifyInitialize());
        ZREventQueueInitialize();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        ZRmodifierstate = 0;
        ZRtool = 1;  // browse, whatever an earlier test chose
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangle{100, 50, 400, 300});
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        m_player = new ZRPlayer();
        m_player->SetParent(m_stack->GetCurrentCard());
        m_player->AttachToOwner(kZRControlPlaceAsIs, false);
    }
    void TearDown() override
    {
        ZRmodifierstate = 0;
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        ZRmousestack.Clear();
        StackTest::TearDown();
        ZRNotifyFinalize();
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }

    // Writes a silent 16-bit WAVE file at 8000 frames a second into the test's folder.
    void WriteSound(uint16_t channels, uint32_t frames)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-player-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_sound = (std::filesystem::path(m_folder) / "tune.wav").string();
        WriteBytes(m_sound, MakeWave(8000, channels, 16, frames));
    }
    // Gives the player the sound as its file; the movie is then prepared.
    void OpenSound()
    {
        ZRAutoRef<ZRStringRef> name;
        ASSERT_TRUE(ZRStringCreateWithCString(m_sound.c_str(), name.Out()));
        ASSERT_TRUE(m_player->SetFileNameProperty(name.Get()));
        ASSERT_TRUE(m_player->IsPrepared());
    }

    std::unique_ptr<OneDisplayScreen> m_screen;
    std::string m_folder, m_sound;
    ZRStack* m_stack = nullptr;
    ZRPlayer* m_player = nullptr;
};
