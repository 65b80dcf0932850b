// A stack's view: the window rectangle at the user scale, the six fullscreen fits, the rounding of
// float rectangles, the conversions between window and stack points, window moves that keep the
// stack's size, moves held back under a locked screen, and the pixels a scaled or fullscreen
// window shows, drawn directly and through the tile cache.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "controls/graphic.h"
#include "graphics/context.h"
#include "graphics/graphics.h"
#include "objects/stack_view.h"
#include "render/screen_update.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

// The tests check a stack's view from two sides. The geometry tests pass rectangles, a scale and a
// fullscreen mode to the free functions and compare the resulting transform, window and visible
// part. The StackViewTest tests open a real stack on a one-display screen, change its scale, mode
// or rectangle, and then read back the platform window, converted points or drawn pixels. The
// stack's own rectangle and its window's rectangle are separate values throughout, and much of the
// checking is that a change to the view leaves the first alone.
testing::AssertionResult SameRect(const ZRRectangle& got, const ZRRectangle& want)
{
    if (got == want)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << got.x << "," << got.y << " " << got.width << "x" << got.height
                                       << ", want " << want.x << "," << want.y << " " << want.width << "x"
                                       << want.height;
}

TEST(StackViewGeometry, FullscreenModesFitTheDisplay)
{
    // Both modes that keep proportions follow from the ratios 1920/400 = 4.8 and 1080/300 = 3.6.
    // Letterbox and showAll take the smaller, so the stack is 1440 wide and starts at (1920 -
    // 1440) / 2 = 240. Noborder takes the larger, so it is 1440 high and starts at (1080 - 1440) /
    // 2 = -180.
    const ZRRectangle stack{10, 20, 400, 300};
    const ZRRectangle display{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        bool fullscreen;
        uint32_t mode;
        float scale;
        float a, d, tx, ty;
        ZRRectangle window;
        ZRRectangle visible;
    };
    // Visible rectangles are in stack units and round outwards. For noborder the display's top is
    // at 180 / 4.8 = 37.5 and its bottom at 262.5, which gives 37 to 263, a height of 226. ShowAll
    // also counts the side bars: -66.7 to 466.7 becomes -67 to 467, a width of 534.
    const Case cases[] = {
        {"empty name", true, 1, 1, 1, 1, 0, 0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"exactfit", true, 2, 1, 4.8f, 3.6f, 0, 0, {10, 20, 400, 300}, {0, 0, 400, 300}},
        {"letterbox", true, 3, 1, 3.6f, 3.6f, 240, 0, {10, 20, 400, 300}, {0, 0, 400, 300}},
        {"noborder", true, 4, 1, 4.8f, 4.8f, 0, -180, {10, 20, 400, 300}, {0, 37, 400, 226}},
        {"noscale", true, 5, 1, 1, 1, 760, 390, {760, 390, 400, 300}, {0, 0, 400, 300}},
        {"showAll", true, 6, 1, 3.6f, 3.6f, 240, 0, {10, 20, 400, 300}, {-67, 0, 534, 300}},
        {"unknown mode", true, 7, 1, 1, 1, 0, 0, {0, 0, 0, 0}, {0, 0, 1920, 1080}},
        {"letterbox, not fullscreen", false, 3, 1, 1, 1, 0, 0, {10, 20, 400, 300}, {0, 0, 400, 300}},
        {"scale 2, not fullscreen", false, 3, 2, 2, 2, 0, 0, {20, 40, 800, 600}, {0, 0, 400, 300}},
        {"letterbox at scale 2", true, 3, 2, 3.6f, 3.6f, 240, 0, {20, 40, 800, 600}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user scale still sizes the window in most fullscreen rows but does not enter the
        // fullscreen transform: letterbox at scale 2 keeps 3.6 while its window doubles to 800 by
        // 600.
        const ZRStackViewGeometry geometry = ZRStackComputeViewGeometry(stack, c.scale, c.fullscreen, c.mode, &display);
        EXPECT_NEAR(geometry.transform.a, c.a, 1e-4);
        EXPECT_NEAR(geometry.transform.d, c.d, 1e-4);
        EXPECT_EQ(geometry.transform.b, 0);
        EXPECT_EQ(geometry.transform.c, 0);
        EXPECT_NEAR(geometry.transform.tx, c.tx, 1e-3);
        EXPECT_NEAR(geometry.transform.ty, c.ty, 1e-3);
        EXPECT_TRUE(SameRect(ZRRectangleFromGRectangleRounded(geometry.window), c.window));
        EXPECT_TRUE(SameRect(ZRStackComputeVisibleRect(geometry, stack), c.visible));
    }
}

TEST(StackViewGeometry, FullscreenWithoutADisplayKeepsTheScaledWindow)
{
    // With no display to fit, the requested mode 3 is answered as mode 0 and only the scale
    // counts. The left edge 7.5 rounds to 8 and the right edge 157.5 to 158, so the width stays
    // 150.
    const ZRStackViewGeometry geometry = ZRStackComputeViewGeometry(ZRRectangle{5, 5, 100, 50}, 1.5f, true, 3, nullptr);
    EXPECT_TRUE(SameRect(ZRRectangleFromGRectangleRounded(geometry.window), ZRRectangle{8, 8, 150, 75}));
    EXPECT_EQ(geometry.mode, 0u);
}

TEST(StackViewGeometry, RoundingGoesHalfAwayFromZeroAndClamps)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        ZRGRectangle in;
        ZRRectangle out;
    };
    // The edges are rounded, and the size is the distance between them. In the first row the
    // bottom is -0.5 + 10 = 9.5, rounded to 10, and the top is -1, so the height is 11. The size
    // is taken before the position is clamped, which is why the row at -40000 keeps its width of
    // 10. A negative size becomes 0, and so does NaN.
    const Case cases[] = {
        {{{0.5f, -0.5f}, {10, 10}}, {1, -1, 10, 11}},  // 9.5 rounds to 10
        {{{1.4f, 2.6f}, {3.2f, 3.2f}}, {1, 3, 4, 3}},
        {{{-40000, 40000}, {10, 10}}, {-32768, 32767, 10, 10}},
        {{{0, 0}, {100000, -5}}, {0, 0, 65535, 0}},
        // Edges past a float's range: the size is infinity less infinity.
        {{{kInf, -kInf}, {10, 10}}, {32767, -32768, 0, 0}},
        {{{NAN, 5}, {NAN, 10}}, {0, 5, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.origin.x << "," << c.in.origin.y);
        EXPECT_TRUE(SameRect(ZRRectangleFromGRectangleRounded(c.in), c.out));
    }
}

