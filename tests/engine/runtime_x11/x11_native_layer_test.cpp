// Native layers on an X display: a plain X window of the test's own connection stands for a
// module's view. It goes into a container child window of the stack window that clips it to the
// visible area, follows the control's rectangle in device pixels, shows only under the browse
// tool, is ordered with the other views as the controls are, and goes back to the root, alive,
// when its stack closes or its control goes. Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <vector>

#include "library/tools.h"
#include "objects/card.h"
#include "objects/native_layer.h"
#include "objects/object_visitor.h"
#include "runtime/globals.h"
#include "x11_native_layer.h"
#include "x11_screen_fixture.h"

// Last: Xlib's macros would rename the engine's FocusIn and FocusOut.
#include <X11/Xlib.h>

namespace {

// A control the card's walks reach.
class ViewControl final : public TestControl {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnControl(this); }
};

class X11NativeLayer : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_view = XOpenDisplay(m_name.c_str());
        ASSERT_NE(m_view, nullptr);
        m_savedTool = ZRtool;
        ZRtool = kZRToolBrowse;
    }

    void TearDown() override
    {
        if (m_view != nullptr)
            XCloseDisplay(m_view);
        ZRtool = m_savedTool;
        X11ScreenTest::TearDown();
    }

    ZRStack* OpenStack(uint32_t mode)
    {
        ZRStack* stack = NewMainStack("Views", 1);
        stack->SetRect(ZRRectangle{100, 100, 300, 200});
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), mode, nullptr, 0, 0));
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(StackWindow(stack)); }));
        return stack;
    }

    // A control on the stack's card at rect, showing a new X window of the test's own.
    ViewControl* AddView(ZRStack* stack, uint32_t id, ZRRectangle rect, Window* view)
    {
        auto* control = new ViewControl();
        control->SetId(id);
        control->SetParent(stack);
        stack->AddControl(control);
        control->SetRect(rect);
        stack->GetCurrentCard()->AddObject(control);
        *view = XCreateSimpleWindow(m_view, DefaultRootWindow(m_view), 0, 0, 10, 10, 0, 0, 0x00FF00);
        XMapWindow(m_view, *view);
        XSync(m_view, False);
        EXPECT_TRUE(control->SetNativeLayer(reinterpret_cast<void*>(uintptr_t(*view))));
        Settle();
        return control;
    }

    uint32_t StackWindow(ZRStack* stack) { return m_screen->GetXWindow(stack->GetWindow()); }

    void Settle()
    {
        XSync(m_view, False);
        m_x->Sync();
        m_screen->Wait(0.02, true, false);
    }

    Window ParentOf(Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_view, window, &root, &parent, &children, &count) == 0)
            return 0;
        XFree(children);
        return parent;
    }

    std::vector<Window> ChildrenOf(Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> list;
        if (XQueryTree(m_view, window, &root, &parent, &children, &count) != 0) {
            list.assign(children, children + count);  // bottom first
            XFree(children);
        }
        return list;
    }

    XWindowAttributes Attributes(Window window)
    {
        XWindowAttributes attributes{};
        EXPECT_NE(XGetWindowAttributes(m_view, window, &attributes), 0);
        return attributes;
    }

    Display* m_view = nullptr;
    uint32_t m_savedTool = 0;
};

TEST_F(X11NativeLayer, TheViewSitsInAContainerThatClipsItToTheViewport)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    Window focus = 0, focusAfter = 0;
    int revert = 0;
    XGetInputFocus(m_view, &focus, &revert);
    Window view = 0;
    ViewControl* control = AddView(stack, 5, ZRRectangle{20, 30, 100, 80}, &view);
    auto* layer = dynamic_cast<ZRX11NativeLayer*>(control->GetNativeLayer());
    ASSERT_NE(layer, nullptr);
    const Window container = layer->GetContainer();
    ASSERT_NE(container, 0u);
    EXPECT_EQ(ParentOf(view), container);
    EXPECT_EQ(ParentOf(container), StackWindow(stack));
    EXPECT_EQ(Attributes(view).map_state, IsViewable);
    // Showing the view moved no focus.
    XGetInputFocus(m_view, &focusAfter, &revert);
    EXPECT_EQ(focusAfter, focus);

    struct Case {
        ZRRectangle viewport;
        int containerX, containerY, containerWidth, containerHeight;
        int viewX, viewY;
    };
    const Case cases[] = {
        {kZRRectangleUnbounded, 20, 30, 100, 80, 0, 0},
        // Only the right half is in sight: the view keeps its size at a negative offset.
        {ZRRectangle{70, 0, 300, 200}, 70, 30, 50, 80, -50, 0},
        {ZRRectangle{0, 50, 300, 40}, 20, 50, 100, 40, 0, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.containerX * 1000 + c.containerY);
        control->GetNativeLayer()->SetViewport(c.viewport);
        Settle();
        XWindowAttributes box = Attributes(container);
        EXPECT_EQ(box.x, c.containerX);
        EXPECT_EQ(box.y, c.containerY);
        EXPECT_EQ(box.width, c.containerWidth);
        EXPECT_EQ(box.height, c.containerHeight);
        XWindowAttributes inner = Attributes(view);
        EXPECT_EQ(inner.x, c.viewX);
        EXPECT_EQ(inner.y, c.viewY);
        EXPECT_EQ(inner.width, 100);
        EXPECT_EQ(inner.height, 80);
    }

    // The rectangle follows the control, through the window's scale.
    control->GetNativeLayer()->SetViewport(kZRRectangleUnbounded);
    control->SetGeometry(ZRRectangle{40, 10, 60, 50});
    stack->SetScaleFactor(2.0f);
    Settle();
    XWindowAttributes box = Attributes(container);
    EXPECT_EQ(box.x, 80);
    EXPECT_EQ(box.y, 20);
    EXPECT_EQ(box.width, 120);
    EXPECT_EQ(box.height, 100);
    EXPECT_EQ(Attributes(view).width, 120);
}

