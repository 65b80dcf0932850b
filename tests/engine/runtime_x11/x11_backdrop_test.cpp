// The backdrop on an X display: a desktop window over the working area of the first display, below
// the stacks, filled with its colour, with its image near the bottom left corner while the second
// request holds; two requests keep it up; the engine's cursor shows over it; a press and a release
// on it reach the default stack's current card; and the application's activation, which follows
// the keyboard focus. Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "controls/image.h"
#include "exec/interface_state.h"
#include "images/image_bitmap.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/stack.h"
#include "objects/stack_cursor.h"
#include "runtime/cursor.h"
#include "runtime/globals.h"
#include "support/script_harness.h"
#include "support/x_client.h"
#include "x11_screen_fixture.h"

namespace {

class X11Backdrop : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_x->MovePointer(1270, 790);
        m_stack = NewMainStack("Front", 1);
        for (const char* message : {"mouseDownInBackdrop", "mouseUpInBackdrop"})
            AddHandler(m_stack->GetCards(), kZRScriptHandlerTypeCommand, message, [this, message](ZRExecContext& ctxt) {
                m_log += std::string(message) + " " + ScriptHarness::Text(ctxt.GetHandler()->GetParameter(1)) + ";";
            });
        m_stack->SetRect(ZRRectangle{100, 100, 200, 120});
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        ZRdefaultstack = ZRObjectHandle(m_stack);
        ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(m_stack->GetWindow())); }));
    }

    void TearDown() override
    {
        // The focus follows the pointer again for the tests that come after.
        if (m_x != nullptr)
            m_x->Focus(0);
        ZRhidepalettes = false;
        ZRhidebackdrop = false;
        ZRbusycursor = false;
        ZRCursorReleaseSettings();
        X11ScreenTest::TearDown();
    }

    // The cursor the server shows once the condition holds of it; false when it never does.
    bool ShownCursor(XClient::Cursor* shown, const std::function<bool(const XClient::Cursor&)>& wanted)
    {
        return WaitFor([&] { return m_x->ShownCursor(shown) && wanted(*shown); });
    }

    ZRStack* m_stack = nullptr;
    std::string m_log;
};

}  // namespace

TEST_F(X11Backdrop, CoversTheWorkingAreaBelowTheStacks)
{
    m_x->SetWorkArea(0, 30, 1280, 770);
    ZRscreen->ConfigureBackdrop(ZRColor{0xFFFF, 0, 0}, nullptr, nullptr);
    ZRscreen->EnableBackdrop(false);
    m_x->ClearDesktopProperties();
    const uint32_t window = m_screen->GetBackdropWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitFor([&] { return m_x->RootPixel(700, 500) == 0xFF0000u; }));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(m_x->GetGeometry(window, &x, &y, &width, &height));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 770);
    EXPECT_EQ(m_x->AtomProperty(window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DESKTOP");
    EXPECT_EQ(m_x->AtomProperty(window, "_NET_WM_STATE"), "_NET_WM_STATE_BELOW");
    // The stack's window stays in front of it.
    EXPECT_NE(m_x->RootPixel(150, 150), 0xFF0000u);

    // A new colour repaints it; asking again makes no second window.
    ZRscreen->ConfigureBackdrop(ZRColor{0, 0, 0xFFFF}, nullptr, nullptr);
    ZRscreen->EnableBackdrop(false);
    EXPECT_EQ(m_screen->GetBackdropWindow(), window);
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(700, 500) == 0x0000FFu; }));

    // The second request keeps it up (in a window made anew) when the script's goes; without
    // either it goes.
    ZRscreen->EnableBackdrop(true);
    const uint32_t second = m_screen->GetBackdropWindow();
    ZRscreen->DisableBackdrop(false);
    EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(second); }));
    EXPECT_EQ(m_x->RootPixel(700, 500), 0x0000FFu);
    ZRscreen->DisableBackdrop(true);
    EXPECT_TRUE(WaitFor([&] { return !m_x->IsShown(second); }));
    EXPECT_EQ(m_screen->GetBackdropWindow(), 0u);
}

TEST_F(X11Backdrop, PressesOnItReachTheDefaultStacksCard)
{
    ZRscreen->ConfigureBackdrop(ZRColor{0, 0xFFFF, 0}, nullptr, nullptr);
    ZRscreen->EnableBackdrop(false);
    ASSERT_TRUE(WaitFor([&] { return m_x->RootPixel(700, 500) == 0x00FF00u; }));
    m_x->Click(700, 500, 1);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("mouseUpInBackdrop") != std::string::npos; })) << m_log;
    m_x->Click(700, 500, 3);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("mouseUpInBackdrop 2") != std::string::npos; })) << m_log;
    EXPECT_EQ(m_log, "mouseDownInBackdrop 1;mouseUpInBackdrop 1;mouseDownInBackdrop 2;mouseUpInBackdrop 2;");
}

