// Groups that scroll: a group with its location locked keeps its rectangle and moves its members
// by the scroll offsets, which stay inside the content unless unbounded without a scrollbar; its
// own scrollbars run along its edges, overlapping by one pixel, follow the offsets and move them;
// a group that follows its members grows by their strips; and a group's record keeps its
// scrollbars apart from its members.
#include <gtest/gtest.h>

#include <memory>

#include "controls/field.h"
#include "controls/group.h"
#include "controls/scrollbar.h"
#include "engine/objects/object_fixture.h"
#include "engine/objects/stack_file_fixture.h"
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
