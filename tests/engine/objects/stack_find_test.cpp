// Finding objects from a stack (ids before names, the family, every loaded stack), backgrounds
// edited in place and groups taken apart, clips, and the stack-file list with its paths.
#include <gtest/gtest.h>

#include <string>

#include "controls/group.h"
#include "exec/error_list.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "stack_fixture.h"

namespace {

// Exercises object lookup, group editing, ungrouping, clips and file path resolution on stacks
// built in memory. The tests assemble stacks, cards and controls through the shared fixture, add
// groups with chosen member ids through NewGroup, then compare returned pointers with the objects
// they made. Editing a group swaps what the stack reports as its controls and current card, so
// those tests also check that stopping brings the real ones back. Tests that open a stack close it
// until its open count is zero before they end.
class StackFind : public StackTest {
protected:
    // Ids come from the caller and are not checked for clashes, which lets a test put an id
    // already in use inside a group. The first id listed becomes the head of the member ring, so
    // {1061, 1062} makes GetControls() return 1061.
    ZRGroup* NewGroup(ZRStack* stack, uint32_t id, std::initializer_list<uint32_t> memberIds)
    {
        auto* group = new ZRGroup();
        group->SetId(id);
        group->SetParent(stack);
        // AppendTo updates this head pointer, so it has to start as null; an empty id list would
        // pass null on to SetControls.
        ZRControl* members = nullptr;
        for (uint32_t memberId : memberIds) {
            auto* member = new TestControl(kZRObjectTypeButton);
            member->SetId(memberId);
            // The left edge is the last two digits of the id, so 1061 sits at 61 and 1092 at 92,
            // and members with neighbouring ids do not share a position.
            member->SetRect(ZRRectangle{int16_t(memberId % 100), 10, 20, 20});
            member->AppendTo(members);
        }
        group->SetControls(members);
        stack->AddControl(group);
        return group;
    }
};

std::string Text(ZRStringRef string)
{
    uint32_t length;
    // The length is passed on explicitly, so the copy does not depend on a terminating zero.
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(text, length);
}

}  // namespace

TEST_F(StackFind, AWholeNumberIsTriedAsAnIdBeforeAnyName)
{
    ZRStack* stack = NewMainStack("Main", 1);
    TestControl* byId = NewControl(stack, kZRObjectTypeButton, 1003, "x");
    // This control's name is the other one's id, so the two readings of "1003" give different
    // answers.
    TestControl* byName = NewControl(stack, kZRObjectTypeButton, 1010, "1003");
    EXPECT_EQ(stack->FindObject(kZRObjectTypeButton, ZRSTR("1003")), byId);
    // Spelling out the type and quoting the number forces the name reading, even while an object
    // with id 1003 exists.
    EXPECT_EQ(stack->FindObject(kZRObjectTypeButton, ZRSTR("button \"1003\"")), byName);
    // Without an object of that id the name decides.
    byId->SetId(1004);
    // The earlier lookup may have left 1003 cached for byId, whose id has just changed, so the
    // cache is dropped before asking again.
    stack->FreeIdCache();
    EXPECT_EQ(stack->FindObject(kZRObjectTypeButton, ZRSTR("1003")), byName);
}

TEST_F(StackFind, ObjectsAreSoughtInTheFamilyThenInEveryLoadedStack)
{
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* sub = NewSubstack(main, "Sub");
    ZRStack* other = NewMainStack("Other", 1);
    TestControl* inSub = NewControl(sub, kZRObjectTypeField, 1020, "notes");
    TestControl* inOther = NewControl(other, kZRObjectTypeField, 1030, "elsewhere");
    EXPECT_EQ(main->FindObject(kZRObjectTypeField, ZRSTR("notes")), inSub);
    EXPECT_EQ(main->FindObject(kZRObjectTypeField, ZRSTR("1020")), inSub);
    // The search starts in a substack here and still reaches a control of an unrelated main stack.
    EXPECT_EQ(sub->FindObject(kZRObjectTypeField, ZRSTR("elsewhere")), inOther);
    EXPECT_EQ(main->FindObject(kZRObjectTypeField, ZRSTR("1030")), inOther);
    // The type asked for filters the match: "notes" is a field, so a button search misses it while
    // the any-control search on the next line finds it.
    EXPECT_EQ(main->FindObject(kZRObjectTypeButton, ZRSTR("notes")), nullptr);
    EXPECT_EQ(main->FindObject(kZRObjectTypeAnyControl, ZRSTR("notes")), inSub);
    EXPECT_EQ(main->GetObjectOfKindById(kZRObjectTypeField, 0), nullptr);

    // A stack answers to its alternate id both within its family and from another main stack; an
    // id of 0 finds nothing.
    sub->SetAltId(5);
    EXPECT_EQ(main->FindStackById(5), sub);
    EXPECT_EQ(other->FindStackById(5), sub);
    EXPECT_EQ(main->FindStackById(0), nullptr);
}

