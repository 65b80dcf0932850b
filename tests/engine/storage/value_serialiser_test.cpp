// The value encodings: exact bytes of the tagged encoding, round trips of nested values, the
// legacy flat arrays and the object-stream arrays with their measures, and hostile input.
#include <gtest/gtest.h>

#include <string>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "foundation/value.h"
#include "io_test_support.h"
#include "runtime/engine.h"
#include "storage/object_stream.h"
#include "storage/value_serialiser.h"
#include "storage/value_utilities.h"

using storage_test::Bytes;
using storage_test::Handle;
using storage_test::Reader;
using storage_test::Writer;
using storage_test::Written;

namespace {

ZRAutoRef<ZRNameRef> Key(const std::string& text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreate(system_test::Text(text).Get(), name.Out()));
    return name;
}

// Whole values become integers and the rest reals, which decides the tag they are written with: 2
// goes out under 03, 1.5 under 04. The value has to lie in the int32_t range, since the conversion
// in the test is undefined outside it.
ZRAutoRef<ZRValueRef> Number(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    if (value == int32_t(value))
        EXPECT_TRUE(ZRNumberCreateWithInteger(int32_t(value), number.Out()));
    else
        EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return ZRAutoRef<ZRValueRef>(number.Take());
}

ZRAutoRef<ZRValueRef> Text(const std::string& text)
{
    return ZRAutoRef<ZRValueRef>(system_test::Text(text).Take());
}

// A mutable array of the keys and values (held by the caller).
ZRAutoRef<ZRArrayRef> Array(std::initializer_list<std::pair<std::string, ZRValueRef>> elements)
{
    ZRAutoRef<ZRArrayRef> array;
    EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
    // The key's name is a temporary that ends with the statement, so the array can't depend on the
    // caller to keep its keys.
    for (const auto& [key, value] : elements)
        EXPECT_TRUE(ZRArrayStoreValue(array.Get(), true, Key(key).Get(), value));
    return array;
}

// Writes to a fresh writer, so the result holds this value's bytes and nothing from an earlier
// call. A failed write is reported here, and whatever was written is still returned.
Bytes Encoded(ZRValueRef value)
{
    Handle writer = Writer();
    EXPECT_EQ(ZRIOWriteValue(value, writer.Get()), kZRIOStatusNormal);
    return Written(writer.Get());
}

class ValueSerialiser : public testing::Test {
protected:
    // The flag is global, so it is set before each test of the fixture. The expected bytes below
    // rely on it: counts and integers come high byte first, 5 as 00 00 00 05.
    void SetUp() override { ZRswapbytes = true; }
};

}  // namespace

TEST_F(ValueSerialiser, TaggedBytes)
{
    auto two = Number(2);
    // The keys run 1, 2 without a gap, so the array is written as a sequence, which leaves its
    // keys out.
    auto sequence = Array({{"1", kZRTrue}, {"2", two.Get()}});
    auto keyed = Array({{"a", kZRNull}});
    auto zeroAndOne = Array({{"0", kZRNull}, {"1", kZRNull}});
    // A leading zero keeps 01 from being an integer key, so this array is written with its key as
    // text.
    auto leadingZero = Array({{"01", kZRNull}});
    struct Case {
        const char* what;
        ZRValueRef value;
        Bytes bytes;
    };
    auto five = Number(5), half = Number(1.5);
    auto ab = Text("ab");
    // The sequence reads as tag 0C, count 2, then true (02) and the integer 2 (03 and four bytes).
    // Under tag 0D a key precedes its value: 00 01 61 is a two-byte length and the letter a, and
    // the last 00 is null. The real is the exception to the byte order: 1.5 is 3FF8000000000000
    // and goes out low byte first.
    const Case kCases[] = {
        {"null", kZRNull, {0x00}},
        {"false", kZRFalse, {0x01}},
        {"true", kZRTrue, {0x02}},
        {"5", five.Get(), {0x03, 0x00, 0x00, 0x00, 0x05}},
        {"1.5", half.Get(), {0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F}},
        {"ab", ab.Get(), {0x08, 0x00, 0x02, 0x61, 0x62}},
        {"empty string", kZREmptyString, {0x07}},
        {"empty name", kZREmptyName, {0x05}},
        {"empty data", kZREmptyData, {0x09}},
        {"empty array", kZREmptyArray, {0x0B}},
        {"empty proper list", kZREmptyProperList, {0x0E}},
        {"keys 1, 2", sequence.Get(), {0x0C, 0x00, 0x00, 0x00, 0x02, 0x02, 0x03, 0x00, 0x00, 0x00, 0x02}},
        {"key a", keyed.Get(), {0x0D, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x61, 0x00}},
        {"key 01", leadingZero.Get(), {0x0D, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, '0', '1', 0x00}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encoded(c.value), c.bytes);
    }
    // Keys 0 and 1 are no sequence: tag 13.
    EXPECT_EQ(Encoded(zeroAndOne.Get())[0], 0x0D);
    // Kinds without a form fail.
    Handle writer = Writer();
    // A plain list is refused even when empty, while the empty proper list above has a tag of its
    // own.
    EXPECT_EQ(ZRIOWriteValue(kZREmptyList, writer.Get()), kZRIOStatusError);
}

