// Buttons, fields and groups in stack files: a stack holding them (a shared
// background with a nested group, per-card and shared hilites, menu text,
// margins, scripts and custom properties) saved in every written version reads
// back with all of it and saves again to the same bytes; records written by
// hand read back exactly; what cannot be kept yet (field text, scrollbars,
// images and the other kinds) fails the load; groups nested too deep are not
// written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/bitmap_effects_record.h"
#include "controls/button.h"
#include "controls/field.h"
#include "controls/group.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/object_pointer.h"
#include "objects/property_set.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An unnamed object gives an empty string, so a name lost on the way through a file shows up as a
// failed comparison and not as a crash.
std::string NameOf(const ZRObject* object)
{
    return object->GetName() != nullptr ? ToUtf8(ZRNameGetString(object->GetName())) : "";
}

// Loads the record (its tag already taken off) into control; the status and
// where reading stopped.
ZRIOStatus Read(ZRControl* control, const Bytes& bytes, uint32_t version, uint64_t* stoppedAt = nullptr)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRIOStatus status = control->Load(handle, version);
    // The position has to be asked for before the handle is released. It is reported for a failed
    // load as well.
    if (stoppedAt != nullptr)
        *stoppedAt = ZRIOTell(handle);
    ZRIOHandleRelease(&handle);
    return status;
}

// Looks in the set stored under kZREmptyName. A missing set, a set without properties and a
// missing key all give an empty string, which the caller's comparison then reports.
std::string CustomProperty(ZRObject* object, ZRNameRef key)
{
    ZRObjectPropertySet* set = nullptr;
    if (!object->FindPropertySet(kZREmptyName, true, &set) || set == nullptr || set->properties == nullptr)
        return "";
    ZRValueRef value = nullptr;  // borrowed
    if (!ZRArrayFetchValue(set->properties, false, key, &value) || value == nullptr)
        return "";
    // The cast relies on the value being a string, which holds here because SetCustomProperty
    // stores strings.
    return ToUtf8(static_cast<ZRStringRef>(value));
}

// ASSERT macros need a function that returns void, and a failure in one leaves this helper but not
// the test that called it. The set and its array are both created on demand, in that order, before
// the value is stored.
void SetCustomProperty(ZRObject* object, ZRNameRef key, const char* value)
{
    ZRObjectPropertySet* set;
    ASSERT_TRUE(object->EnsurePropertySet(kZREmptyName, true, &set));
    ASSERT_TRUE(set->EnsureProperties());
    ASSERT_TRUE(ZRArrayStoreValue(set->properties, false, key, Utf8(value).Get()));
}

// The ids a card shows, bottom first.
std::vector<uint32_t> ReferenceIds(ZRCard* card)
{
    // Reads the id kept in each reference and does not go through to the control, so it works on a
    // freshly loaded card whose references have not been followed yet.
    std::vector<uint32_t> ids;
    ZRRingForEach(card->GetObjectPointers(),
                  [&](ZRObjectPointer* reference) { return ids.push_back(reference->GetId()), true; });
    return ids;
}

// Lists a group's direct members, bottom first. The members of a nested group are not included, so
// the test compares each group on its own.
std::vector<uint32_t> MemberIds(ZRGroup* group)
{
    std::vector<uint32_t> ids;
    ZRRingForEach(group->GetControls(), [&](ZRControl* control) { return ids.push_back(control->GetId()), true; });
    return ids;
}

// Builds on the stack file fixture with two steps the tests repeat: making a control with an id
// from its stack, and reading a saved file back through the dispatcher.
class ControlRecordsTest : public StackFileTest {
protected:

    template <typename Control> Control* Make(ZRStack* stack, const char* name, ZRRectangle rect)
    {
        // The control gets an id from the stack but is not yet part of it. The caller still has to
        // add it to a group, or to the stack and a card.
        auto* control = new Control();
        control->SetId(stack->NewId());
        control->SetNameFromCString(name);
        control->SetRect(rect);
        return control;
    }

    uint32_t ReadFileStack(const std::string& path, ZRStack** stack)
    {
        ZRAutoRef<ZRStringRef> name = Utf8(path);
        ZRIOHandle* handle = ZRFileOpen(name.Get(), 0, false, false, 0);
        // An EXPECT, since the function returns a value and an ASSERT could not be used in it. The
        // status is 0 on success, and the handle is released whatever the status is.
        EXPECT_NE(handle, nullptr);
        const char* error = nullptr;
        uint32_t status = ZRdispatcher->ReadStack(name.Get(), handle, nullptr, stack, &error);
        ZRIOHandleRelease(&handle);
        return status;
    }
};

}  // namespace

