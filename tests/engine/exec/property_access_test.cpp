// Typed fetch and store of property rows: conversions, range checks, optional and mixed values,
// words and sets, list texts and the custom value types, each against a row whose accessors
// read and write one test record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_access.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/property_custom_types.h"
#include "objects/property_vocabularies.h"
#include "objects/text_style.h"

namespace {

// The single record that the accessors below read and write. A test fills in fields, fetches or
// stores through a row, and then looks at the fields, so conversion is checked apart from real
// objects.
struct Record {
    int32_t integer = 0;
    uint32_t number = 0;
    bool hasOptional = true;
    uint32_t optional = 0;
    bool mixed = false;
    std::vector<int32_t> integers;
    std::vector<std::string> strings;
    ZRRectangle32 rectangle = {};
    ZRPoint32 point = {};
    ZREdges32 edges = {};
    unsigned char custom[kZRPropertyCustomValueMaxSize] = {};
    // The number of bytes the custom accessors copy. It must be set before a custom row is used,
    // because at 0 they copy nothing.
    uint32_t customSize = 0;
    // Tells a store that was refused before the setter ran from one that wrote the value already
    // there.
    int setterCalls = 0;
};
Record g_record;

using Target = const ZRKeyedObjectTarget&;

void GetInteger(ZRExecContext&, Target, int32_t& out) { out = g_record.integer; }
void SetInteger(ZRExecContext&, Target, int32_t value) { g_record.integer = value, ++g_record.setterCalls; }
void GetNumber(ZRExecContext&, Target, uint32_t& out) { out = g_record.number; }
void SetNumber(ZRExecContext&, Target, uint32_t value) { g_record.number = value, ++g_record.setterCalls; }
void GetOptional(ZRExecContext&, Target, uint32_t*& out)
{
    // On entry the pointer leads to storage for the number. The getter either writes through it or
    // sets the pointer itself to null to say that there is no value.
    if (g_record.hasOptional)
        *out = g_record.optional;
    else
        out = nullptr;
}
void SetOptional(ZRExecContext&, Target, const uint32_t* value)
{
    // A null pointer is how the store passes an empty value, so it must be tested before it is
    // read.
    g_record.hasOptional = value != nullptr;
    g_record.optional = value != nullptr ? *value : 0;
    ++g_record.setterCalls;
}
// The number is filled in even when the mixed flag is set; the fetch has to let the flag win.
void GetMixed(ZRExecContext&, Target, bool& mixed, uint32_t& out)
{
    mixed = g_record.mixed;
    out = g_record.number;
}
void GetIntegers(ZRExecContext&, Target, uint32_t& count, int32_t*& items)
{
    count = uint32_t(g_record.integers.size());
    void* block = nullptr;
    // The items go out as an allocated copy, not as a pointer into the vector, and an empty list
    // gives a null block with count 0. If the allocation fails, the assertion returns before the
    // items pointer is set.
    if (count != 0) {
        ASSERT_TRUE(ZRMemoryAllocateCopy(g_record.integers.data(), count * sizeof(int32_t), &block));
    }
    items = static_cast<int32_t*>(block);
}
void SetIntegers(ZRExecContext&, Target, uint32_t count, const int32_t* items)
{
    g_record.integers.assign(items, items + count);
    ++g_record.setterCalls;
}
void SetStrings(ZRExecContext&, Target, uint32_t count, const ZRStringRef* items)
{
    g_record.strings.clear();
    // The texts are copied into std::string, so the record doesn't depend on how long the string
    // references live.
    for (uint32_t i = 0; i < count; ++i)
        g_record.strings.emplace_back(ZRStringGetCString(items[i]));
    ++g_record.setterCalls;
}
void GetRectangle32(ZRExecContext&, Target, ZRRectangle32& out) { out = g_record.rectangle; }
void SetRectangle32(ZRExecContext&, Target, const ZRRectangle32* value)
{
    g_record.rectangle = *value;
    ++g_record.setterCalls;
}
void GetPoint32(ZRExecContext&, Target, ZRPoint32& out) { out = g_record.point; }
void SetPoint32(ZRExecContext&, Target, const ZRPoint32* value)
{
    g_record.point = *value;
    ++g_record.setterCalls;
}
void SetEdges(ZRExecContext&, Target, const ZREdges32* value)
{
    g_record.edges = *value;
    ++g_record.setterCalls;
}
void GetCustom(ZRExecContext&, Target, void* out) { std::memcpy(out, g_record.custom, g_record.customSize); }
void SetCustom(ZRExecContext&, Target, const void* value)
{
    std::memcpy(g_record.custom, value, g_record.customSize);
    ++g_record.setterCalls;
}

// The accessors work in 32 bits, so the 16-bit limits come from the row's type alone. The record
// would take 32768 without complaint.
const ZRPropertyInfo kInt16Row = {ZRPropertyCode(1), false, kZRPropertyTypeInt16, {}, GetInteger, SetInteger};
const ZRPropertyInfo kUInt16Row = {ZRPropertyCode(2), false, kZRPropertyTypeUInt16, {}, GetNumber, SetNumber};
const ZRPropertyInfo kOptionalRow = {ZRPropertyCode(3), false, kZRPropertyTypeOptionalUInt16, {}, GetOptional, SetOptional};
// Reads through the mixed getter but stores with the plain number setter, so a store never touches
// the mixed flag.
const ZRPropertyInfo kMixedRow = {ZRPropertyCode(4), false, kZRPropertyTypeMixedUInt16, {}, GetMixed, SetNumber};
const ZRPropertyInfo kModifiersRow = {ZRPropertyCode(5), false, kZRPropertyTypeSet, &kZRVocabularyAcceleratorModifiers, GetNumber,
                                      SetNumber};
// Shares its accessors with the items row below. The type alone decides whether line breaks or
// commas separate the numbers.
const ZRPropertyInfo kLinesOfIntRow = {ZRPropertyCode(6), false, kZRPropertyTypeLinesOfInt, {}, GetIntegers, SetIntegers};
const ZRPropertyInfo kItemsOfIntRow = {ZRPropertyCode(7), false, kZRPropertyTypeItemsOfInt, {}, GetIntegers, SetIntegers};
// No getter is given, so this row can be stored to but the tests don't fetch it.
const ZRPropertyInfo kLinesOfStringRow = {ZRPropertyCode(8), false, kZRPropertyTypeLinesOfString, {}, {}, SetStrings};
const ZRPropertyInfo kRectangle32Row = {ZRPropertyCode(9), false, kZRPropertyTypeRectangle32, {}, GetRectangle32, SetRectangle32};
const ZRPropertyInfo kPoint32Row = {ZRPropertyCode(10), false, kZRPropertyTypePoint32, {}, GetPoint32, SetPoint32};
const ZRPropertyInfo kEdgesRow = {ZRPropertyCode(11), false, kZRPropertyTypeEdges16, {}, {}, SetEdges};

ZRPropertyInfo EnumRow(const ZRPropertyEnumDescriptor* vocabulary)
{
    // The row keeps the pointer to the vocabulary, and the chosen word travels through the
    // accessors as a plain uint32_t.
    return {ZRPropertyCode(12), false, kZRPropertyTypeEnum, vocabulary, GetNumber, SetNumber};
}
ZRPropertyInfo CustomRow(const ZRPropertyCustomDescriptor* custom)
{
    // The accessors take untyped pointers, so customSize in the record must match the value size
    // of this descriptor before the row is used.
    return {ZRPropertyCode(13), false, kZRPropertyTypeCustom, custom, GetCustom, SetCustom};
}

class PropertyAccess : public testing::Test {
protected:
    void SetUp() override
    {
        // The record and the error list are global, so both are cleared here to keep one test's
        // values out of the next.
        g_record = Record();
        ZRErrorListClear(&ZRexecerrors);
    }
    void TearDown() override { ZRErrorListClear(&ZRexecerrors); }