TEST_F(X11NativeLayer, ThePointerToolHidesTheViewAndKeepsItsPicture)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevelEditable);
    Window view = 0;
    ViewControl* control = AddView(stack, 5, ZRRectangle{20, 30, 100, 80}, &view);
    auto* layer = dynamic_cast<ZRX11NativeLayer*>(control->GetNativeLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(Attributes(layer->GetContainer()).map_state, IsViewable);

    ZRtool = kZRToolPointer;
    stack->LayerToolChanged();
    Settle();
    EXPECT_FALSE(layer->IsShown());
    EXPECT_EQ(Attributes(layer->GetContainer()).map_state, IsUnmapped);
    EXPECT_TRUE(layer->HasSnapshot());
    // Geometry is collected while the view is hidden and cannot draw itself.
    layer->SetCanRenderToContext(false);
    control->SetGeometry(ZRRectangle{50, 60, 40, 30});
    Settle();
    EXPECT_EQ(Attributes(layer->GetContainer()).x, 20);

    ZRtool = kZRToolBrowse;
    stack->LayerToolChanged();
    Settle();
    XWindowAttributes box = Attributes(layer->GetContainer());
    EXPECT_EQ(box.map_state, IsViewable);
    EXPECT_EQ(box.x, 50);
    EXPECT_EQ(box.width, 40);
    EXPECT_EQ(Attributes(view).map_state, IsViewable);
}

TEST_F(X11NativeLayer, ViewsAreOrderedAsTheirControls)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    Window lowView = 0, highView = 0;
    ViewControl* low = AddView(stack, 5, ZRRectangle{10, 10, 80, 80}, &lowView);
    ViewControl* high = AddView(stack, 6, ZRRectangle{50, 50, 80, 80}, &highView);
    const Window lowBox = dynamic_cast<ZRX11NativeLayer*>(low->GetNativeLayer())->GetContainer();
    const Window highBox = dynamic_cast<ZRX11NativeLayer*>(high->GetNativeLayer())->GetContainer();
    EXPECT_EQ(ChildrenOf(StackWindow(stack)), (std::vector<Window>{lowBox, highBox}));

    // The upper control goes to the bottom of the card, and its view under the other.
    stack->GetCurrentCard()->RelayerChild(high, low);
    Settle();
    EXPECT_EQ(ChildrenOf(StackWindow(stack)), (std::vector<Window>{highBox, lowBox}));
    stack->GetCurrentCard()->RelayerChild(high, nullptr);
    Settle();
    EXPECT_EQ(ChildrenOf(StackWindow(stack)), (std::vector<Window>{lowBox, highBox}));
}

TEST_F(X11NativeLayer, TheViewOutlivesItsWindowAndItsControl)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    Window view = 0;
    ViewControl* control = AddView(stack, 5, ZRRectangle{20, 30, 100, 80}, &view);
    const Window root = DefaultRootWindow(m_view);

    // Closing the stack takes the view out of its window, unmapped.
    stack->SetFlag(true, kZRStackFlagDestroyWindow);
    stack->Close();
    Settle();
    EXPECT_EQ(ParentOf(view), root);
    EXPECT_EQ(Attributes(view).map_state, IsUnmapped);

    // Opened again, it is back in place and shown.
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(StackWindow(stack)); }));
    auto* layer = dynamic_cast<ZRX11NativeLayer*>(control->GetNativeLayer());
    EXPECT_EQ(ParentOf(view), layer->GetContainer());
    EXPECT_EQ(ParentOf(layer->GetContainer()), StackWindow(stack));
    EXPECT_EQ(Attributes(view).map_state, IsViewable);

    // Removing the layer destroys the container but hands the view back.
    ASSERT_TRUE(control->SetNativeLayer(nullptr));
    Settle();
    EXPECT_EQ(ParentOf(view), root);
    EXPECT_TRUE(ChildrenOf(StackWindow(stack)).empty());
}

}  // namespace
