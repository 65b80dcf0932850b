// Shaped windows and the user's choice of a snapshot area on an X display: a stack whose
// windowShape names an image loses the image's transparent pixels from its outline and from where
// it takes the pointer, partial transparency makes the window one with alpha where the server
// offers it, and a snapshot without an area takes the rectangle dragged out with the pointer (a
// click takes the window under it, escape gives none). Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controls/image.h"
#include "images/image_bitmap.h"
#include "objects/card.h"
#include "runtime/globals.h"
#include "support/x_client.h"
#include "x11_screen_fixture.h"

namespace {

class X11Shape : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_screen->ResetCursors();
        m_x->MovePointer(1270, 790);
    }

    // An image of the stack with that id, width by height, whose left half has the alpha left and
    // whose right half is opaque.
    void AddShapeImage(ZRStack* stack, uint32_t id, uint32_t width, uint32_t height, uint8_t left)
    {
        auto* image = new ZRImage();
        image->SetId(id);
        ZRImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                ZRImageBitmapRow(bitmap, y)[x] = x < width / 2 ? uint32_t(left) << 24 | left : 0xFF0000FFu;
        ZRImageBitmapCheckTransparency(bitmap);
        image->SetRect({0, 0, uint16_t(width), uint16_t(height)});
        ASSERT_TRUE(image->SetBitmap(bitmap, true));
        ZRImageBitmapFree(bitmap);
        image->SetParent(stack);
        stack->AddControl(image);
    }

    ZRStack* OpenStack(const char* name, ZRRectangle rect)
    {
        ZRStack* stack = NewMainStack(name, 1);
        stack->SetRect(rect);
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
        return stack;
    }

    uint32_t XWindowOf(ZRStack* stack) { return m_screen->GetXWindow(stack->GetWindow()); }

    // The bounds of the shape's rectangles and the pixels they cover.
    static std::pair<XClient::Rect, int> Cover(const std::vector<XClient::Rect>& rects)
    {
        if (rects.empty())
            return {XClient::Rect{0, 0, 0, 0}, 0};
        int left = rects[0].x, top = rects[0].y, right = left, bottom = top, area = 0;
        for (const XClient::Rect& rect : rects) {
            left = std::min(left, rect.x);
            top = std::min(top, rect.y);
            right = std::max(right, rect.x + rect.width);
            bottom = std::max(bottom, rect.y + rect.height);
            area += rect.width * rect.height;
        }
        return {XClient::Rect{left, top, right - left, bottom - top}, area};
    }

    // Snapshot without an area while another client plays the user once the pointer is grabbed.
    ZRImageBitmap* SnapshotWhileUser(ZRRectangle* area, const std::function<void(XClient&)>& user)
    {
        std::thread other([&, name = m_name] {
            XClient x(name);
            for (int pass = 0; pass < 300 && !x.PointerGrabbed(); ++pass)
                usleep(10000);
            user(x);
        });
        *area = ZRRectangle{-32768, -32768, 0, 0};
        ZRImageBitmap* bitmap = m_screen->Snapshot(area, nullptr, nullptr);
        other.join();
        return bitmap;
    }
};

