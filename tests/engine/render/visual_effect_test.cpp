// The frames of the visual effects, drawn from a red start picture to a blue end picture into a
// green surface: where each effect has got to halfway, that every effect's last frame is exactly
// the end picture and nothing lands outside the effect's rectangle, and the durations by speed.
#include <gtest/gtest.h>

#include <vector>

#include "exec/visual_effects.h"
#include "render/visual_effect.h"

namespace {

// Renders single frames of the effects at a chosen time and reads the pixels back. Each colour
// names its source: red is the start picture, blue the end picture and green a pixel that was not
// drawn. Draw makes a new surface for its one frame, and At and the two counting methods read that
// surface, so they need a Draw before them. The duration test stands apart and uses no pictures.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
// Both offsets are nonzero and differ, so an effect that ignores the origin or swaps x and y puts
// pixels into the margin, where CountOutsideOther finds them.
constexpr int32_t kX = 16, kY = 12;
constexpr uint32_t kWidth = 128, kHeight = 96;

// The caller owns the context that is returned and has to release it.
ZRGContextRef Filled(uint32_t width, uint32_t height, bool alpha, float r, float g, float b)
{
    ZRGContextRef context = nullptr;
    EXPECT_TRUE(ZRGContextCreate(width, height, alpha, &context));
    ZRGContextSetFillRGBAColor(context, r, g, b, 1);
    ZRGContextAddRectangle(context, ZRGRectangle{{0, 0}, {float(width), float(height)}});
    ZRGContextFill(context);
    return context;
}

// The context is needed only until the image has been made from it; the image passes to the
// caller, and TearDown releases it.
ZRGImageRef Picture(float r, float g, float b)
{
    ZRGContextRef context = Filled(kWidth, kHeight, false, r, g, b);
    ZRGImageRef image = nullptr;
    EXPECT_TRUE(ZRGContextCopyImage(context, &image));
    ZRGContextRelease(context);
    return image;
}

class VisualEffectFrames : public testing::Test {
protected:
    void SetUp() override
    {
        m_start = Picture(1, 0, 0);
        m_end = Picture(0, 0, 1);
    }
    void TearDown() override
    {
        ZRGImageRelease(m_start);
        ZRGImageRelease(m_end);
        ZRGContextRelease(m_surface);
    }

    // Draws the frame at t of 100 into a fresh green surface with a margin round the rectangle.
    bool Draw(uint32_t effect, uint32_t direction, uint32_t t)
    {
        // Every call replaces the surface, so nothing of an earlier frame can pass for part of
        // this one. On the first call of a test m_surface is still null here.
        ZRGContextRelease(m_surface);
        // The margin is 16 pixels at the left and right and 12 at the top and bottom: 16 + 128 +
        // 16 = 160 wide and 12 + 96 + 12 = 120 high.
        m_surface = Filled(kX + kWidth + 16, kY + kHeight + 12, true, 0, 1, 0);
        const ZRVisualEffectFrame frame{m_start, m_end, effect, direction, t, 100, kX, kY, kWidth, kHeight};
        return ZRVisualEffectRender(m_surface, frame);
    }
    // A pixel of the effect's rectangle.
    uint32_t At(int32_t x, int32_t y) const
    {
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(m_surface));
        // The index takes rows to be exactly as long as the surface is wide, without padding.
        // At(0, 0) is pixel 12 * 160 + 16 = 1936. Negative coordinates reach the margin, down to
        // At(-16, -12), which is pixel 0; anything lower would read outside the surface.
        return pixels[(kY + y) * int32_t(ZRGContextGetWidth(m_surface)) + kX + x];
    }
    // Pixels of the rectangle that are not the colour, and pixels round it that are not green.
    int CountInsideOther(uint32_t colour) const
    {
        int count = 0;
        for (int32_t y = 0; y < int32_t(kHeight); ++y)
            for (int32_t x = 0; x < int32_t(kWidth); ++x)
                count += At(x, y) != colour;
        return count;
    }
    int CountOutsideOther() const
    {
        int count = 0;
        // Walks all 160 x 120 pixels and skips the 128 x 96 of the rectangle, which leaves 6912
        // margin pixels to compare. The 12 and 16 added here must match the margin that Draw adds.
        for (int32_t y = -kY; y < int32_t(kHeight) + 12; ++y)
            for (int32_t x = -kX; x < int32_t(kWidth) + 16; ++x)
                if (x < 0 || y < 0 || x >= int32_t(kWidth) || y >= int32_t(kHeight))
                    count += At(x, y) != kGreen;
        return count;
    }