// The application is active while one of its windows has the keyboard focus.
TEST_F(X11Backdrop, AnotherProgramsFocusSuspendsTheApplication)
{
    for (const char* message : {"suspend", "resume"})
        AddHandler(m_stack->GetCards(), kZRScriptHandlerTypeCommand, message,
                   [this, message](ZRExecContext&) { m_log += std::string(message) + ";"; });
    ZRStack* palette = NewMainStack("Tools", 1);
    palette->SetRect(ZRRectangle{400, 100, 120, 80});
    ASSERT_TRUE(palette->OpenWithMode(palette->GetRect(), kZRStackModePalette, nullptr, 0, 0));
    const uint32_t paletteWindow = m_screen->GetXWindow(palette->GetWindow());
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(paletteWindow); }));
    ZRhidepalettes = true;
    ZRhidebackdrop = true;
    ZRscreen->ConfigureBackdrop(ZRColor{0xFFFF, 0xFFFF, 0}, nullptr, nullptr);
    ZRscreen->EnableBackdrop(false);
    const uint32_t backdrop = m_screen->GetBackdropWindow();

    m_x->Focus(m_screen->GetXWindow(m_stack->GetWindow()));
    ASSERT_TRUE(WaitFor([&] { return m_log == "resume;"; })) << m_log;
    // Moving between the application's own windows changes nothing.
    m_x->Focus(paletteWindow);
    EXPECT_FALSE(WaitFor([&] { return m_log != "resume;"; }, 10)) << m_log;

    const uint32_t other = m_x->MakeWindow(900, 600, 100, 100);
    m_x->Focus(other);
    ASSERT_TRUE(WaitFor([&] { return m_log == "resume;suspend;"; })) << m_log;
    EXPECT_TRUE(WaitFor([&] { return !m_x->IsShown(paletteWindow) && !m_x->IsShown(backdrop); }));
    // Hidden for the other program, not iconified.
    EXPECT_FALSE(palette->IsIconified());

    m_x->Focus(m_screen->GetXWindow(m_stack->GetWindow()));
    ASSERT_TRUE(WaitFor([&] { return m_log == "resume;suspend;resume;"; })) << m_log;
    EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(paletteWindow) && m_x->IsShown(backdrop); }));
    EXPECT_FALSE(palette->IsIconified());
}

TEST_F(X11Backdrop, FollowsTheWorkingAreaWhenItChanges)
{
    ZRscreen->ConfigureBackdrop(ZRColor{0, 0, 0}, nullptr, nullptr);
    ZRscreen->EnableBackdrop(false);
    const uint32_t window = m_screen->GetBackdropWindow();
    ASSERT_NE(window, 0u);
    m_x->SetWorkArea(0, 40, 1280, 760);
    int x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(WaitFor([&] {
        return m_x->GetGeometry(window, &x, &y, &width, &height) && y == 40 && height == 760;
    })) << y << " " << height;
    m_x->ClearDesktopProperties();
}

TEST_F(X11Backdrop, DrawsItsImageNearTheBottomLeftWhileTheSecondRequestHolds)
{
    // A 40 x 20 image: its left half green, its right half half-transparent white.
    auto* image = new ZRImage();
    image->SetId(1001);
    ZRImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(ZRImageBitmapCreate(40, 20, &bitmap));
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = x < 20 ? 0xFF00FF00u : 0x80FFFFFFu;
    ZRImageBitmapCheckTransparency(bitmap);
    image->SetRect({300, 300, 40, 20});
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    ZRImageBitmapFree(bitmap);
    image->SetParent(m_stack);
    m_stack->AddControl(image);

    ZRscreen->ConfigureBackdrop(ZRColor{0, 0, 0}, nullptr, image);
    ZRscreen->EnableBackdrop(false);
    ASSERT_TRUE(WaitFor([&] { return m_x->RootPixel(700, 500) == 0x000000u; }));
    // The script's backdrop alone leaves the image out.
    EXPECT_EQ(m_x->RootPixel(40, 760), 0x000000u);

    // With the second request it stands at x 32, 32 pixels above the bottom of the working area
    // (the whole screen here: 800 - 20 - 32 = 748), blended over the fill where it is partly
    // transparent.
    ZRscreen->EnableBackdrop(true);
    ASSERT_TRUE(WaitFor([&] { return m_x->RootPixel(32, 748) == 0x00FF00u; }));
    const struct {
        int x, y;
        uint32_t rgb;
    } kPixels[] = {
        {31, 748, 0x000000}, {32, 747, 0x000000}, {51, 767, 0x00FF00}, {52, 767, 0x808080},
        {71, 767, 0x808080}, {72, 767, 0x000000}, {51, 768, 0x000000},
    };
    for (const auto& pixel : kPixels) {
        SCOPED_TRACE(testing::Message() << pixel.x << "," << pixel.y);
        EXPECT_EQ(m_x->RootPixel(pixel.x, pixel.y), pixel.rgb);
    }
    // Without it again only the fill is drawn.
    ZRscreen->DisableBackdrop(true);
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(32, 748) == 0x000000u; }));
    ZRscreen->DisableBackdrop(false);
}

