// Records: the type given at creation, the record type it stood for then, and one value slot per
// field, laid out directly after the record. The fields always come from that record type, which
// the record holds itself: a named type can be unbound or bound anew later, and the record must
// still know its own fields. Every value a record holds conformed to its field's type when it was
// stored, except kZRNull in the fields of a mutable record before anything is stored there.
#include "foundation/record.h"

#include <utility>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "type_info_private.h"
#include "value_private.h"

namespace {

constexpr uint32_t kRecordFlagMutable = 1u << 0;

struct RecordRecord : ZRTypedRecord<__ZRRecord> {
    ZRTypeInfoRef m_recordType;  // retained: the record type m_typeInfo stood for at creation
};

RecordRecord* RecordOf(ZRRecordRef record)
{
    return static_cast<RecordRecord*>(record);
}

// The value slots, one per field of the type, directly after the record.
ZRValueRef* ValuesOf(ZRRecordRef record)
{
    return reinterpret_cast<ZRValueRef*>(RecordOf(record) + 1);
}

ZRTypeInfoRef TypeOf(ZRRecordRef record)
{
    return RecordOf(record)->m_recordType;
}

uint32_t FieldCount(ZRRecordRef record)
{
    return ZRRecordTypeInfoGetFieldCount(TypeOf(record));
}

bool IsMutable(ZRRecordRef record)
{
    return (record->m_flags & kRecordFlagMutable) != 0;
}

bool CheckRecordType(ZRTypeInfoRef type)
{
    return ZRTypeInfoIsRecord(ZRTypeInfoThroughNamed(type)) || ZRErrorThrowGeneric(ZRSTR("not a record type"));
}

// The first field whose name equals field caselessly, or the field count when there is none.
uint32_t FindField(ZRRecordRef record, ZRNameRef field)
{
    uint32_t count = FieldCount(record);
    for (uint32_t i = 0; i < count; ++i)
        if (ZRNameIsEqualToCaseless(ZRRecordTypeInfoGetFieldName(TypeOf(record), i), field))
            return i;
    return count;
}

bool Allocate(ZRTypeInfoRef type, uint32_t flags, RecordRecord** out)
{
    uint32_t count = ZRRecordTypeInfoGetFieldCount(type);
    ZRValueRef value;
    if (!ZRValueAllocate(kZRValueTypeCodeRecord, sizeof(RecordRecord) + size_t(count) * sizeof(ZRValueRef), &value))
        return false;
    RecordRecord* record = static_cast<RecordRecord*>(static_cast<ZRRecordRef>(value));
    record->m_flags |= flags;
    record->m_typeInfo = ZRRetain(type);
    record->m_recordType = ZRRetain(ZRTypeInfoThroughNamed(type));
    *out = record;
    return true;
}

void DestroyRecord(ZRValueRef value)
{
    RecordRecord* record = RecordOf(static_cast<ZRRecordRef>(value));
    uint32_t count = FieldCount(record);
    for (uint32_t i = 0; i < count; ++i)
        ZRValueRelease(ValuesOf(record)[i]);
    ZRValueRelease(record->m_recordType);
    ZRValueRelease(record->m_typeInfo);
}

bool CopyRecord(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRRecordRef record = static_cast<ZRRecordRef>(value);
    ZRRecordRef copy;
    if (!(release ? ZRRecordCopyAndRelease(record, &copy) : ZRRecordCopy(record, &copy)))
        return false;
    *out = copy;
    return true;
}

bool RecordIsEqual(ZRValueRef value, ZRValueRef other)
{
    RecordRecord *a = RecordOf(static_cast<ZRRecordRef>(value)), *b = RecordOf(static_cast<ZRRecordRef>(other));
    // A named type can stand for another record type by now: the fields must be the same too.
    if (a->m_typeInfo != b->m_typeInfo || a->m_recordType != b->m_recordType)
        return false;
    uint32_t count = FieldCount(a);
    for (uint32_t i = 0; i < count; ++i)
        if (!ZRValueIsEqualTo(ValuesOf(a)[i], ValuesOf(b)[i]))
            return false;
    return true;
}

// Records hashing their fields on this thread: a record inside a record is hashed one call deeper.
thread_local uint32_t t_hashDepth = 0;
// Records whose fields the outermost hash under way has followed. Records sharing a field, or
// holding themselves, are met once per path through them, and paths can double at every level.
thread_local uint32_t t_hashedRecords = 0;
constexpr uint32_t kHashedRecordLimit = 4096;

uint32_t HashRecord(ZRValueRef value)
{
    RecordRecord* record = RecordOf(static_cast<ZRRecordRef>(value));
    uint32_t typeHash = ZRHashPointer(record->m_typeInfo);
    uint32_t h = ZRHashBytesStream(0, &typeHash, sizeof typeHash);
    if (t_hashDepth == 0)
        t_hashedRecords = 0;
    // Past the nesting limit, or once the hash has followed enough records, a record's hash is its
    // type's alone, which equal records share: equal records unfold alike and meet that point at
    // the same place, and a nest deeper than the stack or a record holding itself still hashes.
    if (t_hashDepth > kZRValueNestingLimit || t_hashedRecords >= kHashedRecordLimit)
        return h;
    ++t_hashedRecords;
    ++t_hashDepth;
    uint32_t count = FieldCount(record);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t valueHash = ZRValueHash(ValuesOf(record)[i]);
        h = ZRHashBytesStream(h, &valueHash, sizeof valueHash);
    }
    --t_hashDepth;
    return h;
}