bool SameRect(const XClient::Rect& a, const XClient::Rect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST_F(X11Shape, AWindowShapeImageShapesTheOutlineAndWhereThePointerIsTaken)
{
    ZRStack* stack = NewMainStack("Shaped", 1);
    AddShapeImage(stack, 1001, 40, 30, 0);
    stack->SetWindowShapeId(1001);
    stack->SetRect({300, 300, 40, 30});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    const uint32_t window = XWindowOf(stack);
    for (bool input : {false, true}) {
        const auto [bounds, area] = Cover(m_x->ShapeRectangles(window, input));
        EXPECT_TRUE(SameRect(bounds, XClient::Rect{20, 0, 20, 30})) << input;
        EXPECT_EQ(area, 20 * 30) << input;
    }
    // No image is no shape: the whole window again.
    stack->SetWindowShapeId(0);
    ASSERT_TRUE(WaitFor([&] { return Cover(m_x->ShapeRectangles(window, true)).second == 40 * 30; }));
    for (bool input : {false, true}) {
        const auto [bounds, area] = Cover(m_x->ShapeRectangles(window, input));
        EXPECT_TRUE(SameRect(bounds, XClient::Rect{0, 0, 40, 30})) << input;
        EXPECT_EQ(area, 40 * 30) << input;
    }
    // Set while open it shapes the window at once.
    stack->SetWindowShapeId(1001);
    EXPECT_TRUE(WaitFor([&] { return Cover(m_x->ShapeRectangles(window, false)).second == 20 * 30; }));
}

// ignoreMouseEvents empties where the window takes the pointer, in the same window, whatever its
// outline does meanwhile; cleared, the pointer is taken where the outline is again.
TEST_F(X11Shape, IgnoringMouseEventsLetsThePointerThroughAndKeepsTheOutline)
{
    ZRStack* stack = NewMainStack("Through", 1);
    AddShapeImage(stack, 1001, 40, 30, 0);
    stack->SetWindowShapeId(1001);
    stack->SetRect({300, 300, 40, 30});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    const uint32_t window = XWindowOf(stack);
    const auto ignore = [&](bool on) {
        stack->ChangeSecondFlag(on, kZRStackSecondFlagIgnoreMouseEvents);
        m_screen->UpdateWindowStyle(stack->GetWindow());
        m_x->Sync();
    };
    ignore(true);
    EXPECT_EQ(XWindowOf(stack), window);
    EXPECT_TRUE(m_x->ShapeRectangles(window, true).empty());
    EXPECT_EQ(Cover(m_x->ShapeRectangles(window, false)).second, 20 * 30);
    // A new outline leaves the pointer going through.
    stack->SetWindowShapeId(0);
    ASSERT_TRUE(WaitFor([&] { return Cover(m_x->ShapeRectangles(window, false)).second == 40 * 30; }));
    EXPECT_TRUE(m_x->ShapeRectangles(window, true).empty());
    stack->SetWindowShapeId(1001);
    ASSERT_TRUE(WaitFor([&] { return Cover(m_x->ShapeRectangles(window, false)).second == 20 * 30; }));
    EXPECT_TRUE(m_x->ShapeRectangles(window, true).empty());
    ignore(false);
    EXPECT_EQ(XWindowOf(stack), window);
    const auto [bounds, area] = Cover(m_x->ShapeRectangles(window, true));
    EXPECT_TRUE(SameRect(bounds, XClient::Rect{20, 0, 20, 30}));
    EXPECT_EQ(area, 20 * 30);
}

TEST_F(X11Shape, AScaledStacksShapeIsScaledWithItsWindow)
{
    ZRStack* stack = NewMainStack("Shaped", 1);
    AddShapeImage(stack, 1001, 40, 30, 0);
    stack->SetWindowShapeId(1001);
    stack->SetRect({150, 150, 40, 30});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    const uint32_t window = XWindowOf(stack);
    stack->SetUserScaleFactor(2);
    ASSERT_TRUE(WaitFor([&] { return Cover(m_x->ShapeRectangles(window, false)).second == 40 * 60; }));
    for (bool input : {false, true}) {
        const auto [bounds, area] = Cover(m_x->ShapeRectangles(window, input));
        EXPECT_TRUE(SameRect(bounds, XClient::Rect{40, 0, 40, 60})) << input;
        EXPECT_EQ(area, 40 * 60) << input;
    }
}

TEST_F(X11Shape, PartialTransparencyMakesAWindowWithAlphaThatKeepsWhatItShowed)
{
    if (!m_x->HasTrueColorDepth(32))
        GTEST_SKIP() << "the server offers no 32-bit visual";
    ZRStack* stack = NewMainStack("Veiled", 1);
    AddShapeImage(stack, 1002, 60, 40, 0x80);
    stack->SetRect(ZRRectangle{400, 300, 60, 40});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    const std::string title = m_x->TextProperty(XWindowOf(stack), "_NET_WM_NAME");
    EXPECT_EQ(m_x->Depth(XWindowOf(stack)), 24);
    stack->SetWindowShapeId(1002);
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    const uint32_t veiled = XWindowOf(stack);
    EXPECT_EQ(m_x->Depth(veiled), 32);
    EXPECT_EQ(m_x->TextProperty(veiled, "_NET_WM_NAME"), title);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(m_x->GetGeometry(veiled, &x, &y, &width, &height));
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{400, 300, 60, 40}));
    // Half transparent is still part of the window.
    EXPECT_EQ(Cover(m_x->ShapeRectangles(veiled, true)).second, 60 * 40);

    stack->SetWindowShapeId(0);
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    EXPECT_EQ(m_x->Depth(XWindowOf(stack)), 24);
}

TEST_F(X11Shape, ASnapshotWithoutAnAreaTakesWhatTheUserDrags)
{
    ZRStack* stack = OpenStack("Target", ZRRectangle{200, 200, 100, 80});

    ZRRectangle area;
    ZRImageBitmap* bitmap = SnapshotWhileUser(&area, [](XClient& x) {
        x.MovePointer(310, 220);
        x.Button(1, true);
        x.MovePointer(290, 230);
        x.MovePointer(260, 250);
        x.Button(1, false);
    });
    ASSERT_NE(bitmap, nullptr);
    // Dragged up and left: the rectangle between the two points either way.
    EXPECT_EQ(area, (ZRRectangle{260, 220, 50, 30}));
    EXPECT_EQ(bitmap->width, 50u);
    EXPECT_EQ(bitmap->height, 30u);
    ZRImageBitmapFree(bitmap);

    // A click without a drag takes the window under it.
    bitmap = SnapshotWhileUser(&area, [](XClient& x) { x.Click(250, 240, 1); });
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(area, stack->GetRect());
    ZRImageBitmapFree(bitmap);

    // Escape, during a drag too, gives nothing, and the grab is gone afterwards.
    EXPECT_EQ(SnapshotWhileUser(&area, [](XClient& x) { x.Type("Escape"); }), nullptr);
    EXPECT_EQ(SnapshotWhileUser(&area,
                                [](XClient& x) {
                                    x.MovePointer(210, 210);
                                    x.Button(1, true);
                                    x.MovePointer(240, 240);
                                    x.Type("Escape");
                                    x.Button(1, false);
                                }),
              nullptr);
    EXPECT_FALSE(m_x->PointerGrabbed());
}

}  // namespace
