// Object pickles: the groups written for objects of each lowest version, the copy a reader keeps,
// several objects in order, protected stacks carried whole, damaged and foreign bytes refused
// without leaving objects behind, failed pickles that give no data, per-card data of pasted
// controls moved to the destination's card, and cards that carry their controls to where they
// are pasted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/field.h"
#include "engine/objects/stack_file_fixture.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system/system_test_support.h"
#include "mode/object_pickle.h"
#include "mode/protected_stack.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_visitor.h"
#include "runtime/engine.h"
#include "storage/io_handle.h"
#include "storage/stack_file.h"
#include "syntax/property_code.h"

namespace {

using system_test::Data;
using system_test::Bytes;

// The groups of a pickle: each header and payload.
std::vector<std::pair<std::string, std::string>> Groups(const std::string& bytes)
{
    // Walks the pickle group by group, giving pairs of the eight header characters and the
    // payload. The four length bytes between them are used for stepping and are not returned.
    std::vector<std::pair<std::string, std::string>> groups;
    // The condition asks for a full 12 bytes, 8 of header and 4 of length, so the length bytes
    // below can be indexed safely. A shorter tail ends the walk and is not reported.
    for (size_t at = 0; at + 12 <= bytes.size();) {
        // The length is big-endian. Each byte goes through uint8_t first, because a signed char of
        // 0x80 or more would otherwise sign-extend and spoil the higher bits. Bytes 00 00 01 2C
        // give 256 + 44 = 300.
        auto size = uint32_t(uint8_t(bytes[at + 8])) << 24 | uint32_t(uint8_t(bytes[at + 9])) << 16 |
                    uint32_t(uint8_t(bytes[at + 10])) << 8 | uint8_t(bytes[at + 11]);
        groups.emplace_back(bytes.substr(at, 8), bytes.substr(at + 12, size));
        // The length counts the payload alone, so the 12 header bytes are added: a group at 0 with
        // a length of 300 puts the next one at 312.
        at += 12 + size;
    }
    return groups;
}

// A control that needs the 8000 format.
class NewerControl : public ZRControl {
public:
    ZRObjectType GetType() const override { return kZRObjectTypeWidget; }
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnWidget(this); }
    ZRControl* Clone() const override { return nullptr; }
    // 8000 is above 7000, the newest version in a several-version group, so no copy in such a
    // group could hold this object.
    uint32_t GetMinimumFileVersion() const override { return 8000; }
};

// A field that keeps per-card text by card id, as fields do for unshared text.
class CardDataField : public ZRField {
public:
    bool Visit(uint32_t, ZRObjectVisitor& visitor) override { return visitor.OnField(this); }
    ZRControl* Clone() const override { return nullptr; }
    bool Find(ZRExecContext&, uint32_t, ZRFindMode, ZRStringRef, bool, bool) override { return false; }
    // Gives card id 0 a real card, in place, and leaves other ids alone. With m_shared set it
    // changes nothing, so the caller can make the call without asking first.
    void MovePastedCardData(uint32_t cardId) override
    {
        for (uint32_t& id : m_cardIds)
            if (id == 0 && !m_shared)
                id = cardId;
    }
    // Stands in for the per-card text: the tests look at the ids alone, so no text is kept.
    std::vector<uint32_t> m_cardIds;
    bool m_shared = false;
};

// Adds to the stack fixture a fixed byte order for reading and writing, and a way to list a ring
// of unpickled objects.
class PickleTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // ZRswapbytes is a global that outlives the test, so its value is kept here and put back
        // in TearDown. Without that, later tests in the same process would run with the value
        // forced here.
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
    }
    void TearDown() override
    {
        ZRswapbytes = m_swap;
        StackTest::TearDown();
    }

    // The objects of a ring, in order.
    static std::vector<ZRObject*> Objects(ZRObject* ring)
    {
        std::vector<ZRObject*> objects;
        // push_back returns nothing, so the comma expression supplies the true that keeps the walk
        // going to the end of the ring.
        ZRRingForEach(ring, [&](ZRObject* object) { return objects.push_back(object), true; });
        return objects;
    }

    bool m_swap = false;
};

}  // namespace