constexpr ZRValueKindOps kRecordOps = {
    .destroy = DestroyRecord,
    .copy = CopyRecord,
    .isEqual = RecordIsEqual,
    .hash = HashRecord,
    .copyDescription = nullptr,
};

// Makes a record of type from values, checked against the fields, with the given flags.
bool CreateChecked(ZRTypeInfoRef type, const ZRValueRef* values, uint32_t count, uint32_t flags, ZRRecordRef* out)
{
    if (!CheckRecordType(type))
        return false;
    uint32_t fields = ZRRecordTypeInfoGetFieldCount(type);
    if (count < fields)
        return ZRErrorThrowGeneric(ZRSTR("record does not conform to target type: not enough fields"));
    for (uint32_t i = 0; i < fields; ++i) {
        ZRTypeInfoRef fieldType = ZRRecordTypeInfoGetFieldType(type, i);
        if (!ZRTypeInfoConforms(ZRValueGetTypeInfo(values[i]), fieldType))
            return ZRErrorThrowGenericWithMessage(ZRSTR("record field %{field} does not conform to target type %{type}"),
                                                  "field", values[i], "type", fieldType, nullptr);
    }
    RecordRecord* record;
    if (!Allocate(type, flags, &record))
        return false;
    for (uint32_t i = 0; i < fields; ++i)
        ValuesOf(record)[i] = ZRValueRetain(values[i]);
    *out = record;
    return true;
}

}  // namespace

bool ZRRecordCreate(ZRTypeInfoRef type, const ZRValueRef* values, uint32_t count, ZRRecordRef* out)
{
    return CreateChecked(type, values, count, 0, out);
}

bool ZRRecordCreateMutable(ZRTypeInfoRef type, ZRRecordRef* out)
{
    if (!CheckRecordType(type))
        return false;
    RecordRecord* record;
    if (!Allocate(type, kRecordFlagMutable, &record))
        return false;
    uint32_t count = ZRRecordTypeInfoGetFieldCount(type);
    for (uint32_t i = 0; i < count; ++i)
        ValuesOf(record)[i] = ZRValueRetain(kZRNull);
    *out = record;
    return true;
}

