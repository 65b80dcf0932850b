// The common object record: what each version writes, that a record read back writes the same
// bytes again, custom property sets in both layouts (nested arrays included), and that damaged
// or cut records fail with a status instead of reading past their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "object_fixture.h"
#include "objects/object_record.h"
#include "objects/property_set.h"
#include "runtime/engine.h"
#include "storage/io_handle.h"
#include "storage/logical_font_table.h"
#include "storage/value_utilities.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Switches the global byte order for each test and puts it back afterwards, and empties the global
// font table, so that neither carries over into the next test.
class StackFileRecordTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // The earlier setting is kept and restored rather than assumed to be false.
        m_swap = ZRswapbytes;
        ZRswapbytes = true;  // files hold integers big-endian, as the engine writes them
    }
    void TearDown() override
    {
        // Tests fill this table from their own objects; entries left behind would change the font
        // numbering of the next one.
        ZRLogicalFontTableClear();
        ZRswapbytes = m_swap;
        ObjectTest::TearDown();
    }

    bool m_swap = false;
};

// Returns an owner, not a bare reference. In a call such as SetScript(Text(...).Get()) the
// temporary lives until the end of the full statement, so the reference is valid during the call
// but must not be kept past it without a retain.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

ZRAutoRef<ZRNameRef> Name(const char* text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), name.Out()));
    return name;
}

Bytes Save(ZRObject& object, uint32_t version, bool forceExtended = false)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_NE(writer, nullptr);
    EXPECT_EQ(object.Save(writer, 0, forceExtended, version), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    // Closes the writer and hands its buffer over, so there is no handle to release afterwards,
    // but the buffer must be freed once the bytes are copied.
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

// Loads bytes into object; the status, and whether every byte was consumed.
ZRIOStatus Load(ZRObject& object, const Bytes& bytes, uint32_t version, bool* consumedAll = nullptr)
{
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRIOStatus status = object.Load(reader, version);
    // The position has to be read before the handle is released below. A record that loads but
    // leaves bytes over would put the next read in a file at the wrong place.
    if (consumedAll != nullptr)
        *consumedAll = ZRIOTell(reader) == bytes.size();
    ZRIOHandleRelease(&reader);
    return status;
}

// Returns void so that ASSERT_TRUE can be used. A failure leaves this helper only, and the calling
// test goes on.
void StoreString(ZRArrayRef array, const char* key, const char* value)
{
    ZRAutoRef<ZRStringRef> text = Text(value);
    ASSERT_TRUE(ZRArrayStoreValue(array, false, Name(key).Get(), text.Get()));
}

// An object with every optional field of the record set.
void Furnish(TestObject& object)
{
    object.SetId(1234);
    // The byte 0xE9 lies outside ASCII, so the name also exercises the text encoding of each
    // version.
    object.SetName(Name("Main \xE9").Get());
    // The negative left edge, like the shadow offset below, shows whether signs survive the trip
    // through 16-bit or packed fields.
    object.SetRect({-5, 7, 300, 200});
    object.SetScript(Text("on mouseUp\n  beep\nend mouseUp").Get());
    // Slot 0 has a colour with a name, slot 3 one without, and slots 1 and 4 hold patterns, so
    // each form a slot can take is written.
    object.SetColor(0, ZRColor{0x1111, 0x2222, 0x3333}, Text("navy").Get());
    object.SetColor(3, ZRColor{0xFFFF, 0, 0}, nullptr);
    object.SetPattern(1, 2001);
    object.SetPattern(4, 2002);
    object.SetBorderWidth(5);
    object.SetShadowOffset(-2);
    object.SetToolTip(Text("a tip").Get());
    object.SetAltId(17);
    object.SetInk(7);
    object.SetOpacity(60);
    object.SetAuxFlag(true, kZRObjectExtraCantSelect);
    object.SetTextFont(Name("Arial").Get());
    object.SetTextSize(12);
    object.SetTextHeight(16);
}

}  // namespace