TEST_F(ControlRecordsTest, AStackOfControlsReadsBackInEveryVersion)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Controls", 2);
    ZRCard* first = stack->GetCards();
    ZRCard* second = first->Next<ZRCard>();

    // A background on both cards: a radio button hilited on the first card only,
    // and a card group nested in it that holds a field.
    auto* background = Make<ZRGroup>(stack, "bg", {0, 0, 10, 10});
    // The shared flag makes this group a background, which may appear on more than one card.
    background->SetFlag(true, kZRGroupFlagShared);
    auto* radio = Make<ZRButton>(stack, "radio", {10, 10, 120, 20});
    // With the shared hilite flag off, the button keeps a separate hilite for each card id, which
    // lets the first card be on and the second off.
    radio->SetFlag(false, kZRButtonFlagSharedHilite);
    radio->SetHilite(first->GetId(), true);
    radio->SetHilite(second->GetId(), false);
    auto* inner = Make<ZRGroup>(stack, "inner", {0, 0, 10, 10});
    inner->SetFlag(true, kZRGroupFlagCardGroup);
    auto* notes = Make<ZRField>(stack, "notes", {10, 40, 200, 80});
    notes->SetMargins(ZRControlMargins{2, 3, 4, 5});
    notes->SetScript(Utf8("on closeField\n  beep\nend closeField").Get());
    // The inner group is filled before it goes into the background, and the background before it
    // goes into the stack, so the whole tree is complete when the cards refer to it.
    inner->SetControls(notes);
    background->AddControl(radio);
    background->AddControl(inner);
    background->SetParent(stack);
    stack->AddControl(background);
    first->AddObject(background);
    second->AddObject(background);

    // Card controls: a shared-hilite button with a menu on the first card, a
    // field on the second.
    auto* ok = Make<ZRButton>(stack, "OK", {-5, 300, 80, 24});
    ok->SetText(Utf8("Open\nSave\n-\nQuit").Get());
    // This button keeps its default flags, so one hilite serves both cards, and the loaded copy
    // must report it for either of them.
    ok->SetHilite(true);
    ok->SetScript(Utf8("on mouseUp\n  put 1 into x\nend mouseUp").Get());
    SetCustomProperty(ok, ZRNAME("colour"), "red");
    auto* entry = Make<ZRField>(stack, "entry", {50, 60, 150, 22});
    // Each control joins the stack before a card refers to it, because the cards hold references
    // and the stack owns the ring.
    for (ZRControl* control : {static_cast<ZRControl*>(ok), static_cast<ZRControl*>(entry)}) {
        control->SetParent(stack);
        stack->AddControl(control);
    }
    first->AddObject(ok);
    second->AddObject(entry);

    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string firstPath = folder / ("first-" + std::to_string(version));
        std::string secondPath = folder / ("second-" + std::to_string(version));
        ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, Utf8(firstPath).Get(), version), 0u);
        ZRStack* loaded = nullptr;
        ASSERT_EQ(ReadFileStack(firstPath, &loaded), 0u);
        ASSERT_NE(loaded, nullptr);
        ZRCard* loadedFirst = loaded->GetCards();
        ZRCard* loadedSecond = loadedFirst->Next<ZRCard>();
        // The references are compared as lists, so both the ids and the layer order must survive.
        EXPECT_EQ(ReferenceIds(loadedFirst), ReferenceIds(first));
        EXPECT_EQ(ReferenceIds(loadedSecond), ReferenceIds(second));

        for (ZRControl* source :
             {static_cast<ZRControl*>(background), static_cast<ZRControl*>(radio), static_cast<ZRControl*>(inner),
              static_cast<ZRControl*>(notes), static_cast<ZRControl*>(ok), static_cast<ZRControl*>(entry)}) {
            SCOPED_TRACE(NameOf(source));
            // Ids are kept through the file, so each source finds its copy by id, including those
            // nested inside groups.
            ZRControl* copy = loaded->GetObjectById(kZRObjectTypeAnyControl, source->GetId(), true);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetType(), source->GetType());
            EXPECT_EQ(NameOf(copy), NameOf(source));
            EXPECT_EQ(copy->GetRect(), source->GetRect());
            EXPECT_EQ(copy->GetFlags(), source->GetFlags());
            EXPECT_EQ(copy->GetMargins(), source->GetMargins());
            // A card's control reads back owned by its stack; the cards pick it up
            // when they look.
            if (source->GetParent()->GetType() == kZRObjectTypeGroup)
                EXPECT_EQ(NameOf(copy->GetParent()), NameOf(source->GetParent()));
            else
                EXPECT_EQ(copy->GetParent(), loaded);
            EXPECT_EQ(ToUtf8(copy->GetStoredScript()), ToUtf8(source->GetStoredScript()));
        }
        auto* loadedBackground =
            static_cast<ZRGroup*>(loaded->GetObjectById(kZRObjectTypeGroup, background->GetId(), true));
        auto* loadedInner = static_cast<ZRGroup*>(loaded->GetObjectById(kZRObjectTypeGroup, inner->GetId(), true));
        auto* loadedRadio = static_cast<ZRButton*>(loaded->GetObjectById(kZRObjectTypeButton, radio->GetId(), true));
        auto* loadedOk = static_cast<ZRButton*>(loaded->GetObjectById(kZRObjectTypeButton, ok->GetId(), true));
        // The pointers are dereferenced below, so a missing control has to end the test here.
        ASSERT_TRUE(loadedBackground != nullptr && loadedInner != nullptr && loadedRadio != nullptr &&
                    loadedOk != nullptr);
        EXPECT_EQ(MemberIds(loadedBackground), MemberIds(background));
        EXPECT_EQ(MemberIds(loadedInner), MemberIds(inner));
        EXPECT_TRUE(loadedBackground->IsBackground());
        // The card group flag set on the inner group keeps it from counting as a background.
        EXPECT_FALSE(loadedInner->IsBackground());
        EXPECT_TRUE(loadedRadio->GetHilite(loadedFirst->GetId()));
        EXPECT_FALSE(loadedRadio->GetHilite(loadedSecond->GetId()));
        EXPECT_TRUE(loadedOk->GetHilite(loadedFirst->GetId()));
        EXPECT_TRUE(loadedOk->GetHilite(loadedSecond->GetId()));
        EXPECT_EQ(ToUtf8(loadedOk->GetText()), "Open\nSave\n-\nQuit");
        EXPECT_EQ(CustomProperty(loadedOk, ZRNAME("colour")), "red");

        ASSERT_EQ(ZRdispatcher->SaveStackFile(loaded, Utf8(secondPath).Get(), version), 0u);
        // Saving what was loaded must give the same bytes. This also catches a field that the
        // comparisons above do not look at, as long as loading changes or drops what the first
        // save wrote.
        EXPECT_EQ(ReadFile(secondPath), ReadFile(firstPath));
        // The loaded stack carries the same name and ids as the source, so it is destroyed before
        // the next version is read.
        ZRdispatcher->DestroyStack(loaded, true);
    }
}