TEST_F(X11Backdrop, ShowsTheEnginesCursor)
{
    m_screen->ResetCursors();
    ZRscreen->ConfigureBackdrop(ZRColor{0, 0, 0xFFFF}, nullptr, nullptr);
    ZRscreen->EnableBackdrop(false);
    ASSERT_TRUE(WaitFor([&] { return m_x->RootPixel(700, 500) == 0x0000FFu; }));
    m_x->MovePointer(700, 500);
    // Cursors of one colour each, made from images, tell which one shows.
    auto cursorOf = [this](uint32_t pixel) {
        ZRImageBitmap* bitmap = nullptr;
        EXPECT_TRUE(ZRImageBitmapCreate(6, 6, &bitmap));
        std::fill(bitmap->pixels, bitmap->pixels + 36, pixel);
        ZRCursor* cursor = m_screen->CreateCursor(bitmap, 0, 0);
        ZRImageBitmapFree(bitmap);
        return cursor;
    };
    auto shows = [](uint32_t pixel) {
        return [pixel](const XClient::Cursor& cursor) {
            return cursor.width == 6 && cursor.pixels.size() == 36 && cursor.pixels[0] == pixel;
        };
    };
    XClient::Cursor shown{};
    // No setting: the arrow, the browse tool's cursor.
    ZRCursor* arrow = m_screen->GetStandardCursor(kZRCursorBrowse);
    ZRStack* other = NewMainStack("Arrow", 1);
    other->SetRect(ZRRectangle{900, 100, 100, 100});
    ASSERT_TRUE(other->OpenWithMode(other->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(other->GetWindow())); }));
    m_screen->SetCursor(other->GetWindow(), arrow);
    XClient::Cursor arrowShown{};
    m_x->MovePointer(950, 150);
    ASSERT_TRUE(ShownCursor(&arrowShown, [](const XClient::Cursor& cursor) { return cursor.width > 6; }));
    m_x->MovePointer(700, 500);
    ASSERT_TRUE(ShownCursor(&shown, [&](const XClient::Cursor& cursor) { return cursor.pixels == arrowShown.pixels; }));

    // The default cursor, then the script's over it, follow at once without the pointer moving.
    ZRCursorSetDefaultCursor(cursorOf(0xFF00FF00), 1000);
    ZRCursorUpdateMouseStack();
    ASSERT_TRUE(ShownCursor(&shown, shows(0xFF00FF00)));
    ZRCursorSetScriptCursor(cursorOf(0xFFFF0000), 1001);
    ZRCursorUpdateMouseStack();
    ASSERT_TRUE(ShownCursor(&shown, shows(0xFFFF0000)));

    // The busy cursor wins over both: it is the one the stacks show while busy.
    ZRbusycursor = true;
    ZRCursorUpdateMouseStack();
    ASSERT_TRUE(ShownCursor(&shown, [](const XClient::Cursor& cursor) { return cursor.width > 6; }));
    const std::vector<uint32_t> busy = shown.pixels;
    m_screen->SetCursor(other->GetWindow(), m_screen->GetStandardCursor(kZRCursorWatch));
    m_x->MovePointer(950, 150);
    ASSERT_TRUE(ShownCursor(&shown, [&](const XClient::Cursor& cursor) { return cursor.pixels == busy; }));
    EXPECT_NE(busy, arrowShown.pixels);
    m_x->MovePointer(700, 500);
    ZRbusycursor = false;
    ZRCursorUpdateMouseStack();
    ASSERT_TRUE(ShownCursor(&shown, shows(0xFFFF0000)));
}
