// The controller bar's rate and volume popups: where they open, how a press or a drag on their
// sliders sets the player's rate and loudness (clamped at the ends), "playRateChanged" on each
// release but the first of a new rate popup, and closing by Escape or a press elsewhere, which
// turns the volume button's highlight off.
#include <gtest/gtest.h>

#include <string>

#include "foundation/memory.h"
#include "media/player_popups.h"
#include "objects/dispatcher.h"
#include "player_fixture.h"

namespace {

constexpr uint32_t kEscape = 0xFF1B;

class PlayerPopupsTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        m_player->SetRect(ZRRectangle{20, 30, 200, 150});
        m_player->SetFlag(true, kZRPlayerFlagShowController);
        m_player->SetFlag(false, kZRObjectFlagShowBorder);
        AddHandler(m_player, kZRScriptHandlerTypeCommand, "playRateChanged",
                   [this](ZRExecContext&) { m_log += "playRateChanged;"; });
    }

    // A press on the player's bar at x from the bar's right end (negative) or left end.
    void PressBar(int x, uint16_t modifiers = 0)
    {
        const ZRRectangle rect = m_player->GetRect();
        const int at = x < 0 ? rect.x + rect.width + x : rect.x + x;
        ZRmodifierstate = modifiers;
        m_player->MouseMove(int16_t(at), int16_t(rect.y + rect.height - 13));
        m_player->MouseDown(1);
        ZRmodifierstate = 0;
    }
    // The user acts on the popup's window at (x, y): moves there, then presses, releases or both.
    static void Move(ZRStack* popup, int x, int y)
    {
        ZRmousestack.Assign(popup);
        popup->MouseMove(int16_t(x), int16_t(y));
    }
    static void Click(ZRStack* popup, int x, int y)
    {
        Move(popup, x, y);
        popup->MouseDown(1);
        popup->MouseUp(1, false);
    }
    static void Escape(ZRStack* popup)
    {
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString("", text.Out()));
        EXPECT_TRUE(popup->KeyDown(text.Get(), kEscape));
    }
};

// The volume button opens the popup above it; the well's bottom gives 0 and its top 100, and a
// dragged knob follows the pointer within those bounds.
TEST_F(PlayerPopupsTest, TheVolumePopupSetsTheLoudness)
{
    PressBar(13);
    ZRStack* popup = ZRPlayerGetVolumePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpenInWindow());
    EXPECT_EQ(popup->GetMode(), kZRStackModePopup);
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), popup);
    // {player x, player bottom - 107, 26, 80}, on the screen.
    EXPECT_EQ(popup->GetRect(), (ZRRectangle{120, 50 + 30 + 150 - 107, 26, 80}));
    EXPECT_FALSE(m_player->GetState(kZRControlStatePressed));

    Click(popup, 12, 70);
    EXPECT_EQ(m_player->GetLoudness(), 0);
    Click(popup, 12, 10);
    EXPECT_EQ(m_player->GetLoudness(), 100);
    // The knob at 100 lies at the well's top: {6, 10, 13, 13}.
    Move(popup, 12, 15);
    popup->MouseDown(1);
    EXPECT_EQ(m_player->GetLoudness(), 100);
    Move(popup, 12, 40);
    EXPECT_EQ(m_player->GetLoudness(), 50);
    Move(popup, 12, 500);
    EXPECT_EQ(m_player->GetLoudness(), 0);
    popup->MouseUp(1, false);
    Move(popup, 12, 10);
    EXPECT_EQ(m_player->GetLoudness(), 0);

    Escape(popup);
    EXPECT_FALSE(popup->IsOpenInWindow());
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);
    // Closing took the button's highlight away.
    EXPECT_FALSE(m_player->HideVolumeHilite());

    // Made once: the next press opens the same popup, and a press on another window closes it.
    PressBar(13);
    EXPECT_EQ(ZRPlayerGetVolumePopup(), popup);
    EXPECT_TRUE(popup->IsOpenInWindow());
    ZRmousestack.Assign(m_stack);
    EXPECT_TRUE(popup->MouseDown(1));
    EXPECT_FALSE(popup->IsOpenInWindow());
}

// A Shift-press on a step button opens the rate popup over the step buttons. A press on the track
// sets the rate (its middle 0, its right end 3); the knob drags to -3 and 3 and no further.
TEST_F(PlayerPopupsTest, TheRatePopupSetsTheRate)
{
    PressBar(-13, 1);
    ZRStack* popup = ZRPlayerGetRatePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpenInWindow());
    EXPECT_EQ(popup->GetRect(), (ZRRectangle{100 + 20 + 200 - 52, 50 + 30 + 150 - 26, 52, 26}));
    // The release of the press that made the popup says nothing.
    popup->MouseUp(1, false);
    EXPECT_EQ(m_log, "");

    Click(popup, 47, 12);
    EXPECT_DOUBLE_EQ(m_player->GetPlayRate(), 3);
    Click(popup, 26, 12);
    EXPECT_DOUBLE_EQ(m_player->GetPlayRate(), 0);
    EXPECT_EQ(m_log, "playRateChanged;playRateChanged;");

    // At rate 0 the knob is {20, 6, 13, 13}.
    Move(popup, 25, 12);
    popup->MouseDown(1);
    EXPECT_DOUBLE_EQ(m_player->GetPlayRate(), 0);
    Move(popup, 500, 12);
    EXPECT_DOUBLE_EQ(m_player->GetPlayRate(), 3);
    Move(popup, -500, 12);
    EXPECT_DOUBLE_EQ(m_player->GetPlayRate(), -3);
    popup->MouseUp(1, false);
    EXPECT_EQ(m_log, "playRateChanged;playRateChanged;playRateChanged;");

    Escape(popup);
    EXPECT_FALSE(popup->IsOpenInWindow());
    // A popup made before: the release of the press that opens it tells the player.
    m_log.clear();
    PressBar(-13, 1);
    EXPECT_TRUE(popup->IsOpenInWindow());
    popup->MouseUp(1, false);
    EXPECT_EQ(m_log, "playRateChanged;");
    // Without Shift the step button steps and opens nothing.
    Escape(popup);
    PressBar(-13);
    EXPECT_FALSE(popup->IsOpenInWindow());
}

// Escape during a drag of either knob ends the drag with the popup: opened again, the popup
// follows the pointer only after a new press on its knob.
TEST_F(PlayerPopupsTest, EscapeDuringADragEndsTheDrag)
{
    PressBar(13);
    ZRStack* volume = ZRPlayerGetVolumePopup();
    ASSERT_NE(volume, nullptr);
    Click(volume, 12, 10);
    Move(volume, 12, 15);
    volume->MouseDown(1);
    Escape(volume);
    PressBar(13);
    ASSERT_TRUE(volume->IsOpenInWindow());
    Move(volume, 12, 40);
    EXPECT_EQ(m_player->GetLoudness(), 100);
    Escape(volume);

    PressBar(-13, 1);
    ZRStack* rate = ZRPlayerGetRatePopup();
    ASSERT_NE(rate, nullptr);
    rate->MouseUp(1, false);
    Click(rate, 26, 22);
    ASSERT_DOUBLE_EQ(m_player->GetPlayRate(), 0);
    Move(rate, 25, 12);
    rate->MouseDown(1);
    Escape(rate);
    PressBar(-13, 1);
    ASSERT_TRUE(rate->IsOpenInWindow());
    Move(rate, 500, 12);
    EXPECT_DOUBLE_EQ(m_player->GetPlayRate(), 0);
}

}  // namespace
