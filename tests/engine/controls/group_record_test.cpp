// A group's place among cards as its record keeps it: a background reads back as one whatever
// its maker set before reading, each group is written as it reads back so that saving again gives
// the same bytes, and a member taken out leads to the stack rather than to the group.
#include <gtest/gtest.h>

#include <memory>

#include "controls/field.h"
#include "controls/group.h"
#include "engine/objects/object_fixture.h"
#include "engine/objects/stack_file_fixture.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "storage/stack_file.h"

namespace {

class GroupRecord : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
    }
    void TearDown() override
    {
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }
};

TEST_F(GroupRecord, WhatIsReadBackIsWhatIsWritten)
{
    constexpr uint32_t kVersion = 8100;
    struct Case {
        const char* what;
        uint32_t flags;  // card group and shared bits of the group written
        bool nested;
        uint32_t readBack;
    };
    const uint32_t card = kZRGroupFlagCardGroup;
    const uint32_t shared = kZRGroupFlagShared;
    for (const Case& c :
         {Case{"card group", card, false, card}, Case{"shared background", shared, false, shared},
          Case{"background no longer shared", 0, false, shared}, Case{"nested background", shared, true, card}}) {
        SCOPED_TRACE(c.what);
        auto outer = std::make_unique<ZRGroup>();
        auto* group = new ZRGroup();
        group->SetFlag(false, card | shared);
        group->SetFlag(true, c.flags);
        group->AddControl(new ZRField());
        ZRGroup* written = group;
        if (c.nested) {
            outer->SetFlag(true, card);
            outer->AddControl(group);
            written = outer.get();
        } else {
            outer.reset(group);
        }
        const std::vector<uint8_t> record = SavedRecord(*written, kVersion);
        // Writing leaves the group as it was.
        EXPECT_EQ(group->GetFlags() & (card | shared), c.flags);

        auto loaded = std::make_unique<ZRGroup>();
        // Whatever its maker set, the record decides.
        loaded->SetFlag(true, card);
        ASSERT_EQ(LoadedRecord(*loaded, record, kVersion), kZRIOStatusNormal);
        ZRObject* read = c.nested ? loaded->GetControls() : loaded.get();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetFlags() & (card | shared), c.readBack);
        EXPECT_EQ(SavedRecord(*loaded, kVersion), record);
    }
}

TEST_F(GroupRecord, AMemberTakenOutLeadsToTheStack)
{
    auto stack = std::make_unique<ZRStack>();
    auto group = std::make_unique<ZRGroup>();
    group->SetParent(stack.get());
    auto* field = new ZRField();
    group->AddControl(field);
    group->Open();
    EXPECT_EQ(field->GetOpenCount(), 1u);
    group->RemoveControl(field);
    std::unique_ptr<ZRField> removed(field);
    EXPECT_EQ(field->GetParent(), stack.get());
    EXPECT_EQ(field->GetOpenCount(), 0u);
    EXPECT_EQ(group->GetControls(), nullptr);
    group->Close();
}

}  // namespace