namespace {

// The common record of an object with the flags, written as a button's record
// starts.
Bytes CommonRecord(uint32_t id, const char* name, uint32_t flags, uint32_t version)
{
    // The test control's Save writes the common part without a leading tag, so button fields can
    // be appended right behind it.
    TestControl common(kZRObjectTypeButton);
    common.SetId(id);
    common.SetNameFromCString(name);
    // The flags a new control starts with are cleared first, so the record announces exactly what
    // the caller asked for.
    common.SetFlag(false, common.GetFlags());
    common.SetFlag(true, flags);
    common.SetRect(ZRRectangle{1, 2, 3, 4});
    return Written([&](ZRIOHandle* handle) { return common.Save(handle, 0, false, version); });
}

void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

}  // namespace

// A button record with every field its flags can announce reads back and writes
// the same bytes: icons, label, label width, margins, menu name and text,
// family, menu mode (the file's 6 is pulldown), history, lines, accelerator,
// mnemonic and per-card hilites.
TEST_F(ControlRecordsTest, AButtonRecordWithEveryFieldWritesBackTheSameBytes)
{
    constexpr uint32_t kVersion = 8100;
    // The reader decides from these flags which fields follow, so they have to agree with the
    // fields written below. A bit without its field would make the reader take the next field's
    // bytes for it.
    constexpr uint32_t kFlags = 0x2000000 | 0x200000 | 0x1000000 | 0x800000 | 0x4000000 | 0x40 | 0x800;
    Bytes record = CommonRecord(77, "menu", kFlags, kVersion);
    Append(record, Written([&](ZRIOHandle* handle) {
               // Holds the first failure: each later write is skipped once it is set, and the
               // final return reports it. The writes follow the order of the fields in the file,
               // since nothing in the record names them.
               ZRIOStatus status = kZRIOStatusNormal;
               for (uint32_t icon : {11u, 12u, 13u, 14u, 15u})
                   if (status == kZRIOStatusNormal)
                       status = ZRIOWriteUInt32(icon, handle);
               auto text = [&](const char* value) {
                   if (status == kZRIOStatusNormal)
                       status = ZRIOWriteString(Utf8(value).Get(), handle, true, 2);
               };
               auto int16 = [&](int16_t value) {
                   if (status == kZRIOStatusNormal)
                       status = ZRIOWriteInt16(value, handle);
               };
               auto byte = [&](uint8_t value) {
                   if (status == kZRIOStatusNormal)
                       status = ZRIOWriteUInt8(value, handle);
               };
               text("Choose");
               int16(40);
               for (int16_t margin : {1, 2, 3, 4})
                   int16(margin);
               if (status == kZRIOStatusNormal)
                   status = ZRIOWriteName(ZRNAME("Menus"), handle, true, 2);
               text("One\nTwo");
               byte(0x31);  // family 3, mouse button 1
               byte(8);     // option
               int16(2);
               int16(9);
               text("Ctrl+O");
               int16('O');
               byte(2);
               byte(1);
               for (auto [card, hilite] : {std::pair{5u, 1}, {6u, 0}, {0u, 1}}) {
                   byte(kZRObjectRecordButtonCardData);
                   if (status == kZRIOStatusNormal)
                       status = ZRIOWriteUInt32(card, handle);
                   byte(uint8_t(hilite));
               }
               return status;
           }));
    Bytes read = record;
    // A tag that does not belong to the button. Reading must stop in front of it, at exactly
    // record.size(), so that whoever reads the next record finds it.
    read.push_back(kZRObjectRecordObjectPointer);
    ZRButton button;
    uint64_t stoppedAt = 0;
    ASSERT_EQ(Read(&button, read, kVersion, &stoppedAt), kZRIOStatusNormal);
    EXPECT_EQ(stoppedAt, record.size());
    EXPECT_EQ(button.GetId(), 77u);
    EXPECT_EQ(button.GetFamily(), 3u);
    EXPECT_EQ(ToUtf8(button.GetText()), "One\nTwo");
    EXPECT_EQ(button.GetMargins(), (ZRControlMargins{1, 2, 3, 4}));
    struct Case {
        uint32_t card;
        bool hilite;
    };
    // Card 7 has no entry and reads as off, even though the entry for card 0 is on: the entry for
    // card 0 does not serve as a default for other cards.
    for (const Case& c : {Case{5, true}, Case{6, false}, Case{7, false}}) {
        SCOPED_TRACE(c.card);
        EXPECT_EQ(button.GetHilite(c.card), c.hilite);
    }

    Bytes written = Written([&](ZRIOHandle* handle) { return button.Save(handle, 0, false, kVersion); });
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[0], kZRObjectRecordButton);
    // Save puts the button's tag in front, while the hand-made record starts after it, so the
    // first byte is checked separately and left out of the comparison.
    EXPECT_EQ(Bytes(written.begin() + 1, written.end()), record);

    // A copy for one card carries only that card's hilite, as card 0.
    Bytes forCard = Written([&](ZRIOHandle* handle) { return button.Save(handle, 5, false, kVersion); });
    ASSERT_GE(forCard.size(), 6u);
    // The last entry takes 6 bytes: the tag, four bytes of card id, now 0, and the hilite, 1
    // because card 5 was on. Saving with card 0, as above, keeps the entries of all the cards
    // instead.
    EXPECT_EQ(Bytes(forCard.end() - 6, forCard.end()), (Bytes{kZRObjectRecordButtonCardData, 0, 0, 0, 0, 1}));
}