TEST_F(StackFind, ClipsAreFoundByNumberNameAndId)
{
    ZRStack* stack = NewMainStack("Main", 1);
    auto* beep = new TestObject(kZRObjectTypeAudioClip);
    ASSERT_TRUE(beep->SetNameFromCString("beep"));
    auto* ring = new TestObject(kZRObjectTypeAudioClip);
    ASSERT_TRUE(ring->SetNameFromCString("ring"));
    stack->AddAudioClip(beep);
    stack->AddAudioClip(ring);
    EXPECT_EQ(beep->GetParent(), stack);
    // Clips get their ids as they are added, one after the other, so the order of the two
    // AddAudioClip calls matters here.
    EXPECT_EQ(ring->GetId(), beep->GetId() + 1);
    struct Case {
        uint32_t selector;
        const char* text;
        ZRObject* expected;
    };
    // Numbers count from 1: with two clips "2" is ring, while "0" and "3" fall outside the range
    // and give null. Text that is no number is matched as a name.
    const Case cases[] = {
        {kZRSelectorByExpression, "2", ring},   {kZRSelectorByExpression, "0", nullptr},
        {kZRSelectorByExpression, "3", nullptr}, {kZRSelectorByExpression, "beep", beep},
        {kZRSelectorLast, nullptr, ring},        {kZRSelectorFirst, nullptr, beep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selector << " " << (c.text != nullptr ? c.text : ""));
        EXPECT_EQ(stack->GetClip(c.selector, c.text != nullptr ? ZRSTR(c.text) : nullptr, kZRObjectTypeAudioClip),
                  c.expected);
    }
    EXPECT_EQ(stack->FindClipById(kZRObjectTypeAudioClip, ring->GetId()), ring);
    // Clips of the other type are not counted, so asking for the first video clip gives null
    // although audio clips exist.
    EXPECT_EQ(stack->GetClip(kZRSelectorFirst, nullptr, kZRObjectTypeVideoClip), nullptr);
    // The clip is taken out of the stack before it is deleted, so the stack keeps no pointer to
    // it, and ring moves up to first place.
    stack->RemoveAudioClip(beep);
    delete beep;
    EXPECT_EQ(stack->GetClip(kZRSelectorFirst, nullptr, kZRObjectTypeAudioClip), ring);
}

TEST_F(StackFind, UngroupingRenumbersAMemberWhoseIdIsTaken)
{
    ZRStack* stack = NewMainStack("Main", 1);
    TestControl* first = NewControl(stack, kZRObjectTypeButton, 1050, "first");
    // Member 1050 clashes with the button made just above, while 1061 is free and must keep its
    // id.
    ZRGroup* group = NewGroup(stack, 1060, {1061, 1050});
    TestControl* last = NewControl(stack, kZRObjectTypeButton, 1070, "last");
    // Ungrouping works on a group the current card holds; the next test shows the refusal when it
    // does not.
    stack->GetCurrentCard()->AddObject(group);
    // A new id is the stack's own id raised by one, so this value predicts the id the clashing
    // member receives.
    uint32_t before = stack->GetId();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(stack->UngroupObject(group));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ERROR: found duplicate id 1050\n");
    EXPECT_EQ(stack->GetId(), before + 1);
    // The members took the group's place; the clashing one has the new id.
    std::string order;
    // The comma operator makes the callback append the id and then return true, which keeps the
    // walk going through the whole ring.
    ZRRingForEach(stack->GetControls(), [&](ZRControl* control) {
        return order += std::to_string(control->GetId()) + " ", true;
    });
    EXPECT_EQ(order, "1050 1061 " + std::to_string(before + 1) + " 1070 ");
    // The emptied group is not destroyed but kept in ZRsavedgroups, still with the stack as its
    // parent.
    EXPECT_EQ(ZRsavedgroups, group);
    EXPECT_EQ(group->GetParent(), stack);
    EXPECT_FALSE(stack->GetCurrentCard()->HoldsGroup(1060));
    (void)first;
    (void)last;
    // The global is reset before the delete, so it does not go on pointing at a freed group.
    ZRsavedgroups = nullptr;
    delete group;
}

