// Reading, writing and releasing pickled records.
//
// The reader treats its input as outside data. Varints longer than five bytes or above 32 bits,
// integer magnitudes beyond the 32-bit range, unknown tags, unknown parameter modes and nesting
// deeper than kZRPickleMaxDepth fail the read. Arrays grow as their elements arrive, and a count is refused
// at once when the stream can tell it holds fewer bytes than the elements need, so a count in the
// data never buys more memory than the data itself. The record's count field follows its array as
// it grows, so that a failed read releases exactly what was stored.
//
// Record and error type infos have no wire form from which a type can be rebuilt, so their tags
// fail the read, and the writer refuses them as it refuses every type info it cannot encode:
// what the writer reports as written always reads back, and a read that succeeds leaves no slot
// empty.
#include "foundation/pickle.h"

#include <cstring>
#include <utility>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "memory_private.h"
#include "stream_private.h"

namespace {

// Turns records into a compact byte stream and back, guided by schema tables that give each
// field's kind and offsets. In both Reader and Writer, Record walks the schema, Field picks the
// encoding and Elements handles arrays by calling back into the same methods, so nested data
// recurses under one depth counter. ZRPickleRead passes a record whose read failed to
// ZRPickleRelease, which also visits fields never reached; the caller must therefore supply a
// record with its pointers null. The two classes have to stay mirror images, since the stream
// carries no field names or field lengths.
enum PickleTag : uint8_t {
    // These numbers go into the stream, so changing one makes data already written read back as
    // something else.
    kTagNull = 0,
    kTagTrue = 1,
    kTagFalse = 2,
    kTagZero = 3,
    kTagOne = 4,
    kTagMinusOne = 5,
    kTagPositive = 6,
    kTagNegative = 7,
    kTagRealZero = 8,
    kTagRealOne = 9,
    kTagRealMinusOne = 10,
    kTagReal = 11,
    kTagName = 12,
    kTagString = 13,
    kTagData = 14,
    kTagArray = 15,
    kTagProperList = 16,
    kTagAlias = 17,
    kTagNamed = 18,
    kTagOptional = 19,
    // Tags from here to the end of the list start a type info. Reader::Value relies on the range
    // being unbroken when it passes them to TypedItemWithTag.
    kTagAny = 20,
    kTagNullType = 21,
    kTagBooleanType = 22,
    kTagNumberType = 23,
    kTagNameType = 24,
    kTagStringType = 25,
    kTagDataType = 26,
    kTagArrayType = 27,
    kTagProperListType = 28,
    kTagRecordType = 29,
    kTagHandlerType = 30,
    kTagErrorType = 31,
};

// The shared type infos that tags 20 to 28 stand for, in tag order.
ZRTypeInfoRef* const kSharedTypeTags[] = {
    &kZRAnyTypeInfo,  &kZRNullTypeInfo,  &kZRBooleanTypeInfo, &kZRNumberTypeInfo,     &kZRNameTypeInfo,
    &kZRStringTypeInfo, &kZRDataTypeInfo, &kZRArrayTypeInfo,  &kZRProperListTypeInfo,
};

constexpr uint32_t kNoVariant = 0x7FFFFFFF;  // variant kinds from here up match no row
// The most elements an array gets room for before any have arrived; Elements grows the block from
// there.
constexpr uint32_t kInitialElements = 1024;

// The offset comes from the schema and T from the field's kind. Nothing checks that they match the
// real structure, so a wrong schema row reads or overwrites a neighbouring member.
template <typename T>
T& FieldAt(void* record, uint64_t offset)
{
    return *reinterpret_cast<T*>(static_cast<char*>(record) + offset);
}

template <typename T>
const T& FieldAt(const void* record, uint64_t offset)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(record) + offset);
}

// Searches the rows up to the end marker. A row that is found may still have a null schema, so
// callers test for both.
const ZRPickleVariant* FindVariant(const ZRPickleVariantInfo* info, uint32_t kind)
{
    if (kind >= kNoVariant)
        return nullptr;
    for (const ZRPickleVariant* row = info->variants; row->kind != kZRPickleVariantEnd; ++row)
        if (row->kind == kind)
            return row;
    return nullptr;
}

// Counts one level of nesting for as long as it lives.
class Nesting {
public:
    // The level is counted before TooDeep is asked, so the outermost call is level 1 and exactly
    // kZRPickleMaxDepth levels are accepted.
    explicit Nesting(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    // A copy would lower the counter a second time for a single increment.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { --m_depth; }
    bool TooDeep() const { return m_depth > kZRPickleMaxDepth; }

private:
    // A reference to the counter of the reader or writer, so that all live levels add up in one
    // place.
    uint32_t& m_depth;
};

// Decodes one record. The first bad or missing byte makes every caller up the chain return false,
// and the stream stays where reading stopped; nothing rewinds it. References stored through an out
// pointer belong to whoever owns that slot.
class Reader {
public:
    explicit Reader(ZRStreamRef stream) : m_stream(stream) {}

