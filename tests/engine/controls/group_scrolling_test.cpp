// Groups that scroll: a group with its location locked keeps its rectangle and moves its members
// by the scroll offsets, which stay inside the content unless unbounded without a scrollbar; its
// own scrollbars run along its edges, overlapping by one pixel, follow the offsets and move them;
// a group that follows its members grows by their strips; and a group's record keeps its
// scrollbars apart from its members.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controls/field.h"
#include "controls/group.h"
#include "controls/scrollbar.h"
#include "engine/objects/object_fixture.h"
#include "engine/objects/stack_file_fixture.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "objects/property_table.h"
#include "objects/text_style.h"
#include "runtime/font.h"
#include "runtime/engine_names.h"
#include "storage/stack_file.h"

namespace {

class GroupScrolling : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        m_group = std::make_unique<ZRGroup>();
        m_group->SetFlag(false, kZRObjectFlagShowBorder | kZRGroupFlagShowName);
        // Without margins the content is exactly where the members are.
        m_group->SetMargins(ZRControlMargins{0, 0, 0, 0});
        m_group->SetRect(ZRRectangle{0, 0, 200, 100});
        m_group->SetFlag(true, kZRObjectFlagLockLocation);
        m_left = Member(ZRRectangle{0, 0, 50, 50});
        Member(ZRRectangle{350, 250, 50, 50});
        m_group->Open();
    }
    void TearDown() override
    {
        m_group->Close();
        m_group.reset();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }
    ZRControl* Member(const ZRRectangle& rect)
    {
        auto* field = new ZRField();
        field->SetRect(rect);
        m_group->AddControl(field);
        return field;
    }

    std::unique_ptr<ZRGroup> m_group;
    ZRControl* m_left = nullptr;
};

TEST_F(GroupScrolling, ALockedGroupKeepsItsRectangleAndScrollsItsMembersWithinTheContent)
{
    EXPECT_EQ(m_group->GetRect(), (ZRRectangle{0, 0, 200, 100}));
    EXPECT_EQ(m_group->GetBoundsRect(), (ZRRectangle{0, 0, 400, 300}));
    struct Case {
        int32_t set, kept;
    };
    // Content 400 wide in a viewport of 200: offsets from 0 to 200.
    for (Case c : {Case{50, 50}, Case{500, 200}, Case{-20, 0}, Case{120, 120}}) {
        SCOPED_TRACE(c.set);
        m_group->HScroll(c.set - m_group->GetHScroll());
        EXPECT_EQ(m_group->GetHScroll(), c.kept);
        EXPECT_EQ(m_left->GetRect().x, -c.kept);
        EXPECT_EQ(m_group->GetRect(), (ZRRectangle{0, 0, 200, 100}));
    }
    m_group->VScroll(1000);
    EXPECT_EQ(m_group->GetVScroll(), 200);
    EXPECT_EQ(m_left->GetRect().y, -200);

    // Unbounded without a scrollbar: any offset, until bounded again.
    m_group->SetFlag(true, kZRGroupFlagUnboundedHScroll);
    m_group->HScroll(-500 - m_group->GetHScroll());
    EXPECT_EQ(m_group->GetHScroll(), -500);
    EXPECT_EQ(m_left->GetRect().x, 500);
    m_group->SetFlag(false, kZRGroupFlagUnboundedHScroll);
    m_group->HScroll(0);
    EXPECT_EQ(m_group->GetHScroll(), 0);
    EXPECT_EQ(m_left->GetRect().x, 0);
}

TEST_F(GroupScrolling, GrowingFromTheFarEdgesBringsTheOffsetsBackInsideTheContent)
{
    m_group->HScroll(1000);
    m_group->VScroll(1000);
    ASSERT_EQ(m_group->GetHScroll(), 200);
    ASSERT_EQ(m_group->GetVScroll(), 200);
    // 300 of 400 wide and 250 of 300 high now show: at most 100 and 50 are left to scroll.
    m_group->SetRect(ZRRectangle{0, 0, 300, 250});
    EXPECT_EQ(m_group->GetHScroll(), 100);
    EXPECT_EQ(m_group->GetVScroll(), 50);
    EXPECT_EQ(m_left->GetRect().x, -100);
    EXPECT_EQ(m_left->GetRect().y, -50);
    // Moved as a whole, it keeps its offsets and takes its members along.
    m_group->SetRect(ZRRectangle{10, 20, 300, 250});
    EXPECT_EQ(m_group->GetHScroll(), 100);
    EXPECT_EQ(m_left->GetRect().x, -90);
    // Shrunk again, the offsets stay where they are: the content still reaches past them.
    m_group->SetRect(ZRRectangle{10, 20, 200, 100});
    EXPECT_EQ(m_group->GetHScroll(), 100);
    EXPECT_EQ(m_group->GetVScroll(), 50);
}