TEST_F(StackFind, UngroupingAGroupTheCurrentCardDoesNotHoldChangesNothing)
{
    ZRStack* stack = NewMainStack("Main", 2);
    ZRGroup* group = NewGroup(stack, 1060, {1061, 1062});
    // With two cards, the group goes on the second one while the first is current, so the
    // ungrouping must be refused with members, ring and saved groups untouched.
    stack->GetCurrentCard()->Next<ZRCard>()->AddObject(group);
    EXPECT_FALSE(stack->UngroupObject(group));
    ASSERT_NE(group->GetControls(), nullptr);
    EXPECT_EQ(group->GetControls()->GetId(), 1061u);
    EXPECT_EQ(stack->GetControls(), group);
    EXPECT_TRUE(group->IsAlone());
    EXPECT_EQ(ZRsavedgroups, nullptr);
}

TEST_F(StackFind, WhileABackgroundIsEditedControlsOutsideItAreFoundById)
{
    ZRStack* stack = NewMainStack("Main", 2);
    ZRCard* current = stack->GetCurrentCard();
    TestControl* outside = NewControl(stack, kZRObjectTypeButton, 1080, "outside");
    ZRGroup* group = NewGroup(stack, 1090, {1091, 1092});
    stack->Open();
    ASSERT_TRUE(stack->StartEditingGroup(group));
    EXPECT_EQ(stack->GetEditedGroup(), group);
    // During editing the current card is a different object that carries the real card's id, so
    // comparing ids alone would not tell them apart.
    ASSERT_NE(stack->GetCurrentCard(), current);
    EXPECT_EQ(stack->GetCurrentCard()->GetId(), current->GetId());
    EXPECT_EQ(Text(stack->GetCurrentCard()->GetStoredScript()).substr(0, 31), "This is not the card script, an");
    // The outside button has left the controls being shown, yet a lookup by id must still reach it
    // as well as the group's own members.
    EXPECT_EQ(stack->GetObjectById(kZRObjectTypeButton, 1080, false), outside);
    EXPECT_NE(stack->GetObjectById(kZRObjectTypeButton, 1091, false), nullptr);
    // Card lookups see the real cards, and step from the real current card.
    EXPECT_EQ(stack->GetChildCard(kZRSelectorLast, nullptr, kZRObjectTypeCard)->GetName(),
              current->Next<ZRCard>()->GetName());
    EXPECT_EQ(stack->GetChildCard(kZRSelectorNext, nullptr, kZRObjectTypeCard), current->Next<ZRCard>());
    EXPECT_EQ(stack->GetChildCard(kZRSelectorPrevious, nullptr, kZRObjectTypeCard), current->Previous<ZRCard>());
    // Counting up to the card being shown gives the real card's position, 1 of 2.
    uint32_t number = 0;
    stack->CountChildren(kZRObjectTypeCard, stack->GetCurrentCard(), &number);
    EXPECT_EQ(number, 1u);
    EXPECT_FALSE(stack->CanDelete(false));
    // Drops any errors the refused deletion recorded, so they do not carry over into the later
    // steps.
    ZRErrorListClear(&ZRexecerrors);
    // Renumbering moves a real card within the real ring; the card shown stays alone.
    ZRCard* second = current->Next<ZRCard>();
    // The real ring goes from current, second to second, current. The following call passes the
    // card being shown, which stands at number 2 in place of the real current card.
    stack->SetCardNumber(second, 1);
    stack->SetCardNumber(stack->GetCurrentCard(), 2);
    EXPECT_TRUE(stack->GetCurrentCard()->IsAlone());
    EXPECT_EQ(stack->GetChildCard(kZRSelectorFirst, nullptr, kZRObjectTypeCard), second);

    stack->StopEditingGroup();
    // The renumbering done during editing survives the end of it, and the original card object is
    // current again.
    EXPECT_EQ(stack->GetCards(), second);
    EXPECT_EQ(stack->GetEditedGroup(), nullptr);
    EXPECT_EQ(stack->GetCurrentCard(), current);
    ASSERT_NE(group->GetControls(), nullptr);
    EXPECT_EQ(group->GetControls()->GetId(), 1091u);
    EXPECT_EQ(group->GetControls()->GetParent(), group);
    EXPECT_EQ(stack->GetControls(), outside);
    while (stack->GetOpenCount() > 0)
        stack->Close();
}

TEST_F(StackFind, WhileABackgroundIsEditedTheNextBackgroundFollowsTheRealCardsFirst)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRGroup* first = NewGroup(stack, 1090, {1091});
    ZRGroup* second = NewGroup(stack, 1095, {1096});
    stack->GetCurrentCard()->AddObject(first);
    stack->GetCurrentCard()->AddObject(second);
    stack->Open();
    ASSERT_TRUE(stack->StartEditingGroup(first));
    EXPECT_EQ(stack->GetBackground(kZRSelectorThis, nullptr, kZRObjectTypeGroup), first);
    EXPECT_EQ(stack->GetBackground(kZRSelectorNext, nullptr, kZRObjectTypeGroup), second);
    // Only two backgrounds exist, so stepping back from the first wraps round to the second, the
    // same answer as stepping forward.
    EXPECT_EQ(stack->GetBackground(kZRSelectorPrevious, nullptr, kZRObjectTypeGroup), second);
    stack->StopEditingGroup();
    while (stack->GetOpenCount() > 0)
        stack->Close();
}