    bool Record(const ZRPickleInfo* schema, void* record);

private:
    bool Byte(uint8_t* out) { return ZRStreamReadUInt8(m_stream, out); }
    bool Varint(uint32_t* out);
    bool StringForm(ZRStringRef* out);
    bool StringFormOfCount(uint32_t count, ZRStringRef* out);
    bool NameForm(ZRNameRef* out);
    bool Value(ZRValueRef* out);
    bool TypedItem(ZRTypeInfoRef* out);
    bool TypedItemWithTag(uint8_t tag, ZRTypeInfoRef* out);
    bool HandlerType(ZRTypeInfoRef* out);
    bool ArrayValue(ZRValueRef* out);
    bool ProperListValue(ZRValueRef* out);
    bool Field(const ZRPickleField& field, void* record);
    template <typename ReadElement>
    bool Elements(const ZRPickleField& field, void* record, size_t elementSize, ReadElement readElement);

    ZRStreamRef m_stream;
    // Shared by records, values and type infos, so a value inside a record inside another record
    // is at level 3.
    uint32_t m_depth = 0;
};

// Seven bits a byte, lowest group first, with the high bit set on all but the last. The bytes AC
// 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
bool Reader::Varint(uint32_t* out)
{
    uint32_t value = 0;
    for (uint32_t shift = 0; shift < 35; shift += 7) {
        uint8_t byte;
        if (!Byte(&byte))
            return false;
        // The fifth byte may carry only the top four bits and must end the varint.
        if (shift == 28 && byte > 0x0F)
            return false;
        // The cast matters at shift 28: as a signed int, a group of 8 or more would be shifted
        // into the sign bit.
        value |= uint32_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            *out = value;
            return true;
        }
    }
    return false;
}

bool Reader::StringForm(ZRStringRef* out)
{
    uint32_t count;
    return Varint(&count) && StringFormOfCount(count, out);
}

