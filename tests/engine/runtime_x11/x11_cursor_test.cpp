// Cursors and the tooltip on an X display: the standard cursors are the server's, cursors made
// from images keep their colours and alpha (two colours where the server lacks RENDER), the
// pointer entering a stack's window shows the stack's choice there, and a control's tooltip opens
// as a window of its own once the pointer rests over the control.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "controls/field.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/stack_cursor.h"
#include "objects/tooltip.h"
#include "images/image_bitmap.h"
#include "runtime/cursor.h"
#include "support/xvfb_server.h"
#include "x11_screen_fixture.h"

namespace {

class X11Cursor : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (!m_started)
            return;
        m_screen->ResetCursors();
        ZRtool = 1;
        m_x->MovePointer(1270, 790);
    }
    void TearDown() override
    {
        if (m_started) {
            ZRTooltipDestroy();
            ZRCursorReleaseSettings();
            ZRmousecontrol.Clear();
            ZRValueRelease(ZRtooltipfont);
            ZRValueRelease(ZRtooltipbackcolor);
            ZRtooltipfont = nullptr;
            ZRtooltipbackcolor = nullptr;
        }
        X11ScreenTest::TearDown();
    }

    ZRStack* OpenStack(const char* name, ZRRectangle rect, uint32_t mode)
    {
        ZRStack* stack = NewMainStack(name, 1);
        stack->SetRect(rect);
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), mode, nullptr, 0, 0));
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(stack->GetWindow())); }));
        return stack;
    }
};

TEST_F(X11Cursor, StandardCursorsAreTheServersOwn)
{
    std::set<uint32_t> handles;
    for (uint32_t index = 0; index < kZRStandardCursorCount; ++index) {
        ZRCursor* cursor = m_screen->GetStandardCursor(index);
        ASSERT_NE(cursor, nullptr);
        EXPECT_NE(cursor->handle, 0u) << index;
        handles.insert(cursor->handle);
    }
    EXPECT_EQ(handles.size(), size_t(kZRStandardCursorCount));
    // The server draws colour cursors: images made into cursors keep their colours and alpha.
    EXPECT_TRUE(ZRcursoralpha);
    EXPECT_TRUE(ZRcursorcolors);
    EXPECT_FALSE(ZRcursormonochrome);
    EXPECT_EQ(ZRcursormaxsize, 128u);
}

// A bitmap of straight 0xAARRGGBB pixels, rows of the width.
ZRImageBitmap* MakeBitmap(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
    ZRImageBitmap* bitmap = nullptr;
    EXPECT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
    if (bitmap != nullptr)
        std::copy(pixels.begin(), pixels.end(), bitmap->pixels);
    return bitmap;
}

// The cursor the server shows once it has the wanted size; false when it never does.
bool ShownCursor(
    XClient& x, int width, int height, XClient::Cursor* shown, const std::function<void()>& pass = [] {})
{
    for (int tries = 0; tries < 150; ++tries) {
        pass();
        x.Sync();
        if (x.ShownCursor(shown) && shown->width == width && shown->height == height)
            return true;
        usleep(20000);
    }
    return false;
}

TEST_F(X11Cursor, AnImageCursorKeepsItsColoursAndAlpha)
{
    ZRStack* stack = OpenStack("Colours", ZRRectangle{100, 100, 200, 150}, kZRStackModeToplevel);
    // Opaque red, half-transparent green, clear, and opaque blue over a half-transparent white.
    const std::vector<uint32_t> straight = {0xFFFF0000, 0x8000FF00, 0x00123456, 0xFF0000FF,
                                            0x80FFFFFF, 0xFF808080, 0xFF000000, 0x40FF0000};
    ZRImageBitmap* bitmap = MakeBitmap(4, 2, straight);
    ZRCursor* cursor = m_screen->CreateCursor(bitmap, 1, 1);
    ZRImageBitmapFree(bitmap);
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(cursor->handle, 0u);
    m_screen->SetCursor(stack->GetWindow(), cursor);
    m_x->MovePointer(150, 150);
    XClient::Cursor shown{};
    ASSERT_TRUE(ShownCursor(*m_x, 4, 2, &shown, [&] { m_screen->Wait(0.01, true, false); }));
    EXPECT_EQ(shown.xHot, 1);
    EXPECT_EQ(shown.yHot, 1);
    // The server keeps premultiplied pixels.
    const std::vector<uint32_t> premultiplied = {0xFFFF0000, 0x80008000, 0x00000000, 0xFF0000FF,
                                                 0x80808080, 0xFF808080, 0xFF000000, 0x40400000};
    EXPECT_EQ(shown.pixels, premultiplied);
    m_screen->SetCursor(stack->GetWindow(), nullptr);
    m_screen->FreeCursor(cursor);
}