TEST_F(StackFind, EditingABackgroundOfAStackWithoutCardsLeavesNoCardToStepTo)
{
    ZRStack* stack = NewMainStack("Main");
    ZRGroup* group = NewGroup(stack, 1090, {1091});
    stack->Open();
    ASSERT_TRUE(stack->StartEditingGroup(group));
    // Editing can start without any card, but there is no real card to step from, so both
    // directions must give null and not the card being shown.
    for (uint32_t selector : {kZRSelectorNext, kZRSelectorPrevious}) {
        SCOPED_TRACE(selector);
        EXPECT_EQ(stack->GetChildCard(selector, nullptr, kZRObjectTypeCard), nullptr);
    }
    stack->StopEditingGroup();
    while (stack->GetOpenCount() > 0)
        stack->Close();
}

TEST_F(StackFind, StackFilesResolveAgainstTheStacksOwnFolder)
{
    ZRStack* stack = NewMainStack("Main");
    // Entries are split by newlines, and name from path by a comma. An entry with an empty path or
    // without a comma is dropped, so two of the four remain.
    ASSERT_TRUE(stack->SetStackFiles(ZRSTR("Lib,lib/lib.zr\nSkipped,\nAbs,/opt/abs.zr\nno comma")));
    EXPECT_TRUE(stack->GetFlag(kZRStackFlagHasStackFiles));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(stack->GetStackFiles(text.Out()));
    EXPECT_EQ(Text(text.Get()), "Lib,lib/lib.zr\nAbs,/opt/abs.zr");
    struct Case {
        const char* fileName;
        const char* name;
        const char* expected;
    };
    // A relative path is joined to the folder of the stack's file, so lib/lib.zr becomes
    // /home/u/lib/lib.zr; with no file name it stays relative. Absolute paths are kept, names
    // match without regard to case, and an unknown name succeeds with empty text.
    static constexpr Case kCases[] = {
        {"", "Lib", "lib/lib.zr"},
        {"/home/u/main.zr", "lib", "/home/u/lib/lib.zr"},
        {"/home/u/main.zr", "Abs", "/opt/abs.zr"},
        {"/home/u/main.zr", "Skipped", ""},
        {"/home/u/main.zr", "Missing", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.fileName << " " << c.name);
        ASSERT_TRUE(stack->SetFileName(ZRSTR(c.fileName)));
        ZRAutoRef<ZRStringRef> path;
        ASSERT_TRUE(stack->ResolveStackFile(ZRSTR(c.name), path.Out()));
        EXPECT_EQ(Text(path.Get()), c.expected);
    }
    // Text without a single usable entry empties the list, and the flag goes with it.
    ASSERT_TRUE(stack->SetStackFiles(ZRSTR("nothing here")));
    EXPECT_FALSE(stack->GetFlag(kZRStackFlagHasStackFiles));
}

TEST_F(StackFind, FilePathsAreTakenFromTheStacksFolder)
{
    ZRStack* stack = NewMainStack("Main");
    ZRStack* sub = NewSubstack(stack, "Sub");
    ZRAutoRef<ZRStringRef> path;
    EXPECT_FALSE(stack->ResolveFilePath(ZRSTR("data.txt"), path.Out()));  // no file yet
    ASSERT_TRUE(stack->SetFileName(ZRSTR("/srv/app/main.zr")));
    struct Case {
        ZRStack* from;
        const char* path;
        const char* expected;
    };
    // A leading "./" is removed before joining, and a substack, which has no file name of its own
    // here, uses its main stack's folder.
    const Case cases[] = {
        {stack, "data.txt", "/srv/app/data.txt"},
        {stack, "./data.txt", "/srv/app/data.txt"},
        {sub, "img/a.png", "/srv/app/img/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(c.from->ResolveFilePath(ZRSTR(c.path), path.Out()));
        EXPECT_EQ(Text(path.Get()), c.expected);
    }
    EXPECT_FALSE(stack->ResolveFilePath(ZRSTR(""), path.Out()));
    // A file that does not exist leaves the path as given.
    ASSERT_TRUE(stack->ResolveExistingFilePath(ZRSTR("data.txt"), path.Out()));
    EXPECT_EQ(Text(path.Get()), "data.txt");
}