bool Reader::StringFormOfCount(uint32_t count, ZRStringRef* out)
{
    // The empty string is a shared object, so no zero-length block is asked of the stream.
    if (count == 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    void* bytes;
    if (!ZRStreamReadNewBlock(m_stream, count, &bytes))
        return false;
    // On success the string takes over the block. On failure the block still belongs to this
    // method and has to be freed here.
    if (!ZRStringCreateWithBytesAndRelease(bytes, count, kZRStringEncodingUTF8, false, out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

bool Reader::NameForm(ZRNameRef* out)
{
    // Most names are short ASCII and met before (a module's words, type and handler names), and
    // ASCII is the same in UTF-8 and native text: such a name is found from its bytes, and only a
    // new one makes its string.
    constexpr uint32_t kShortName = 64;
    uint32_t count;
    uint8_t bytes[kShortName];
    if (!Varint(&count))
        return false;
    // This test also protects the local buffer: a count above 64 must never reach the read below.
    // Count 0 goes the same way, to get the shared empty string.
    if (count == 0 || count > kShortName) {
        ZRAutoRef<ZRStringRef> string;
        return StringFormOfCount(count, string.Out()) && ZRNameCreate(string.Get(), out);
    }
    if (!ZRStreamRead(m_stream, bytes, count))
        return false;
    // Combining all the bytes lets one test cover the whole name: the result is below 0x80 only
    // when every byte is.
    uint8_t high = 0;
    for (uint32_t i = 0; i < count; ++i)
        high |= bytes[i];
    if (high < 0x80)
        return ZRNameCreateWithNativeChars(reinterpret_cast<const char*>(bytes), count, out);
    // The bytes are already off the stream and sit in a local buffer, so this uses the creator
    // that does not take over its input.
    ZRAutoRef<ZRStringRef> string;
    return ZRStringCreateWithBytes(bytes, count, kZRStringEncodingUTF8, false, string.Out()) &&
           ZRNameCreate(string.Get(), out);
}

bool Reader::ArrayValue(ZRValueRef* out)
{
    uint32_t count;
    // An entry takes at least a one-byte key count and a one-byte tag.
    if (!Varint(&count) || !ZRStreamCountFits(m_stream, count, 2))
        return false;
    // The holder releases a half-filled array on any early return; Take hands the finished one to
    // the caller.
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Both references are dropped at the end of each turn, so the array has to keep its own.
        ZRAutoRef<ZRNameRef> key;
        ZRAutoRef<ZRValueRef> value;
        if (!NameForm(key.Out()) || !Value(value.Out()) || !ZRArrayStoreValue(array.Get(), true, key.Get(), value.Get()))
            return false;
    }
    *out = array.Take();
    return true;
}

bool Reader::ProperListValue(ZRValueRef* out)
{
    uint32_t count;
    // An element is at least one tag byte, so a count above the bytes left can be refused before
    // any element is read.
    if (!Varint(&count) || !ZRStreamCountFits(m_stream, count, 1))
        return false;
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRValueRef> element;
        if (!Value(element.Out()) || !ZRProperListPushElementOntoBack(list.Get(), element.Get()))
            return false;
    }
    *out = list.Take();
    return true;
}

// Runs create into a slot of the made kind's handle type and hands the result to *out.
template <typename Made, typename Create>
bool MakeInto(ZRValueRef* out, Create create)
{
    // A slot for a number handle is not a slot for a value handle, so the creator fills a local of
    // its own type, which is then converted. On failure *out is untouched.
    Made made;
    if (!create(&made))
        return false;
    *out = made;
    return true;
}

// Reads one tag and whatever that tag calls for. *out receives a reference of its own even for the
// shared constants, so the owner can release any result the same way.
bool Reader::Value(ZRValueRef* out)
{
    Nesting nesting(m_depth);
    uint8_t tag;
    if (nesting.TooDeep() || !Byte(&tag))
        return false;
    switch (tag) {
    case kTagNull:
        *out = ZRValueRetain(kZRNull);
        return true;
    case kTagTrue:
        *out = ZRValueRetain(kZRTrue);
        return true;
    case kTagFalse:
        *out = ZRValueRetain(kZRFalse);
        return true;
    // The real tags give the shared integer constants too: a written 1.0 comes back as kZROne, an
    // integer that compares equal to it.
    case kTagZero:
    case kTagRealZero:
        *out = ZRValueRetain(kZRZero);
        return true;
    case kTagOne:
    case kTagRealOne:
        *out = ZRValueRetain(kZROne);
        return true;
    case kTagMinusOne:
    case kTagRealMinusOne:
        *out = ZRValueRetain(kZRMinusOne);
        return true;
    case kTagPositive:
    case kTagNegative: {
        uint32_t magnitude;
        if (!Varint(&magnitude))
            return false;
        // The writer gives the smallest integer as the magnitude 2^31; nothing larger is valid.
        if (magnitude > (tag == kTagPositive ? uint32_t(INT32_MAX) : uint32_t(INT32_MAX) + 1))
            return false;
        // The negation is done in 64 bits because the magnitude 2147483648 has no positive 32-bit
        // form; the result -2147483648 does fit.
        int32_t value = tag == kTagPositive ? int32_t(magnitude) : int32_t(-int64_t(magnitude));
        return MakeInto<ZRNumberRef>(out, [value](ZRNumberRef* made) { return ZRNumberCreateWithInteger(value, made); });
    }
    case kTagReal: {
        double real;
        return ZRStreamReadDouble(m_stream, &real) &&
               MakeInto<ZRNumberRef>(out, [real](ZRNumberRef* made) { return ZRNumberCreateWithReal(real, made); });
    }
    case kTagName:
        return MakeInto<ZRNameRef>(out, [this](ZRNameRef* made) { return NameForm(made); });
    case kTagString:
        return MakeInto<ZRStringRef>(out, [this](ZRStringRef* made) { return StringForm(made); });
    case kTagData: {
        uint32_t count;
        void* bytes;
        if (!Varint(&count) || !ZRStreamReadNewBlock(m_stream, count, &bytes))
            return false;
        // The data object takes over the block only if it is created, so the failure branch frees
        // it.
        if (!MakeInto<ZRDataRef>(out, [bytes, count](ZRDataRef* made) {
                return ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), count, made);
            })) {
            ZRMemoryDeallocate(bytes);
            return false;
        }
        return true;
    }
    case kTagArray:
        return ArrayValue(out);
    case kTagProperList:
        return ProperListValue(out);
    default:
        // Covers the record and error tags as well; they are turned down inside TypedItemWithTag.
        if (tag >= kTagAlias && tag <= kTagErrorType)
            return MakeInto<ZRTypeInfoRef>(out, [this, tag](ZRTypeInfoRef* made) { return TypedItemWithTag(tag, made); });
        return false;
    }
}

// Kept apart from the decoding because Value has already consumed the tag when it meets a type
// info.
bool Reader::TypedItem(ZRTypeInfoRef* out)
{
    uint8_t tag;
    return Byte(&tag) && TypedItemWithTag(tag, out);
}