// What a control record holds that cannot be kept yet fails the load; what ends
// a record is left for its reader.
TEST_F(ControlRecordsTest, RecordsThatCannotBeKeptAreRefused)
{
    constexpr uint32_t kVersion = 8100;
    constexpr uint32_t kVScrollbar = 0x800000;
    // The tail is appended to a genuine, otherwise empty record of the given kind, so each case
    // differs from a valid record just in what comes after the common part.
    struct Case {
        const char* what;
        ZRObjectType kind;
        uint32_t flags;
        Bytes tail;
        bool loads;
        size_t leftOver;  // bytes after where reading stopped
    };
    // The flags matter as much as the bytes. The tail 15, 0, 0 fails for a field that has a
    // scrollbar, since it is then the field's own; without the flag the same three bytes belong to
    // someone else and are left unread, hence 3.
    const Case cases[] = {
        {"field: empty text record", kZRObjectTypeField, 0, {11, 0, 0, 0, 9, 7}, true, 1},
        {"field: paragraph", kZRObjectTypeField, 0, {11, 0, 0, 0, 9, 12, 0, 0}, false, 0},
        {"field: paragraph attributes cut short", kZRObjectTypeField, 0, {11, 0, 0, 0, 9, 26, 0, 0}, false, 0},
        {"field: legacy text", kZRObjectTypeField, 0, {11, 0x80, 0, 0, 9, 0, 2, 'h', 'i'}, false, 0},
        {"field: its scrollbar", kZRObjectTypeField, kVScrollbar, {15, 0, 0}, false, 0},
        {"field: a scrollbar it has not", kZRObjectTypeField, 0, {15, 0, 0}, true, 3},
        {"field: truncated text record", kZRObjectTypeField, 0, {11, 0, 0}, false, 0},
        {"group: end", kZRObjectTypeGroup, 0, {6, 4}, true, 1},
        {"group: a card's record ends it", kZRObjectTypeGroup, 0, {4, 0}, true, 2},
        {"group: image", kZRObjectTypeGroup, 0, {14, 0}, false, 0},
        {"group: scrollbar", kZRObjectTypeGroup, 0, {15, 0}, false, 0},
        {"group: graphic", kZRObjectTypeGroup, 0, {18, 0}, false, 0},
        {"group: player", kZRObjectTypeGroup, 0, {23, 0}, false, 0},
        {"group: EPS", kZRObjectTypeGroup, 0, {19, 0}, false, 0},
        {"group: widget", kZRObjectTypeGroup, 0, {28, 0}, false, 0},
        {"group: no end", kZRObjectTypeGroup, 0, {}, false, 0},
        {"button: truncated hilite", kZRObjectTypeButton, 0, {9, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRControl* source = ZRControlCreateForRecord(c.kind == kZRObjectTypeField   ? kZRObjectRecordField
                                                     : c.kind == kZRObjectTypeGroup ? kZRObjectRecordGroup
                                                                                    : kZRObjectRecordButton);
        ASSERT_NE(source, nullptr);
        source->SetId(3);
        source->SetFlag(true, c.flags);
        Bytes record = Written([&](ZRIOHandle* handle) { return source->Save(handle, 0, false, kVersion); });
        delete source;
        // Two bytes may be removed below, the tag in front and a group's end tag, so the record
        // has to hold at least that many.
        ASSERT_GE(record.size(), 2u);
        record.erase(record.begin());
        if (c.kind == kZRObjectTypeGroup)
            record.pop_back();  // its end tag: each case ends the group its own way
        Append(record, c.tail);
        // A fresh control does the loading, so nothing set on the source can hide a field that was
        // not read.
        ZRControl* target = ZRControlCreateForRecord(c.kind == kZRObjectTypeField   ? kZRObjectRecordField
                                                     : c.kind == kZRObjectTypeGroup ? kZRObjectRecordGroup
                                                                                    : kZRObjectRecordButton);
        uint64_t stoppedAt = 0;
        ZRIOStatus status = Read(target, record, kVersion, &stoppedAt);
        EXPECT_EQ(status == kZRIOStatusNormal, c.loads);
        if (c.loads) {
            // The stopping point is checked for successful loads alone. After a failure the
            // position means nothing to a caller, as the whole load is given up.
            EXPECT_EQ(record.size() - stoppedAt, c.leftOver);
        }
        delete target;
    }
}

// Groups nest in files as deep as the limit; one group deeper is not written
// and the old file stays, and a file nesting deeper is refused.
TEST_F(ControlRecordsTest, GroupNestingIsBoundedWhenWritingAndReading)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Deep", 1);
    auto* outer = Make<ZRGroup>(stack, "g1", {0, 0, 10, 10});
    ZRGroup* innermost = outer;
    // The outer group counts as depth 1, so starting at 2 gives exactly kZRGroupNestingLimit
    // groups.
    for (uint32_t depth = 2; depth <= kZRGroupNestingLimit; ++depth) {
        auto* nested = Make<ZRGroup>(stack, ("g" + std::to_string(depth)).c_str(), {0, 0, 10, 10});
        innermost->AddControl(nested);
        innermost = nested;
    }
    outer->SetParent(stack);
    stack->AddControl(outer);
    stack->GetCards()->AddObject(outer);
    std::string path = folder / "deep";
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, Utf8(path).Get(), 8100), 0u);
    ZRStack* loaded = nullptr;
    ASSERT_EQ(ReadFileStack(path, &loaded), 0u);
    ASSERT_NE(loaded, nullptr);
    // Finding the innermost group by its id shows that no level was dropped on the way.
    EXPECT_NE(loaded->GetObjectById(kZRObjectTypeGroup, innermost->GetId(), true), nullptr);
    ZRdispatcher->DestroyStack(loaded, true);

    // The file is read before the failing save, so the comparison afterwards shows that a refused
    // save leaves the earlier contents alone.
    std::string kept = ReadFile(path);
    innermost->AddControl(Make<ZRGroup>(stack, "one too many", {0, 0, 10, 10}));
    EXPECT_NE(ZRdispatcher->SaveStackFile(stack, Utf8(path).Get(), 8100), 0u);
    EXPECT_EQ(ReadFile(path), kept);

    // Records of empty groups, each inside the one before, as deep as the limit
    // and one deeper.
    ZRGroup empty;
    Bytes opening = Written([&](ZRIOHandle* handle) { return empty.Save(handle, 0, false, 8100); });
    ASSERT_FALSE(opening.empty());
    // An empty group's record ends with its end tag. Without that byte the group stays open, and
    // the next record appended becomes its member.
    opening.pop_back();
    for (uint32_t depth : {kZRGroupNestingLimit, kZRGroupNestingLimit + 1}) {
        SCOPED_TRACE(depth);
        Bytes record;
        for (uint32_t i = 0; i < depth; ++i)
            Append(record, opening);
        // Each opened group needs an end tag: a depth of 3 gives three openings followed by three
        // ends. The very first byte is then removed because Read expects the outer tag to be gone.
        record.insert(record.end(), depth, kZRObjectRecordGroupEnd);
        record.erase(record.begin());
        ZRGroup reader;
        // The limit itself must still load and one level more must fail. Both records are
        // otherwise well formed, so the depth is the one reason to refuse.
        EXPECT_EQ(Read(&reader, record, 8100) == kZRIOStatusNormal, depth <= kZRGroupNestingLimit);
    }
}