TEST_F(StackFileRecordTest, RecordsReadBackAndWriteTheSameBytes)
{
    struct Case { uint32_t version; bool forceExtended; };
    // The versions lie on both sides of 2700 and 7000, where the layout changes, and several are
    // also saved with the extended form forced.
    static constexpr Case kCases[] = {
        {2400, false}, {2700, false}, {2700, true}, {5500, false}, {5500, true}, {7000, true}, {8000, false},
        {8100, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.forceExtended ? " forced" : ""));
        TestObject object;
        Furnish(object);
        ZRObjectPropertySet* set;
        ASSERT_TRUE(object.EnsurePropertySet(kZREmptyName, true, &set));
        // Makes the array that StoreString writes into; a newly made set need not have one yet.
        ASSERT_TRUE(set->EnsureProperties());
        StoreString(set->properties, "colour", "blue");
        // Built from the object before saving, and filled with one entry for the single font and
        // size that Furnish sets.
        ZRLogicalFontTableBuild(&object, 0);
        ASSERT_EQ(ZRLogicalFontTableGetCount(), 1u);

        Bytes first = Save(object, c.version, c.forceExtended);
        TestObject loaded;
        bool consumedAll = false;
        ASSERT_EQ(Load(loaded, first, c.version, &consumedAll), kZRIOStatusNormal);
        EXPECT_TRUE(consumedAll);
        EXPECT_EQ(loaded.GetId(), 1234u);
        EXPECT_TRUE(ZRStringIsEqualTo(ZRNameGetString(loaded.GetName()), ZRNameGetString(object.GetName()),
                                      kZRStringOptionExact));
        EXPECT_TRUE(ZRStringIsEqualTo(loaded.GetStoredScript(), object.GetStoredScript(), kZRStringOptionExact));
        EXPECT_EQ(loaded.GetRect(), object.GetRect());
        EXPECT_EQ(loaded.GetTextSize(), 12);
        EXPECT_EQ(loaded.GetTextStyle(), 0);
        // Font and size are marked as the object's own but the style is not, since Furnish leaves
        // it unset. Without that difference a loaded object would stop inheriting its style.
        EXPECT_EQ(loaded.GetFontFlags() & kZRObjectFontAttributesMask,
                  kZRObjectFontHasTextFont | kZRObjectFontHasTextSize);
        uint32_t imageId = 0;
        EXPECT_TRUE(loaded.GetPattern(4, &imageId));
        EXPECT_EQ(imageId, 2002u);
        // Below 2700 the 60 is not written, so the loaded object has the default of 100.
        EXPECT_EQ(loaded.GetOpacity(), c.version >= 2700 ? 60 : 100);
        // Comparing whole records covers the fields not checked one by one above, such as the tool
        // tip, colours and border width.
        EXPECT_EQ(Save(loaded, c.version, c.forceExtended), first);
    }
}

