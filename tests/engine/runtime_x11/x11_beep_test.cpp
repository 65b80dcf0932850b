// The beep on an X display: the "system" sound rings the desktop's bell as it is set, "internal"
// rings the engine's own pitch and duration and leaves the desktop's bell as it was. The bells are
// seen from a second client through the keyboard extension's bell notices.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "x11_screen_fixture.h"

namespace {

constexpr uint32_t kBeepPitch = 38;
constexpr uint32_t kBeepDuration = 39;

class X11Beep : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (m_started)
            m_x->WatchBells();
    }

    bool SetSound(const char* sound)
    {
        ZRAutoRef<ZRStringRef> text;
        return ZRStringCreateWithCString(sound, text.Out()) && m_screen->SetBeepSound(text.Get());
    }
};

TEST_F(X11Beep, TheInternalSoundRingsTheEnginesToneAndLeavesTheDesktopsBell)
{
    int desktopPitch = 0, desktopDuration = 0;
    m_x->GetBellSettings(&desktopPitch, &desktopDuration);
    m_screen->Beep();
    std::vector<XClient::Bell> bells = m_x->TakeBells(1);
    ASSERT_EQ(bells.size(), 1u);
    EXPECT_EQ(bells[0].pitch, desktopPitch);
    EXPECT_EQ(bells[0].duration, desktopDuration);

    ASSERT_TRUE(SetSound("Internal"));
    m_screen->SetBeepProperty(kBeepPitch, 880);
    m_screen->SetBeepProperty(kBeepDuration, 250);
    m_screen->Beep();
    bells = m_x->TakeBells(1);
    ASSERT_EQ(bells.size(), 1u);
    EXPECT_EQ(bells[0].pitch, 880);
    EXPECT_EQ(bells[0].duration, 250);
    int pitch = 0, duration = 0;
    m_x->GetBellSettings(&pitch, &duration);
    EXPECT_EQ(pitch, desktopPitch);
    EXPECT_EQ(duration, desktopDuration);

    // A tone the server cannot take is limited to what it can, never refused by it.
    m_screen->SetBeepProperty(kBeepPitch, -20);
    m_screen->Beep();
    bells = m_x->TakeBells(1);
    ASSERT_EQ(bells.size(), 1u);
    EXPECT_EQ(bells[0].pitch, 0);
    EXPECT_EQ(bells[0].duration, 250);

    ASSERT_TRUE(SetSound("system"));
    m_screen->Beep();
    bells = m_x->TakeBells(1);
    ASSERT_EQ(bells.size(), 1u);
    EXPECT_EQ(bells[0].pitch, desktopPitch);
}

}  // namespace