// Checks both sides of a several-version group: the writer puts three copies of the card in it,
// and the reader falls back to an older copy when the newest is damaged.
TEST_F(PickleTest, ACardCopiedForSeveralVersionsKeepsTheNewestCopyThatReads)
{
    ZRStack* stack = NewMainStack("Source", 1);
    ZRCard* card = stack->GetCurrentCard();
    // The name survives only at 7000, the tool tip from 5500 on.
    ZRAutoRef<ZRNameRef> name;
    // The name is two characters in six UTF-8 bytes, neither with a native form. That is why the
    // older copy gives back exactly two question marks.
    ASSERT_TRUE(ZRNameCreate(Utf8("\xE6\x97\xA5\xE6\x9C\xAC").Get(), name.Out()));
    card->SetName(name.Get());
    card->SetToolTip(Utf8("tip \xE2\x80\x94").Get());
    // True asks for several versions of an object in one group; false would give a single 8100
    // copy.
    ZRObjectPickle* pickle = ZRObjectPickleBegin(true);
    ASSERT_NE(pickle, nullptr);
    ZRObjectPickleAppend(pickle, card, 0);
    ZRAutoRef<ZRDataRef> data;
    ZRObjectPickleEnd(pickle, data.Out());
    ASSERT_NE(data.Get(), nullptr);
    std::string bytes = Bytes(data.Get());
    auto groups = Groups(bytes);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "WEXM2700");
    // One 12-byte header plus its payload accounts for the whole pickle, so nothing precedes or
    // follows the group.
    EXPECT_EQ(12 + groups[0].second.size(), bytes.size());
    {
        // The payload is exactly three copies, at 2700, 5500 and 7000.
        const std::string& payload = groups[0].second;
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(payload.data(), payload.size());
        // The order matters, since one reader runs through the copies: each read must stop exactly
        // where the next copy starts, and the last must leave the reader at the end.
        for (uint32_t version : {2700u, 5500u, 7000u}) {
            ZRObject* copy = nullptr;
            ASSERT_TRUE(ZRObjectPickleReadRecord(reader, version, stack, &copy)) << version;
            // Each record read makes a new card that belongs to the caller, so it is freed before
            // the next one is read.
            delete copy;
        }
        EXPECT_TRUE(ZRIOIsAtEnd(reader));
        ZRIOHandleRelease(&reader);
    }

    ZRStack* target = NewMainStack("Target", 1);
    struct Case { const char* what; size_t damagedFromEnd; const char* name; const char* tip; };
    static constexpr Case kCases[] = {
        {"whole", 0, "\xE6\x97\xA5\xE6\x9C\xAC", "tip \xE2\x80\x94"},
        // The end byte of the 7000 copy is the last byte of the group.
        {"7000 copy damaged", 1, "??", "tip \xE2\x80\x94"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string copy = bytes;
        if (c.damagedFromEnd != 0)
            copy[copy.size() - c.damagedFromEnd] = 7;
        ZRObject* objects = ZRObjectUnpickle(Data(copy).Get(), target);
        ASSERT_NE(objects, nullptr);
        ASSERT_EQ(Objects(objects).size(), 1u);
        EXPECT_EQ(objects->GetType(), kZRObjectTypeCard);
        EXPECT_EQ(ToUtf8(ZRNameGetString(objects->GetName())), c.name);
        EXPECT_EQ(ToUtf8(objects->GetToolTip()), c.tip);
        ZRObjectPickleDeleteObjects(objects);
    }
}