TEST_F(StackFileRecordTest, VersionsDecideWhatIsWritten)
{
    // Below 2700: no opacity and no check byte, and the newer inks fall back to source copy.
    TestObject old;
    // Ink 30 is one of those that a record below 2700 cannot hold; it comes back as 3.
    old.SetInk(30);
    old.SetOpacity(50);
    Bytes legacy = Save(old, 2400);
    TestObject loadedOld;
    ASSERT_EQ(Load(loadedOld, legacy, 2400), kZRIOStatusNormal);
    EXPECT_EQ(loadedOld.GetInk(), 3);
    EXPECT_EQ(loadedOld.GetOpacity(), 100);
    Bytes newer = Save(old, 2700);
    EXPECT_EQ(newer.size(), legacy.size() + 3);  // the ink byte, the opacity byte, the check byte

    // A script too long for a 2-byte length travels apart below 7000 and inline from 7000.
    std::string longScript(70000, 'x');
    struct Case { uint32_t version; bool separate; };
    // The script has 70000 characters, more than the 65535 a 2-byte length can count.
    static constexpr Case kCases[] = {{5500, true}, {2700, true}, {7000, false}, {8100, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        TestObject object;
        object.SetScript(Text(longScript).Get());
        Bytes bytes = Save(object, c.version);
        // id 4, an empty name 2, then the flags word: the flags word tells whether the script is inline.
        size_t flagsAt = 6;
        // Put together by hand, high byte first, which matches the byte order chosen in SetUp.
        uint32_t flags = uint32_t(bytes[flagsAt]) << 24 | bytes[flagsAt + 1] << 16 | bytes[flagsAt + 2] << 8 |
                         bytes[flagsAt + 3];
        // Bit 0x10 says that the script stands inside the record. When it is clear, the loader has
        // to fetch the script from its separate place.
        EXPECT_EQ((flags & 0x10) == 0, c.separate);
        TestObject loaded;
        ASSERT_EQ(Load(loaded, bytes, c.version), kZRIOStatusNormal);
        EXPECT_EQ(ZRStringGetLength(loaded.GetStoredScript()), 70000u);
        EXPECT_EQ(Save(loaded, c.version), bytes);
    }
}

TEST_F(StackFileRecordTest, PropertySetsKeepNestedArraysInBothLayouts)
{
    // One version on each side of 7000, where the layout of the sets changes.
    for (uint32_t version : {5500u, 7000u}) {
        SCOPED_TRACE(version);
        TestObject object;
        ZRObjectPropertySet *defaults, *named, *plain;
        ASSERT_TRUE(object.EnsurePropertySet(kZREmptyName, true, &defaults));
        ASSERT_TRUE(defaults->EnsureProperties());
        StoreString(defaults->properties, "size", "12");
        // The same nested array goes into both the default set and "Deep", while "plain" holds
        // simple text, so arrays with and without nesting stand side by side.
        ZRAutoRef<ZRArrayRef> inner;
        ASSERT_TRUE(ZRArrayCreateMutable(inner.Out()));
        StoreString(inner.Get(), "x", "1");
        ASSERT_TRUE(ZRArrayStoreValue(defaults->properties, false, Name("point").Get(), inner.Get()));
        ASSERT_TRUE(object.EnsurePropertySet(Name("plain").Get(), true, &plain));
        ASSERT_TRUE(plain->EnsureProperties());
        StoreString(plain->properties, "a", "b");
        ASSERT_TRUE(object.EnsurePropertySet(Name("Deep").Get(), true, &named));
        ASSERT_TRUE(named->EnsureProperties());
        ASSERT_TRUE(ZRArrayStoreValue(named->properties, false, Name("inner").Get(), inner.Get()));

        // Writes by hand instead of through Save, because the sets follow the object in the same
        // stream and must be loaded in that same order.
        ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
        ASSERT_EQ(object.Save(writer, 0, false, version), kZRIOStatusNormal);
        ASSERT_EQ(object.SaveCustomPropertySets(writer, version), kZRIOStatusNormal);
        void* buffer;
        uint64_t length;
        ASSERT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
        Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
        ZRMemoryDeallocate(buffer);
        bytes.push_back(0);  // the next record's tag ends the sets

        TestObject loaded;
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
        ASSERT_EQ(loaded.Load(reader, version), kZRIOStatusNormal);
        ASSERT_EQ(loaded.LoadCustomPropertySets(reader, version), kZRIOStatusNormal);
        // The closing byte must be looked at but not consumed, since the reader of the next record
        // needs it. Hence one less than the size.
        EXPECT_EQ(ZRIOTell(reader), bytes.size() - 1);
        ZRIOHandleRelease(&reader);

        std::vector<std::string> names;
        for (ZRObjectPropertySet* set = loaded.GetPropertySets(); set != nullptr; set = set->next) {
            names.push_back(std::string(ZRStringGetNativeCharPtr(ZRNameGetString(set->name))));
        }
        // The default set comes first. "plain" was made before "Deep" but stands after it, so the
        // order of creation is not the order of the list.
        EXPECT_EQ(names, (std::vector<std::string>{"", "Deep", "plain"}));
        ZRObjectPropertySet* set;
        ASSERT_TRUE(loaded.FindPropertySet(kZREmptyName, true, &set));
        EXPECT_EQ(ZRArrayGetCount(set->properties), 2u);
        ZRValueRef point;
        ASSERT_TRUE(ZRArrayFetchValue(set->properties, false, Name("point").Get(), &point));
        EXPECT_TRUE(ZRValueIsArray(point));
        // With false as the second argument the search ignores case, so "deep" finds "Deep".
        ASSERT_TRUE(loaded.FindPropertySet(Name("deep").Get(), false, &set));
        ZRValueRef deep;
        ASSERT_TRUE(ZRArrayFetchValue(set->properties, false, Name("inner").Get(), &deep));
        EXPECT_TRUE(ZRValueIsArray(deep));
    }
}

TEST_F(StackFileRecordTest, SetRecordsThatAreNotArraysAreRefused)
{
    // Tag 24, an empty unicode name, then a tagged number instead of an array.
    Bytes bytes = {24, 0, 0, 3, 0, 0, 0, 5};
    TestObject object;
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    // Scripts and savers take a set's properties to be an array, so another kind of value must end
    // the load here.
    EXPECT_EQ(object.LoadCustomPropertySets(reader, 7000), kZRIOStatusError);
    ZRIOHandleRelease(&reader);
}

TEST_F(StackFileRecordTest, CutAndDamagedRecordsFail)
{
    for (uint32_t version : {2400u, 5500u, 8100u}) {
        SCOPED_TRACE(version);
        TestObject object;
        Furnish(object);
        ZRLogicalFontTableBuild(&object, 0);
        Bytes whole = Save(object, version, true);
        // Tries each length from 0 to one byte short of the whole. The full length is left out
        // because it is the one that loads.
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            // A new object for each cut, since a load that fails late may already have filled some
            // fields.
            TestObject loaded;
            Bytes part(whole.begin(), whole.begin() + cut);
            ASSERT_NE(Load(loaded, part, version), kZRIOStatusNormal) << "cut at " << cut;
        }
        // Every byte flipped in turn: the read ends with some status and never reads outside.
        for (size_t at = 0; at < whole.size(); ++at) {
            Bytes damaged = whole;
            // Flipping all bits turns small lengths and counts into huge ones, such as 0x05 into
            // 0xFA, and so aims at the checks on remaining bytes.
            damaged[at] ^= 0xFF;
            TestObject loaded;
            // The status is ignored because some damage still gives a readable record, for
            // instance a changed byte in the script text. The loop shows that loading ends; a
            // stray read shows up only if it crashes or a memory checker is running.
            Load(loaded, damaged, version);
        }
    }
}

