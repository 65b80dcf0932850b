// The tooltip stack: a control's tooltip opens after the pointer rests over it for the tooltip
// delay, below the pointer and sized to its lines; it closes when the pointer leaves or presses,
// when the text is cleared and when the display time runs out, and the same text does not open
// again by itself. What it belongs to may go away while an opening is pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "images/image_bitmap.h"
#include "objects/card.h"
#include "objects/tooltip.h"
#include "runtime/event_queue.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

class Tooltip : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        ZREventQueueInitialize();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        ZRtool = 1;
        ZRtooltipdelay = 20;
        ZRtooltipdisplaytime = 5000;
        ZRtooltipfontsize = 12;
        ASSERT_TRUE(ZRNameCreateWithNativeChars("Helvetica", 9, &ZRtooltipfont));
        ASSERT_TRUE(ZRStringCreateWithCString("255,255,207", &ZRtooltipbackcolor));
        ASSERT_TRUE(ZRTooltipCreate());
        m_tip = ZRTooltipGet();
        ASSERT_NE(m_tip, nullptr);

        m_stack = NewMainStack("s", 1);
        m_stack->ZRObject::SetRect(ZRRectangle{100, 100, 300, 200});
        m_button = NewControl(m_stack, kZRObjectTypeButton, 5, "b");
        m_button->SetRect(ZRRectangle{10, 10, 80, 40});
        m_stack->GetCurrentCard()->AddObject(m_button);
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModePalette, nullptr, 0, 0));
        SetTip("Save the file");
    }
    void TearDown() override
    {
        ZRTooltipDestroy();
        ZRmousecontrol.Clear();
        ZRValueRelease(ZRtooltipfont);
        ZRValueRelease(ZRtooltipbackcolor);
        ZRtooltipfont = nullptr;
        ZRtooltipbackcolor = nullptr;
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        StackTest::TearDown();
    }

    void SetTip(const char* text)
    {
        ZRAutoRef<ZRStringRef> tip;
        ASSERT_TRUE(ZRStringCreateWithCString(text, tip.Out()));
        m_button->SetToolTip(tip.Get());
    }
    // Lets the engine's timed messages due within the time arrive.
    void Rest(double seconds) { m_screen->Wait(seconds, true, false); }
    // Rests until the tip is open (or closed) as asked, for at most two seconds: a busy machine
    // runs the timers late, so a fixed rest would fail where the tip is only slow.
    bool RestUntilOpen(bool open)
    {
        for (int step = 0; step < 200 && m_tip->IsOpenInWindow() != open; ++step)
            Rest(0.01);
        return m_tip->IsOpenInWindow() == open;
    }
    std::string Text() const
    {
        std::string text;
        if (ZRStringRef t = m_tip->GetText())
            for (uint32_t i = 0; i < ZRStringGetLength(t); ++i)
                text += char(ZRStringGetCharAtIndex(t, i));
        return text;
    }

public:
    std::unique_ptr<OneDisplayScreen> m_screen;
    ZRTooltip* m_tip = nullptr;
    ZRStack* m_stack = nullptr;
    TestControl* m_button = nullptr;
};

TEST_F(Tooltip, OpensBelowThePointerAfterTheDelaySizedToItsLines)
{
    SetTip("Save\nthe file now");
    m_stack->MouseMove(30, 20);
    EXPECT_EQ(Text(), "Save\nthe file now");
    EXPECT_FALSE(m_tip->IsOpenInWindow());
    ASSERT_TRUE(RestUntilOpen(true));
    EXPECT_EQ(m_tip->GetMode(), kZRStackModeTooltip);
    EXPECT_TRUE(m_tip->WasShown());

    const int32_t h = m_tip->GetLineHeight();
    EXPECT_GT(h, 0);
    EXPECT_EQ(m_tip->GetRect().height, 2 * (h + 3));
    ZRFont* font = nullptr;
    ASSERT_TRUE(ZRFontCreate(ZRtooltipfont, 0, 12, &font));
    ZRAutoRef<ZRStringRef> longer;
    ASSERT_TRUE(ZRStringCreateWithCString("the file now", longer.Out()));
    EXPECT_EQ(m_tip->GetRect().width, ZRFontMeasureText(font, longer.Get()) + 8);
    ZRFontRelease(font);
    // Left-aligned with the pointer's square, just below it (the stack is at 100, 100).
    EXPECT_EQ(m_tip->GetRect().x, 130);
    EXPECT_EQ(m_tip->GetRect().y, 120 + 16);

    // Drawn in the tooltip colour inside a black border.
    m_tip->RedrawWindow();
    ZRImageBitmap* pixels = m_screen->Snapshot(nullptr, m_tip->GetWindow(), nullptr);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->pixels[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels->pixels[pixels->stride / 4 + 1] & 0xFFFFFF, 0xFFFFCFu);
    ZRImageBitmapFree(pixels);
}