// Reads the parameter count, then a mode and a type for each parameter, then the return type, in
// the order Writer::TypedItem puts them.
bool Reader::HandlerType(ZRTypeInfoRef* out)
{
    uint32_t count;
    // A parameter takes at least its mode byte and a one-byte typed item.
    if (!Varint(&count) || !ZRStreamCountFits(m_stream, count, 2))
        return false;
    // The parameters grow as they arrive, as the arrays of records do.
    ZRHandlerTypeFieldInfo* parameters;
    uint32_t capacity;
    if (!ZRMemoryNewArrayWithCount(count < 16 ? count : 16, sizeof *parameters, reinterpret_cast<void**>(&parameters),
                                   &capacity))
        return false;
    // A flag replaces early returns so that each outcome from here on reaches the clean-up at the
    // end.
    bool read = true;
    for (uint32_t i = 0; i < count && read; ++i) {
        // Doubles the room, or goes straight to count when doubling would pass it: 40 parameters
        // use room for 16, 32, then 40. Comparing the difference first means 2 * capacity is
        // computed only when it is at most count, so it cannot overflow.
        if (i == capacity)
            read = ZRMemoryResizeArray(count - capacity < capacity ? count : 2 * capacity, &parameters, &capacity);
        uint8_t mode;
        // Testing read first keeps a failed resize from indexing past the block. The mode is
        // checked as a plain byte before it is turned into the enum.
        read = read && Byte(&mode) && mode <= kZRHandlerTypeFieldModeVariadic && TypedItem(&parameters[i].type);
        if (read)
            parameters[i].mode = ZRHandlerTypeFieldMode(mode);
    }
    ZRAutoRef<ZRTypeInfoRef> returnType;
    read = read && TypedItem(returnType.Out()) &&
           ZRHandlerTypeInfoCreate(parameters, int32_t(count), returnType.Get(), out);
    // Runs on success too, so the new type info must hold references of its own. It covers the
    // whole capacity, which requires slots never filled to be null and a null release to do
    // nothing.
    for (uint32_t i = 0; i < capacity; ++i)
        ZRValueRelease(parameters[i].type);
    ZRMemoryDeleteArray(parameters);
    return read;
}

bool Reader::TypedItemWithTag(uint8_t tag, ZRTypeInfoRef* out)
{
    // Types nest through aliases, optionals and handlers, so each one counts as a level just as
    // values do.
    Nesting nesting(m_depth);
    if (nesting.TooDeep())
        return false;
    switch (tag) {
    case kTagAlias: {
        ZRAutoRef<ZRNameRef> name;
        ZRAutoRef<ZRTypeInfoRef> target;
        return NameForm(name.Out()) && TypedItem(target.Out()) && ZRAliasTypeInfoCreate(name.Get(), target.Get(), out);
    }
    // Only the name is stored. The type info is obtained from the name alone, with nothing about
    // what it stands for.
    case kTagNamed: {
        ZRAutoRef<ZRNameRef> name;
        return NameForm(name.Out()) && ZRNamedTypeInfoCreate(name.Get(), out);
    }
    case kTagOptional: {
        ZRAutoRef<ZRTypeInfoRef> base;
        return TypedItem(base.Out()) && ZROptionalTypeInfoCreate(base.Get(), out);
    }
    case kTagHandlerType:
        return HandlerType(out);
    default:
        // The table starts at tag 20, so tag 23 picks entry 3, the number type info.
        if (tag >= kTagAny && tag <= kTagProperListType) {
            *out = ZRRetain(*kSharedTypeTags[tag - kTagAny]);
            return true;
        }
        return false;  // record and error types, and tags outside the table
    }
}

// Reads a count and then that many elements, passing readElement the address of each slot. The
// callback returns false to stop the read.
template <typename ReadElement>
bool Reader::Elements(const ZRPickleField& field, void* record, size_t elementSize, ReadElement readElement)
{
    uint32_t count;
    if (!Varint(&count) || !ZRStreamCountFits(m_stream, count, 1))
        return false;
    void*& block = FieldAt<void*>(record, field.fieldOffset);
    // Counts the slots allocated, not those filled. After a failure ZRPickleRelease walks all of
    // them, so new slots have to start out zeroed.
    uint32_t& stored = FieldAt<uint32_t>(record, field.countOffset);
    if (!ZRMemoryNewArrayWithCount(count < kInitialElements ? count : kInitialElements, elementSize, &block, &stored))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (i == stored) {
            // For 5000 elements the room goes 1024, 2048, 4096, 5000. Doubling happens only while
            // it stays within count, so it cannot overflow, and after the last element stored
            // equals count exactly.
            uint32_t grown = count - stored < stored ? count : 2 * stored;
            if (!ZRMemoryResizeArray(grown, elementSize, &block, &stored))
                return false;
        }
        // The index is widened before it is multiplied, so the offset is not cut to 32 bits on a
        // 64-bit platform.
        if (!readElement(static_cast<char*>(block) + size_t(i) * elementSize))
            return false;
    }
    return true;
}