constexpr uint32_t kSlotBack = 1;
// Pixels as the surface holds them, one 32-bit word each with alpha in the top byte; the card's
// white and the square's blue must come out as exactly these words.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF;

// Opens a 200 by 100 stack at (50, 60) whose white card has a blue square from (10, 10) to (30,
// 30), so a pixel's colour tells which part of the card it shows.
class StackViewTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs, so it has to cope
        // with a fixture that is only partly built.
        ASSERT_TRUE(ZRGInitialize());
        m_screen = std::make_unique<OneDisplayScreen>();
        // The global only borrows the screen; m_screen owns it.
        ZRscreen = m_screen.get();
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangleSet(50, 60, 200, 100));
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        ZRCard* card = m_stack->GetCurrentCard();
        card->SetColor(kSlotBack, ZRColor{0xFFFF, 0xFFFF, 0xFFFF}, nullptr);
        auto* square = new ZRGraphic();
        square->SetId(m_stack->NewId());
        square->SetStyleProperty(kZRGraphicStyleRectangle);
        square->SetRect(ZRRectangle{10, 10, 20, 20});
        square->SetFlag(true, kZRGraphicFlagFilled);
        // Without a border or line the square is blue right up to its edges, which the pixel tests
        // sample closely.
        square->SetFlag(false, kZRObjectFlagShowBorder);
        square->SetLineSizeProperty(0);
        square->SetColor(kSlotBack, ZRColor{0, 0, 0xFFFF}, nullptr);
        card->InsertChild(square, nullptr);
    }
    void TearDown() override
    {
        m_stack = nullptr;
        // The global is cleared before its screen is destroyed, so nothing reaches a dead screen
        // through it. Graphics was started before the screen and the stack, and is shut down after
        // both the base fixture and the fonts.
        ZRscreen = nullptr;
        m_screen.reset();
        StackTest::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    ZRRectangle PlatformRect()
    {
        // A failed query is recorded as a test failure, and the rectangle starts as zeros so that
        // the comparison that follows has defined values.
        ZRRectangle rect{0, 0, 0, 0};
        EXPECT_TRUE(ZRscreen->GetWindowRect(m_stack->GetWindow(), &rect));
        return rect;
    }
    // Draws the whole window again and answers its pixel at (x, y).
    uint32_t Pixel(int x, int y)
    {
        m_stack->RedrawAll();
        m_stack->RedrawWindow();
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        // The answer 0 matches none of the three colours, so a missing surface or a point past the
        // right or bottom edge fails the comparison instead of reading outside the pixels. Neither
        // x nor y may be negative.
        if (surface == nullptr || x >= int(ZRGContextGetWidth(surface)) || y >= int(ZRGContextGetHeight(surface)))
            return 0;
        // Rows follow each other without padding: in a window 200 wide, (15, 15) is word 15 * 200
        // + 15 = 3015.
        return static_cast<const uint32_t*>(
            ZRGContextGetPixels(surface))[size_t(y) * ZRGContextGetWidth(surface) + size_t(x)];
    }

    std::unique_ptr<OneDisplayScreen> m_screen;
    ZRStack* m_stack = nullptr;
};