TEST_F(ValueSerialiser, NestedValuesRoundTrip)
{
    ZRAutoRef<ZRDataRef> data;
    // The zero byte in front and the FF at the end show that the data travels by its length, not
    // up to a terminator.
    const uint8_t bytes[] = {0, 1, 2, 0xFF};
    ASSERT_TRUE(ZRDataCreateWithBytes(bytes, sizeof bytes, data.Out()));
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreateMutable(list.Out()));
    auto pi = Number(3.25);
    ZRProperListPushElementOntoBack(list.Get(), pi.Get());
    ZRProperListPushElementOntoBack(list.Get(), kZRFalse);
    // The two keys differ in case alone, so a reader that folded case while storing would leave
    // one element.
    auto inner = Array({{"A", kZRTrue}, {"a", kZRFalse}});
    auto seq = Array({{"1", inner.Get()}, {"2", data.Get()}, {"3", list.Get()}});
    auto name = Key("caf\xC3\xA9");
    // The keys include one outside ASCII and an empty one, and the values reach three levels down,
    // through a sequence and a proper list.
    auto outer = Array({{"x", seq.Get()}, {"\xE2\x82\xAC", name.Get()}, {"", kZREmptyData}});
    Bytes encoded = Encoded(outer.Get());
    Handle reader = Reader(encoded);
    ZRAutoRef<ZRValueRef> read;
    ASSERT_EQ(ZRIOReadValue(read.Out(), reader.Get()), kZRIOStatusNormal);
    // Reading has to consume exactly what was written; a byte left over would be taken for the
    // start of the next value in a longer stream.
    EXPECT_TRUE(ZRIOIsAtEnd(reader.Get()));
    EXPECT_TRUE(ZRValueIsEqualTo(read.Get(), outer.Get()));
    // The tag-13 keys A and a stay two elements.
    ZRValueRef x, first;
    ASSERT_TRUE(ZRArrayFetchValue(ZRArrayRef(read.Get()), true, Key("x").Get(), &x));
    // Indexes count from 1, so this is the inner array stored under key 1.
    ASSERT_TRUE(ZRArrayFetchValueAtIndex(ZRArrayRef(x), 1, &first));
    EXPECT_EQ(ZRArrayGetCount(ZRArrayRef(first)), 2u);
}