// A server without the RENDER extension draws cursors in two colours only: images are fitted to
// that, and their pixels come out black, white or clear.
TEST(X11CursorWithoutRender, ImageCursorsHaveTwoColours)
{
    XvfbExtraServer server({"-extension", "RENDER"});
    if (server.Display().empty())
        XVFB_SKIP_OR_FAIL(server.Failure());
    ZRHostDisplay* display = nullptr;
    ASSERT_TRUE(ZRHostDisplayOpen(server.Display().c_str(), &display));
    EXPECT_FALSE(ZRHostCursorHasColour(display));
    {
        ZRX11Screen screen(display);
        screen.FreeCursor(screen.CreateStandardCursor(kZRCursorArrow));
        EXPECT_FALSE(ZRcursoralpha);
        EXPECT_FALSE(ZRcursorcolors);
        EXPECT_TRUE(ZRcursormonochrome);
        EXPECT_GE(ZRcursormaxsize, 16u);

        const uint32_t window = ZRHostWindowCreate(display, 100, 100, 200, 150);
        ASSERT_NE(window, 0u);
        ZRHostWindowShow(display, window, false);
        ZRImageBitmap* bitmap = MakeBitmap(4, 1, {0xFFFF0000, 0xFFFFFF00, 0x10FFFFFF, 0xFF202020});
        ZRCursor* cursor = screen.CreateCursor(bitmap, 0, 0);
        ZRImageBitmapFree(bitmap);
        ASSERT_NE(cursor, nullptr);
        ZRHostWindowSetCursor(display, window, cursor->handle);
        XClient x(server.Display());
        ASSERT_TRUE(x.IsOpen());
        x.MovePointer(150, 150);
        XClient::Cursor shown{};
        ASSERT_TRUE(ShownCursor(x, 4, 1, &shown));
        EXPECT_EQ(shown.pixels, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0x00000000, 0xFF000000}));
        screen.FreeCursor(cursor);
    }
}

TEST_F(X11Cursor, ThePointerEnteringAWindowShowsTheStacksChoice)
{
    ZRCursorSetDefaultCursor(m_screen->GetStandardCursor(kZRCursorCross), kZRCursorCross);
    ZRStack* stack = OpenStack("Cursor", ZRRectangle{100, 100, 200, 150}, kZRStackModeToplevel);
    m_x->MovePointer(150, 150);
    ASSERT_TRUE(WaitFor(
        [&] { return m_screen->GetWindowCursor(stack->GetWindow()) == m_screen->GetStandardCursor(kZRCursorCross); }));
    // The script's cursor replaces it at once over the window under the pointer.
    ZRmousestack.Assign(stack);
    ZRCursorSetScriptCursor(m_screen->GetStandardCursor(kZRCursorIBeam), kZRCursorIBeam);
    ZRCursorUpdateMouseStack();
    EXPECT_EQ(m_screen->GetWindowCursor(stack->GetWindow()), m_screen->GetStandardCursor(kZRCursorIBeam));
}

TEST_F(X11Cursor, OverSelectedTextTheArrowShowsAndElsewhereInTheFieldTheTextCursor)
{
    ZRStack* stack = NewMainStack("Selection", 1);
    auto* field = new ZRField();
    field->SetParent(stack);
    stack->AddControl(field);
    stack->GetCards()->AddObject(field);
    field->SetRect(ZRRectangle{10, 10, 280, 40});
    ASSERT_TRUE(field->SetText(0, ZRSTR("the first words and the last ones")));
    stack->SetRect(ZRRectangle{100, 100, 300, 150});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(stack->GetWindow())); }));
    ZRCursor* arrow = m_screen->GetStandardCursor(kZRCursorBrowse);
    ZRCursor* text = m_screen->GetStandardCursor(kZRCursorIBeam);
    const auto shown = [&] { return m_screen->GetWindowCursor(stack->GetWindow()); };

    // The user drags over the first words: the text cursor stays while the selection grows, and
    // the pointer left over the selection shows the arrow.
    m_x->MovePointer(250, 130);
    ASSERT_TRUE(WaitFor([&] { return shown() == text; }));
    m_x->Button(1, true);
    ASSERT_TRUE(WaitFor([&] { return field->GetState(kZRControlStatePressed); }));
    m_x->MovePointer(180, 130);
    m_x->MovePointer(130, 130);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t start, end;
        return field->GetSelectedRange(&start, &end) && end > start + 8;
    }));
    EXPECT_EQ(shown(), text);
    m_x->Button(1, false);
    ASSERT_TRUE(WaitFor([&] { return shown() == arrow; }));
    EXPECT_EQ(ZRStandardCursorShape(kZRCursorBrowse), kZRCursorShapeArrow);
    // Beside the selection the text cursor, back over it the arrow.
    m_x->MovePointer(370, 130);
    ASSERT_TRUE(WaitFor([&] { return shown() == text; }));
    m_x->MovePointer(200, 130);
    ASSERT_TRUE(WaitFor([&] { return shown() == arrow; }));
}

TEST_F(X11Cursor, AControlsTooltipOpensInAWindowOfItsOwn)
{
    ZRtooltipdelay = 50;
    ZRtooltipdisplaytime = 5000;
    ZRtooltipfontsize = 12;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("Helvetica", 9, &ZRtooltipfont));
    ASSERT_TRUE(ZRStringCreateWithCString("255,255,207", &ZRtooltipbackcolor));
    ASSERT_TRUE(ZRTooltipCreate());
    ZRTooltip* tip = ZRTooltipGet();

    ZRStack* stack = NewMainStack("Tips", 1);
    stack->SetRect(ZRRectangle{200, 200, 200, 150});
    TestControl* button = NewControl(stack, kZRObjectTypeButton, 5, "b");
    button->SetRect(ZRRectangle{20, 20, 100, 40});
    stack->GetCurrentCard()->AddObject(button);
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("Saves the file", text.Out()));
    button->SetToolTip(text.Get());
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModePalette, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(stack->GetWindow())); }));

    m_x->MovePointer(250, 240);
    ASSERT_TRUE(WaitFor([&] { return tip->IsOpenInWindow(); }));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(tip->GetWindow())); }));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(m_x->GetGeometry(m_screen->GetXWindow(tip->GetWindow()), &x, &y, &width, &height));
    EXPECT_EQ(width, tip->GetRect().width);
    EXPECT_GE(y, 240);

    // Moving off the control to the bare card closes it.
    m_x->MovePointer(350, 320);
    ASSERT_TRUE(WaitFor([&] { return !tip->IsOpenInWindow(); }));
}

}  // namespace
