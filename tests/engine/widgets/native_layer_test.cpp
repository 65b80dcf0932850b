// The headless native layer: geometry is collected while the view is neither shown nor able to
// draw itself and applied, last rectangle only, once it is; the view shows only in run mode while
// its object is visible.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/native_layer_recorder.h"

namespace {

constexpr uint32_t kBrowse = 1;
constexpr uint32_t kPointer = 16;

int s_view;

TEST(NativeLayer, GeometryWaitsUntilTheViewIsShown)
{
    ZRWidgetNativeLayer layer(nullptr, &s_view);
    layer.SetCanRenderToContext(false);
    layer.SetTool(kPointer);
    layer.SetVisible(true);
    layer.SetViewport(ZRRectangle{0, 0, 400, 300});
    layer.SetGeometry(ZRRectangle{10, 10, 50, 50});
    layer.SetGeometry(ZRRectangle{20, 30, 60, 40});
    EXPECT_FALSE(layer.IsShown());
    EXPECT_TRUE(layer.IsDeferred());
    EXPECT_EQ(layer.GetLog(), (std::vector<std::string>{"visible false"}));

    layer.SetTool(kBrowse);
    EXPECT_TRUE(layer.IsShown());
    EXPECT_EQ(layer.GetLog(), (std::vector<std::string>{"visible false", "viewport 0,0,400,300", "geometry 20,30,60,40",
                                                        "visible true"}));

    // Hidden again and unable to draw itself: changes are collected once more.
    layer.SetTool(kPointer);
    layer.SetGeometry(ZRRectangle{1, 2, 3, 4});
    EXPECT_TRUE(layer.IsDeferred());
    EXPECT_EQ(layer.GetGeometry(), (ZRRectangle{20, 30, 60, 40}));
    EXPECT_EQ(layer.GetLog().back(), "visible false");
}

// A view that can draw itself is painted while edited, and its collected geometry is applied first.
TEST(NativeLayer, AViewThatDrawsItselfIsPaintedWhileEdited)
{
    ZRWidgetNativeLayer layer(nullptr, &s_view);
    layer.SetGeometry(ZRRectangle{5, 5, 10, 10});
    layer.SetTool(kPointer);
    EXPECT_TRUE(layer.PaintToContext(nullptr));
    EXPECT_FALSE(layer.IsDeferred());
    EXPECT_EQ(layer.GetLog(), (std::vector<std::string>{"viewport 0,0,0,0", "geometry 5,5,10,10", "paint"}));

    ZRWidgetNativeLayer blind(nullptr, &s_view);
    blind.SetCanRenderToContext(false);
    EXPECT_FALSE(blind.PaintToContext(nullptr));
    // A hidden object's view stays hidden under the browse tool.
    blind.SetTool(kBrowse);
    EXPECT_FALSE(blind.IsShown());
    EXPECT_EQ(blind.GetNativeView(), &s_view);
}

}  // namespace