    // Stores the text; true when the store succeeded. The first recorded error is in Error().
    bool StoreText(const ZRPropertyInfo& row, const char* text)
    {
        // Cleared on each store, so that in a loop of cases Error() speaks of the latest one.
        ZRErrorListClear(&ZRexecerrors);
        ZRStringRef string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, &string));
        ZRExecValue value;
        ZRExecValueSetWithValueRef(value, string);
        return Store(row, value);
    }
    bool Store(const ZRPropertyInfo& row, ZRExecValue& value)
    {
        ZRExecContext context;
        bool stored = ZRExecStoreProperty(context, row, ZRKeyedObjectTarget(), value);
        // The return value and the error state of the context must agree on every store, including
        // failures that record no error code.
        EXPECT_EQ(stored, !context.HasError());
        return stored;
    }
    // The fetched value as text; "<failed>" when the fetch failed.
    std::string FetchText(const ZRPropertyInfo& row)
    {
        ZRExecContext context;
        ZRExecValue value;
        if (!ZRExecFetchProperty(context, row, ZRKeyedObjectTarget(), value))
            return "<failed>";
        ZRStringRef text;
        // The conversion hands over a string that this function has to release, so the text is
        // copied first.
        EXPECT_TRUE(context.ConvertExecValue(value, kZRExecValueTypeStringRef, &text));
        std::string result = ZRStringGetCString(text);
        ZRValueRelease(text);
        return result;
    }
    // The code of the first recorded execution error, 0 for none.
    static int Error()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        // An entry's text begins with its code followed by a comma. atoi stops at the comma, so a
        // text starting "453," gives 453, and an empty list gives 0.
        return std::atoi(ZRStringGetCString(text.Get()));
    }
};