TEST_F(StackViewTest, ScaleFactorScalesTheWindowNotTheStack)
{
    EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{50, 60, 200, 100}));
    m_stack->SetUserScaleFactor(2);
    EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{100, 120, 400, 200}));
    EXPECT_TRUE(SameRect(m_stack->GetRect(), ZRRectangle{50, 60, 200, 100}));
    EXPECT_TRUE(SameRect(m_stack->GetVisibleStackRect(), ZRRectangle{0, 0, 200, 100}));
    // A window that would leave the display is kept on it.
    m_stack->SetUserScaleFactor(4);
    // Scale 4 asks for (200, 240) at 800 by 400 on an 800 by 600 display. The full width forces x
    // to 0, and the bottom at 640 pushes y up to 200.
    EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{0, 200, 800, 400}));
    m_stack->SetUserScaleFactor(1);
    // The window returns to (50, 60) because it is worked out from the stack's rectangle, which
    // the push onto the display did not change.
    EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{50, 60, 200, 100}));
    // Scales that are not above 0, or not numbers, leave it.
    m_stack->SetUserScaleFactor(0);
    m_stack->SetUserScaleFactor(-1);
    EXPECT_EQ(m_stack->GetUserScaleFactor(), 1.0);
}

TEST_F(StackViewTest, PointsPassThroughTheView)
{
    m_stack->SetUserScaleFactor(2);
    struct Case {
        ZRPoint window;
        ZRPoint stack;
    };
    // Odd window points fall inside a stack point and take the lower one: (3, 5) is (1.5, 2.5),
    // hence (1, 2), and the window's last pixel (399, 199) gives the stack's last point (199, 99).
    const Case cases[] = {{{0, 0}, {0, 0}}, {{100, 50}, {50, 25}}, {{3, 5}, {1, 2}}, {{399, 199}, {199, 99}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "," << c.window.y);
        const ZRPoint stack = m_stack->WindowToStackPoint(c.window);
        EXPECT_EQ(stack.x, c.stack.x);
        EXPECT_EQ(stack.y, c.stack.y);
        // Global points add the scaled window's origin, (100, 120): stack point (50, 25) lands at
        // (200, 170). Going this way is exact at scale 2, so the way back must return the same
        // point.
        const ZRPoint global = m_stack->StackToGlobalPoint(c.stack);
        EXPECT_EQ(global.x, 100 + c.stack.x * 2);
        EXPECT_EQ(global.y, 120 + c.stack.y * 2);
        const ZRPoint back = m_stack->GlobalToStackPoint(global);
        EXPECT_EQ(back.x, c.stack.x);
        EXPECT_EQ(back.y, c.stack.y);
    }
}

TEST_F(StackViewTest, PointsThroughAScaleWithoutAnInverseAreTheOrigin)
{
    // In single precision the view's determinant at this scale is 0: a window point taken back
    // through its inverse is NaN in both coordinates.
    m_stack->SetUserScaleFactor(1e-38);
    // The origin, an ordinary point and one at the edge of the coordinate range must all give (0,
    // 0), not a converted NaN.
    for (ZRPoint window : {ZRPoint{0, 0}, ZRPoint{5, 7}, ZRPoint{-300, 32767}}) {
        SCOPED_TRACE(testing::Message() << window.x << "," << window.y);
        const ZRPoint stack = m_stack->WindowToStackPoint(window);
        EXPECT_EQ(stack.x, 0);
        EXPECT_EQ(stack.y, 0);
    }
    const ZRPoint shown = m_stack->StackToWindowPoint(ZRPoint{100, 50});
    EXPECT_EQ(shown.x, 0);
    EXPECT_EQ(shown.y, 0);
}

TEST_F(StackViewTest, TheScreenWithoutWindowsPutsThePointerWhereTheViewShowsIt)
{
    m_stack->SetUserScaleFactor(2);
    // The pointer is kept as a stack and a point in that stack, here (30, 40), which scale 2 shows
    // 60 and 80 from the window's corner.
    ZRmousestack.Assign(m_stack);
    ZRmousex = 30;
    ZRmousey = 40;
    int16_t x = 0, y = 0;
    ZRscreen->QueryMouse(&x, &y);
    EXPECT_EQ(x, 100 + 60);
    EXPECT_EQ(y, 120 + 80);
    ZRmousestack.Clear();
}