TEST_F(Tooltip, LeavingPressingOrClearingClosesItAndCancelsTheOpening)
{
    struct Case {
        const char* label;
        void (*act)(Tooltip& test);
    };
    const Case kCases[] = {
        {"pointer moves to the bare card", [](Tooltip& t) { t.m_stack->MouseMove(250, 150); }},
        {"pointer leaves the window", [](Tooltip& t) { t.m_stack->MouseLeave(); }},
        {"press", [](Tooltip& t) { t.m_stack->GetCurrentCard()->MouseDown(3); }},
        {"tooltip cleared", [](Tooltip& t) { t.m_tip->SetText(kZREmptyString); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Pending: the opening is cancelled.
        m_stack->MouseMove(30, 20);
        c.act(*this);
        EXPECT_EQ(Text(), "");
        Rest(0.1);
        EXPECT_FALSE(m_tip->IsOpenInWindow());
        // Open: the window closes.
        m_stack->MouseLeave();
        m_stack->MouseMove(30, 20);
        ASSERT_TRUE(RestUntilOpen(true));
        c.act(*this);
        EXPECT_FALSE(m_tip->IsOpenInWindow());
        m_stack->MouseLeave();
    }
}

TEST_F(Tooltip, TheDisplayTimeClosesItAndTheSameTextStaysClosed)
{
    ZRtooltipdisplaytime = 300;
    m_stack->MouseMove(30, 20);
    ASSERT_TRUE(RestUntilOpen(true));
    EXPECT_TRUE(RestUntilOpen(false));
    // Resting on over the same control does not bring it back, nor does the same text again.
    m_stack->MouseMove(31, 21);
    m_tip->SetText(m_button->GetToolTip());
    Rest(0.1);
    EXPECT_FALSE(m_tip->IsOpenInWindow());
    // A new text opens again.
    SetTip("Other");
    m_tip->SetText(m_button->GetToolTip());
    EXPECT_TRUE(RestUntilOpen(true));
}

TEST_F(Tooltip, ANewTextReplacesAnOpenTipAtOnce)
{
    m_stack->MouseMove(30, 20);
    ASSERT_TRUE(RestUntilOpen(true));
    const uint16_t width = m_tip->GetRect().width;
    SetTip("A much longer tooltip text than before");
    m_tip->SetText(m_button->GetToolTip());
    ASSERT_TRUE(m_tip->IsOpenInWindow());
    EXPECT_GT(m_tip->GetRect().width, width);
}

TEST_F(Tooltip, NothingOpensWithoutDelayFocusOrTarget)
{
    // A delay of 0 turns tips off.
    ZRtooltipdelay = 0;
    m_stack->MouseMove(30, 20);
    Rest(0.1);
    EXPECT_FALSE(m_tip->IsOpenInWindow());
    m_stack->MouseLeave();
    ZRtooltipdelay = 20;

    // A pointer outside its target when the opening comes.
    m_tip->SetText(m_button->GetToolTip());
    m_tip->Start(500, 500, m_stack->GetCurrentCard());
    Rest(0.1);
    EXPECT_FALSE(m_tip->IsOpenInWindow());
    m_tip->Close();

    // A target deleted while the opening is pending.
    TestControl* other = NewControl(m_stack, kZRObjectTypeButton, 6, "other");
    other->SetRect(ZRRectangle{0, 0, 400, 400});
    m_tip->SetText(m_button->GetToolTip());
    m_tip->Start(30, 20, other);
    m_stack->RemoveControl(other);
    delete other;
    EXPECT_EQ(m_tip->GetTarget(), nullptr);
    Rest(0.1);
    EXPECT_FALSE(m_tip->IsOpenInWindow());
    m_tip->Close();

    // A window that is neither a palette nor has the focus.
    m_stack->Close();
    ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeModeless, nullptr, 0, 0));
    m_stack->FocusOut();
    m_stack->MouseMove(30, 20);
    Rest(0.1);
    EXPECT_FALSE(m_tip->IsOpenInWindow());
}

}  // namespace