TEST_F(GroupScrolling, ANearEdgeDraggedByItsHandleLeavesTheMembersWhereTheyAreSeen)
{
    m_group->SetScrollbarProperty(true, true);
    m_group->SetScrollbarProperty(false, true);
    m_group->HScroll(50);
    m_group->VScroll(40);
    ASSERT_EQ(m_left->GetRect(), (ZRRectangle{-50, -40, 50, 50}));
    struct Case {
        uint32_t edges;
        ZRRectangle rect;
        int32_t hScroll, vScroll;
    };
    // The left handle in by 30, the top handle in by 20, then both out again by 10: the members
    // stay, the offsets follow the edges, and the scrollbars lie along the new edges.
    for (Case c : {Case{kZRControlStateLeftEdge, {30, 0, 170, 100}, 80, 40},
                   Case{kZRControlStateTopEdge, {30, 20, 170, 80}, 80, 60},
                   Case{kZRControlStateLeftEdge | kZRControlStateTopEdge, {20, 10, 180, 90}, 70, 50}}) {
        SCOPED_TRACE(c.edges);
        m_group->SetState(true, c.edges);
        m_group->SetRect(c.rect);
        m_group->SetState(false, c.edges);
        EXPECT_EQ(m_group->GetRect(), c.rect);
        EXPECT_EQ(m_left->GetRect(), (ZRRectangle{-50, -40, 50, 50}));
        EXPECT_EQ(m_group->GetHScroll(), c.hScroll);
        EXPECT_EQ(m_group->GetVScroll(), c.vScroll);
        EXPECT_EQ(m_group->GetVScrollbar()->GetRect().x, c.rect.x + c.rect.width - 20);
        EXPECT_EQ(m_group->GetHScrollbar()->GetRect().x, c.rect.x);
    }
    // Only the near edges moved by script, the far ones kept: the members stay as well.
    m_group->SetRect(ZRRectangle{0, 0, 200, 100});
    EXPECT_EQ(m_left->GetRect(), (ZRRectangle{-50, -40, 50, 50}));
    EXPECT_EQ(m_group->GetHScroll(), 50);
    EXPECT_EQ(m_group->GetVScroll(), 40);
    // Moved as a whole, the members come along.
    m_group->SetRect(ZRRectangle{10, 10, 200, 100});
    EXPECT_EQ(m_left->GetRect(), (ZRRectangle{-40, -30, 50, 50}));
}

TEST_F(GroupScrolling, ScrollbarsRunAlongTheEdgesAndFollowTheOffsets)
{
    m_group->SetScrollbarProperty(true, true);
    m_group->SetScrollbarProperty(false, true);
    ZRScrollbar* h = m_group->GetHScrollbar();
    ZRScrollbar* v = m_group->GetVScrollbar();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(h->GetRect(), (ZRRectangle{0, 80, 181, 20}));
    EXPECT_EQ(v->GetRect(), (ZRRectangle{180, 0, 20, 81}));
    // The viewport gives up the strips: 180 wide of 400.
    EXPECT_EQ(h->GetEndValue(), 400);
    EXPECT_EQ(h->GetThumbSize(), 180);

    m_group->HScroll(60);
    EXPECT_EQ(h->GetThumbPosition(), 60);
    v->SetValue(90, nullptr);
    m_group->ReadScrollbars();
    EXPECT_EQ(m_group->GetVScroll(), 90);
    EXPECT_EQ(m_left->GetRect().y, -90);

    // A group that follows its members (with its margins of 4) grows by the strips.
    ZRGroup plain;
    plain.SetFlag(false, kZRObjectFlagShowBorder);
    auto* member = new ZRField();
    member->SetRect(ZRRectangle{10, 10, 100, 40});
    plain.AddControl(member);
    EXPECT_EQ(plain.GetRect(), (ZRRectangle{6, 6, 108, 48}));
    plain.SetScrollbarProperty(false, true);
    EXPECT_EQ(plain.GetRect(), (ZRRectangle{6, 6, 128, 48}));
    plain.SetScrollbarProperty(false, false);
    EXPECT_EQ(plain.GetRect(), (ZRRectangle{6, 6, 108, 48}));
    EXPECT_EQ(plain.GetVScrollbar(), nullptr);
}

// With fonts, for the label strip.
class GroupLabelStrip : public GroupScrolling {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZRGInitialize());
        GroupScrolling::SetUp();
        ZRAutoRef<ZRNameRef> font;
        ASSERT_TRUE(ZRNameCreate(ZRSTR("DejaVu Sans"), font.Out()));
        m_group->SetTextFont(font.Get());
        m_group->SetTextSize(12);
    }
    void TearDown() override
    {
        GroupScrolling::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }
};

