// A group hands its card's events on: the mouse to the member under it (top layer first, through
// nested groups), a press to the member it went down in until the release, nothing for its empty
// area or a hidden member; the focus walks its members and, as one tab stop, wraps under the
// arrow keys; and its radio buttons stay exclusive however they are clicked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/button.h"
#include "controls/field.h"
#include "controls/group.h"
#include "controls/scrollbar.h"
#include "engine/objects/object_fixture.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr uint32_t kKeyRight = 0xFF53;
constexpr uint32_t kKeyLeft = 0xFF51;

// A member that writes down the presses, releases and leaves it is given.
class Member : public ZRControl {
public:
    Member(const char* name, const ZRRectangle& rect, std::string* log) : m_name(name), m_log(log)
    {
        SetRect(rect);
        SetFlag(true, kZRObjectFlagTraversalOn);
    }
    ZRObjectType GetType() const override { return kZRObjectTypeGraphic; }
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return new Member(*this); }
    bool MouseDown(uint16_t button) override
    {
        *m_log += m_name + ":down ";
        return ZRControl::MouseDown(button);
    }
    bool MouseUp(uint16_t button, bool release) override
    {
        *m_log += m_name + (release ? ":release " : ":up ");
        return ZRControl::MouseUp(button, release);
    }
    void MouseLeave() override
    {
        *m_log += m_name + ":leave ";
        ZRControl::MouseLeave();
    }
    void FocusIn() override
    {
        *m_log += m_name + ":in ";
        ZRControl::FocusIn();
    }
    void FocusOut() override
    {
        if (GetState(kZRObjectStateFocused))
            *m_log += m_name + ":out ";
        ZRControl::FocusOut();
    }

private:
    std::string m_name;
    std::string* m_log;
};

class GroupEvents : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        ZRtool = 1;
    }
    void TearDown() override
    {
        ZRmousecontrol.Clear();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }
    // A group holding members a (10,10), b (100,10) and c on top of a's right half, each 50 square,
    // and an inner group holding d (10,100); opened.
    std::unique_ptr<ZRGroup> MakeGroup()
    {
        auto group = std::make_unique<ZRGroup>();
        group->AddControl(new Member("a", ZRRectangle{10, 10, 50, 50}, &m_log));
        group->AddControl(new Member("b", ZRRectangle{100, 10, 50, 50}, &m_log));
        group->AddControl(new Member("c", ZRRectangle{40, 10, 50, 50}, &m_log));
        auto* inner = new ZRGroup();
        inner->AddControl(new Member("d", ZRRectangle{10, 100, 50, 50}, &m_log));
        group->AddControl(inner);
        group->Open();
        return group;
    }
    static ZRControl* Named(ZRGroup& group, int index)
    {
        ZRControl* member = group.GetControls();
        for (int i = 0; i < index; ++i)
            member = static_cast<ZRControl*>(member->Next());
        return member;
    }

    std::string m_log;
};

