// Visual effects played by a card change in a stack window, on a test clock: the window's backing
// store passes from the old card to the new one frame by frame before the new card opens, a quit
// cuts the frames short and skips the open messages, and queued effects follow one another.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "exec/interface_state.h"
#include "exec/visual_effects.h"
#include "foundation/memory.h"
#include "graphics/graphics.h"
#include "render/visual_effect.h"
#include "runtime/event_queue.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"
#include "support/test_clock.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
constexpr uint32_t kSlotBack = 1;

// What the window showed at one frame: its time, and a pixel near each side.
struct SeenFrame {
    uint32_t effect;
    uint32_t t;
    uint32_t left;
    uint32_t right;
    uint8_t alpha;  // the window's opacity
};

class CardChangeEffects : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        ZREventQueueInitialize();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        ZReffectrate = 100;
        ZRVisualEffectSetFrameHook(&Record, this);

        m_stack = NewMainStack("Main", 2);
        m_stack->SetRect(ZRRectangleSet(0, 0, 64, 48));
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        m_first = m_stack->GetCurrentCard();
        m_second = m_first->Next<ZRCard>();
        m_first->SetColor(kSlotBack, ZRColor{0xFFFF, 0, 0}, nullptr);
        m_second->SetColor(kSlotBack, ZRColor{0, 0, 0xFFFF}, nullptr);
        m_stack->RedrawAll();
        m_stack->RedrawWindow();
        AddHandler(m_second, kZRScriptHandlerTypeCommand, "openCard",
                   [this](ZRExecContext&) { m_framesAtOpen = int(m_frames.size()); });
    }
    void TearDown() override
    {
        ZRVisualEffectSetFrameHook(nullptr, nullptr);
        ZRVisualEffectQueueClear();
        ZReffectrate = 2000;
        // The dispatcher deletes the stacks; their windows go with the screen.
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        ZRquit = false;
        StackTest::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    static void Record(void* context, ZRGContextRef surface, const ZRVisualEffectFrame& frame)
    {
        auto* self = static_cast<CardChangeEffects*>(context);
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
        const uint32_t width = ZRGContextGetWidth(surface);
        self->m_frames.push_back(SeenFrame{frame.effect, frame.t, pixels[24 * width + 2], pixels[24 * width + 61],
                                           ZRscreen->GetWindowOpacity(self->m_stack->GetWindow())});
        if (self->m_quitAt >= 0 && int(self->m_frames.size()) == self->m_quitAt)
            ZRquit = true;
    }

    static void Queue(uint32_t effect, uint32_t direction, uint32_t speed = 32)
    {
        ZRVisualEffectRequest request;
        request.effect = effect;
        request.direction = direction;
        request.speed = speed;
        ASSERT_TRUE(ZRVisualEffectQueueAppend(std::move(request)));
    }

    // Every pixel of the window is the colour.
    bool WindowIs(uint32_t colour) const
    {
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
        for (uint32_t i = 0; i < ZRGContextGetWidth(surface) * ZRGContextGetHeight(surface); ++i)
            if (pixels[i] != colour)
                return false;
        return true;
    }

    TestClock m_clock;
    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_first = nullptr;
    ZRCard* m_second = nullptr;
    std::vector<SeenFrame> m_frames;
    int m_framesAtOpen = -1;
    int m_quitAt = -1;
};

TEST_F(CardChangeEffects, WipeRunsFromTheOldCardToTheNewBeforeItOpens)
{
    ASSERT_TRUE(WindowIs(kRed));
    Queue(kZRVisualEffectWipe, kZRVisualEffectLeft);
    const uint64_t before = m_clock.Micros();
    EXPECT_TRUE(m_stack->SetCurrentCard(m_second, false, false));

    ASSERT_GT(m_frames.size(), 10u);
    EXPECT_EQ(m_frames.front().t, 0u);
    EXPECT_EQ(m_frames.front().left, kRed);
    EXPECT_EQ(m_frames.front().right, kRed);
    // Normal speed is a third of the effect rate; the frames follow the clock a millisecond apart.
    EXPECT_EQ(m_frames.back().t, 33u);
    EXPECT_GE(m_clock.Micros() - before, 33000u);
    for (size_t i = 2; i < m_frames.size(); ++i)
        EXPECT_GT(m_frames[i].t, m_frames[i - 1].t);
    // Halfway the new card has come in from the right only.
    const SeenFrame& middle = m_frames[m_frames.size() / 2];
    EXPECT_EQ(middle.left, kRed);
    EXPECT_EQ(middle.right, kBlue);
    EXPECT_TRUE(WindowIs(kBlue));
    EXPECT_EQ(m_framesAtOpen, int(m_frames.size()));
    EXPECT_TRUE(ZRVisualEffectQueue().empty());
}