namespace {

bool SameEffects(const ZRBitmapEffects* a, const ZRBitmapEffects* b)
{
    // Two controls without effects are equal; one with and one without are not.
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->mask != b->mask)
        return false;
    for (uint32_t kind = 0; kind < kZRBitmapEffectCount; ++kind) {
        // Slots whose mask bit is off are skipped, since their contents are not part of the
        // effects that the mask names.
        if ((a->mask & (1u << kind)) == 0)
            continue;
        const ZRBitmapEffect &x = a->effects[kind], &y = b->effects[kind];
        if (x.color != y.color || x.packed != y.packed || x.distance != y.distance || x.knockout != y.knockout)
            return false;
    }
    return true;
}

// The mask is passed apart from the list, so the caller must set a bit for each effect it lists.
// The result is allocated here and has to be handed on to a control or a smart pointer.
ZRBitmapEffects* EffectsOf(uint32_t mask, std::initializer_list<std::pair<ZRBitmapEffectKind, ZRBitmapEffect>> list)
{
    // The braces zero all the slots first, so an effect that is not listed never holds leftover
    // memory.
    auto* effects = new ZRBitmapEffects{};
    effects->mask = uint8_t(mask);
    for (auto [kind, effect] : list)
        effects->effects[kind] = effect;
    return effects;
}