TEST_F(GroupLabelStrip, TheVerticalScrollbarStartsHalfwayDownTheLabelStripAndTheThumbLeavesItsAscentOut)
{
    m_group->SetScrollbarProperty(true, true);
    m_group->SetScrollbarProperty(false, true);
    ZRScrollbar* h = m_group->GetHScrollbar();
    ZRScrollbar* v = m_group->GetVScrollbar();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    ZRRectangle32 box{};
    ASSERT_TRUE(m_group->MeasureText(kZREmptyString, false, &box));
    const int32_t ascent = -box.y, half = box.height / 2;
    ASSERT_GT(ascent, 0);
    ASSERT_GT(half, 0);
    struct Case {
        bool showName, showBorder;
    };
    for (Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.showName << c.showBorder);
        m_group->SetFlag(c.showName, kZRGroupFlagShowName);
        m_group->SetFlag(c.showBorder, kZRObjectFlagShowBorder);
        m_group->ComputeBounds();
        // The rectangle stays; the border (2) and half the label strip come off the top.
        EXPECT_EQ(m_group->GetRect(), (ZRRectangle{0, 0, 200, 100}));
        const int32_t border = c.showBorder ? m_group->GetBorderWidth() : 0;
        const int32_t top = border + (c.showName ? half : 0);
        EXPECT_EQ(v->GetRect(),
                  (ZRRectangle{int16_t(200 - border - 20), int16_t(top), 20, uint16_t(100 - border - top - 20 + 1)}));
        EXPECT_EQ(h->GetRect(),
                  (ZRRectangle{int16_t(border), int16_t(100 - border - 20), uint16_t(200 - 2 * border - 20 + 1), 20}));
        // A page is what the viewport shows below the label's ascent, border or not.
        EXPECT_EQ(v->GetThumbSize(), 100 - 20 - (c.showName ? ascent : 0));
        EXPECT_EQ(h->GetThumbSize(), 180);
    }

    // The scroll range follows: the content's last pixel row can still be scrolled into view.
    m_group->SetFlag(true, kZRGroupFlagShowName);
    m_group->ComputeBounds();
    m_group->VScroll(1000);
    EXPECT_EQ(m_group->GetVScroll(), 300 - m_group->GetContentRect().height);
    EXPECT_EQ(v->GetThumbPosition(), m_group->GetVScroll());
}

TEST_F(GroupLabelStrip, TheTextFontSizeAndStyleFitTheGroupToItsLabelStripAtOnce)
{
    ZRGroup plain;
    plain.SetFlag(false, kZRObjectFlagShowBorder);
    plain.SetMargins(ZRControlMargins{0, 0, 0, 0});
    auto* member = new ZRField();
    member->SetRect(ZRRectangle{10, 50, 100, 40});
    plain.AddControl(member);
    ASSERT_EQ(plain.GetRect(), (ZRRectangle{10, 50, 100, 40}));
    ZRExecContext context;
    const uint32_t size = 30;
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"textFont", [&] { plain.SetTextFontProperty(context, 0, ZRSTR("Liberation Serif")); }},
        {"textSize", [&] { plain.SetTextSizeProperty(context, 0, &size); }},
        {"textStyle", [&] { plain.SetTextStyleProperty(context, 0, kZRTextStyleBold); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag alone leaves the rectangle as it was; the text setter fits it.
        plain.SetFlag(false, kZRGroupFlagShowName);
        plain.ComputeBounds();
        plain.SetFlag(true, kZRGroupFlagShowName);
        ASSERT_EQ(plain.GetRect(), (ZRRectangle{10, 50, 100, 40}));
        c.set();
        ZRRectangle32 box{};
        ASSERT_TRUE(plain.MeasureText(kZREmptyString, false, &box));
        const int32_t strip = box.height - int32_t(plain.GetBorderWidth());
        EXPECT_EQ(plain.GetRect(), (ZRRectangle{10, int16_t(50 - strip), 100, uint16_t(40 + strip)}));
    }
}

TEST_F(GroupScrolling, RecordsAndCopiesKeepTheScrollbarsApartFromTheMembers)
{
    m_group->SetScrollbarProperty(false, true);
    m_group->SetScrollbarProperty(true, true);
    // A card's own group: a background would come back marked shared.
    m_group->SetFlag(true, kZRGroupFlagCardGroup);
    for (uint32_t version : {2400u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> record = SavedRecord(*m_group, version);
        auto loaded = std::make_unique<ZRGroup>();
        ASSERT_EQ(LoadedRecord(*loaded, record, version), kZRIOStatusNormal);
        ASSERT_NE(loaded->GetVScrollbar(), nullptr);
        ASSERT_NE(loaded->GetHScrollbar(), nullptr);
        EXPECT_EQ(loaded->GetVScrollbar()->GetRect(), m_group->GetVScrollbar()->GetRect());
        uint32_t count = 0;
        loaded->CountOfType(kZRObjectTypeScrollbar, nullptr, &count);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(SavedRecord(*loaded, version), record);
    }
    std::unique_ptr<ZRGroup> copy(static_cast<ZRGroup*>(m_group->Clone()));
    ASSERT_NE(copy->GetHScrollbar(), nullptr);
    EXPECT_EQ(copy->GetHScrollbar()->GetParent(), copy.get());
    EXPECT_EQ(copy->GetHScrollbar()->GetRect(), m_group->GetHScrollbar()->GetRect());
}

}  // namespace
