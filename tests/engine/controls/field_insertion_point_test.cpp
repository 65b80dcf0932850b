// The insertion point of a focused field blinks on the screen's clock, every blinkRate
// milliseconds, in a window of the headless screen: each blink draws again only its own column,
// and leaves the window as a full drawing would; a move of the insertion point shows it at once;
// nothing is selected or focused, no blink is pending.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/field.h"
#include "engine/objects/stack_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "library/object_resolvers.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "support/test_clock.h"

namespace {

constexpr uint32_t kSlotBack = 1;

class FieldInsertionPoint : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        m_blinkRate = ZRblinkrate;
        ZRblinkrate = 600;
        m_clock = std::make_unique<TestClock>();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        ZRtool = 1;
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangle{0, 0, 240, 100});
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        m_card = m_stack->GetCurrentCard();
        m_card->SetColor(kSlotBack, ZRColor{0xFFFF, 0xFFFF, 0xFFFF}, nullptr);
        m_field = new ZRField();
        m_field->SetId(m_stack->NewId());
        ZRAutoRef<ZRNameRef> font;
        ASSERT_TRUE(ZRNameCreate(ZRSTR("DejaVu Sans Mono"), font.Out()));
        m_field->SetTextFont(font.Get());
        m_field->SetTextSize(12);
        m_field->SetRect(ZRRectangle{20, 20, 200, 40});
        ASSERT_TRUE(m_field->SetText(0, ZRSTR("hello world")));
        m_card->InsertChild(m_field, nullptr);
        m_card->SetFocus(m_field);
        ASSERT_TRUE(m_field->GetState(kZRObjectStateFocused));
        m_field->SetSelectedRange(4, 4);
        Draw();
    }
    void TearDown() override
    {
        ZRblinkrate = m_blinkRate;
        ZRactivefield.Clear();
        StackTest::TearDown();
        ZRscreen = nullptr;
        m_screen.reset();
        m_clock.reset();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    // Draws what changed since the last drawing, and answers the window's pixels.
    std::vector<uint32_t> Draw()
    {
        m_stack->RedrawWindow();
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
        return std::vector<uint32_t>(pixels, pixels + ZRGContextGetWidth(surface) * ZRGContextGetHeight(surface));
    }
    // The window drawn whole.
    std::vector<uint32_t> DrawAll()
    {
        m_stack->RedrawAll();
        return Draw();
    }
    // Lets the screen's clock run for the milliseconds, delivering what falls due.
    void Run(uint32_t millis) { ZRscreen->Wait(millis / 1000.0, true, false); }

    uint32_t m_blinkRate = 0;
    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    ZRField* m_field = nullptr;
};

}  // namespace

TEST_F(FieldInsertionPoint, ItBlinksEveryBlinkRateDrawingOnlyItsOwnColumn)
{
    const std::vector<uint32_t> on = DrawAll();
    ASSERT_TRUE(ZRcursoron);
    // Off after blinkRate (600 by default), on again after as long, and so on.
    Run(590);
    EXPECT_TRUE(ZRcursoron);
    EXPECT_EQ(Draw(), on);
    Run(20);
    EXPECT_FALSE(ZRcursoron);
    const std::vector<uint32_t> off = Draw();
    ASSERT_NE(off, on);
    // What a blink changes is the insertion point, a line of pixels, no more.
    size_t changed = 0;
    int32_t left = INT32_MAX, right = INT32_MIN;
    for (size_t i = 0; i < on.size(); ++i)
        if (on[i] != off[i]) {
            ++changed;
            left = std::min(left, int32_t(i % 240));
            right = std::max(right, int32_t(i % 240));
        }
    EXPECT_EQ(left, right);
    EXPECT_GT(changed, 8u);
    EXPECT_EQ(DrawAll(), off);
    Run(600);
    EXPECT_TRUE(ZRcursoron);
    EXPECT_EQ(Draw(), on);

    // The rate is the global property's at each blink.
    ZRblinkrate = 250;
    Run(600);
    EXPECT_FALSE(ZRcursoron);
    Run(240);
    EXPECT_FALSE(ZRcursoron);
    Run(20);
    EXPECT_TRUE(ZRcursoron);
}

TEST_F(FieldInsertionPoint, AMoveShowsItAtOnceAndItBlinksOnlyWhileFocusedWithNothingSelected)
{
    Run(610);
    ASSERT_FALSE(ZRcursoron);
    // Moved by a key or a click, the insertion point shows at once, and for a whole blinkRate.
    m_field->SetSelectedRange(6, 6);
    EXPECT_TRUE(ZRcursoron);
    const std::vector<uint32_t> moved = Draw();
    EXPECT_EQ(DrawAll(), moved);
    Run(590);
    EXPECT_TRUE(ZRcursoron);
    Run(20);
    EXPECT_FALSE(ZRcursoron);

    // A selection shows no insertion point: the blink stops at its next turn, and comes back with
    // the insertion point.
    m_field->SetSelectedRange(2, 5);
    Run(1300);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 0u);
    EXPECT_FALSE(ZRFieldIsBlinking());
    m_field->SetSelectedRange(5, 5);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 1u);
    EXPECT_TRUE(ZRFieldIsBlinking());

    // Without the focus nothing is pending: an idle program sleeps.
    m_card->SetFocus(nullptr);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 0u);
    EXPECT_FALSE(ZRFieldIsBlinking());
    const int sleeps = m_clock->Sleeps();
    Run(5000);
    EXPECT_EQ(m_clock->Sleeps(), sleeps + 1);
    m_card->SetFocus(m_field);
    EXPECT_TRUE(ZRcursoron);
    EXPECT_EQ(m_screen->GetPendingMessageCount(), 1u);
}