TEST_F(StackFileRecordTest, ComputesTheLowestVersion)
{
    class NewObject : public TestObject {
    public:
        uint32_t GetMinimumFileVersion() const override { return 8000; }
    };
    TestObject plain;
    // An object without special needs asks for 2400, the lowest version.
    EXPECT_EQ(plain.ComputeFileVersion(), 2400u);
    TestObject parent(kZRObjectTypeCard);
    parent.Adopt(new TestObject(kZRObjectTypeButton));
    parent.Adopt(new NewObject);
    // The neediest object decides: the card and button manage with 2400, but one child needing
    // 8000 raises the whole tree.
    EXPECT_EQ(parent.ComputeFileVersion(), 8000u);
}

TEST_F(StackFileRecordTest, PropertySetsServeScripts)
{
    TestObject object;
    ZRObjectPropertySet* set;
    // Asking for a named set on a new object makes the default set as well, because the list
    // starts with it.
    ASSERT_TRUE(object.EnsurePropertySet(Name("colours").Get(), false, &set));
    // The default set was made first and stays current; the named set follows it.
    EXPECT_TRUE(ZRNameIsEmpty(object.GetCurrentPropertySetName()));
    ASSERT_NE(object.GetPropertySets()->next, nullptr);
    EXPECT_EQ(object.GetPropertySets()->next, set);

    ZRExecContext context;
    struct Case { bool caseSensitive; uint32_t keys; const char* read; };
    // Ignoring case, "Size" and "size" are one key and the second store overwrites the first. With
    // case they are two keys, and "Size" still reads "first".
    static constexpr Case kCases[] = {{false, 1, "second"}, {true, 2, "first"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.caseSensitive);
        // Empties the set so that the second row does not count keys left by the first.
        set->Clear();
        context.SetCaseSensitive(c.caseSensitive);
        ASSERT_TRUE(set->StoreProperty(context, Name("Size").Get(), Text("first").Get()));
        ASSERT_TRUE(set->StoreProperty(context, Name("size").Get(), Text("second").Get()));
        EXPECT_EQ(ZRArrayGetCount(set->properties), c.keys);
        ZRAutoRef<ZRValueRef> value;
        ASSERT_TRUE(set->FetchProperty(context, Name("Size").Get(), value.Out()));
        EXPECT_TRUE(ZRStringIsEqualTo(static_cast<ZRStringRef>(value.Get()), Text(c.read).Get(), kZRStringOptionExact));
    }

    set->Clear();
    context.SetCaseSensitive(false);
    ASSERT_TRUE(set->StoreProperty(context, Name("a").Get(), Text("kept").Get()));
    ASSERT_TRUE(set->StoreProperty(context, Name("c").Get(), Text("dropped").Get()));
    // Makes the key list exactly a and b: a keeps its value, c is dropped, and b is added with an
    // empty value.
    ASSERT_TRUE(set->SetKeys(context, Text("a\nb").Get()));
    EXPECT_EQ(ZRArrayGetCount(set->properties), 2u);
    ZRAutoRef<ZRValueRef> a, b;
    ASSERT_TRUE(set->FetchProperty(context, Name("a").Get(), a.Out()));
    ASSERT_TRUE(set->FetchProperty(context, Name("b").Get(), b.Out()));
    EXPECT_TRUE(ZRStringIsEqualTo(static_cast<ZRStringRef>(a.Get()), Text("kept").Get(), kZRStringOptionExact));
    EXPECT_TRUE(ZRValueIsEmpty(b.Get()));
    ZRAutoRef<ZRStringRef> keys;
    ASSERT_TRUE(set->ListKeys(keys.Out()));
    std::string listed = ZRStringGetNativeCharPtr(keys.Get());
    // An array promises no order of its keys, so both orders are accepted.
    EXPECT_TRUE(listed == "a\nb" || listed == "b\na") << listed;

    // A copied object gets its own copies of the sets.
    TestObject copy(object);
    ZRObjectPropertySet* copied;
    ASSERT_TRUE(copy.FindPropertySet(Name("COLOURS").Get(), false, &copied));
    // Different set objects alone prove little, as both could still point to one array. The store
    // into the copy and the unchanged "kept" in the original rule that out.
    EXPECT_NE(copied, set);
    ASSERT_TRUE(copied->StoreProperty(context, Name("a").Get(), Text("changed").Get()));
    ZRAutoRef<ZRValueRef> original;
    ASSERT_TRUE(set->FetchProperty(context, Name("a").Get(), original.Out()));
    EXPECT_TRUE(ZRStringIsEqualTo(static_cast<ZRStringRef>(original.Get()), Text("kept").Get(), kZRStringOptionExact));
}