TEST_F(GroupEvents, TheMouseGoesToTheMemberUnderItTopLayerFirst)
{
    std::unique_ptr<ZRGroup> group = MakeGroup();
    ZRControl* a = Named(*group, 0);
    ZRControl* b = Named(*group, 1);
    ZRControl* c = Named(*group, 2);
    auto* inner = static_cast<ZRGroup*>(Named(*group, 3));
    ZRControl* d = inner->GetControls();
    struct Case {
        int16_t x, y;
        bool taken;
        ZRControl* member;   // the group's mouse member afterwards
        ZRControl* entered;  // the engine's mouse control afterwards
        const char* log;     // what the members were told on the way
    };
    const Case cases[] = {
        {20, 20, true, a, a, ""},
        // c lies over a's right half.
        {50, 20, true, c, c, "a:leave "},
        {120, 20, true, b, b, "c:leave "},
        // Through the inner group to d; the inner group is the member, d the mouse control.
        {20, 120, true, inner, d, "b:leave "},
        // The group's empty area is not the group's.
        {120, 120, false, nullptr, nullptr, "d:leave "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
        m_log.clear();
        EXPECT_EQ(group->MouseMove(k.x, k.y), k.taken);
        EXPECT_EQ(group->GetMouseControl(), k.member);
        EXPECT_EQ(ZRmousecontrol.Get(), k.entered);
        EXPECT_EQ(m_log, k.log);
    }
    // A press there goes nowhere in the group.
    EXPECT_FALSE(group->MouseDown(1));
    EXPECT_FALSE(group->GetState(kZRControlStatePressed));
    group->Close();
}

TEST_F(GroupEvents, APressStaysWithItsMemberUntilTheRelease)
{
    std::unique_ptr<ZRGroup> group = MakeGroup();
    ZRControl* b = Named(*group, 1);
    auto* inner = static_cast<ZRGroup*>(Named(*group, 3));
    struct Case {
        int16_t downX, downY, upX, upY;
        const char* log;
    };
    const Case cases[] = {
        {20, 20, 30, 30, "a:down a:up "},
        // Dragged over b, released there: still a's press, released outside it.
        {20, 20, 120, 20, "a:down a:up "},
        // Into the nested group and out of it again.
        {20, 120, 120, 20, "d:down d:up "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.downX << "," << k.downY);
        group->MouseMove(k.downX, k.downY);
        m_log.clear();
        EXPECT_TRUE(group->MouseDown(1));
        EXPECT_TRUE(group->GetState(kZRControlStatePressed));
        EXPECT_TRUE(group->MouseMove(k.upX, k.upY));
        EXPECT_NE(group->GetMouseControl(), b);
        EXPECT_TRUE(group->MouseUp(1, false));
        EXPECT_EQ(m_log, k.log);
        EXPECT_FALSE(group->GetState(kZRControlStatePressed));
        EXPECT_FALSE(inner->GetState(kZRControlStatePressed));
        group->MouseLeave();
    }
    group->Close();
}

TEST_F(GroupEvents, HiddenMembersAndDisabledGroupsTakeNothing)
{
    std::unique_ptr<ZRGroup> group = MakeGroup();
    ZRControl* a = Named(*group, 0);
    ZRControl* b = Named(*group, 1);
    b->SetFlag(false, kZRObjectFlagVisible);
    EXPECT_FALSE(group->MouseMove(120, 20));
    EXPECT_EQ(group->GetMouseControl(), nullptr);
    // c, hidden too, lets the press through to a below it.
    Named(*group, 2)->SetFlag(false, kZRObjectFlagVisible);
    EXPECT_TRUE(group->MouseMove(50, 20));
    EXPECT_EQ(group->GetMouseControl(), a);
    group->SetFlag(true, kZRObjectFlagDisabled);
    m_log.clear();
    EXPECT_FALSE(group->MouseMove(20, 20));
    group->SetFlag(false, kZRObjectFlagDisabled);
    group->Close();
}

TEST_F(GroupEvents, AMemberThatLeavesIsForgotten)
{
    std::unique_ptr<ZRGroup> group = MakeGroup();
    ZRControl* a = Named(*group, 0);
    group->MouseMove(20, 20);
    ASSERT_EQ(group->GetMouseControl(), a);
    ASSERT_TRUE(group->MouseDown(1));
    group->RemoveControl(a);
    EXPECT_EQ(group->GetMouseControl(), nullptr);
    EXPECT_FALSE(group->HoldsPressFor(a));
    a->MouseUp(1, true);
    a->Close();
    delete a;
    // A deleted member is let go of as well.
    ZRControl* b = Named(*group, 0);
    group->MouseMove(120, 20);
    ASSERT_EQ(group->GetMouseControl(), b);
    group->RemoveControl(b);
    b->Close();
    delete b;
    EXPECT_EQ(group->GetMouseControl(), nullptr);
    EXPECT_FALSE(group->MouseDown(1));
    group->Close();
}

TEST_F(GroupEvents, TheFocusWalksTheMembersAndWrapsInATabGroup)
{
    std::unique_ptr<ZRGroup> group = MakeGroup();
    // The first member that takes the focus is where it goes when the group gets it.
    ASSERT_TRUE(group->CanFocusNext(true));
    group->FocusIn();
    EXPECT_EQ(m_log, "a:in ");
    EXPECT_TRUE(group->GetState(kZRObjectStateFocused));
    m_log.clear();
    EXPECT_TRUE(group->CanFocusNext(false));
    EXPECT_TRUE(group->CanFocusNext(false));
    // Into the nested group, then past the end: the focus leaves the group.
    EXPECT_TRUE(group->CanFocusNext(false));
    EXPECT_EQ(m_log, "a:out b:in b:out c:in c:out d:in ");
    m_log.clear();
    EXPECT_FALSE(group->CanFocusNext(false));
    EXPECT_EQ(m_log, "d:out ");
    group->FocusOut();
    group->FocusIn();
    EXPECT_EQ(m_log, "d:out d:in ");

    // As one tab stop, the arrows move round the members and wrap at either end.
    group->FocusOut();
    group->SetFlag(true, kZRGroupFlagTabGroupBehavior);
    m_log.clear();
    group->FocusIn();
    for (uint32_t key : {kKeyRight, kKeyRight, kKeyLeft, kKeyLeft})
        EXPECT_TRUE(group->KeyDown(kZREmptyString, key));
    EXPECT_EQ(m_log, "d:in d:out a:in a:out b:in b:out a:in a:out d:in ");
    EXPECT_TRUE(group->GetState(kZRObjectStateFocused));
    EXPECT_FALSE(group->CanFocusNext(false));

    // A click gives the focus to a member, nested or not, through the groups around it.
    m_log.clear();
    auto* inner = static_cast<ZRGroup*>(Named(*group, 3));
    group->FocusMember(Named(*group, 1));
    group->FocusMember(inner->GetControls());
    EXPECT_EQ(m_log, "d:out b:in b:out d:in ");
    group->FocusOut();
    group->FocusMember(Named(*group, 2));
    EXPECT_FALSE(group->GetState(kZRObjectStateFocused));
    group->FocusIn();
    EXPECT_EQ(m_log, "d:out b:in b:out d:in d:out c:in ");
    group->Close();
}

TEST_F(GroupEvents, RadioButtonsClickedInTurnLeaveOneHilited)
{
    struct Case {
        uint16_t look;
        bool radioBehavior;
    };
    const uint16_t look = ZRlookandfeel;
    for (Case k : {Case{2, true}, Case{5, true}, Case{5, false}}) {
        SCOPED_TRACE(testing::Message() << "look " << k.look << " radio " << k.radioBehavior);
        ZRlookandfeel = k.look;
        ZRGroup group;
        group.SetFlag(k.radioBehavior, kZRGroupFlagRadioBehavior);
        ZRButton* buttons[4];
        for (int i = 0; i < 4; ++i) {
            buttons[i] = new ZRButton();
            buttons[i]->SetStyle(i < 3 ? kZRButtonStyleRadio : kZRButtonStyleCheckbox);
            buttons[i]->SetFlag(true, kZRButtonFlagSharedHilite);
            buttons[i]->SetRect(ZRRectangle{int16_t(10 + 60 * i), 10, 50, 20});
            group.AddControl(buttons[i]);
        }
        buttons[3]->SetHilite(true);
        group.Open();
        for (ZRButton* button : buttons)
            button->Open();
        bool clicked[3] = {};
        for (int i : {0, 2, 1, 1}) {
            SCOPED_TRACE(i);
            clicked[i] = true;
            ASSERT_TRUE(group.MouseMove(int16_t(20 + 60 * i), 15));
            ASSERT_TRUE(group.MouseDown(1));
            ASSERT_TRUE(group.MouseUp(1, false));
            // Without radio behaviour every button clicked stays hilited.
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(buttons[j]->GetHilite(0), k.radioBehavior ? j == i : clicked[j]);
            // The check box is no radio button.
            EXPECT_TRUE(buttons[3]->GetHilite(0));
        }
        // Hilited by script, a radio button takes the hilite off the others too.
        if (k.radioBehavior) {
            buttons[2]->SetHiliteProperty(0, 1);
            EXPECT_FALSE(buttons[1]->GetHilite(0));
            EXPECT_TRUE(buttons[2]->GetHilite(0));
        }
        group.MouseLeave();
        for (ZRButton* button : buttons)
            button->Close();
        group.Close();
    }
    ZRlookandfeel = look;
}

TEST_F(GroupEvents, ANewGroupIsTransparentBorderlessAndRadio)
{
    ZRGroup group;
    EXPECT_FALSE(group.GetFlag(kZRObjectFlagShowBorder));
    EXPECT_FALSE(group.GetFlag(kZRObjectFlagOpaque));
    EXPECT_TRUE(group.GetFlag(kZRGroupFlagRadioBehavior));
    EXPECT_TRUE(group.GetFlag(kZRObjectFlagTraversalOn));
}

TEST_F(GroupEvents, CopiesOfFieldsAndGroupsKeepNoScrollbarIds)
{
    ZRGroup group;
    group.SetFlag(true, kZRObjectFlagLockLocation);
    group.SetScrollbarProperty(false, true);
    ZRField field;
    field.SetScrollbarProperty(true, true);
    ZRScrollbar* bars[] = {group.GetVScrollbar(), field.GetHScrollbar()};
    for (ZRScrollbar* bar : bars) {
        ASSERT_NE(bar, nullptr);
        bar->SetId(77);
    }
    std::unique_ptr<ZRGroup> groupCopy(static_cast<ZRGroup*>(group.Clone()));
    std::unique_ptr<ZRField> fieldCopy(static_cast<ZRField*>(field.Clone()));
    for (ZRScrollbar* copy : {groupCopy->GetVScrollbar(), fieldCopy->GetHScrollbar()}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->GetId(), 77u);
    }
    // A control read back from a record (pasted) has its ids cleared, its scrollbars' too.
    group.ClearIds();
    field.ClearIds();
    for (ZRScrollbar* bar : bars)
        EXPECT_EQ(bar->GetId(), 0u);
    // Turned off and on again, a scrollbar is made anew and no press of the old one is left.
    field.SetState(true, kZRControlStateHScrollbarPress);
    field.SetScrollbarProperty(true, false);
    EXPECT_EQ(field.GetHScrollbar(), nullptr);
    EXPECT_FALSE(field.GetState(kZRControlStateHScrollbarPress));
    EXPECT_FALSE(field.GetFlag(kZRControlFlagHScrollbar));
}

}  // namespace