TEST_F(StackViewTest, MovedWindowKeepsTheStackSize)
{
    m_stack->SetRect(ZRRectangleSet(10, 10, 101, 67));
    m_stack->SetUserScaleFactor(1.5);
    const ZRRectangle window = PlatformRect();
    // The right edge is (10 + 101) * 1.5 = 166.5, rounded to 167, less 15 gives 152. The window is
    // thus half a pixel wider than the scaled stack, and its size alone does not give 101 back
    // exactly.
    EXPECT_TRUE(SameRect(window, ZRRectangle{15, 15, 152, 101}));
    // Moved by the user: only the position comes back through the scale.
    ZRscreen->SetWindowRect(m_stack->GetWindow(), ZRRectangle{301, 200, window.width, window.height});
    // The size is unchanged, so the stack keeps 101 by 67, and the position becomes 301 / 1.5 =
    // 200.7, rounded to 201, and 200 / 1.5 = 133.3, rounded to 133.
    m_stack->SyncViewWithWindow();
    EXPECT_TRUE(SameRect(m_stack->GetRect(), ZRRectangle{201, 133, 101, 67}));
    // Resized: the size comes back through the scale too.
    ZRscreen->SetWindowRect(m_stack->GetWindow(), ZRRectangle{300, 201, 300, 150});
    m_stack->SyncViewWithWindow();
    EXPECT_TRUE(SameRect(m_stack->GetRect(), ZRRectangle{200, 134, 200, 100}));
}

TEST_F(StackViewTest, LockedScreenHoldsTheMoveBack)
{
    ZRRedrawLockScreen();
    m_stack->SetRect(ZRRectangleSet(70, 80, 200, 100));
    // The stack already has its new rectangle; only the platform window waits for the update after
    // the unlock.
    EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{50, 60, 200, 100}));
    ZRRedrawUnlockScreen();
    ZRRedrawUpdateScreen();
    EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{70, 80, 200, 100}));
}

TEST_F(StackViewTest, ScaledWindowShowsTheCardLarger)
{
    // Both ways of drawing must give the same pixels, so each check runs with the tile cache off
    // and then on.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "tile cache" : "direct");
        m_stack->SetAcceleratedRendering(cached);
        m_stack->SetUserScaleFactor(1);
        EXPECT_EQ(Pixel(15, 15), kBlue);
        EXPECT_EQ(Pixel(45, 45), kWhite);
        m_stack->SetUserScaleFactor(2);
        EXPECT_EQ(Pixel(21, 21), kBlue);  // card 10.5
        EXPECT_EQ(Pixel(45, 45), kBlue);  // card 22.5
        EXPECT_EQ(Pixel(59, 59), kBlue);  // card 29.5
        // Pixel 61 is card 30.5, just past the square's edge at 30, and pixel 19 on the next line
        // is card 9.5, just before its start at 10.
        EXPECT_EQ(Pixel(61, 61), kWhite);
        EXPECT_EQ(Pixel(19, 30), kWhite);
        EXPECT_EQ(Pixel(399, 199), kWhite);
    }
}

TEST_F(StackViewTest, FullscreenFitsPaintBlackAroundTheStack)
{
    // 200 by 100 on an 800 by 600 display.
    struct Case {
        uint32_t mode;
        int x, y;
        uint32_t pixel;
    };
    // The display is 4 times the stack's width and 6 times its height. Letterbox at 4 is 400 high,
    // leaving bars of 100; noscale starts at (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    // Noborder at 6 is 1200 wide and starts at -200, so pixel (0, 0) shows card x 33, already past
    // the square.
    const Case cases[] = {
        {3, 400, 50, kBlack},   // letterbox: scale 4, bars above and below
        {3, 400, 550, kBlack},  //
        {3, 60, 160, kBlue},    // card 15, 15 at (0, 100) + 4 x
        {3, 200, 300, kWhite},  //
        {5, 299, 250, kBlack},  // noscale: the card at (300, 250)
        {5, 315, 265, kBlue},   //
        {5, 299, 300, kBlack},  //
        {2, 60, 90, kBlue},     // exactfit: 4 by 6
        {2, 799, 599, kWhite},  //
        {4, 400, 300, kWhite},  // noborder: scale 6 crops left and right
        {4, 0, 0, kWhite},      //
    };
    for (bool cached : {false, true}) {
        m_stack->SetAcceleratedRendering(cached);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (cached ? "tile cache" : "direct") << " mode " << c.mode << " at " << c.x << "," << c.y);
            m_stack->SetFullscreenMode(c.mode);
            m_stack->SetViewFullscreen(true);
            EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{0, 0, 800, 600}));
            EXPECT_EQ(Pixel(c.x, c.y), c.pixel);
            // The stack keeps its own rectangle.
            EXPECT_TRUE(SameRect(m_stack->GetRect(), ZRRectangle{50, 60, 200, 100}));
            // Leaving fullscreen after each row also proves that the window finds its old place
            // again, and the next mode starts from an ordinary window.
            m_stack->SetViewFullscreen(false);
            EXPECT_TRUE(SameRect(PlatformRect(), ZRRectangle{50, 60, 200, 100}));
        }
    }
}

}  // namespace