// Decodes one field straight into the record. What is stored before a failure stays there for
// ZRPickleRelease to find.
bool Reader::Field(const ZRPickleField& field, void* record)
{
    switch (field.kind) {
    case kZRPickleFieldKindByte:
        return Byte(&FieldAt<uint8_t>(record, field.fieldOffset));
    // Both kinds are 32-bit fields. An enum's number is not checked against the enum's values
    // here, so the user of the record has to do it.
    case kZRPickleFieldKindUIndex:
    case kZRPickleFieldKindEnum:
        return Varint(&FieldAt<uint32_t>(record, field.fieldOffset));
    case kZRPickleFieldKindValue:
        return Value(&FieldAt<ZRValueRef>(record, field.fieldOffset));
    case kZRPickleFieldKindString:
        return StringForm(&FieldAt<ZRStringRef>(record, field.fieldOffset));
    case kZRPickleFieldKindName:
        return NameForm(&FieldAt<ZRNameRef>(record, field.fieldOffset));
    case kZRPickleFieldKindType:
        return TypedItem(&FieldAt<ZRTypeInfoRef>(record, field.fieldOffset));
    case kZRPickleFieldKindBytes: {
        uint32_t count;
        void* bytes;
        if (!Varint(&count) || !ZRStreamReadNewBlock(m_stream, count, &bytes))
            return false;
        // The pointer and the count are set together, and only once the bytes have arrived, so a
        // failed read leaves both as they were.
        FieldAt<void*>(record, field.fieldOffset) = bytes;
        FieldAt<uint32_t>(record, field.countOffset) = count;
        return true;
    }
    case kZRPickleFieldKindUIndexArray:
        return Elements(field, record, sizeof(uint32_t), [this](void* e) { return Varint(static_cast<uint32_t*>(e)); });
    case kZRPickleFieldKindValueArray:
        return Elements(field, record, sizeof(ZRValueRef),
                        [this](void* e) { return Value(static_cast<ZRValueRef*>(e)); });
    case kZRPickleFieldKindNameArray:
        return Elements(field, record, sizeof(ZRNameRef),
                        [this](void* e) { return NameForm(static_cast<ZRNameRef*>(e)); });
    case kZRPickleFieldKindTypeArray:
        return Elements(field, record, sizeof(ZRTypeInfoRef),
                        [this](void* e) { return TypedItem(static_cast<ZRTypeInfoRef*>(e)); });
    case kZRPickleFieldKindRecordArray: {
        // Records lie side by side in the block, so recordSize is the step between elements as
        // well as the size of each.
        const ZRPickleInfo* schema = field.element.record;
        return Elements(field, record, size_t(schema->recordSize), [this, schema](void* e) { return Record(schema, e); });
    }
    // The array holds pointers, because each element's size depends on its kind. On the wire the
    // kind comes before the element and chooses its schema.
    case kZRPickleFieldKindVariantArray: {
        const ZRPickleVariantInfo* variants = field.element.variants;
        return Elements(field, record, sizeof(void*), [this, variants](void* e) {
            uint32_t kind;
            if (!Varint(&kind))
                return false;
            const ZRPickleVariant* row = FindVariant(variants, kind);
            if (row == nullptr || row->schema == nullptr)
                return false;
            void* element;
            if (!ZRMemoryNew(size_t(row->schema->recordSize), &element))
                return false;
            if (!Record(row->schema, element)) {
                // The array slot is still null at this point, so the release of the outer record
                // would not find this element; it has to be cleaned up here.
                ZRPickleRelease(row->schema, element);
                ZRMemoryDelete(element);
                return false;
            }
            // The writer and ZRPickleRelease read the kind from the element to find its schema, so
            // it must be in place before the element joins the array.
            FieldAt<uint32_t>(element, variants->kindOffset) = kind;
            *static_cast<void**>(e) = element;
            return true;
        });
    }
    default:
        return true;  // kinds beyond the table carry nothing
    }
}

// Fields are read in schema order with nothing between them, so inserting, removing or moving a
// row changes the format.
bool Reader::Record(const ZRPickleInfo* schema, void* record)
{
    Nesting nesting(m_depth);
    if (nesting.TooDeep())
        return false;
    for (const ZRPickleField* field = schema->fields; field->kind != kZRPickleFieldKindEnd; ++field)
        if (!Field(*field, record))
            return false;
    return true;
}

// Encodes one record without changing it. A failure part way through leaves the bytes already
// written in the stream, so the caller must treat that output as incomplete.
class Writer {
public:
    explicit Writer(ZRStreamRef stream) : m_stream(stream) {}

    bool Record(const ZRPickleInfo* schema, const void* record);

private:
    bool Byte(uint8_t byte) { return ZRStreamWriteUInt8(m_stream, byte); }
    bool Varint(uint32_t value);
    bool Bytes(const void* bytes, size_t count) { return ZRStreamWrite(m_stream, bytes, count); }
    bool StringForm(ZRStringRef string);
    bool Value(ZRValueRef value);
    bool Number(ZRNumberRef number);
    bool TypedItem(ZRTypeInfoRef type);
    bool Field(const ZRPickleField& field, const void* record);
    template <typename WriteElement>
    bool Elements(const ZRPickleField& field, const void* record, size_t elementSize, WriteElement writeElement);

    ZRStreamRef m_stream;
    uint32_t m_depth = 0;
};