bool ZRRecordCopy(ZRRecordRef record, ZRRecordRef* out)
{
    if (!IsMutable(record)) {
        *out = ZRRetain(record);
        return true;
    }
    return CreateChecked(RecordOf(record)->m_typeInfo, ValuesOf(record), FieldCount(record), 0, out);
}

bool ZRRecordCopyAndRelease(ZRRecordRef record, ZRRecordRef* out)
{
    if (IsMutable(record) && record->m_refCount == 1) {
        record->m_flags &= ~kRecordFlagMutable;
        *out = record;
        return true;
    }
    if (!ZRRecordCopy(record, out))
        return false;
    ZRValueRelease(record);
    return true;
}

bool ZRRecordMutableCopy(ZRRecordRef record, ZRRecordRef* out)
{
    return CreateChecked(RecordOf(record)->m_typeInfo, ValuesOf(record), FieldCount(record), kRecordFlagMutable, out);
}

bool ZRRecordMutableCopyAndRelease(ZRRecordRef record, ZRRecordRef* out)
{
    if (!ZRRecordMutableCopy(record, out))
        return false;
    ZRValueRelease(record);
    return true;
}

bool ZRRecordIsMutable(ZRRecordRef record)
{
    return IsMutable(record);
}

bool ZRRecordFetchValue(ZRRecordRef record, ZRNameRef field, ZRValueRef* outValue)
{
    if (field == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    uint32_t index = FindField(record, field);
    if (index == FieldCount(record))
        return false;
    *outValue = ValuesOf(record)[index];
    return true;
}

bool ZRRecordStoreValue(ZRRecordRef record, ZRNameRef field, ZRValueRef value)
{
    if (field == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    uint32_t index = FindField(record, field);
    if (index == FieldCount(record))
        return false;
    if (!IsMutable(record))
        return ZRErrorThrowGeneric(ZRSTR("record is not mutable"));
    if (!ZRTypeInfoConforms(ZRValueGetTypeInfo(value), ZRRecordTypeInfoGetFieldType(TypeOf(record), index)))
        return ZRErrorThrowGeneric(nullptr);
    ZRValueRef& slot = ValuesOf(record)[index];
    ZRValueRelease(std::exchange(slot, ZRValueRetain(value)));
    return true;
}

bool ZRRecordEncodeAsArray(ZRRecordRef record, ZRArrayRef* out)
{
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    uint32_t count = FieldCount(record);
    for (uint32_t i = 0; i < count; ++i)
        if (!ZRArrayStoreValue(array.Get(), false, ZRRecordTypeInfoGetFieldName(TypeOf(record), i),
                               ValuesOf(record)[i]))
            return false;
    if (!ZRArrayCopyAndRelease(array.Get(), out))
        return false;
    (void)array.Take();
    return true;
}

bool ZRRecordDecodeFromArray(ZRArrayRef array, ZRTypeInfoRef type, ZRRecordRef* out)
{
    ZRAutoRef<ZRRecordRef> record;
    if (!ZRRecordCreateMutable(type, record.Out()))
        return false;
    uint32_t count = ZRRecordTypeInfoGetFieldCount(type);
    for (uint32_t i = 0; i < count; ++i) {
        ZRNameRef field = ZRRecordTypeInfoGetFieldName(type, i);
        ZRValueRef value;
        if (!ZRArrayFetchValue(array, false, field, &value) || !ZRRecordStoreValue(record.Get(), field, value))
            return false;
    }
    if (!ZRRecordCopyAndRelease(record.Get(), out))
        return false;
    (void)record.Take();
    return true;
}

bool ZRRecordIterate(ZRRecordRef record, uintptr_t* iterator, ZRNameRef* outField, ZRValueRef* outValue)
{
    if (*iterator >= FieldCount(record))
        return false;
    uint32_t index = uint32_t((*iterator)++);
    *outField = ZRRecordTypeInfoGetFieldName(TypeOf(record), index);
    *outValue = ValuesOf(record)[index];
    return true;
}

bool ZRRecordInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeRecord, &kRecordOps);
    return true;
}
