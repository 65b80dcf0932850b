// The headless native layer: geometry is collected while the view is neither shown nor able to
// draw itself and applied, last rectangle only, once it is; the view shows only in run mode while
// its object is visible. A stack passes the layer operations to every control of its current
// card, members of groups too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/group.h"
#include "exec/exec_context.h"
#include "engine/objects/stack_fixture.h"
#include "objects/object_visitor.h"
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

// A control the card's walks reach.
class ViewControl final : public TestControl {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnControl(this); }
};

using StackNativeLayers = StackTest;

TEST_F(StackNativeLayers, TheStackPassesLayerOperationsToItsCardsControls)
{
    ZRStack* stack = NewMainStack("Views", 1);
    ZRCard* card = stack->GetCurrentCard();
    auto place = [&](ViewControl* control, uint32_t id) {
        control->SetId(id);
        control->SetParent(stack);
        stack->AddControl(control);
        control->SetRect(ZRRectangle{10, 10, 20, 20});
    };
    auto* low = new ViewControl();
    place(low, 5);
    card->AddObject(low);
    ZRGroup* group = NewFlaggedGroup(stack, 0);
    card->AddObject(group);
    auto* member = new ViewControl();
    place(member, 6);
    stack->RemoveControl(member);
    group->AddControl(member);
    ASSERT_TRUE(low->SetNativeLayer(&s_view));
    ASSERT_TRUE(member->SetNativeLayer(&s_view));
    auto logOf = [](ZRObject* control) {
        std::string text;
        for (const std::string& line : ZRWidgetNativeLayerOf(control)->GetLog())
            text += line + ";";
        return text;
    };
    const std::string lowStart = logOf(low), memberStart = logOf(member);

    stack->LayerSyncGeometry();
    stack->LayerDetach();
    // A closed card's controls attach only as they open.
    stack->LayerAttach();
    EXPECT_EQ(logOf(low), lowStart + "geometry 10,10,20,20;detach;");
    EXPECT_EQ(logOf(member), memberStart + "geometry 10,10,20,20;detach;");

    // Relayering restacks the view of the control moved, and only it.
    card->RelayerChild(low, nullptr);
    group->RelayerChild(member, nullptr);
    EXPECT_EQ(logOf(low), lowStart + "geometry 10,10,20,20;detach;restack;");
    EXPECT_EQ(logOf(member), memberStart + "geometry 10,10,20,20;detach;restack;");
    // A group's members are clipped to its content area when it moves.
    group->SetGeometry(ZRRectangle{0, 0, 15, 15});
    EXPECT_EQ(ZRWidgetNativeLayerOf(member)->GetLog().back(), "viewport 0,0,15,15");
}

// A view inside a group shows only while the group shows: hiding the group, or a group around it,
// hides the view, and showing it again brings the view back unless the control itself is hidden;
// moving the control into or out of a hidden group hides or shows it.
TEST_F(StackNativeLayers, AHiddenGroupHidesTheViewsOfItsMembers)
{
    ZRStack* stack = NewMainStack("Views", 1);
    ZRCard* card = stack->GetCurrentCard();
    ZRGroup* outer = NewFlaggedGroup(stack, 0);
    card->AddObject(outer);
    ZRGroup* inner = NewFlaggedGroup(stack, 0);
    stack->RemoveControl(inner);
    outer->AddControl(inner);
    auto* member = new ViewControl();
    member->SetId(7);
    member->SetParent(stack);
    inner->AddControl(member);
    ASSERT_TRUE(member->SetNativeLayer(&s_view));
    ZRNativeLayer* layer = member->GetNativeLayer();
    layer->SetTool(kBrowse);
    ASSERT_TRUE(layer->IsShown());

    ZRExecContext ctxt(nullptr, nullptr, nullptr);
    for (ZRGroup* group : {inner, outer}) {
        group->SetVisibleProperty(ctxt, 0, false);
        EXPECT_FALSE(layer->IsShown());
        EXPECT_EQ(ZRWidgetNativeLayerOf(member)->GetLog().back(), "visible false");
        group->SetVisibleProperty(ctxt, 0, true);
        EXPECT_TRUE(layer->IsShown());
        EXPECT_EQ(ZRWidgetNativeLayerOf(member)->GetLog().back(), "visible true");
    }
    // Shown inside a hidden group, the view stays hidden until the group shows.
    outer->SetVisibleProperty(ctxt, 0, false);
    inner->SetVisibleProperty(ctxt, 0, false);
    inner->SetVisibleProperty(ctxt, 0, true);
    EXPECT_FALSE(layer->IsShown());
    member->SetVisibleProperty(ctxt, 0, false);
    outer->SetVisibleProperty(ctxt, 0, true);
    EXPECT_FALSE(layer->IsShown());
    member->SetVisibleProperty(ctxt, 0, true);
    EXPECT_TRUE(layer->IsShown());
    // Taken out of a hidden group the view shows; put into one, it hides.
    outer->SetVisibleProperty(ctxt, 0, false);
    inner->RemoveControl(member);
    EXPECT_TRUE(layer->IsShown());
    outer->AddControl(member);
    EXPECT_FALSE(layer->IsShown());
}

}  // namespace