TEST_F(PropertyAccess, IntegerRanges)
{
    struct Case {
        const ZRPropertyInfo* row;
        const char* text;
        int error;
        int64_t stored;
    };
    // Each limit is paired with the first value beyond it: 32767 is stored, while 32768 gives
    // error 453 and the setter is not called.
    const Case kCases[] = {
        {&kInt16Row, "32767", 0, 32767},     {&kInt16Row, "-32768", 0, -32768}, {&kInt16Row, "32768", 453, 0},
        {&kInt16Row, "-32769", 453, 0},      {&kUInt16Row, "65535", 0, 65535},  {&kUInt16Row, "65536", 453, 0},
        {&kMixedRow, "70000", 453, 0},       {&kOptionalRow, "65536", 453, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        g_record = Record();
        EXPECT_EQ(StoreText(*c.row, c.text), c.error == 0);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(g_record.setterCalls, c.error == 0 ? 1 : 0);
        if (c.error == 0) {
            // The signed row writes a different field from the others. The mixed and optional rows
            // appear just with failing texts, so their stored value is never compared.
            EXPECT_EQ(c.row == &kInt16Row ? int64_t(g_record.integer) : int64_t(g_record.number), c.stored);
        }
    }
}

TEST_F(PropertyAccess, NegativeRealStoresZeroUnsigned)
{
    // The 77 shows that the store really wrote 0 and didn't merely skip the setter. A negative
    // real is clamped here, with no range error.
    g_record.number = 77;
    ZRExecValue value;
    ZRExecValueSetDouble(value, -5);
    EXPECT_TRUE(Store(kUInt16Row, value));
    EXPECT_EQ(g_record.number, 0u);
}

TEST_F(PropertyAccess, TextThatIsNoNumberFailsWithoutRecording)
{
    EXPECT_FALSE(StoreText(kInt16Row, "abc"));
    // Unlike a number out of range, which records 453, text that is no number fails the store but
    // leaves the error list empty.
    EXPECT_EQ(Error(), 0);
    EXPECT_EQ(g_record.setterCalls, 0);
}

TEST_F(PropertyAccess, OptionalAndMixed)
{
    g_record.optional = 9;
    // Empty text means no value: the setter still runs once, with a null pointer, and the fetch
    // then gives empty text.
    EXPECT_TRUE(StoreText(kOptionalRow, ""));
    EXPECT_EQ(g_record.setterCalls, 1);
    EXPECT_FALSE(g_record.hasOptional);
    EXPECT_EQ(FetchText(kOptionalRow), "");
    EXPECT_TRUE(StoreText(kOptionalRow, "12"));
    EXPECT_EQ(FetchText(kOptionalRow), "12");

    g_record.number = 4;
    EXPECT_EQ(FetchText(kMixedRow), "4");
    // The number is still 4, so this shows the flag hiding it.
    g_record.mixed = true;
    EXPECT_EQ(FetchText(kMixedRow), "mixed");
}

TEST_F(PropertyAccess, Sets)
{
    struct Case {
        const char* text;
        uint32_t bits;
        const char* readBack;
    };
    // Unknown words are skipped without an error, and matching is case-sensitive, so "Shift" gives
    // an empty set. The record is not reset between cases, so the 0 there also shows that the
    // earlier 0x5 was overwritten. Reading back uses the vocabulary's order, not that of the text:
    // "option,command,control" returns as "control,command,option".
    const Case kCases[] = {
        {"shift,bogus,alt", 0x5, "shift,alt"},
        {"shift,alt", 0x5, "shift,alt"},
        {"Shift", 0, ""},
        {"", 0, ""},
        {"option,command,control", 0x32, "control,command,option"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(StoreText(kModifiersRow, c.text));
        EXPECT_EQ(g_record.number, c.bits);
        EXPECT_EQ(FetchText(kModifiersRow), c.readBack);
    }
}

TEST_F(PropertyAccess, Words)
{
    struct Case {
        const ZRPropertyEnumDescriptor* vocabulary;
        const char* text;
        int error;
        uint32_t stored;
        const char* readBack;
    };
    // Words match whatever their case, unlike those of a set. Several words can share one value:
    // "shadow" and "roundrect" both store 4, which reads back as "palette". A word that can't be
    // stored gives error 855.
    const Case kCases[] = {
        {&kZRVocabularyTextAlign, "", 0, 0, "left"},
        {&kZRVocabularyTextAlign, "CENTER", 0, 512, "center"},
        {&kZRVocabularyTextAlign, "middle", 855, 0, nullptr},
        {&kZRVocabularyStackStyle, "shadow", 0, 4, "palette"},
        {&kZRVocabularyStackStyle, "roundrect", 0, 4, "palette"},
        {&kZRVocabularyStackStyle, "drawer", 0, 13, "drawer"},
        {&kZRVocabularyEncoding, "native", 855, 0, nullptr},
        {&kZRVocabularyPlayerStatus, "playing", 855, 0, nullptr},
        {&kZRVocabularyTextDirection, "auto", 0, uint32_t(-1), "auto"},
        {&kZRVocabularyCompositorType, "none", 855, 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.vocabulary->name << " " << c.text);
        g_record = Record();
        // A value that none of the cases store, so a failed store can be seen to leave the record
        // alone.
        g_record.number = 12345;
        ZRPropertyInfo row = EnumRow(c.vocabulary);
        EXPECT_EQ(StoreText(row, c.text), c.error == 0);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(g_record.number, c.error == 0 ? c.stored : 12345u);
        if (c.readBack != nullptr) {
            EXPECT_EQ(FetchText(row), c.readBack);
        }
    }
}

TEST_F(PropertyAccess, ReadOnlyWordsReadBack)
{
    // The same vocabulary refuses "native" on a store, but fetching still turns its numbers into
    // words.
    ZRPropertyInfo row = EnumRow(&kZRVocabularyEncoding);
    g_record.number = 1;
    EXPECT_EQ(FetchText(row), "unicode");
}

TEST_F(PropertyAccess, ValueWithoutWordReadsEmpty)
{
    ZRPropertyInfo row = EnumRow(&kZRVocabularyInkNames);
    g_record.number = 60;
    // A number without a word is no failure: the result is empty text, not "<failed>".
    EXPECT_EQ(FetchText(row), "");
    g_record.number = 3;
    EXPECT_EQ(FetchText(row), "srcCopy");
}

TEST_F(PropertyAccess, IntegerAndStringLists)
{
    struct Case {
        const ZRPropertyInfo* row;
        const char* text;
        int error;
        std::vector<int32_t> integers;
        std::vector<std::string> strings;
    };
    // One trailing separator adds no number, and an empty place before it counts as 0, so "4,,"
    // gives 4 and 0. String lines differ: "a\nb\n" keeps a last empty string. Empty text gives no
    // items in either kind of list. One bad number rejects the whole list, so "1\nx" stores
    // nothing, not even the 1.
    const Case kCases[] = {
        {&kLinesOfIntRow, "1\n2\n", 0, {1, 2}, {}},
        {&kLinesOfIntRow, "1\n\n3", 0, {1, 0, 3}, {}},
        {&kLinesOfIntRow, "", 0, {}, {}},
        {&kLinesOfIntRow, "1\nx", 453, {}, {}},
        {&kItemsOfIntRow, "4,-5,6", 0, {4, -5, 6}, {}},
        {&kItemsOfIntRow, "4,,", 0, {4, 0}, {}},
        {&kLinesOfStringRow, "a\nb\n", 0, {}, {"a", "b", ""}},
        {&kLinesOfStringRow, "a\n\nb", 0, {}, {"a", "", "b"}},
        {&kLinesOfStringRow, "", 0, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        g_record = Record();
        EXPECT_EQ(StoreText(*c.row, c.text), c.error == 0);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(g_record.integers, c.integers);
        EXPECT_EQ(g_record.strings, c.strings);
    }
    g_record.integers = {7, -8, 9};
    // Reading puts separators between items and none after the last.
    EXPECT_EQ(FetchText(kLinesOfIntRow), "7\n-8\n9");
    EXPECT_EQ(FetchText(kItemsOfIntRow), "7,-8,9");
    g_record.integers.clear();
    EXPECT_EQ(FetchText(kItemsOfIntRow), "");
}

TEST_F(PropertyAccess, GeometryTexts)
{
    // The record holds left, top, width and height, while the text holds left, top, right and
    // bottom. So 10,20,30,40 reads as 10,20,40,60, because 10 + 30 = 40 and 20 + 40 = 60. Storing
    // subtracts again: 11 - 1 = 10 and 22 - 2 = 20.
    g_record.rectangle = {10, 20, 30, 40};
    EXPECT_EQ(FetchText(kRectangle32Row), "10,20,40,60");
    EXPECT_TRUE(StoreText(kRectangle32Row, "1,2,11,22"));
    EXPECT_EQ(g_record.rectangle.width, 10);
    EXPECT_EQ(g_record.rectangle.height, 20);
    // The right edge is 2147483600 + 100 = 2147483700, above the int32_t maximum of 2147483647, so
    // the sum has to be made in a wider type.
    g_record.rectangle = {2147483600, 0, 100, 1};
    EXPECT_EQ(FetchText(kRectangle32Row), "2147483600,0,2147483700,1");

    struct Case {
        const ZRPropertyInfo* row;
        const char* text;
        int error;
    };
    const Case kCases[] = {
        {&kRectangle32Row, "1,2,3", 854},
        {&kRectangle32Row, "-2000000000,0,2000000000,1", 854},
        {&kPoint32Row, "5", 853},
        {&kPoint32Row, "5,x", 853},
        {&kEdgesRow, "1,2,3,x", 854},
        {&kEdgesRow, "1,2,3,4", 0},
        {&kPoint32Row, "5,-6", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StoreText(*c.row, c.text), c.error == 0);
        EXPECT_EQ(Error(), c.error);
    }
    // The loop doesn't reset the record, so these two checks rely on the last edges case and the
    // last point case being the ones that succeed.
    EXPECT_EQ(g_record.edges.bottom, 4);
    EXPECT_EQ(FetchText(kPoint32Row), "5,-6");
}

TEST_F(PropertyAccess, CustomTypes)
{
    struct Case {
        const ZRPropertyCustomDescriptor* custom;
        const char* text;
        int error;
        const char* readBack;
    };
    // In a style list a space may follow a comma but not come before it, and an empty last item is
    // an error. "plain" drops the styles named before it. A layer takes a word in either case or a
    // number with spaces around it, but nothing may trail the digits. The failure code belongs to
    // the type: 346 for styles, 349 for layers, 352 for shadow and tri-state values.
    const Case kCases[] = {
        {&kZRPropertyCustomTextStyle, "bold, italic", 0, "bold,italic"},
        {&kZRPropertyCustomTextStyle, "bold,plain", 0, "plain"},
        {&kZRPropertyCustomTextStyle, "bold ,italic", 346, nullptr},
        {&kZRPropertyCustomTextStyle, "bold,", 346, nullptr},
        {&kZRPropertyCustomLayer, "TOP", 0, "32767"},
        {&kZRPropertyCustomLayer, "bottom", 0, "1"},
        {&kZRPropertyCustomLayer, " 12 ", 0, "12"},
        {&kZRPropertyCustomLayer, "12x", 349, nullptr},
        {&kZRPropertyCustomShadow, "7", 0, "7"},
        {&kZRPropertyCustomShadow, "true", 0, "true"},
        {&kZRPropertyCustomShadow, "x", 352, nullptr},
        {&kZRPropertyCustomTriState, "Mixed", 0, "mixed"},
        {&kZRPropertyCustomTriState, "false", 0, "false"},
        {&kZRPropertyCustomTriState, "maybe", 352, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.custom->name << " " << c.text);
        g_record = Record();
        // Has to come after the reset above, which puts the size back to 0.
        g_record.customSize = c.custom->valueSize;
        ZRPropertyInfo row = CustomRow(c.custom);
        EXPECT_EQ(StoreText(row, c.text), c.error == 0);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(g_record.setterCalls, c.error == 0 ? 1 : 0);
        if (c.readBack != nullptr) {
            EXPECT_EQ(FetchText(row), c.readBack);
        }
    }
}

TEST_F(PropertyAccess, CustomNativeValues)
{
    g_record.customSize = sizeof(ZRTextStyle);
    EXPECT_TRUE(StoreText(CustomRow(&kZRPropertyCustomTextStyle), "bold, italic"));
    ZRTextStyle style;
    // The record holds raw bytes, so the value is copied out with memcpy and not read through a
    // cast pointer.
    std::memcpy(&style, g_record.custom, sizeof style);
    EXPECT_EQ(style, 0x157);

    g_record.customSize = sizeof(ZRShadowValue);
    EXPECT_TRUE(StoreText(CustomRow(&kZRPropertyCustomShadow), "7"));
    ZRShadowValue shadow;
    std::memcpy(&shadow, g_record.custom, sizeof shadow);
    // A shadow value keeps whether it came as a number or as a flag. "7" gives a number, while
    // "true" sets isFlag and the value 1, which is why it reads back as "true" and not as "1".
    EXPECT_FALSE(shadow.isFlag);
    EXPECT_EQ(shadow.value, 7);
    EXPECT_TRUE(StoreText(CustomRow(&kZRPropertyCustomShadow), "true"));
    std::memcpy(&shadow, g_record.custom, sizeof shadow);
    EXPECT_TRUE(shadow.isFlag);
    EXPECT_EQ(shadow.value, 1);
}

}  // namespace