// The effects block alone, as ZRBitmapEffectsSave writes it.
Bytes EffectsBlock(const ZRBitmapEffects& effects)
{
    return Written([&](ZRIOHandle* handle) {
        ZRObjectOutputStream stream(handle);
        ZRIOStatus status = ZRBitmapEffectsSave(effects, stream);
        // The stream holds written bytes back until it is flushed, so without the flush the block
        // could come out short. A failed save is returned as it is, without flushing.
        return status == kZRIOStatusNormal ? stream.Flush(true) : status;
    });
}

ZRIOStatus LoadEffectsBlock(const Bytes& bytes, ZRBitmapEffects** out, uint64_t* left = nullptr)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRIOStatus status;
    {
        ZRObjectInputStream stream(handle, uint32_t(bytes.size()), true);
        status = ZRBitmapEffectsLoad(stream, out);
        if (left != nullptr)
            *left = stream.BytesLeft();
    }
    ZRIOHandleRelease(&handle);
    return status;
}

}  // namespace

// Every effect with settings away from the defaults, and each layer mode, on the kinds that keep
// records: saved in every version, read back the same, and saved again to the same bytes. A
// static control without effects writes no extended block for them.
TEST_F(ControlRecordsTest, BitmapEffectsAndLayerModesReadBackInEveryVersion)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Effects", 1);
    ZRCard* card = stack->GetCards();
    auto* button = Make<ZRButton>(stack, "all five", {10, 10, 80, 24});
    // The mask 0x1F has five bits set, one for each kind listed. The shifts split packed into
    // parts of 4, 3, 8, 8 and 9 bits, starting at bits 0, 4, 7, 15 and 23. Several values fill
    // their part, such as 255 in 8 bits, so a part saved too narrow or in the wrong place changes
    // the result.
    button->SetBitmapEffects(EffectsOf(
        0x1F,
        {{kZRBitmapEffectDropShadow, {0x80102030u, 1u | 2u << 4 | 9u << 7 | 4u << 15 | 359u << 23, 32767, 1}},
         {kZRBitmapEffectInnerShadow, {0x01FFFFFFu, 6u | 3u << 4 | 255u << 7 | 255u << 15 | 45u << 23, 3, 0}},
         {kZRBitmapEffectOuterGlow, {0xBF000000u, 3u << 4 | 5u << 7 | 200u << 23, 0, 0}},
         {kZRBitmapEffectInnerGlow, {0xFF00FF00u, 15u | 1u << 4 | 7u << 7 | 1u << 15 | 255u << 23 | 1u << 31, 0, 0}},
         {kZRBitmapEffectColorOverlay, {0x7F0000FFu, 6, 0, 0}}}));
    // The modes 1, 2 and 3 are spread over a control with effects, a plain one and a group, while
    // bare keeps the default, so a mode is also checked without effects beside it.
    button->SetLayerMode(1);
    auto* field = Make<ZRField>(stack, "glowing", {10, 50, 80, 24});
    field->SetBitmapEffects(
        EffectsOf(1u << kZRBitmapEffectOuterGlow,
                  {{kZRBitmapEffectOuterGlow, {0xBF000000u, 3u << 4 | 12u << 7 | 255u << 23, 0, 0}}}));
    auto* group = Make<ZRGroup>(stack, "container", {0, 0, 10, 10});
    group->SetFlag(true, kZRGroupFlagCardGroup);
    group->SetLayerMode(3);
    auto* plain = Make<ZRButton>(stack, "scrolling", {10, 90, 80, 24});
    plain->SetLayerMode(2);
    auto* bare = Make<ZRButton>(stack, "bare", {10, 130, 80, 24});
    for (ZRControl* control : std::initializer_list<ZRControl*>{button, field, group, plain, bare}) {
        control->SetParent(stack);
        stack->AddControl(control);
        card->AddObject(control);
    }
    // The twin repeats the id, name and rectangle of bare but belongs to no stack or card. Equal
    // bytes mean that being placed adds nothing to the record.
    ZRButton twin;
    twin.SetId(bare->GetId());
    twin.SetNameFromCString("bare");
    twin.SetRect(bare->GetRect());
    EXPECT_EQ(SavedRecord(*bare, 8100), SavedRecord(twin, 8100));

    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string firstPath = folder / ("first-" + std::to_string(version));
        std::string secondPath = folder / ("second-" + std::to_string(version));
        ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, Utf8(firstPath).Get(), version), 0u);
        ZRStack* loaded = nullptr;
        ASSERT_EQ(ReadFileStack(firstPath, &loaded), 0u);
        ASSERT_NE(loaded, nullptr);
        for (ZRControl* source : std::initializer_list<ZRControl*>{button, field, group, plain, bare}) {
            SCOPED_TRACE(NameOf(source));
            ZRControl* copy = loaded->GetObjectById(kZRObjectTypeAnyControl, source->GetId(), true);
            ASSERT_NE(copy, nullptr);
            // The bitmap effects and the layer mode are compared one by one here, because the byte
            // comparison below could not tell if both saves had lost the same setting.
            EXPECT_TRUE(SameEffects(copy->GetBitmapEffects(), source->GetBitmapEffects()));
            EXPECT_EQ(copy->GetLayerMode(), source->GetLayerMode());
            EXPECT_EQ(copy->GetEffectiveRect(), source->GetEffectiveRect());
        }
        ASSERT_EQ(ZRdispatcher->SaveStackFile(loaded, Utf8(secondPath).Get(), version), 0u);
        EXPECT_EQ(ReadFile(secondPath), ReadFile(firstPath));
        ZRdispatcher->DestroyStack(loaded, true);
    }
}