    ZRGImageRef m_start = nullptr;
    ZRGImageRef m_end = nullptr;
    ZRGContextRef m_surface = nullptr;
};

TEST_F(VisualEffectFrames, HalfwayFrames)
{
    struct Case {
        const char* name;
        uint32_t effect;
        uint32_t direction;
        // Two points are enough to tell which side of the picture has changed, and so which way
        // the effect runs.
        struct Probe {
            int32_t x, y;
            uint32_t colour;
        } probes[2];
    };
    // At 50 of 100 a straight edge stands at x = 64 or y = 48. The probes at 10, 70 and 100 keep
    // well away from it, so rounding of the edge does not matter. For a wipe to the left, x = 100
    // is already blue while x = 10 is still red. The last row expects Draw to answer true although
    // nothing is drawn.
    static constexpr Case kCases[] = {
        {"wipe left", kZRVisualEffectWipe, kZRVisualEffectLeft, {{10, 50, kRed}, {100, 50, kBlue}}},
        {"wipe down", kZRVisualEffectWipe, kZRVisualEffectDown, {{10, 10, kBlue}, {10, 70, kRed}}},
        {"push right", kZRVisualEffectPush, kZRVisualEffectRight, {{10, 50, kBlue}, {100, 50, kRed}}},
        {"push up", kZRVisualEffectPush, kZRVisualEffectUp, {{10, 10, kRed}, {10, 70, kBlue}}},
        {"reveal up", kZRVisualEffectReveal, kZRVisualEffectUp, {{10, 10, kRed}, {10, 70, kBlue}}},
        {"reveal right", kZRVisualEffectReveal, kZRVisualEffectRight, {{10, 50, kBlue}, {100, 50, kRed}}},
        {"barn door open", kZRVisualEffectBarnDoor, 0, {{64, 50, kBlue}, {10, 50, kRed}}},
        {"barn door close", kZRVisualEffectBarnDoor, kZRVisualEffectClose, {{64, 50, kRed}, {10, 50, kBlue}}},
        {"iris open", kZRVisualEffectIris, 0, {{64, 48, kBlue}, {5, 5, kRed}}},
        {"iris close", kZRVisualEffectIris, kZRVisualEffectClose, {{64, 48, kRed}, {5, 5, kBlue}}},
        {"zoom closes by default", kZRVisualEffectZoom, 0, {{64, 48, kRed}, {5, 5, kBlue}}},
        {"zoom open", kZRVisualEffectZoom, kZRVisualEffectOpen, {{64, 48, kBlue}, {5, 5, kRed}}},
        {"scroll left", kZRVisualEffectScroll, kZRVisualEffectLeft, {{10, 50, kRed}, {100, 50, kBlue}}},
        {"venetian blinds", kZRVisualEffectVenetianBlinds, 0, {{10, 10, kBlue}, {10, 40, kRed}}},
        {"checkerboard even column", kZRVisualEffectCheckerboard, 0, {{10, 10, kBlue}, {10, 70, kRed}}},
        {"checkerboard odd column", kZRVisualEffectCheckerboard, 0, {{70, 10, kRed}, {70, 70, kBlue}}},
        {"stretch from the top", kZRVisualEffectStretch, kZRVisualEffectTop, {{10, 10, kBlue}, {10, 70, kRed}}},
        {"shrink to the bottom", kZRVisualEffectShrink, kZRVisualEffectBottom, {{10, 10, kBlue}, {10, 70, kRed}}},
        {"push without a direction stays", kZRVisualEffectPush, 0, {{10, 50, kGreen}, {100, 50, kGreen}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A failed assertion leaves the whole test, so the cases after it do not run; the trace
        // names the one that failed.
        ASSERT_TRUE(Draw(c.effect, c.direction, 50));
        for (const Case::Probe& probe : c.probes)
            EXPECT_EQ(At(probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
        EXPECT_EQ(CountOutsideOther(), 0);
    }
}

TEST_F(VisualEffectFrames, DissolveBlendsByTime)
{
    ASSERT_TRUE(Draw(kZRVisualEffectDissolve, 0, 50));
    const uint32_t pixel = At(64, 48);
    // Half of 255 is 127.5, so both red and blue should be near 128; the tolerance of 2 leaves
    // room for rounding in the blend.
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int(pixel & 0xFF), 128, 2);
    // At time 0 there is no tolerance: every pixel has to be exactly the start picture.
    ASSERT_TRUE(Draw(kZRVisualEffectDissolve, 0, 0));
    EXPECT_EQ(CountInsideOther(kRed), 0);
}

TEST_F(VisualEffectFrames, LastFrameIsTheEndPicture)
{
    const uint32_t effects[] = {kZRVisualEffectBarnDoor,       kZRVisualEffectCheckerboard, kZRVisualEffectDissolve,
                                kZRVisualEffectIris,           kZRVisualEffectPush,         kZRVisualEffectReveal,
                                kZRVisualEffectScroll,         kZRVisualEffectShrink,       kZRVisualEffectStretch,
                                kZRVisualEffectVenetianBlinds, kZRVisualEffectWipe,         kZRVisualEffectZoom};
    // Each effect is tried with each direction, even those that mean nothing to it: 12 x 12 = 144
    // frames. A direction an effect has no use for must not keep it from finishing.
    const uint32_t directions[] = {0,
                                   kZRVisualEffectClose,
                                   kZRVisualEffectOpen,
                                   kZRVisualEffectIn,
                                   kZRVisualEffectOut,
                                   kZRVisualEffectDown,
                                   kZRVisualEffectLeft,
                                   kZRVisualEffectRight,
                                   kZRVisualEffectUp,
                                   kZRVisualEffectBottom,
                                   kZRVisualEffectCenter,
                                   kZRVisualEffectTop};
    for (uint32_t effect : effects) {
        for (uint32_t direction : directions) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << " direction " << direction);
            ASSERT_TRUE(Draw(effect, direction, 100));
            // The range check relies on the four one-way directions having consecutive values,
            // with Down the lowest and Up the highest. A value put between them would count as a
            // way to move.
            const bool moves = direction >= kZRVisualEffectDown && direction <= kZRVisualEffectUp;
            // Effects that move one way draw nothing without a way to move; a scroll keeps the start.
            uint32_t expected = kBlue;
            if (!moves &&
                (effect == kZRVisualEffectPush || effect == kZRVisualEffectReveal || effect == kZRVisualEffectWipe))
                expected = kGreen;
            else if (!moves && effect == kZRVisualEffectScroll)
                expected = kRed;
            EXPECT_EQ(CountInsideOther(expected), 0);
            EXPECT_EQ(CountOutsideOther(), 0);
        }
    }
}

TEST_F(VisualEffectFrames, EffectsWithoutFramesDrawNothing)
{
    // Draw has to answer false for these and also leave the surface alone, so a caller can tell
    // that there was no frame. The cast gives the list a single element type.
    for (uint32_t effect : {uint32_t(kZRVisualEffectPlain), 47u, 48u, 0u}) {
        SCOPED_TRACE(effect);
        EXPECT_FALSE(Draw(effect, 0, 50));
        EXPECT_EQ(CountInsideOther(kGreen), 0);
    }
}

TEST(VisualEffectDuration, FollowsSpeedAndEffect)
{
    struct Case {
        uint32_t effect;
        uint32_t speed;
        uint32_t rate;
        uint32_t duration;
    };
    // Speeds 30 to 34 divide the rate by 1 to 5, dropping the fraction: 2000 / 3 gives 666. A
    // dissolve takes twice as long: 2000 / 5 = 400, doubled to 800. The result is at least 1, even
    // at rate 0. The last row fixes the order of the steps: 3 / 5 gives 0, is raised to 1 and then
    // doubled to 2, whereas doubling first would give 6 / 5 = 1.
    static constexpr Case kCases[] = {
        {kZRVisualEffectWipe, 30, 2000, 2000},    {kZRVisualEffectWipe, 31, 2000, 1000},
        {kZRVisualEffectWipe, 32, 2000, 666},     {kZRVisualEffectWipe, 33, 2000, 500},
        {kZRVisualEffectWipe, 34, 2000, 400},     {kZRVisualEffectDissolve, 30, 2000, 4000},
        {kZRVisualEffectDissolve, 34, 2000, 800}, {kZRVisualEffectWipe, 32, 0, 1},
        {kZRVisualEffectDissolve, 34, 3, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.effect << " speed " << c.speed << " rate " << c.rate);
        ZRVisualEffectRequest request;
        request.effect = c.effect;
        request.speed = c.speed;
        EXPECT_EQ(ZRVisualEffectDuration(request, c.rate), c.duration);
    }
}

}  // namespace