// 300 is split into 0x2C, sent as AC because more follows, and 2, sent as 02.
bool Writer::Varint(uint32_t value)
{
    // Five groups of seven bits make 35, enough for any 32-bit value.
    uint8_t bytes[5];
    size_t count = 0;
    // The body runs before the test so that 0 still produces one byte.
    do {
        uint8_t group = value & 0x7F;
        value >>= 7;
        bytes[count++] = value != 0 ? (group | 0x80) : group;
    } while (value != 0);
    return Bytes(bytes, count);
}

bool Writer::StringForm(ZRStringRef string)
{
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(string, &bytes, &count))
        return false;
    // The wire count has 32 bits, so a longer string is refused before its length is written. The
    // converted copy is freed below on either result.
    bool written = count <= UINT32_MAX && Varint(uint32_t(count)) && Bytes(bytes, count);
    ZRMemoryDeallocate(bytes);
    return written;
}

bool Writer::Number(ZRNumberRef number)
{
    if (ZRNumberIsInteger(number)) {
        int32_t value = ZRNumberFetchAsInteger(number);
        switch (value) {
        case 0:
            return Byte(kTagZero);
        case 1:
            return Byte(kTagOne);
        case -1:
            return Byte(kTagMinusOne);
        default:
            if (value > 0)
                return Byte(kTagPositive) && Varint(uint32_t(value));
            // Negating in 64 bits lets the smallest integer, -2147483648, go out as the magnitude
            // 2147483648.
            return Byte(kTagNegative) && Varint(uint32_t(-int64_t(value)));
        }
    }
    double real = ZRNumberFetchAsReal(number);
    // Negative zero passes this test too. NaN fails all three comparisons and is written as a full
    // double.
    if (real == 0)
        return Byte(kTagRealZero);
    if (real == 1)
        return Byte(kTagRealOne);
    if (real == -1)
        return Byte(kTagRealMinusOne);
    return Byte(kTagReal) && ZRStreamWriteDouble(m_stream, real);
}

bool Writer::Value(ZRValueRef value)
{
    // Mutable arrays and lists can hold themselves; the cap ends such a walk.
    Nesting nesting(m_depth);
    if (nesting.TooDeep())
        return false;
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
        return Byte(kTagNull);
    case kZRValueTypeCodeBoolean:
        // Identity is enough, since ZRBooleanCreateWithBool hands out only the two shared objects.
        return Byte(value == kZRTrue ? kTagTrue : kTagFalse);
    case kZRValueTypeCodeNumber:
        return Number(static_cast<ZRNumberRef>(value));
    case kZRValueTypeCodeName:
        return Byte(kTagName) && StringForm(ZRNameGetString(static_cast<ZRNameRef>(value)));
    case kZRValueTypeCodeString:
        return Byte(kTagString) && StringForm(static_cast<ZRStringRef>(value));
    case kZRValueTypeCodeData: {
        ZRDataRef data = static_cast<ZRDataRef>(value);
        uint32_t length = ZRDataGetLength(data);
        return Byte(kTagData) && Varint(length) && Bytes(ZRDataGetBytePtr(data), length);
    }
    case kZRValueTypeCodeArray: {
        ZRArrayRef array = static_cast<ZRArrayRef>(value);
        // The count goes out before the entries, so the iteration below must yield exactly that
        // many or the reader loses its place.
        if (!Byte(kTagArray) || !Varint(ZRArrayGetCount(array)))
            return false;
        uintptr_t iterator = 0;
        ZRNameRef key;
        ZRValueRef element;
        while (ZRArrayIterate(array, &iterator, &key, &element))
            if (!StringForm(ZRNameGetString(key)) || !Value(element))
                return false;
        return true;
    }
    case kZRValueTypeCodeProperList: {
        ZRProperListRef list = static_cast<ZRProperListRef>(value);
        uint32_t length = ZRProperListGetLength(list);
        if (!Byte(kTagProperList) || !Varint(length))
            return false;
        for (uint32_t i = 0; i < length; ++i)
            if (!Value(ZRProperListFetchElementAtIndex(list, i)))
                return false;
        return true;
    }
    // No tag is written here because TypedItem writes its own, which is why the reader passes type
    // tags on from its default case.
    case kZRValueTypeCodeTypeInfo:
        return TypedItem(static_cast<ZRTypeInfoRef>(value));
    default:
        return false;  // lists, sets, custom values, records, handlers, errors, foreign values
    }
}

