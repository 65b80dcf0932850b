// Pickles: the wire bytes of each field kind and value tag, round trips of a record tree,
// truncated, corrupted and deeply nested input, and a fuzz run over random and mutated pickles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/pickle.h"
#include "foundation/proper_list.h"
#include "foundation/set.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/testing.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "memory_private.h"

namespace pickle_test {

using Bytes = std::vector<uint8_t>;

// A record of every field kind; its children are records of the same kind, and its variants are
// leaves (kind 1) or whole nodes again (kind 2).
struct Leaf {
    // The kind must stay at the same offset here and in VariantNode: kVariants takes the offset
    // from this struct and uses it for both, and SameNode reads it through a Leaf pointer before
    // it knows which struct it has.
    uint32_t kind;
    ZRNameRef name;
    uint32_t number;
};

// Owns what its pointers lead to: references to values, text, names and types, and arrays that
// pair with the count declared after them. ZRPickleRelease with kNodeInfo gives them back and
// nulls the slots, so a node that only borrows its contents must not be released that way.
struct Node {
    uint8_t flag;
    uint32_t index;
    uint32_t choice;
    ZRValueRef value;
    ZRStringRef text;
    ZRNameRef name;
    ZRTypeInfoRef type;
    uint8_t* bytes;
    uint32_t byteCount;
    uint32_t* words;
    uint32_t wordCount;
    ZRValueRef* values;
    uint32_t valueCount;
    ZRNameRef* names;
    uint32_t nameCount;
    ZRTypeInfoRef* types;
    uint32_t typeCount;
    Node* children;
    uint32_t childCount;
    // Each entry points to its own allocation, a Leaf or a VariantNode, and the kind at its start
    // is the one thing that tells them apart.
    void** variants;
    uint32_t variantCount;
};

struct VariantNode {
    uint32_t kind;
    Node node;
};

// The tables form a cycle, so these two are declared first: the node fields name kNodeInfo for
// their children, the variant rows name kVariantNodeInfo, and that one's fields are computed from
// the node fields.
extern const ZRPickleInfo kNodeInfo;
extern const ZRPickleInfo kVariantNodeInfo;

// The kind is not listed as a field. The variant array writes it ahead of the record, so a leaf of
// kind 1 named "x" with number 5 is 01, 01 'x', 05.
constexpr ZRPickleField kLeafFields[] = {
    {kZRPickleFieldKindName, "name", offsetof(Leaf, name), 0, {}},
    {kZRPickleFieldKindUIndex, "number", offsetof(Leaf, number), 0, {}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
constexpr ZRPickleInfo kLeafInfo = {sizeof(Leaf), kLeafFields};

// Kind 3 has a row but no record schema. UnknownVariantFailsTheRead expects it to fail just as
// kind 4 does, which has no row.
constexpr ZRPickleVariant kVariantRows[] = {
    {1, &kLeafInfo},
    {2, &kVariantNodeInfo},
    {3, nullptr},
    {kZRPickleVariantEnd, nullptr},
};
// One kind offset serves the whole table, so a struct added to the rows must keep its kind where
// Leaf has it.
constexpr ZRPickleVariantInfo kVariants = {offsetof(Leaf, kind), kVariantRows};

// The order of the rows is the order on the wire, and UnknownVariantFailsTheRead spells out its
// bytes by it, so moving a row changes both. The row of kind 99 adds no bytes: in that test the
// byte count follows straight after the type.
constexpr ZRPickleField kNodeFields[] = {
    {kZRPickleFieldKindByte, "flag", offsetof(Node, flag), 0, {}},
    {kZRPickleFieldKindUIndex, "index", offsetof(Node, index), 0, {}},
    {kZRPickleFieldKindEnum, "choice", offsetof(Node, choice), 0, {.enumCount = 4}},
    {kZRPickleFieldKindValue, "value", offsetof(Node, value), 0, {}},
    {kZRPickleFieldKindString, "text", offsetof(Node, text), 0, {}},
    {kZRPickleFieldKindName, "name", offsetof(Node, name), 0, {}},
    {kZRPickleFieldKindType, "type", offsetof(Node, type), 0, {}},
    {ZRPickleFieldKind(99), "ignored", 0, 0, {}},
    {kZRPickleFieldKindBytes, "bytes", offsetof(Node, bytes), offsetof(Node, byteCount), {}},
    {kZRPickleFieldKindUIndexArray, "words", offsetof(Node, words), offsetof(Node, wordCount), {}},
    {kZRPickleFieldKindValueArray, "values", offsetof(Node, values), offsetof(Node, valueCount), {}},
    {kZRPickleFieldKindNameArray, "names", offsetof(Node, names), offsetof(Node, nameCount), {}},
    {kZRPickleFieldKindTypeArray, "types", offsetof(Node, types), offsetof(Node, typeCount), {}},
    {kZRPickleFieldKindRecordArray, "children", offsetof(Node, children), offsetof(Node, childCount),
     {.record = &kNodeInfo}},
    {kZRPickleFieldKindVariantArray, "variants", offsetof(Node, variants), offsetof(Node, variantCount),
     {.variants = &kVariants}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
const ZRPickleInfo kNodeInfo = {sizeof(Node), kNodeFields};

// The node of a variant record sits after its kind; its fields are the node's, moved.
template <size_t... I>
constexpr auto ShiftedNodeFields(std::index_sequence<I...>)
{
    // With 8-byte pointers the kind takes 4 bytes and padding moves the node to offset 8, so
    // index, at 4 within Node, is at 12 within VariantNode.
    constexpr size_t shift = offsetof(VariantNode, node);
    // A count offset of 0 marks a field without a count and has to remain 0, so only real count
    // offsets are shifted. That works because flag sits at offset 0 of Node and no count can. The
    // element part is copied as it is, so children of a variant node are still plain Node records.
    return std::array<ZRPickleField, sizeof...(I)>{ZRPickleField{
        kNodeFields[I].kind, kNodeFields[I].tag, kNodeFields[I].fieldOffset + shift,
        kNodeFields[I].countOffset + (kNodeFields[I].countOffset ? shift : 0), kNodeFields[I].element}...};
}
// The length taken from kNodeFields includes the end row, so the copy is terminated too. It has to
// be a namespace-scope object, since kVariantNodeInfo keeps a bare pointer to its data.
constexpr auto kVariantNodeFields = ShiftedNodeFields(std::make_index_sequence<std::size(kNodeFields)>());
const ZRPickleInfo kVariantNodeInfo = {sizeof(VariantNode), kVariantNodeFields.data()};

// A single-field schema for checking the wire form of one kind.
struct One {
    // Serves two schemas: under kValueInfo it is a single value, under kValueArrayInfo it holds
    // the pointer to an array of values, whose length is count.
    ZRValueRef value;
    uint32_t count;
};

constexpr ZRPickleField kValueFields[] = {
    {kZRPickleFieldKindValue, "value", offsetof(One, value), 0, {}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
constexpr ZRPickleInfo kValueInfo = {sizeof(One), kValueFields};

// Reads the value slot as an array pointer, so a record used with this schema must not be written
// or released with kValueInfo.
constexpr ZRPickleField kValueArrayFields[] = {
    {kZRPickleFieldKindValueArray, "values", offsetof(One, value), offsetof(One, count), {}},
    {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
};
constexpr ZRPickleInfo kValueArrayInfo = {sizeof(One), kValueArrayFields};

// Returns whatever reached the stream, even when the write failed, so that tests can check how far
// it got. A caller that expects failure passes ok and judges the result itself; without ok a
// failed write fails the test.
Bytes Write(const ZRPickleInfo* schema, const void* record, bool* ok = nullptr)
{
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_TRUE(ZRMemoryOutputStreamCreate(stream.Out()));
    bool written = ZRPickleWrite(stream.Get(), schema, record);
    if (ok != nullptr)
        *ok = written;
    else
        EXPECT_TRUE(written);
    void* bytes;
    uint64_t size;
    // Finishing hands the buffer over to the caller, so it is copied into the result and then
    // deallocated here.
    ZRMemoryOutputStreamFinish(stream.Get(), &bytes, &size);
    Bytes result(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    ZRMemoryDeallocate(bytes);
    return result;
}

// Callers pass a record whose slots are null, either zeroed or just released. After a true result
// the record owns what was read and has to be released with the same schema; after a false one the
// tests find its slots null and release nothing.
bool Read(const Bytes& bytes, const ZRPickleInfo* schema, void* record)
{
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_TRUE(ZRMemoryInputStreamCreate(bytes.data(), bytes.size(), stream.Out()));
    return ZRPickleRead(stream.Get(), schema, record);
}

// The record only borrows the value, so it is never released here; the caller's reference has to
// last until the call returns.
Bytes WriteValue(ZRValueRef value, bool* ok = nullptr)
{
    One one = {value, 0};
    return Write(&kValueInfo, &one, ok);
}

// Hands the one reference the read stored to the returned holder, which takes the place of a
// ZRPickleRelease. An empty holder means that the read failed.
ZRAutoRef<ZRValueRef> ReadValue(const Bytes& bytes)
{
    One one = {};
    if (!Read(bytes, &kValueInfo, &one))
        return ZRAutoRef<ZRValueRef>();
    return ZRAutoRef<ZRValueRef>(one.value);
}

// The number is handed on with Take, so its single reference moves to the value-typed holder
// without being released on the way.
ZRAutoRef<ZRValueRef> Integer(int32_t value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
    return ZRAutoRef<ZRValueRef>(number.Take());
}

ZRAutoRef<ZRValueRef> Real(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return ZRAutoRef<ZRValueRef>(number.Take());
}

ZRAutoRef<ZRValueRef> Text(std::u16string_view units)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), string.Out()));
    return ZRAutoRef<ZRValueRef>(string.Take());
}

// Zero, one and minus one are a bare tag. Others carry their magnitude in groups of seven bits,
// lowest first, with the top bit set on each byte but the last; tag 6 is positive and tag 7
// negative. So 300 = 2 * 128 + 44 becomes AC 02, and INT32_MIN has magnitude 2^31, which leaves 8
// for the fifth byte, as 2^31 >> 28 = 8.
TEST(Pickle, NumberTags)
{
    struct Case {
        int32_t value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, {0x03}},     {1, {0x04}},           {-1, {0x05}},
        {2, {0x06, 0x02}}, {-2, {0x07, 0x02}}, {300, {0x06, 0xAC, 0x02}},
        {INT32_MAX, {0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {INT32_MIN, {0x07, 0x80, 0x80, 0x80, 0x80, 0x08}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ZRAutoRef<ZRValueRef> number = Integer(c.value);
        EXPECT_EQ(WriteValue(number.Get()), c.bytes);
        ZRAutoRef<ZRValueRef> back = ReadValue(c.bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(ZRValueIsEqualTo(back.Get(), number.Get()));
    }
}

// Whole reals keep tags of their own, apart from the integer ones, and -0.0 loses its sign because
// it shares the tag of 0.0. Other reals carry their eight IEEE bytes, highest first: 0.5 is 3F E0
// and six zero bytes.
TEST(Pickle, RealTags)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    const Case cases[] = {
        {0.0, {0x08}},
        {-0.0, {0x08}},
        {1.0, {0x09}},
        {-1.0, {0x0A}},
        {0.5, {0x0B, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(WriteValue(Real(c.value).Get()), c.bytes);
    }
    // NaN is written with its bits; the shared constants stand for tags 8 to 10.
    Bytes nan = WriteValue(Real(std::nan("")).Get());
    // One tag byte and eight bytes of the double. The payload of the NaN is left unchecked, since
    // only the tag is compared.
    ASSERT_EQ(nan.size(), 9u);
    EXPECT_EQ(nan[0], 0x0B);
    // These compare pointers, not contents: the reader must return the shared constant itself. The
    // integer tag 3 and the real tag 8 both give kZRZero, so the difference between the two is not
    // kept for zero.
    EXPECT_EQ(ReadValue({0x08}).Get(), static_cast<ZRValueRef>(kZRZero));
    EXPECT_EQ(ReadValue({0x03}).Get(), static_cast<ZRValueRef>(kZRZero));
    EXPECT_EQ(ReadValue({0x09}).Get(), static_cast<ZRValueRef>(kZROne));
    EXPECT_EQ(ReadValue({0x0A}).Get(), static_cast<ZRValueRef>(kZRMinusOne));
}

// The length before the text counts UTF-8 bytes, not UTF-16 units: U+00E9 is one unit but is
// written as length 2 and C3 A9. Strings and names have the same layout and differ in the tag
// alone, 0D against 0C.
TEST(Pickle, TextTags)
{
    EXPECT_EQ(WriteValue(Text(u"").Get()), (Bytes{0x0D, 0x00}));
    EXPECT_EQ(WriteValue(Text(u"\u00E9").Get()), (Bytes{0x0D, 0x02, 0xC3, 0xA9}));
    EXPECT_EQ(WriteValue(ZRNAME("ab")), (Bytes{0x0C, 0x02, 'a', 'b'}));
    EXPECT_EQ(WriteValue(kZRNull), Bytes{0x00});
    EXPECT_EQ(WriteValue(kZRTrue), Bytes{0x01});
    EXPECT_EQ(WriteValue(kZRFalse), Bytes{0x02});

    ZRAutoRef<ZRValueRef> text = ReadValue({0x0D, 0x02, 0xC3, 0xA9});
    ASSERT_TRUE(text);
    EXPECT_TRUE(ZRValueIsEqualTo(text.Get(), Text(u"\u00E9").Get()));
    // Compared by pointer, since equal text must lead to the same name object, whereas the string
    // above is compared by content.
    EXPECT_EQ(ReadValue({0x0C, 0x02, 'a', 'b'}).Get(), static_cast<ZRValueRef>(ZRNAME("ab")));
}

// Fields of a record carry no tags, because the schema already gives their kind: the name is its
// length and bytes, 02 61 62, without the 0C it has as a value, and 300 is AC 02.
TEST(Pickle, NameAndNumberRecord)
{
    ZRPickleField fields[] = {
        {kZRPickleFieldKindName, "name", offsetof(Leaf, name), 0, {}},
        {kZRPickleFieldKindUIndex, "number", offsetof(Leaf, number), 0, {}},
        {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
    };
    // The schema points into the local array, which must outlive each call that uses it.
    ZRPickleInfo schema = {sizeof(Leaf), fields};
    Leaf leaf = {0, ZRNAME("ab"), 300};
    Bytes bytes = Write(&schema, &leaf);
    EXPECT_EQ(bytes, (Bytes{0x02, 0x61, 0x62, 0xAC, 0x02}));
    Leaf back = {};
    ASSERT_TRUE(Read(bytes, &schema, &back));
    EXPECT_EQ(back.name, ZRNAME("ab"));
    EXPECT_EQ(back.number, 300u);
    ZRPickleRelease(&schema, &back);
    EXPECT_EQ(back.name, nullptr);
}

// A name reads back as the name of its exact text, whether it is found from its bytes (short
// ASCII) or made from a decoded string (empty, long, or beyond ASCII), and a cut one fails.
TEST(Pickle, NamesReadBackAsTheirText)
{
    ZRPickleField fields[] = {
        {kZRPickleFieldKindName, "name", offsetof(Leaf, name), 0, {}},
        {kZRPickleFieldKindEnd, nullptr, 0, 0, {}},
    };
    ZRPickleInfo schema = {sizeof(Leaf), fields};
    // "ab" and "AB" differ in case alone and must come back as two names. The last text is both
    // long and beyond ASCII, with its first character plain.
    const std::u16string kTexts[] = {
        u"",
        u"ab",
        u"AB",
        u"handler name",
        std::u16string(64, u'x'),
        std::u16string(65, u'y'),
        u"caf\u00E9",
        u"\u540D\u524D",
        u"A\u00C9" + std::u16string(70, u'z'),
    };
    for (const std::u16string& units : kTexts) {
        SCOPED_TRACE(testing::Message() << "length " << units.size());
        ZRAutoRef<ZRNameRef> name;
        ASSERT_TRUE(ZRNameCreate(static_cast<ZRStringRef>(Text(units).Get()), name.Out()));
        Leaf leaf = {0, name.Get(), 0};
        Bytes bytes = Write(&schema, &leaf);
        Leaf back = {};
        ASSERT_TRUE(Read(bytes, &schema, &back));
        EXPECT_EQ(back.name, name.Get());
        ZRPickleRelease(&schema, &back);
        // The empty name is written as the single byte 00, and cutting that would leave no input
        // at all. The other texts take at least three bytes, so there the cut removes part of the
        // text while the length still claims it.
        if (bytes.size() > 2) {
            Bytes cut(bytes.begin(), bytes.end() - 1);
            // The record was just released, so its slots are null again and it can be read into a
            // second time.
            EXPECT_FALSE(Read(cut, &schema, &back));
            EXPECT_FALSE(ZRErrorIsPending());
            EXPECT_EQ(back.name, nullptr);
        }
    }
}

TEST(Pickle, CollectionsReadBackMutable)
{
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), true, ZRNAME("k"), Integer(7).Get()));
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreateMutable(list.Out()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(list.Get(), array.Get()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(list.Get(), kZRNull));

    // The bytes are list tag 10 with count 2, then array tag 0F with count 1, the key as 01 'k',
    // the value 7 as 06 07, and last 00 for null. The key has no tag of its own, because an array
    // key is written as a name.
    Bytes bytes = WriteValue(list.Get());
    EXPECT_EQ(bytes, (Bytes{0x10, 0x02, 0x0F, 0x01, 0x01, 'k', 0x06, 0x07, 0x00}));
    ZRAutoRef<ZRValueRef> back = ReadValue(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(ZRValueGetTypeCode(back.Get()), kZRValueTypeCodeProperList);
    ZRProperListRef readList = static_cast<ZRProperListRef>(back.Get());
    EXPECT_TRUE(ZRProperListIsMutable(readList));
    // This reference is borrowed from the list and is not released here, so it is good only as
    // long as back holds the list.
    ZRValueRef element = ZRProperListFetchElementAtIndex(readList, 0);
    ASSERT_EQ(ZRValueGetTypeCode(element), kZRValueTypeCodeArray);
    EXPECT_TRUE(ZRArrayIsMutable(static_cast<ZRArrayRef>(element)));
    EXPECT_TRUE(ZRValueIsEqualTo(element, array.Get()));

    const uint8_t raw[] = {1, 2, 3};
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(raw, 3, data.Out()));
    EXPECT_EQ(WriteValue(data.Get()), (Bytes{0x0E, 0x03, 1, 2, 3}));
}

TEST(Pickle, TypedItems)
{
    ZRAutoRef<ZRTypeInfoRef> alias;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(ZRNAME("T"), kZRNumberTypeInfo, alias.Out()));
    Bytes bytes = WriteValue(alias.Get());
    // 11 is the alias tag, followed by the alias name with its length. The target comes next: 12
    // for a named type, then 20, which here is the length of the name appended below and not a
    // tag.
    Bytes expected = {0x11, 0x01, 'T', 0x12, 20};
    for (char c : std::string("quorvane.lang.number"))
        expected.push_back(uint8_t(c));
    EXPECT_EQ(bytes, expected);
    ZRAutoRef<ZRValueRef> back = ReadValue(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(ZRValueIsEqualTo(back.Get(), alias.Get()));

    ZRAutoRef<ZRTypeInfoRef> optional;
    ASSERT_TRUE(ZROptionalTypeInfoCreate(kZRStringTypeInfo, optional.Out()));
    back = ReadValue(WriteValue(optional.Get()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(ZRValueIsEqualTo(back.Get(), optional.Get()));

    // Tags 20 to 28 are the shared named type infos.
    ZRTypeInfoRef* shared[] = {&kZRAnyTypeInfo,  &kZRNullTypeInfo,  &kZRBooleanTypeInfo,
                               &kZRNumberTypeInfo, &kZRNameTypeInfo, &kZRStringTypeInfo,
                               &kZRDataTypeInfo, &kZRArrayTypeInfo, &kZRProperListTypeInfo};
    // The tag minus 20 is the index into the table, so 23 must read as shared[3], the number type.
    // Entries have to stay in tag order. The check is by pointer, so an equal copy would not pass.
    for (uint8_t tag = 20; tag <= 28; ++tag) {
        SCOPED_TRACE(int(tag));
        EXPECT_EQ(ReadValue({tag}).Get(), static_cast<ZRValueRef>(*shared[tag - 20]));
    }
    // Record and error types rebuild nothing, so they read as failures.
    EXPECT_FALSE(ReadValue({29}));
    EXPECT_FALSE(ReadValue({31}));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(Pickle, HandlerTypes)
{
    ZRHandlerTypeFieldInfo parameters[] = {{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn},
                                           {kZRStringTypeInfo, kZRHandlerTypeFieldModeInOut}};
    ZRAutoRef<ZRTypeInfoRef> handler;
    ASSERT_TRUE(ZRHandlerTypeInfoCreate(parameters, 2, kZRAnyTypeInfo, handler.Out()));
    // The layout is tag 30, the number of parameters, a mode byte and a type for each of them, and
    // the result type at the end.
    Bytes bytes = WriteValue(handler.Get());
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 30);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], kZRHandlerTypeFieldModeIn);
    ZRAutoRef<ZRValueRef> back = ReadValue(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(ZRValueIsEqualTo(back.Get(), handler.Get()));
    // Out and in-out parameters read back with their modes.
    back = ReadValue({30, 0x02, 0x01, 20, 0x02, 20, 20});
    ASSERT_TRUE(back);
    EXPECT_EQ(ZRHandlerTypeInfoGetParameterMode(static_cast<ZRTypeInfoRef>(back.Get()), 1), kZRHandlerTypeFieldModeInOut);
}

// A value without a wire form is refused before its tag is written, so nothing reaches the stream.
// The refusal shows only in the return value: no error is left pending.
TEST(Pickle, UnpicklableValuesFailTheWrite)
{
    ZRAutoRef<ZRSetRef> set;
    ASSERT_TRUE(ZRSetCreateMutable(set.Out()));
    ZRAutoRef<ZRStreamRef> stream;
    ASSERT_TRUE(ZRMemoryOutputStreamCreate(stream.Out()));
    // A custom type without a name has no wire form; a named one goes by its name.
    ZRValueCustomCallbacks none{};
    ZRAutoRef<ZRTypeInfoRef> unnamed;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &none, unnamed.Out()));
    ZRValueRef unpicklable[] = {set.Get(), stream.Get(), unnamed.Get()};
    for (ZRValueRef value : unpicklable) {
        SCOPED_TRACE(ZRValueGetTypeCode(value));
        bool ok = true;
        EXPECT_EQ(WriteValue(value, &ok), Bytes{});
        EXPECT_FALSE(ok);
        EXPECT_FALSE(ZRErrorIsPending());
    }
    // A proper list holding one stops after what came before it.
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreateMutable(list.Out()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(list.Get(), kZRTrue));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(list.Get(), set.Get()));
    bool ok = true;
    // The list tag and its count of 2 go out before the elements, so a failed write leaves a
    // prefix in the stream that claims more than it holds. Output of a write that returned false
    // is not a pickle.
    EXPECT_EQ(WriteValue(list.Get(), &ok), (Bytes{0x10, 0x02, 0x01}));
    EXPECT_FALSE(ok);
}

TEST(Pickle, MalformedNumbersAndTags)
{
    // The fifth byte supplies bits 28 and up. 10 there would be bit 32, which is too large, while
    // 08 is bit 31: that fits only under tag 7 and only with the lower bits zero, as INT32_MIN.
    // The real with tag 0B is cut after one of its eight bytes.
    const Bytes failing[] = {
        {0x06, 0x80, 0x80, 0x80, 0x80, 0x10},        // a fifth byte beyond 32 bits
        {0x06, 0x80, 0x80, 0x80, 0x80, 0x81, 0x00},  // six bytes
        {0x06, 0x80, 0x80, 0x80, 0x80, 0x08},        // 2^31 is no positive integer
        {0x07, 0x81, 0x80, 0x80, 0x80, 0x08},        // -(2^31 + 1)
        {0x20},
        {0xFF},
        {0x0B, 0x3F},
        {30, 0x01, 0x04, 20, 20},  // a handler parameter whose mode is none of the four
        {30, 0x02, 0x00, 20, 0xFF, 20, 20},
    };
    for (const Bytes& bytes : failing) {
        SCOPED_TRACE(testing::Message() << "tag " << int(bytes[0]) << ", " << bytes.size() << " bytes");
        EXPECT_FALSE(ReadValue(bytes));
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(Pickle, EmptyValueArray)
{
    One empty = {nullptr, 0};
    // Has one element because C++ allows no empty array; it only gives the record a non-null
    // pointer to go with its count of 0.
    ZRValueRef none[1] = {};
    empty.value = reinterpret_cast<ZRValueRef>(none);
    Bytes bytes = Write(&kValueArrayInfo, &empty);
    EXPECT_EQ(bytes, Bytes{0x00});
    One back = {};
    ASSERT_TRUE(Read(bytes, &kValueArrayInfo, &back));
    // An array of no elements reads back as a non-null pointer with count 0, so null is left to
    // mean a slot that was released or never read.
    EXPECT_NE(back.value, nullptr);
    EXPECT_EQ(back.count, 0u);
    ZRPickleRelease(&kValueArrayInfo, &back);
    EXPECT_EQ(back.value, nullptr);
    // A second release of the same record must do nothing, which relies on the first one having
    // nulled the slot.
    ZRPickleRelease(&kValueArrayInfo, &back);
}

// Builds a random node tree; depth bounds the nesting of children and variants.
class TreeMaker {
public:
    // The seed decides the whole tree, so a failing case can be run again from the seed number
    // shown in the trace.
    explicit TreeMaker(uint32_t seed) : m_random(seed) {}

    // Fills each field with something the node owns, so the finished tree must go to
    // ZRPickleRelease with kNodeInfo. Children and variant nodes get depth - 1, and at depth 0
    // both counts are 0, which ends the recursion.
    void Fill(Node* node, int depth)
    {
        node->flag = uint8_t(m_random());
        // A quarter of the draws span 32 bits and can need five bytes; the rest are below 200 and
        // take one byte, or two from 128 on.
        node->index = Pick(4) == 0 ? m_random() : Pick(200);
        // Stays within 0 to 3, matching the enumCount of 4 in kNodeFields.
        node->choice = Pick(4);
        node->value = MakeValue(2);
        node->text = MakeText();
        node->name = MakeName();
        node->type = MakeType(2);
        node->byteCount = Pick(40);
        ZRMemoryNewArray(node->byteCount, &node->bytes);
        for (uint32_t i = 0; i < node->byteCount; ++i)
            node->bytes[i] = uint8_t(m_random());
        node->wordCount = Pick(6);
        ZRMemoryNewArray(node->wordCount, &node->words);
        // Shifting by 0 to 31 spreads the words over small and large values, so their encoded
        // lengths vary from one byte to five. An unshifted draw would nearly always be long.
        for (uint32_t i = 0; i < node->wordCount; ++i)
            node->words[i] = m_random() >> Pick(32);
        node->valueCount = Pick(4);
        ZRMemoryNewArray(node->valueCount, &node->values);
        for (uint32_t i = 0; i < node->valueCount; ++i)
            node->values[i] = MakeValue(2);
        node->nameCount = Pick(3);
        ZRMemoryNewArray(node->nameCount, &node->names);
        for (uint32_t i = 0; i < node->nameCount; ++i)
            node->names[i] = MakeName();
        node->typeCount = Pick(3);
        ZRMemoryNewArray(node->typeCount, &node->types);
        for (uint32_t i = 0; i < node->typeCount; ++i)
            node->types[i] = MakeType(1);
        node->childCount = depth > 0 ? Pick(3) : 0;
        ZRMemoryNewArray(node->childCount, &node->children);
        for (uint32_t i = 0; i < node->childCount; ++i)
            Fill(&node->children[i], depth - 1);
        node->variantCount = depth > 0 ? Pick(3) : 0;
        ZRMemoryNewArray(node->variantCount, &node->variants);
        for (uint32_t i = 0; i < node->variantCount; ++i) {
            if (Pick(2) == 0) {
                Leaf* leaf;
                ZRMemoryNew(&leaf);
                // The kind has to be set to the value of the matching row in kVariantRows, since
                // writing and releasing the node rely on it to pick the record's schema.
                leaf->kind = 1;
                leaf->name = MakeName();
                leaf->number = m_random();
                node->variants[i] = leaf;
            } else {
                VariantNode* variant;
                ZRMemoryNew(&variant);
                variant->kind = 2;
                Fill(&variant->node, depth - 1);
                node->variants[i] = variant;
            }
        }
    }

    std::mt19937& Random() { return m_random; }

private:
    // Gives a number from 0 to bound - 1. A bound of 0 gives 0 and draws nothing, which avoids a
    // division by zero.
    uint32_t Pick(uint32_t bound) { return bound == 0 ? 0 : m_random() % bound; }

    ZRStringRef MakeText()
    {
        // The pieces take one, two, three and four bytes in UTF-8. The last is a surrogate pair
        // kept in one piece, so a text never holds half a pair and has a proper UTF-8 form.
        static const char16_t* const kPieces[] = {u"a", u"b", u"\u00E9", u"\u20AC", u"z", u"\xD83D\xDE00"};
        std::u16string units;
        for (uint32_t i = Pick(8); i > 0; --i)
            units += kPieces[Pick(std::size(kPieces))];
        // A quarter of the texts end in a zero unit, which would be lost if a length were ever
        // taken from a terminator and not from the count.
        if (Pick(4) == 0)
            units += char16_t(0);
        ZRStringRef string;
        EXPECT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), &string));
        return string;
    }

    ZRNameRef MakeName()
    {
        // The string from MakeText is released by the call below, so only the name is left for the
        // caller to own.
        ZRNameRef name;
        EXPECT_TRUE(ZRNameCreateAndRelease(MakeText(), &name));
        return name;
    }

    // Types with an empty name are anonymous, each one of a kind, so a type's name is never empty.
    ZRNameRef MakeTypeName()
    {
        ZRAutoRef<ZRStringRef> text(MakeText());
        ZRAutoRef<ZRStringRef> name;
        EXPECT_TRUE(ZRStringCreateWithStrings(name.Out(), ZRSTR("T"), text.Get()));
        ZRNameRef result;
        EXPECT_TRUE(ZRNameCreate(name.Get(), &result));
        return result;
    }

    // Returns a reference the caller owns. Above depth 0 the draw also covers arrays and lists,
    // whose elements are made at depth - 1, so a value made with depth 2 nests at most two
    // collections.
    ZRValueRef MakeValue(int depth)
    {
        ZRNumberRef number;
        switch (Pick(depth > 0 ? 10 : 8)) {
        case 0:
            // Shared constants are retained because the caller releases what it gets just like a
            // fresh object; without this their count would drop with each tree.
            return ZRValueRetain(kZRNull);
        case 1:
            return ZRValueRetain(Pick(2) ? kZRTrue : kZRFalse);
        case 2:
            // The shift keeps the sign while it shrinks the number: by 31 it leaves 0 or -1, which
            // have tags of their own, and smaller shifts give longer magnitudes.
            ZRNumberCreateWithInteger(int32_t(m_random()) >> Pick(32), &number);
            return number;
        case 3:
            // Scales an integer by a power of two from -20 to 19, so both fractions and large
            // whole reals turn up.
            ZRNumberCreateWithReal(std::ldexp(double(int32_t(m_random())), int(Pick(40)) - 20), &number);
            return number;
        case 4:
            return MakeText();
        case 5:
            return MakeName();
        case 6: {
            uint8_t bytes[16];
            uint32_t count = Pick(16);
            for (uint32_t i = 0; i < count; ++i)
                bytes[i] = uint8_t(m_random());
            ZRDataRef data;
            ZRDataCreateWithBytes(bytes, count, &data);
            return data;
        }
        case 7:
            return MakeType(1);
        case 8: {
            ZRArrayRef array;
            ZRArrayCreateMutable(&array);
            for (uint32_t i = Pick(4); i > 0; --i) {
                // The holders drop the local references at the end of each pass, leaving the array
                // with its own.
                ZRAutoRef<ZRNameRef> key(MakeName());
                ZRAutoRef<ZRValueRef> value(MakeValue(depth - 1));
                ZRArrayStoreValue(array, true, key.Get(), value.Get());
            }
            return array;
        }
        default: {
            ZRProperListRef list;
            ZRProperListCreateMutable(&list);
            for (uint32_t i = Pick(4); i > 0; --i) {
                ZRAutoRef<ZRValueRef> value(MakeValue(depth - 1));
                ZRProperListPushElementOntoBack(list, value.Get());
            }
            return list;
        }
        }
    }

    // Returns an owned type. At depth 0 it is a shared or a named one; above that it may also be
    // an optional or an alias around a type one level shallower, so the chain ends after depth
    // steps.
    ZRTypeInfoRef MakeType(int depth)
    {
        ZRTypeInfoRef shared[] = {kZRAnyTypeInfo,  kZRNullTypeInfo, kZRBooleanTypeInfo,
                                  kZRNumberTypeInfo, kZRNameTypeInfo, kZRStringTypeInfo,
                                  kZRDataTypeInfo, kZRArrayTypeInfo, kZRProperListTypeInfo};
        ZRTypeInfoRef type;
        switch (Pick(depth > 0 ? 4 : 2)) {
        case 0:
            return ZRRetain(shared[Pick(std::size(shared))]);
        case 1: {
            ZRAutoRef<ZRNameRef> name(MakeTypeName());
            ZRNamedTypeInfoCreate(name.Get(), &type);
            return type;
        }
        case 2: {
            ZRAutoRef<ZRTypeInfoRef> base(MakeType(depth - 1));
            ZROptionalTypeInfoCreate(base.Get(), &type);
            return type;
        }
        default: {
            ZRAutoRef<ZRNameRef> name(MakeTypeName());
            ZRAutoRef<ZRTypeInfoRef> target(MakeType(depth - 1));
            ZRAliasTypeInfoCreate(name.Get(), target.Get(), &type);
            return type;
        }
        }
    }

    std::mt19937 m_random;
};

// Two nulls and the same object count as equal through the pointer test, and a single null counts
// as different without being passed to ZRValueIsEqualTo.
bool SameValue(ZRValueRef a, ZRValueRef b)
{
    return a == b || (a != nullptr && b != nullptr && ZRValueIsEqualTo(a, b));
}

template <typename T>
bool SameValues(T* a, T* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!SameValue(a[i], b[i]))
            return false;
    return true;
}

// Field by field; arrays compare by content, since a hash table rebuilt by the reader may iterate
// in another order and so write its entries in another order.
bool SameNode(const Node& a, const Node& b)
{
    // Each count is compared before the contents it governs, and the chain stops at the first
    // difference, so the comparisons never run past the shorter array. Keep that order when adding
    // a field.
    if (a.flag != b.flag || a.index != b.index || a.choice != b.choice || !SameValue(a.value, b.value) ||
        !SameValue(a.text, b.text) || a.name != b.name || !SameValue(a.type, b.type) || a.byteCount != b.byteCount ||
        std::memcmp(a.bytes, b.bytes, a.byteCount) != 0 || a.wordCount != b.wordCount ||
        std::memcmp(a.words, b.words, a.wordCount * sizeof(uint32_t)) != 0 || a.valueCount != b.valueCount ||
        !SameValues(a.values, b.values, a.valueCount) || a.nameCount != b.nameCount ||
        !SameValues(a.names, b.names, a.nameCount) || a.typeCount != b.typeCount ||
        !SameValues(a.types, b.types, a.typeCount) || a.childCount != b.childCount ||
        a.variantCount != b.variantCount)
        return false;
    for (uint32_t i = 0; i < a.childCount; ++i)
        if (!SameNode(a.children[i], b.children[i]))
            return false;
    for (uint32_t i = 0; i < a.variantCount; ++i) {
        // Both kinds of record are viewed as a Leaf here just to get at the kind, which has the
        // same offset in each. The name and number are looked at only once the kind is 1.
        const Leaf* leafA = static_cast<const Leaf*>(a.variants[i]);
        const Leaf* leafB = static_cast<const Leaf*>(b.variants[i]);
        if (leafA->kind != leafB->kind)
            return false;
        if (leafA->kind == 1 && (leafA->name != leafB->name || leafA->number != leafB->number))
            return false;
        if (leafA->kind == 2 && !SameNode(static_cast<const VariantNode*>(a.variants[i])->node,
                                          static_cast<const VariantNode*>(b.variants[i])->node))
            return false;
    }
    return true;
}

TEST(Pickle, RecordTreeRoundTrip)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        TreeMaker maker(seed);
        Node tree = {};
        maker.Fill(&tree, 3);
        Bytes bytes = Write(&kNodeInfo, &tree);
        Node back = {};
        ASSERT_TRUE(Read(bytes, &kNodeInfo, &back));
        EXPECT_TRUE(SameNode(tree, back));
        // Only the sizes are compared: a rebuilt hash table may write its entries in another
        // order, which changes the bytes but not their number.
        EXPECT_EQ(Write(&kNodeInfo, &back).size(), bytes.size());
        ZRPickleRelease(&kNodeInfo, &back);
        ZRPickleRelease(&kNodeInfo, &tree);
        // The tree was built by TreeMaker and not by the reader, so this also checks that both
        // allocate in the form that the release expects.
        EXPECT_EQ(tree.children, nullptr);
        EXPECT_EQ(tree.value, nullptr);
    }
}

// Tries each proper prefix of one pickle, from no bytes to all but the last. The read itself must
// free what it had built and null the slots, so there is no release here, and being cut short must
// not count as a pending error.
TEST(Pickle, TruncatedReadClearsEverySlot)
{
    TreeMaker maker(7);
    Node tree = {};
    maker.Fill(&tree, 2);
    Bytes bytes = Write(&kNodeInfo, &tree);
    ZRPickleRelease(&kNodeInfo, &tree);
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        Bytes cut(bytes.begin(), bytes.begin() + long(length));
        Node back = {};
        EXPECT_FALSE(Read(cut, &kNodeInfo, &back));
        EXPECT_FALSE(ZRErrorIsPending());
        EXPECT_EQ(back.value, nullptr);
        EXPECT_EQ(back.text, nullptr);
        EXPECT_EQ(back.name, nullptr);
        EXPECT_EQ(back.type, nullptr);
        EXPECT_EQ(back.bytes, nullptr);
        EXPECT_EQ(back.words, nullptr);
        EXPECT_EQ(back.values, nullptr);
        EXPECT_EQ(back.names, nullptr);
        EXPECT_EQ(back.types, nullptr);
        EXPECT_EQ(back.children, nullptr);
        EXPECT_EQ(back.variants, nullptr);
        EXPECT_EQ(back.childCount, 0u);
    }
}

TEST(Pickle, UnknownVariantFailsTheRead)
{
    // A node with all fields empty but one variant of kind k: flag, index, choice, value (null),
    // text, name, type (any), bytes, words, values, names, types, children, then the variants.
    for (uint32_t kind : {3u, 4u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(kind);
        Bytes bytes = {0, 0, 0, 0x00, 0x00, 0x00, 20, 0, 0, 0, 0, 0, 0, 1};
        // Encodes the kind in the groups of seven bits used on the wire: 3 stays 03, and
        // 0x7FFFFFFF becomes FF FF FF FF 07.
        for (uint32_t v = kind; ; v >>= 7) {
            bytes.push_back(uint8_t(v & 0x7F) | (v >> 7 ? 0x80 : 0));
            if ((v >> 7) == 0)
                break;
        }
        // Adds the name "x" and the number 5 of a leaf, so the input is not simply too short. The
        // same bytes with kind 1 read well further down, which pins the failure on the kind.
        bytes.insert(bytes.end(), {0x01, 'x', 0x05});
        Node back = {};
        EXPECT_FALSE(Read(bytes, &kNodeInfo, &back));
        EXPECT_EQ(back.variants, nullptr);
    }
    Bytes leaf = {0, 0, 0, 0x00, 0x00, 0x00, 20, 0, 0, 0, 0, 0, 0, 1, 1, 0x01, 'x', 0x05};
    Node back = {};
    ASSERT_TRUE(Read(leaf, &kNodeInfo, &back));
    ASSERT_EQ(back.variantCount, 1u);
    Leaf* read = static_cast<Leaf*>(back.variants[0]);
    EXPECT_EQ(read->kind, 1u);
    EXPECT_EQ(read->number, 5u);
    ZRPickleRelease(&kNodeInfo, &back);

    // A variant the writer cannot find fails the write too.
    Leaf stray = {9, ZRNAME("x"), 1};
    void* strays[] = {&stray};
    Node node = {};
    node.type = kZRAnyTypeInfo;
    node.value = kZRNull;
    node.text = kZREmptyString;
    node.name = ZRNAME("n");
    node.variants = strays;
    node.variantCount = 1;
    bool ok = true;
    Write(&kNodeInfo, &node, &ok);
    EXPECT_FALSE(ok);
}

// A stream over a block that cannot say how much is left, as streams over files cannot.
struct BlindInput {
    // Borrowed: the vector behind it has to outlive the stream, and so destroy has nothing to
    // free.
    const uint8_t* m_bytes;
    uint64_t m_size;
    // Never passes m_size, since it advances only after a successful check; the subtraction in
    // read therefore cannot wrap around.
    uint64_t m_position;
};

// Leaving getAvailableForRead null is what makes the stream blind: the reader cannot compare a
// claimed count with what is left and finds out only when a read fails.
constexpr ZRStreamCallbacks kBlindCallbacks = {
    .destroy = [](ZRStreamRef) {},
    .isFinished = nullptr,
    .getAvailableForRead = nullptr,
    .read =
        [](ZRStreamRef stream, void* buffer, uint64_t count) {
            BlindInput* input = static_cast<BlindInput*>(ZRStreamGetExtraBytesPtr(stream));
            // Compares with what is left and does not add count to the position, since a sum with
            // a huge count could overflow. A request that does not fit copies nothing and leaves
            // the position alone.
            if (count > input->m_size - input->m_position)
                return false;
            std::memcpy(buffer, input->m_bytes + input->m_position, count);
            input->m_position += count;
            return true;
        },
    .getAvailableForWrite = nullptr,
    .write = nullptr,
    .skip = nullptr,
    .mark = nullptr,
    .reset = nullptr,
    .tell = nullptr,
    .seek = nullptr,
};

TEST(Pickle, HugeCountsCostOnlyWhatArrives)
{
    // Each claims four billion elements or bytes and then ends.
    const Bytes claims[] = {
        {0x0E, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2},     // data
        {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00},     // proper list
        {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00},     // array
        {0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'},      // string
        {0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 20},    // handler parameters
    };
    for (const Bytes& claim : claims) {
        SCOPED_TRACE(int(claim[0]));
        EXPECT_FALSE(ReadValue(claim));
        // A failed allocation would leave an error pending, as AllocationFailuresWhileReading
        // shows, so this also checks that the claimed size was not simply asked for and refused.
        EXPECT_FALSE(ZRErrorIsPending());

        ZRAutoRef<ZRStreamRef> stream;
        ASSERT_TRUE(ZRStreamCreate(&kBlindCallbacks, sizeof(BlindInput), stream.Out()));
        *static_cast<BlindInput*>(ZRStreamGetExtraBytesPtr(stream.Get())) = {claim.data(), claim.size(), 0};
        One one = {};
        EXPECT_FALSE(ZRPickleRead(stream.Get(), &kValueInfo, &one));
        EXPECT_EQ(one.value, nullptr);
        EXPECT_FALSE(ZRErrorIsPending());
    }
    // The same for the array kinds of a record, over a stream that cannot tell.
    Bytes words = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3};
    ZRAutoRef<ZRStreamRef> stream;
    ASSERT_TRUE(ZRStreamCreate(&kBlindCallbacks, sizeof(BlindInput), stream.Out()));
    *static_cast<BlindInput*>(ZRStreamGetExtraBytesPtr(stream.Get())) = {words.data(), words.size(), 0};
    One one = {};
    EXPECT_FALSE(ZRPickleRead(stream.Get(), &kValueArrayInfo, &one));
    EXPECT_EQ(one.value, nullptr);
}

// Builds lists of one element inside each other around a null: a depth of 2 gives 10 01 10 01 00.
Bytes Nested(size_t depth)
{
    Bytes bytes;
    for (size_t i = 0; i < depth; ++i)
        bytes.insert(bytes.end(), {0x10, 0x01});
    bytes.push_back(0x00);
    return bytes;
}

TEST(Pickle, NestingIsCapped)
{
    // The record is one level and the null inside the lists another.
    ZRAutoRef<ZRValueRef> deepest = ReadValue(Nested(kZRPickleMaxDepth - 2));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(WriteValue(deepest.Get()), Nested(kZRPickleMaxDepth - 2));
    EXPECT_FALSE(ReadValue(Nested(kZRPickleMaxDepth - 1)));
    EXPECT_FALSE(ReadValue(Nested(100000)));
    EXPECT_FALSE(ZRErrorIsPending());

    // Tag 19 is an optional type around the type that follows, and the final 20 completes the
    // chain, so the input is not cut short. Nested types have to be limited just as nested lists
    // are.
    Bytes optional(100000, 19);
    optional.push_back(20);
    EXPECT_FALSE(ReadValue(optional));

    // Lists that hold each other cannot be written, but the walk ends.
    ZRAutoRef<ZRProperListRef> loop, inner;
    ASSERT_TRUE(ZRProperListCreateMutable(loop.Out()));
    ASSERT_TRUE(ZRProperListCreateMutable(inner.Out()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(inner.Get(), loop.Get()));
    ASSERT_TRUE(ZRProperListPushElementOntoBack(loop.Get(), inner.Get()));
    bool ok = true;
    WriteValue(loop.Get(), &ok);
    EXPECT_FALSE(ok);
    ZRValueRef self;
    // The two lists keep each other alive, so dropping the holders alone would free neither.
    // Popping the inner list breaks the cycle and hands its reference over, which is then
    // released.
    ASSERT_TRUE(ZRProperListPopBack(loop.Get(), &self));
    ZRValueRelease(self);
}

TEST(Pickle, AllocationFailuresWhileReading)
{
    TreeMaker maker(3);
    Node tree = {};
    maker.Fill(&tree, 2);
    Bytes bytes = Write(&kNodeInfo, &tree);
    ZRPickleRelease(&kNodeInfo, &tree);
    // Fails the first allocation, then the second and so on, each time on a fresh stream and
    // record. The loop ends with the first read that succeeds, when nth is beyond the number of
    // allocations a whole read makes.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ZRAutoRef<ZRStreamRef> stream;
        ASSERT_TRUE(ZRMemoryInputStreamCreate(bytes.data(), bytes.size(), stream.Out()));
        Node back = {};
        // Armed only after the stream exists, so that its own allocations are not counted, and
        // disarmed with 0 right after the read so that the checks below can allocate.
        ZRTestingFailAllocation(nth);
        bool read = ZRPickleRead(stream.Get(), &kNodeInfo, &back);
        // Must be asked before the disarming call, which would wipe out the answer.
        bool reached = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (read) {
            // A read that succeeded although an allocation had failed would mean that the failure
            // was swallowed.
            EXPECT_FALSE(reached);
            ZRPickleRelease(&kNodeInfo, &back);
            break;
        }
        // Running out of memory leaves an error pending, unlike malformed input, which only
        // returns false. It has to be reset before the next pass.
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        EXPECT_EQ(back.children, nullptr);
    }
}

TEST(Pickle, FuzzRandomAndMutatedInput)
{
    // A fixed seed makes the rounds repeat from run to run, so the round number in the trace is
    // enough to find a failing input again.
    std::mt19937 random(12345);
    std::vector<Bytes> seeds;
    for (uint32_t seed = 100; seed < 110; ++seed) {
        TreeMaker maker(seed);
        Node tree = {};
        maker.Fill(&tree, 3);
        seeds.push_back(Write(&kNodeInfo, &tree));
        ZRPickleRelease(&kNodeInfo, &tree);
    }
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes;
        // Every fourth round is pure noise of up to 63 bytes, which mostly fails early. The others
        // change a valid pickle in a few places and so get deeper into the reader.
        if (round % 4 == 0) {
            bytes.resize(random() % 64);
            for (uint8_t& byte : bytes)
                byte = uint8_t(random());
        } else {
            bytes = seeds[random() % seeds.size()];
            // Makes one to four edits, but stops once a cut has emptied the input, since picking a
            // position takes the remainder by its size.
            for (uint32_t edits = 1 + random() % 4; edits > 0 && !bytes.empty(); --edits) {
                size_t at = random() % bytes.size();
                switch (random() % 4) {
                case 0:
                    bytes[at] ^= uint8_t(1u << (random() % 8));
                    break;
                case 1:
                    bytes[at] = uint8_t(random());
                    break;
                case 2:
                    bytes.resize(at);
                    break;
                default:
                    // Inserts the encoding of 2^32 - 1, which acts as a huge count or index
                    // wherever the reader expects a number, and shifts the bytes after it.
                    bytes.insert(bytes.begin() + long(at), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
                    break;
                }
            }
        }
        SCOPED_TRACE(round);
        Node back = {};
        if (Read(bytes, &kNodeInfo, &back)) {
            // Whatever reads back is whole: it writes again, never longer than it came.
            Bytes again = Write(&kNodeInfo, &back);
            EXPECT_LE(again.size(), bytes.size());
            ZRPickleRelease(&kNodeInfo, &back);
        } else {
            // A failed read owns nothing, so there is nothing to release in this branch.
            EXPECT_EQ(back.children, nullptr);
            EXPECT_EQ(back.variants, nullptr);
        }
        // A read may have failed with an error pending, and the next round has to start without
        // one.
        ZRErrorReset();
    }
}

}  // namespace pickle_test