TEST_F(PickleTest, ACardCarriesItsControlsAndPastesThemUnderNewIds)
{
    ZRStack* stack = NewMainStack("Source", 1);
    ZRCard* card = stack->GetCurrentCard();
    // Two buttons, so that the order of the pasted controls can be checked as well as their
    // presence.
    for (const char* name : {"b1", "b2"}) {
        auto* button = new ZRButton;
        button->SetId(stack->NewId());
        ASSERT_TRUE(button->SetNameFromCString(name));
        button->SetParent(stack);
        stack->AddControl(button);
        // The stack holds the control and the card refers to it by id, so both calls are needed
        // for the button to show on the card.
        card->AddObject(button);
    }
    ZRAutoRef<ZRDataRef> data;
    ZRObjectPickleCreate(card, 0, data.Out());
    ASSERT_NE(data.Get(), nullptr);
    // Every cut is refused; the controls read before it go with the card.
    std::string bytes = Bytes(data.Get());
    // The loop stops one short of the full size, since the uncut pickle is the one that must read.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(ZRObjectUnpickle(Data(bytes.substr(0, cut)).Get(), stack), nullptr) << cut;

    ZRObjectHandle kept(ZRdefaultstack);
    // Paste() is given no destination, so the stack that should receive the card is made the
    // default one first. The former default is kept in a handle and put back at the end.
    ZRdefaultstack.Assign(stack);
    auto paste = [&]() {
        ZRObject* objects = ZRObjectUnpickle(data.Get(), stack);
        EXPECT_NE(objects, nullptr);
        // The card is taken out of the ring it was read into, so that it stands alone when it is
        // pasted.
        auto* pasted = static_cast<ZRCard*>(objects->RemoveFrom(objects));
        // With the parent cleared beforehand, GetParent() afterwards tells whether the paste took:
        // the stack if it did, null if it was refused.
        pasted->SetParent(nullptr);
        pasted->Paste();
        return pasted;
    };
    // Pasted into its own stack, the copy shows copies of both, in order, under ids of their own.
    ZRCard* pasted = paste();
    ASSERT_EQ(pasted->GetParent(), stack);
    EXPECT_EQ(stack->GetCurrentCard(), pasted);
    // Starts with the ids of the source card's controls and grows by each copy's id. The second
    // button is thus checked against the originals and against the first copy.
    std::vector<uint32_t> ids = card->GetObjectIds();
    for (uint32_t n : {1u, 2u}) {
        SCOPED_TRACE(n);
        ZRControl* copy = pasted->GetChildByNumber(n, kZRObjectTypeButton, kZRObjectTypeNone);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ToUtf8(ZRNameGetString(copy->GetName())), n == 1 ? "b1" : "b2");
        EXPECT_EQ(std::count(ids.begin(), ids.end(), copy->GetId()), 0);
        // The lookup by id must give the copy itself, which shows the stack owns it under its new
        // id and did not keep the source button for it.
        EXPECT_EQ(stack->GetObjectById(kZRObjectTypeButton, copy->GetId(), false), copy);
        ids.push_back(copy->GetId());
    }
    // A stack that cannot be modified takes nothing: the card stays loose, and goes with what it
    // carries.
    stack->SetFlag(true, kZRStackFlagCantModify);
    ZRCard* refused = paste();
    EXPECT_EQ(refused->GetParent(), nullptr);
    // A refused card has no parent to free it, so the test does.
    delete refused;
    stack->SetFlag(false, kZRStackFlagCantModify);
    ZRdefaultstack = kept;
}