bool Writer::TypedItem(ZRTypeInfoRef type)
{
    Nesting nesting(m_depth);
    if (nesting.TooDeep())
        return false;
    // An alias is written as its name followed by its target, so the reader can rebuild the alias
    // itself and not just what it stands for.
    if (ZRTypeInfoIsAlias(type))
        return Byte(kTagAlias) && StringForm(ZRNameGetString(ZRAliasTypeInfoGetName(type))) &&
               TypedItem(ZRAliasTypeInfoGetTarget(type));
    // The definition behind the name is not written; the reader gets the type info back from the
    // name.
    if (ZRTypeInfoIsNamed(type))
        return Byte(kTagNamed) && StringForm(ZRNameGetString(ZRNamedTypeInfoGetName(type)));
    if (ZRTypeInfoIsOptional(type))
        return Byte(kTagOptional) && TypedItem(ZROptionalTypeInfoGetBaseTypeInfo(type));
    if (ZRTypeInfoIsHandler(type)) {
        // The reader expects this order: the count, a mode and a type for each parameter, and the
        // return type last.
        uint32_t count = ZRHandlerTypeInfoGetParameterCount(type);
        if (!Byte(kTagHandlerType) || !Varint(count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Byte(uint8_t(ZRHandlerTypeInfoGetParameterMode(type, i))) ||
                !TypedItem(ZRHandlerTypeInfoGetParameterType(type, i)))
                return false;
        return TypedItem(ZRHandlerTypeInfoGetReturnType(type));
    }
    return false;  // no wire form rebuilds this type
}

template <typename WriteElement>
bool Writer::Elements(const ZRPickleField& field, const void* record, size_t elementSize, WriteElement writeElement)
{
    uint32_t count = FieldAt<uint32_t>(record, field.countOffset);
    const char* block = FieldAt<const char*>(record, field.fieldOffset);
    // An empty array is the single byte 0. Its block is never read, so it may be null.
    if (!Varint(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!writeElement(block + size_t(i) * elementSize))
            return false;
    return true;
}

bool Writer::Field(const ZRPickleField& field, const void* record)
{
    switch (field.kind) {
    case kZRPickleFieldKindByte:
        return Byte(FieldAt<uint8_t>(record, field.fieldOffset));
    case kZRPickleFieldKindUIndex:
    case kZRPickleFieldKindEnum:
        return Varint(FieldAt<uint32_t>(record, field.fieldOffset));
    case kZRPickleFieldKindValue:
        return Value(FieldAt<ZRValueRef>(record, field.fieldOffset));
    case kZRPickleFieldKindString:
        return StringForm(FieldAt<ZRStringRef>(record, field.fieldOffset));
    case kZRPickleFieldKindName:
        return StringForm(ZRNameGetString(FieldAt<ZRNameRef>(record, field.fieldOffset)));
    case kZRPickleFieldKindType:
        return TypedItem(FieldAt<ZRTypeInfoRef>(record, field.fieldOffset));
    case kZRPickleFieldKindBytes: {
        // The length comes from a separate member of the record, which must match the block it
        // describes.
        uint32_t count = FieldAt<uint32_t>(record, field.countOffset);
        return Varint(count) && Bytes(FieldAt<const void*>(record, field.fieldOffset), count);
    }
    case kZRPickleFieldKindUIndexArray:
        return Elements(field, record, sizeof(uint32_t),
                        [this](const void* e) { return Varint(*static_cast<const uint32_t*>(e)); });
    case kZRPickleFieldKindValueArray:
        return Elements(field, record, sizeof(ZRValueRef),
                        [this](const void* e) { return Value(*static_cast<const ZRValueRef*>(e)); });
    case kZRPickleFieldKindNameArray:
        // A name travels as its string and has no tag, because the field's kind already tells the
        // reader what to expect.
        return Elements(field, record, sizeof(ZRNameRef), [this](const void* e) {
            return StringForm(ZRNameGetString(*static_cast<const ZRNameRef*>(e)));
        });
    case kZRPickleFieldKindTypeArray:
        return Elements(field, record, sizeof(ZRTypeInfoRef),
                        [this](const void* e) { return TypedItem(*static_cast<const ZRTypeInfoRef*>(e)); });
    case kZRPickleFieldKindRecordArray: {
        const ZRPickleInfo* schema = field.element.record;
        return Elements(field, record, size_t(schema->recordSize),
                        [this, schema](const void* e) { return Record(schema, e); });
    }
    case kZRPickleFieldKindVariantArray: {
        const ZRPickleVariantInfo* variants = field.element.variants;
        return Elements(field, record, sizeof(void*), [this, variants](const void* e) {
            // Each slot holds a pointer to an element, so what arrives here is the address of that
            // pointer.
            const void* element = *static_cast<const void* const*>(e);
            uint32_t kind = FieldAt<uint32_t>(element, variants->kindOffset);
            const ZRPickleVariant* row = FindVariant(variants, kind);
            // The row is checked before the kind goes out, so an unknown kind fails without being
            // written. The order, kind then record, is the one the reader follows.
            return row != nullptr && row->schema != nullptr && Varint(kind) && Record(row->schema, element);
        });
    }
    // The reader's default case consumes nothing, so nothing may be written here either.
    default:
        return true;
    }
}

bool Writer::Record(const ZRPickleInfo* schema, const void* record)
{
    Nesting nesting(m_depth);
    if (nesting.TooDeep())
        return false;
    for (const ZRPickleField* field = schema->fields; field->kind != kZRPickleFieldKindEnd; ++field)
        if (!Field(*field, record))
            return false;
    return true;
}

// Drops the reference in each slot, then the block itself. Setting the pointer to null and the
// count to 0 makes a second release find nothing to do.
template <typename T>
void ReleaseElements(const ZRPickleField& field, void* record)
{
    T*& block = FieldAt<T*>(record, field.fieldOffset);
    uint32_t& count = FieldAt<uint32_t>(record, field.countOffset);
    if (block == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        ZRValueRelease(block[i]);
    ZRMemoryDeleteArray(std::exchange(block, nullptr));
    count = 0;
}

// Empties the slot before dropping the reference, so the record never holds a released handle.
template <typename T>
void ReleaseSlot(const ZRPickleField& field, void* record)
{
    ZRValueRelease(std::exchange(FieldAt<T>(record, field.fieldOffset), nullptr));
}

}  // namespace

// On failure the record has already been released and its reference slots are null, so the caller
// only has to free the record's own memory.
bool ZRPickleRead(ZRStreamRef stream, const ZRPickleInfo* schema, void* record)
{
    if (!Reader(stream).Record(schema, record)) {
        ZRPickleRelease(schema, record);
        return false;
    }
    return true;
}

bool ZRPickleWrite(ZRStreamRef stream, const ZRPickleInfo* schema, const void* record)
{
    return Writer(stream).Record(schema, record);
}

// Releases what the record holds but not the record's own memory, which may be a slot inside an
// array. It serves both finished records and those left half filled by a failed read.
void ZRPickleRelease(const ZRPickleInfo* schema, void* record)
{
    for (const ZRPickleField* field = schema->fields; field->kind != kZRPickleFieldKindEnd; ++field) {
        switch (field->kind) {
        case kZRPickleFieldKindValue:
            ReleaseSlot<ZRValueRef>(*field, record);
            break;
        case kZRPickleFieldKindString:
            ReleaseSlot<ZRStringRef>(*field, record);
            break;
        case kZRPickleFieldKindName:
            ReleaseSlot<ZRNameRef>(*field, record);
            break;
        case kZRPickleFieldKindType:
            ReleaseSlot<ZRTypeInfoRef>(*field, record);
            break;
        case kZRPickleFieldKindBytes:
        // These blocks hold plain bytes and numbers without references, so there are no elements
        // to visit first.
        case kZRPickleFieldKindUIndexArray:
            ZRMemoryDeleteArray(std::exchange(FieldAt<void*>(record, field->fieldOffset), nullptr));
            break;
        case kZRPickleFieldKindValueArray:
            ReleaseElements<ZRValueRef>(*field, record);
            break;
        case kZRPickleFieldKindNameArray:
            ReleaseElements<ZRNameRef>(*field, record);
            break;
        case kZRPickleFieldKindTypeArray:
            ReleaseElements<ZRTypeInfoRef>(*field, record);
            break;
        case kZRPickleFieldKindRecordArray: {
            char*& block = FieldAt<char*>(record, field->fieldOffset);
            uint32_t& count = FieldAt<uint32_t>(record, field->countOffset);
            if (block == nullptr)
                break;
            // Inside this case the name schema means the element's schema. The outer loop goes on
            // unharmed because it advances only the field pointer.
            const ZRPickleInfo* schema = field->element.record;
            // Each call clears what its element holds. The elements share one block, which is
            // freed once, after the loop.
            for (uint32_t i = 0; i < count; ++i)
                ZRPickleRelease(schema, block + size_t(i) * size_t(schema->recordSize));
            ZRMemoryDeleteArray(std::exchange(block, nullptr));
            count = 0;
            break;
        }
        case kZRPickleFieldKindVariantArray: {
            void**& block = FieldAt<void**>(record, field->fieldOffset);
            uint32_t& count = FieldAt<uint32_t>(record, field->countOffset);
            if (block == nullptr)
                break;
            const ZRPickleVariantInfo* variants = field->element.variants;
            for (uint32_t i = 0; i < count; ++i) {
                // A read that failed part way leaves null in the slots it never filled.
                if (block[i] == nullptr)
                    continue;
                // The kind has to be looked up while the element still exists, as nothing else
                // tells which schema describes its contents.
                const ZRPickleVariant* row = FindVariant(variants, FieldAt<uint32_t>(block[i], variants->kindOffset));
                if (row != nullptr && row->schema != nullptr)
                    ZRPickleRelease(row->schema, block[i]);
                // Each variant element was allocated by itself, so it is freed here, and the array
                // of pointers only after the loop.
                ZRMemoryDelete(block[i]);
            }
            ZRMemoryDeleteArray(std::exchange(block, nullptr));
            count = 0;
            break;
        }
        // Bytes, indexes and enums live inside the record and own nothing.
        default:
            break;
        }
    }
}