TEST_F(ValueSerialiser, HostileTaggedInput)
{
    Bytes deep;
    // Each turn adds a proper list of one element, and the null pushed afterwards closes the
    // innermost. The bytes are well formed throughout, so the depth is the one ground for refusing
    // them.
    for (int i = 0; i < 1000; ++i)
        deep.insert(deep.end(), {0x0F, 0x00, 0x00, 0x00, 0x01});
    deep.push_back(0x00);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Tag 16 is one past 0F, the highest tag used here. The two oversized counts, 0x7FFFFFFF and
    // 0x80000000, have a single byte behind them; the second would be negative if read as signed.
    // The cut-short cases promise more than follows, such as a string of 5 with one character.
    const Case kCases[] = {
        {"tag 16", {0x10}},
        {"sequence count beyond the bytes", {0x0C, 0x7F, 0xFF, 0xFF, 0xFF, 0x00}},
        {"data length beyond the bytes", {0x0A, 0x80, 0x00, 0x00, 0x00, 0x01}},
        {"string cut short", {0x08, 0x00, 0x05, 'a'}},
        {"key cut short", {0x0D, 0x00, 0x00, 0x00, 0x01, 0x00, 0x03, 'a'}},
        {"list element missing", {0x0F, 0x00, 0x00, 0x00, 0x02, 0x00}},
        {"nesting beyond the limit", deep},
        {"nothing", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Handle reader = Reader(c.bytes);
        // Starting from null lets the check below show that a failed read hands out no half-built
        // value.
        ZRValueRef value = nullptr;
        EXPECT_EQ(ZRIOReadValue(&value, reader.Get()), kZRIOStatusError);
        EXPECT_EQ(value, nullptr);
    }
}

TEST_F(ValueSerialiser, LegacyArrays)
{
    auto nested = Array({{"n", kZRTrue}});
    auto seven = Number(7);
    auto text = Text("t\xC3\xA9xt");
    // Four elements go in, but the nested array has no place in the flat form and is left out.
    auto flat = Array({{"k", text.Get()}, {"", seven.Get()}, {"nested", nested.Get()}, {"b", kZRFalse}});
    Handle writer = Writer();
    ASSERT_EQ(ZRArraySaveLegacy(flat.Get(), writer.Get()), kZRIOStatusNormal);
    Bytes bytes = Written(writer.Get());
    // The count is of the elements written, 3, not of the 4 in the array, so it has to be settled
    // before the first element goes out.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x03}));
    Handle reader = Reader(bytes);
    auto loaded = Array({});
    ASSERT_EQ(ZRArrayLoadLegacy(loaded.Get(), reader.Get()), kZRIOStatusNormal);
    EXPECT_TRUE(ZRIOIsAtEnd(reader.Get()));
    // The legacy form keeps no kinds: the number 7 comes back as the string 7 and false as the
    // word.
    auto expected = Array({{"k", text.Get()}, {"", Text("7").Get()}, {"b", Text("false").Get()}});
    EXPECT_TRUE(ZRValueIsEqualTo(loaded.Get(), expected.Get()));

    // One long value gives every value a 4-byte prefix.
    auto longText = Text(std::string(70000, 'z'));
    auto one = Text("1");
    auto withLong = Array({{"long", longText.Get()}});
    Handle longWriter = Writer();
    ASSERT_EQ(ZRArraySaveLegacy(withLong.Get(), longWriter.Get()), kZRIOStatusNormal);
    Bytes longBytes = Written(longWriter.Get());
    // 70000 is more than the 65535 a two-byte prefix can hold. The wider prefix is announced in
    // the header: 0x40000000 is set on top of the count 1, so a reader has to separate that bit
    // from the count.
    EXPECT_EQ(Bytes(longBytes.begin(), longBytes.begin() + 4), (Bytes{0x40, 0x00, 0x00, 0x01}));
    // After the key (06 "long" 00): the 4-byte count 70000.
    EXPECT_EQ(Bytes(longBytes.begin() + 10, longBytes.begin() + 14), (Bytes{0x00, 0x01, 0x11, 0x70}));
    Handle longReader = Reader(longBytes);
    auto longLoaded = Array({});
    ASSERT_EQ(ZRArrayLoadLegacy(longLoaded.Get(), longReader.Get()), kZRIOStatusNormal);
    EXPECT_TRUE(ZRValueIsEqualTo(longLoaded.Get(), withLong.Get()));

    // A count beyond the bytes fails.
    Handle lying = Reader(Bytes{0x00, 0x00, 0x00, 0x05, 0x02, 'k', 0x00, 0x00, 0x01, 'v'});
    // The header announces five elements, yet six bytes follow it, too few for them.
    auto partial = Array({});
    EXPECT_EQ(ZRArrayLoadLegacy(partial.Get(), lying.Get()), kZRIOStatusError);
}

TEST_F(ValueSerialiser, ObjectStreamArraysAndTheirMeasures)
{
    auto two = Number(2.5);
    auto name = Key("nm");
    auto text = Text("hello");
    auto inner = Array({{"deep", kZRTrue}, {"e", kZREmptyArray}});
    auto array = Array({{"t", kZRTrue},    {"f", kZRFalse},        {"num", two.Get()}, {"name", name.Get()},
                        {"s", text.Get()}, {"d", kZREmptyData},    {"nul", kZRNull},   {"in", inner.Get()},
                        {"", kZREmptyArray}});
    // With nestedOnly the outer array's plain elements are left out, but a nested array is still
    // written whole: its key deep, a plain true, is looked up in both passes.
    for (bool nestedOnly : {false, true}) {
        SCOPED_TRACE(nestedOnly ? "nested arrays only" : "every element");
        Handle writer = Writer();
        {
            // The stream has a scope of its own, so it is flushed and gone before the writer's
            // bytes are collected.
            ZRObjectOutputStream stream(writer.Get());
            ASSERT_EQ(ZRArraySaveToObjectStream(array.Get(), nestedOnly, &stream), kZRIOStatusNormal);
            ASSERT_EQ(stream.Flush(true), kZRIOStatusNormal);
        }
        Bytes bytes = Written(writer.Get());
        // The measure has to equal the written length to the byte, in both modes.
        EXPECT_EQ(bytes.size(), ZRArrayMeasureForObjectStream(array.Get(), nestedOnly));
        Handle reader = Reader(bytes);
        ZRObjectInputStream stream(reader.Get(), uint32_t(bytes.size()), false);
        auto loaded = Array({});
        ASSERT_EQ(ZRArrayLoadFromObjectStream(loaded.Get(), &stream), kZRIOStatusNormal);
        // The stream was given the exact length, so nothing left means the loader stopped where
        // the array ends.
        EXPECT_EQ(stream.BytesLeft(), 0u);
        ZRValueRef value;
        ASSERT_TRUE(ZRArrayFetchValue(loaded.Get(), true, Key("in").Get(), &value));
        ASSERT_TRUE(ZRValueIsArray(value));
        ZRValueRef deep;
        ASSERT_TRUE(ZRArrayFetchValue(ZRArrayRef(value), true, Key("deep").Get(), &deep));
        // Booleans come back as strings, here too.
        EXPECT_TRUE(ZRValueIsEqualTo(deep, Text("true").Get()));
        EXPECT_EQ(ZRArrayGetCount(loaded.Get()), nestedOnly ? 2u : 9u);  // "in" and the empty array
        if (!nestedOnly) {
            ASSERT_TRUE(ZRArrayFetchValue(loaded.Get(), true, Key("num").Get(), &value));
            // Numbers keep their kind, unlike the booleans and the null, which comes back as an
            // empty string.
            EXPECT_EQ(ZRNumberFetchAsReal(ZRNumberRef(value)), 2.5);
            ASSERT_TRUE(ZRArrayFetchValue(loaded.Get(), true, Key("nul").Get(), &value));
            EXPECT_TRUE(ZRValueIsEqualTo(value, kZREmptyString));
        }
    }
    // Nested arrays only, with none: nothing is written and the measure is 0.
    auto flat = Array({{"a", kZRTrue}});
    Handle writer = Writer();
    ZRObjectOutputStream stream(writer.Get());
    EXPECT_EQ(ZRArraySaveToObjectStream(flat.Get(), true, &stream), kZRIOStatusNormal);
    stream.Flush(true);
    // Not even an end marker is written, which is why the measure can be 0.
    EXPECT_EQ(ZRIOGetLength(writer.Get()), 0u);
    EXPECT_EQ(ZRArrayMeasureForObjectStream(flat.Get(), true), 0u);
}

TEST_F(ValueSerialiser, ObjectStreamArraysRefuseKeysWithAZeroCharacter)
{
    // Keys go to the stream up to a zero byte: one inside a key would cut it short and the rest of
    // the stream would be misread, so such an array is not written at all.
    auto text = Text("v");
    struct Case {
        const char* what;
        std::string key;
        bool nested;
    };
    // The lengths are given explicitly, because a string built from the literal alone would stop
    // at the first zero.
    const Case cases[] = {
        {"a zero in the middle", std::string("a\0b", 3), false},
        {"a zero first", std::string("\0k", 2), false},
        {"a zero alone", std::string(1, '\0'), false},
        {"a zero in a nested array's key", std::string("in\0ner", 7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The nested case hides the bad key one level down behind a sound element, so checking the
        // outer keys alone would miss it.
        auto inner = Array({{c.key, text.Get()}});
        auto array = c.nested ? Array({{"plain", text.Get()}, {"deep", inner.Get()}})
                              : Array({{"plain", text.Get()}, {c.key, text.Get()}});
        // A measure of 0 also stands for an array with nothing to write, so it takes the status
        // from saving to tell a refusal apart.
        EXPECT_EQ(ZRArrayMeasureForObjectStream(array.Get(), false), 0u);
        Handle writer = Writer();
        ZRObjectOutputStream stream(writer.Get());
        EXPECT_EQ(ZRArraySaveToObjectStream(array.Get(), false, &stream), kZRIOStatusError);
    }
}

TEST(ValueUtilities, IntegerKeysAndSequences)
{
    struct KeyCase {
        const char* key;
        bool integer;
        int32_t value;
    };
    // The rule is not plain digit matching: a leading space is accepted, an empty key counts as 0
    // and a value too large is held at INT32_MAX, while a leading zero or trailing letters make
    // the key text.
    static constexpr KeyCase kKeys[] = {
        {"0", true, 0},   {"1", true, 1},   {"01", false, 0}, {"12a", false, 0},
        {" 7", true, 7},  {"-3", true, -3}, {"", true, 0},    {"99999999999", true, INT32_MAX},
    };
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.key);
        // No case expects -99, so a conversion that reports success without storing a value is
        // caught.
        int32_t value = -99;
        EXPECT_EQ(ZRNameToIntegerKey(Key(c.key).Get(), &value), c.integer);
        if (c.integer) {
            EXPECT_EQ(value, c.value);
        }
    }
    // A sequence has to run from 1 without gaps; 1, 3 and 0, 1 both fail, and so does an array
    // with no elements.
    EXPECT_TRUE(ZRArrayIsSequence(Array({{"1", kZRNull}, {"2", kZRNull}, {"3", kZRNull}}).Get()));
    EXPECT_FALSE(ZRArrayIsSequence(Array({{"1", kZRNull}, {"3", kZRNull}}).Get()));
    EXPECT_FALSE(ZRArrayIsSequence(Array({{"0", kZRNull}, {"1", kZRNull}}).Get()));
    EXPECT_FALSE(ZRArrayIsSequence(kZREmptyArray));

    EXPECT_TRUE(ZRValueIsEmpty(kZREmptyList));
    // The two list kinds differ: an empty plain list counts as an empty value, an empty proper
    // list does not. Likewise null is empty and false is not.
    EXPECT_FALSE(ZRValueIsEmpty(kZREmptyProperList));
    EXPECT_TRUE(ZRValueIsEmpty(kZRNull));
    EXPECT_FALSE(ZRValueIsEmpty(kZRFalse));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRValueCopyAsString(kZRTrue, text.Out()));
    EXPECT_EQ(system_test::Utf8(text.Get()), "true");
    ASSERT_TRUE(ZRValueCopyAsString(Number(2.5).Get(), text.Out()));
    EXPECT_EQ(system_test::Utf8(text.Get()), "2.5");
    // A whole number is written without a decimal point.
    ASSERT_TRUE(ZRValueCopyAsString(Number(5).Get(), text.Out()));
    EXPECT_EQ(system_test::Utf8(text.Get()), "5");
    // A list has no string form, even when it is empty.
    EXPECT_FALSE(ZRValueCopyAsString(kZREmptyList, text.Out()));
}