TEST_F(CardChangeEffects, QueuedEffectsFollowEachOtherAndAQuitEndsThem)
{
    // A very fast dissolve, then a wipe; the quit comes during the dissolve's frames.
    Queue(kZRVisualEffectDissolve, 0, 34);
    Queue(kZRVisualEffectWipe, kZRVisualEffectRight);
    m_quitAt = 4;
    EXPECT_TRUE(m_stack->SetCurrentCard(m_second, false, false));

    std::vector<uint32_t> dissolve, wipe;
    for (const SeenFrame& frame : m_frames)
        (frame.effect == kZRVisualEffectDissolve ? dissolve : wipe).push_back(frame.t);
    // The dissolve jumps to its final frame; the wipe shows only its first and final frames.
    ASSERT_GE(dissolve.size(), 3u);
    EXPECT_EQ(dissolve.back(), 40u);
    EXPECT_EQ(wipe, (std::vector<uint32_t>{0, 0, 33}));
    EXPECT_TRUE(WindowIs(kBlue));
    // The open messages are skipped after a quit.
    EXPECT_EQ(m_framesAtOpen, -1);
}

TEST_F(CardChangeEffects, LockedScreenDropsTheEffects)
{
    Queue(kZRVisualEffectWipe, kZRVisualEffectLeft);
    ZRlockscreen = 1;
    EXPECT_TRUE(m_stack->SetCurrentCard(m_second, false, false));
    ZRlockscreen = 0;
    EXPECT_TRUE(m_frames.empty());
    EXPECT_TRUE(ZRVisualEffectQueue().empty());
    EXPECT_EQ(m_framesAtOpen, 0);
}

// A blend level set before the change is faded to over the effect's frames, "plain" included; a
// "plain" effect with nothing to fade shows no frames between its first and last.
TEST_F(CardChangeEffects, BlendLevelFadesOverTheEffect)
{
    Queue(kZRVisualEffectPlain, 0);
    EXPECT_TRUE(m_stack->SetCurrentCard(m_second, false, false));
    EXPECT_EQ(m_frames.size(), 1u);

    m_frames.clear();
    m_stack->SetOpacity(50);
    Queue(kZRVisualEffectPlain, 0);
    EXPECT_TRUE(m_stack->SetCurrentCard(m_first, false, false));
    ASSERT_GT(m_frames.size(), 10u);
    EXPECT_EQ(m_frames[1].alpha, 255);
    EXPECT_EQ(m_frames.back().alpha, 127);
    for (size_t i = 2; i < m_frames.size(); ++i)
        EXPECT_LE(m_frames[i].alpha, m_frames[i - 1].alpha);
    const SeenFrame& middle = m_frames[m_frames.size() / 2];
    EXPECT_GT(middle.alpha, 127);
    EXPECT_LT(middle.alpha, 255);
    EXPECT_EQ(ZRscreen->GetWindowOpacity(m_stack->GetWindow()), 127);

    // Without an effect the next screen update applies the level at once.
    m_stack->SetOpacity(100);
    m_stack->RedrawAll();
    m_stack->ApplyPendingUpdates();
    EXPECT_EQ(ZRscreen->GetWindowOpacity(m_stack->GetWindow()), 255);
}

}  // namespace

TEST_F(CardChangeEffects, GoingToTheCurrentCardPlaysTheEffectsWithoutMessages)
{
    AddHandler(m_first, kZRScriptHandlerTypeCommand, "closeCard", [this](ZRExecContext&) { m_framesAtOpen = -2; });
    m_framesAtOpen = -1;
    Queue(kZRVisualEffectWipe, kZRVisualEffectLeft);
    EXPECT_TRUE(m_stack->SetCurrentCard(m_first, false, false));
    EXPECT_GT(m_frames.size(), 10u);
    EXPECT_TRUE(ZRVisualEffectQueue().empty());
    EXPECT_EQ(m_framesAtOpen, -1) << "no close or open message";
    EXPECT_TRUE(WindowIs(kRed));
}