// Checks which version each way of pickling writes, then that two cards pickled together are read
// back in the order they were appended.
TEST_F(PickleTest, SingleCopiesAreAlways8100AndObjectsComeBackInOrder)
{
    ZRStack* stack = NewMainStack("Source", 2);
    ZRCard* first = stack->GetCards();
    ZRCard* second = first->Next<ZRCard>();

    ZRAutoRef<ZRDataRef> single;
    ZRObjectPickleCreate(first, 0, single.Out());
    ASSERT_NE(single.Get(), nullptr);
    auto groups = Groups(Bytes(single.Get()));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "WEXM8100");

    // An object that needs 8000 gets one 8100 copy even when several versions are asked for.
    NewerControl newer;
    // The object that needs 8000 sits between two ordinary cards, to show that its single 8100
    // copy does not change how its neighbours are written.
    ZRObjectPickle* pickle = ZRObjectPickleBegin(true);
    ZRObjectPickleAppend(pickle, first, 0);
    ZRObjectPickleAppend(pickle, &newer, 0);
    ZRObjectPickleAppend(pickle, second, 0);
    ZRAutoRef<ZRDataRef> several;
    ZRObjectPickleEnd(pickle, several.Out());
    ASSERT_NE(several.Get(), nullptr);
    groups = Groups(Bytes(several.Get()));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "WEXM2700");
    EXPECT_EQ(groups[1].first, "WEXM8100");
    EXPECT_EQ(groups[2].first, "WEXM2700");

    ZRObjectPickle* cards = ZRObjectPickleBegin(true);
    ZRObjectPickleAppend(cards, first, 0);
    ZRObjectPickleAppend(cards, second, 0);
    ZRAutoRef<ZRDataRef> two;
    ZRObjectPickleEnd(cards, two.Out());
    ZRObject* objects = ZRObjectUnpickle(two.Get(), stack);
    ASSERT_NE(objects, nullptr);
    std::vector<ZRObject*> read = Objects(objects);
    ASSERT_EQ(read.size(), 2u);
    // The names come from the cards of the two-card source stack, so "c1" before "c2" proves the
    // order of appending was kept.
    EXPECT_EQ(ToUtf8(ZRNameGetString(read[0]->GetName())), "c1");
    EXPECT_EQ(ToUtf8(ZRNameGetString(read[1]->GetName())), "c2");
    ZRObjectPickleDeleteObjects(objects);
}

TEST_F(PickleTest, DamagedOrForeignBytesGiveNothing)
{
    ZRStack* stack = NewMainStack("Source", 2);
    ZRAutoRef<ZRDataRef> good;
    ZRObjectPickleCreate(stack->GetCards(), 0, good.Out());
    ASSERT_NE(good.Get(), nullptr);
    std::string bytes = Bytes(good.Get());
    // A good group first, so that a later failure must also drop what was read.
    std::string twice = bytes + bytes;
    struct Case { const char* what; std::string bytes; };
    // Each case spoils one thing. Bytes 0 to 7 are the header, 8 to 11 the length and the rest the
    // payload, so a replaced header still has a true length behind it. The cases built on two
    // groups fail after the first has already been read. "WEXM" at the end is four bytes, too few
    // for another header.
    const Case kCases[] = {
        {"empty", ""},
        {"eleven bytes", bytes.substr(0, 11)},
        {"version 9000", "WEXM9000" + bytes.substr(8)},
        {"version 2600", "WEXM2600" + bytes.substr(8)},
        {"not a header", "XEXM8100" + bytes.substr(8)},
        {"length past the data", bytes.substr(0, 8) + "\x7F\xFF\xFF\xFF" + bytes.substr(12)},
        {"second group cut", twice.substr(0, twice.size() - 1)},
        {"trailing bytes", twice + "WEXM"},
        {"unknown record", bytes.substr(0, 12) + std::string(1, '\0') + std::string(200, '\x05')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZRObjectUnpickle(Data(c.bytes).Get(), stack), nullptr);
    }
    // Every cut of a good pickle is refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(ZRObjectUnpickle(Data(bytes.substr(0, cut)).Get(), stack), nullptr) << cut;
    // Null data is refused in the same way as damaged data, with a null result.
    EXPECT_EQ(ZRObjectUnpickle(nullptr, stack), nullptr);
}

// An object that cannot be written must spoil the whole pickle in both modes, leaving the caller's
// reference null and no partial data in it.
TEST_F(PickleTest, AFailedPickleGivesNoData)
{
    ZRStack* stack = NewMainStack("Source", 1);
    // A theme without a word cannot be written.
    stack->SetTheme(12345);
    for (bool multiVersion : {false, true}) {
        SCOPED_TRACE(multiVersion);
        ZRObjectPickle* pickle = ZRObjectPickleBegin(multiVersion);
        ZRObjectPickleAppend(pickle, stack, 0);
        ZRAutoRef<ZRDataRef> data;
        ZRObjectPickleEnd(pickle, data.Out());
        EXPECT_EQ(data.Get(), nullptr);
    }
    // A null pickle is accepted by both calls: ending it gives no data, and appending to it does
    // nothing. The append has no result to compare, so the test is that it returns.
    ZRAutoRef<ZRDataRef> data;
    ZRObjectPickleEnd(nullptr, data.Out());
    EXPECT_EQ(data.Get(), nullptr);
    ZRObjectPickleAppend(nullptr, stack, 0);
}