// The block's layout: size and mask, then the effects in the order drop shadow, outer glow,
// inner shadow, inner glow, overlay, packed as files pack them. Bytes a later writer appended
// are skipped; a size too small for the effects the mask names is refused.
TEST_F(ControlRecordsTest, BitmapEffectBlocksKeepTheirLayout)
{
    std::unique_ptr<ZRBitmapEffects> glow(
        EffectsOf(1u << kZRBitmapEffectOuterGlow,
                  {{kZRBitmapEffectOuterGlow, {0xBF000000u, 3u << 4 | 12u << 7 | 255u << 23, 0, 0}}}));
    Bytes block = EffectsBlock(*glow);
    // The block takes 12 bytes: 2 for the size, 2 for the mask, 4 for the colour and 4 packed. The
    // parts are written from the highest bit down: 0 in 4 bits, 3 in 3 bits, 12 in 8, 0 in 8, 255
    // in 8 and a last 0 bit, which gives 06 18 01 FE.
    EXPECT_EQ(block, (Bytes{0, 12, 0, 4, 0xBF, 0, 0, 0, 0x06, 0x18, 0x01, 0xFE}));
    EXPECT_EQ(ZRBitmapEffectsGetSaveSize(*glow), 12u);

    std::unique_ptr<ZRBitmapEffects> two(
        EffectsOf(1u << kZRBitmapEffectDropShadow | 1u << kZRBitmapEffectColorOverlay,
                  {{kZRBitmapEffectDropShadow, {0xBF000000u, 1u | 3u << 4 | 5u << 7 | 60u << 23, 5, 1}},
                   {kZRBitmapEffectColorOverlay, {0xFF00FF00u, 6, 0, 0}}}));
    Bytes pair = EffectsBlock(*two);
    // The size is 4 + 10 + 5 = 19. The shadow has two more bytes than a glow, holding the distance
    // shifted up by one with the knockout in the lowest bit: 5 * 2 + 1 = 11. The overlay has its
    // colour and one byte, with the 6 in the upper half, 0x60.
    EXPECT_EQ(pair, (Bytes{0, 19, 0, 0x11, 0xBF, 0, 0, 0, 0x16, 0x0A, 0, 60, 0, 11, 0xFF, 0, 0xFF, 0, 0x60}));

    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
        uint64_t left;
    };
    Bytes longer = block;
    // The size grows by 3, from 12 to 15, but four bytes are appended. The reader must skip the
    // three inside the block and leave the fourth, so one byte remains.
    longer[1] = 15;
    longer.insert(longer.end(), {1, 2, 3, 9});
    Bytes shorter = block;
    // One byte less than the 12 the glow needs, although the bytes themselves are there: the
    // stated size alone must cause the refusal.
    shorter[1] = 11;
    // Here the size still says 12 but the last byte is missing, so reading runs into the end of
    // the data.
    Bytes cut(block.begin(), block.end() - 1);
    const Case cases[] = {
        {"as written", block, true, 0},
        {"with bytes appended", longer, true, 1},
        {"too short for its glow", shorter, false, 0},
        {"cut off", cut, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRBitmapEffects* read = nullptr;
        uint64_t left = 0;
        EXPECT_EQ(LoadEffectsBlock(c.bytes, &read, &left) == kZRIOStatusNormal, c.loads);
        if (c.loads) {
            EXPECT_TRUE(SameEffects(read, glow.get()));
            EXPECT_EQ(left, c.left);
        } else {
            // A refused block must hand back nothing, so a caller has no half-read effects to
            // free; the delete below is then harmless on null.
            EXPECT_EQ(read, nullptr);
        }
        delete read;
    }
    ZRBitmapEffects* read = nullptr;
    ASSERT_EQ(LoadEffectsBlock(pair, &read), kZRIOStatusNormal);
    EXPECT_TRUE(SameEffects(read, two.get()));
    delete read;
}
