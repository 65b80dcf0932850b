// Type infos for builtin kinds, the any type and custom types. Every creator passes its record
// through the uniquing table, so equal type infos are one object: builtin kinds are equal by kind,
// custom types only to themselves.
#include "foundation/type_info.h"

#include <cstring>
#include <utility>

#include "foundation/hash.h"
#include "foundation/value.h"
#include "type_info_private.h"
#include "value_private.h"

ZRTypeInfoRef kZRNullTypeInfo = nullptr;
ZRTypeInfoRef kZRBooleanTypeInfo = nullptr;
ZRTypeInfoRef kZRNumberTypeInfo = nullptr;
ZRTypeInfoRef kZRStringTypeInfo = nullptr;
ZRTypeInfoRef kZRNameTypeInfo = nullptr;
ZRTypeInfoRef kZRDataTypeInfo = nullptr;
ZRTypeInfoRef kZRArrayTypeInfo = nullptr;
ZRTypeInfoRef kZRListTypeInfo = nullptr;
ZRTypeInfoRef kZRSetTypeInfo = nullptr;
ZRTypeInfoRef kZRProperListTypeInfo = nullptr;
ZRTypeInfoRef kZRAnyTypeInfo = nullptr;

namespace {

// The exported builtin type infos in start-up order (boolean, number, string, name ... any).
struct BuiltinRow {
    ZRTypeInfoRef* m_slot;
    uint32_t m_kind;
};

constexpr BuiltinRow kBuiltins[] = {
    {&kZRNullTypeInfo, kZRValueTypeCodeNull},       {&kZRBooleanTypeInfo, kZRValueTypeCodeBoolean},
    {&kZRNumberTypeInfo, kZRValueTypeCodeNumber},   {&kZRStringTypeInfo, kZRValueTypeCodeString},
    {&kZRNameTypeInfo, kZRValueTypeCodeName},       {&kZRDataTypeInfo, kZRValueTypeCodeData},
    {&kZRArrayTypeInfo, kZRValueTypeCodeArray},     {&kZRListTypeInfo, kZRValueTypeCodeList},
    {&kZRSetTypeInfo, kZRValueTypeCodeSet},         {&kZRProperListTypeInfo, kZRValueTypeCodeProperList},
    {&kZRAnyTypeInfo, kZRTypeInfoKindAny},
};

bool AllocateTypeInfo(uint32_t kind, ZRTypeInfoRecord** out)
{
    if (!ZRValueAllocate(kZRValueTypeCodeTypeInfo, out))
        return false;
    (*out)->m_flags |= kind;
    return true;
}

void DestroyTypeInfo(ZRValueRef value)
{
    ZRTypeInfoRecord* type = static_cast<ZRTypeInfoRecord*>(value);
    switch (ZRTypeInfoKindOf(type)) {
    case kZRTypeInfoKindCustom:
        ZRValueRelease(type->m_custom.m_base);
        break;
    case kZRTypeInfoKindNamed:
    case kZRTypeInfoKindAlias:
        ZRValueRelease(type->m_named.m_name);
        ZRValueRelease(type->m_named.m_target);
        break;
    case kZRTypeInfoKindOptional:
        ZRValueRelease(type->m_optional.m_base);
        break;
    case kZRTypeInfoKindError:
        ZRValueRelease(type->m_error.m_domain);
        ZRValueRelease(type->m_error.m_message);
        break;
    default:
        break;
    }
}

bool IsBuiltinKind(uint32_t kind)
{
    return kind <= kZRValueTypeCodeProperList || kind == kZRTypeInfoKindAny;
}

bool TypeInfoIsEqual(ZRValueRef value, ZRValueRef other)
{
    ZRTypeInfoRef a = static_cast<ZRTypeInfoRef>(value), b = static_cast<ZRTypeInfoRef>(other);
    uint32_t kind = ZRTypeInfoKindOf(a);
    if (kind != ZRTypeInfoKindOf(b))
        return false;
    return IsBuiltinKind(kind);
}

uint32_t TypeInfoHash(ZRValueRef value)
{
    ZRTypeInfoRef type = static_cast<ZRTypeInfoRef>(value);
    uint32_t kind = ZRTypeInfoKindOf(type);
    uint8_t kindBytes[4] = {uint8_t(kind), uint8_t(kind >> 8), uint8_t(kind >> 16), uint8_t(kind >> 24)};
    uint32_t h = ZRHashBytesStream(0, kindBytes, sizeof kindBytes);
    if (IsBuiltinKind(kind))
        return h;
    return ZRHashPointer(value);
}

constexpr ZRValueKindOps kTypeInfoOps = {
    .destroy = DestroyTypeInfo,
    .copy = nullptr,
    .isEqual = TypeInfoIsEqual,
    .hash = TypeInfoHash,
    .copyDescription = nullptr,
};

}  // namespace

ZRTypeInfoRef ZRTypeInfoBuiltinNamed(ZRValueTypeCode kind)
{
    return *kBuiltins[kind].m_slot;
}

ZRTypeInfoRef ZRTypeInfoThroughNamed(ZRTypeInfoRef type)
{
    if (ZRTypeInfoKindOf(type) == kZRTypeInfoKindNamed && ZRTypeInfoRecordOf(type)->m_named.m_target != nullptr)
        return ZRTypeInfoRecordOf(type)->m_named.m_target;
    return type;
}

bool ZRBuiltinTypeInfoCreate(uint32_t kind, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kind, &record))
        return false;
    ZRValueRef unique;
    if (!ZRValueInterAndRelease(record, &unique)) {
        ZRValueRelease(record);
        return false;
    }
    *out = static_cast<ZRTypeInfoRef>(unique);
    return true;
}

bool ZRCustomTypeInfoCreate(ZRTypeInfoRef base, const ZRValueCustomCallbacks* callbacks, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindCustom, &record))
        return false;
    record->m_custom.m_callbacks = *callbacks;
    record->m_custom.m_base = ZRRetain(base != nullptr ? base : kZRNullTypeInfo);
    ZRValueRef unique;
    if (!ZRValueInterAndRelease(record, &unique)) {
        ZRValueRelease(record);
        return false;
    }
    *out = static_cast<ZRTypeInfoRef>(unique);
    return true;
}

const ZRValueCustomCallbacks* ZRCustomTypeInfoGetCallbacks(ZRTypeInfoRef type)
{
    return &ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_custom.m_callbacks;
}

bool ZRTypeInfoIsCustom(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindCustom;
}

bool ZRTypeInfoInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeTypeInfo, &kTypeInfoOps);
    // TODO(issue 7): each builtin becomes the named type info ("quorvane.lang.<kind>") bound to it
    // once names exist.
    for (const BuiltinRow& row : kBuiltins)
        if (!ZRBuiltinTypeInfoCreate(row.m_kind, row.m_slot))
            return false;
    return true;
}

void ZRTypeInfoFinalize()
{
    for (const BuiltinRow& row : kBuiltins)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}