TEST_F(PickleTest, ProtectedStacksTravelLockedAndWhole)
{
    // Setting a property and compiling need the interpreter's variables. They are set up here and
    // taken down in the last line, after the copy is gone.
    ZRExecVariablesInitialize();
    ZRStack* made;
    ASSERT_TRUE(ZRModeCreateStack(&made));
    auto* stack = static_cast<ZRProtectedStack*>(made);
    ASSERT_TRUE(stack->SetNameFromCString("Locked"));
    stack->SetParent(ZRdispatcher);
    ZRdispatcher->AddMainStack(stack);
    AppendCard(stack, "c1");
    stack->SetScript(Utf8("on secretHandler\nend secretHandler\n").Get());
    ZRExecContext context;
    // The script is set before the password, so this also covers text that was plain and becomes
    // hidden at this point.
    ASSERT_TRUE(stack->SetStringProp(context, 0, kZRPropertyPassword, false, Utf8("pw").Get()));
    ZRAutoRef<ZRDataRef> data;
    ZRObjectPickleCreate(stack, 0, data.Out());
    ASSERT_NE(data.Get(), nullptr);
    EXPECT_EQ(Bytes(data.Get()).find("secretHandler"), std::string::npos);
    ZRObject* objects = ZRObjectUnpickle(data.Get(), stack);
    ASSERT_NE(objects, nullptr);
    auto* copy = dynamic_cast<ZRProtectedStack*>(objects);
    ASSERT_NE(copy, nullptr);
    // The copy knows it came from a protected record and starts locked, although the source was
    // unlocked when it was pickled.
    EXPECT_TRUE(copy->IsStoredProtected());
    EXPECT_FALSE(copy->IsContentAccessible());
    // Both hold the script hidden, and both read the same text.
    EXPECT_TRUE(copy->IsScriptHidden());
    EXPECT_TRUE(stack->IsScriptHidden());
    ZRAutoRef<ZRStringRef> copyText, sourceText;
    ASSERT_TRUE(copy->CopyScriptText(copyText.Out()));
    ASSERT_TRUE(stack->CopyScriptText(sourceText.Out()));
    // The lock guards the property route. CopyScriptText undoes the hidden form whether or not the
    // stack is unlocked, so the text can be compared here.
    EXPECT_EQ(ToUtf8(copyText.Get()), "on secretHandler\nend secretHandler\n");
    EXPECT_EQ(ToUtf8(copyText.Get()), ToUtf8(sourceText.Get()));
    ZRObjectPickleDeleteObjects(objects);
    ZRExecVariablesFinalize();
}

TEST_F(PickleTest, PastedFieldsMoveTheirCardZeroDataToTheDestinationsCard)
{
    ZRStack* target = NewMainStack("Target", 3);
    // The second of three cards is made current, so that a move to the first or last card by
    // mistake would show.
    ZRCard* current = target->GetCards()->Next<ZRCard>();
    target->SetCurrentCard(current);
    struct Case { bool shared; std::vector<uint32_t> before; std::vector<uint32_t> after; };
    // With the current card's id as N, {0, 1005} becomes {N, 1005}: the 0 is moved and 1005 stays.
    // A shared field keeps its 0, and a list without a 0 is unchanged.
    const Case kCases[] = {
        {false, {0, 1005}, {current->GetId(), 1005}},
        {true, {0, 1005}, {0, 1005}},
        {false, {1005}, {1005}},
    };
    for (const Case& c : kCases) {
        CardDataField field;
        field.m_shared = c.shared;
        field.m_cardIds = c.before;
        ZRObjectPickleMovePastedCardData(&field, target);
        EXPECT_EQ(field.m_cardIds, c.after);
    }
}
