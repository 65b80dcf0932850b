// Type infos for builtin kinds, any, named, alias, optional, custom and error types. Every creator
// passes its record through the uniquing table, so equal type infos are one object: builtin kinds
// are equal by kind, named types by caseless name, custom types only to themselves.
#include "foundation/type_info.h"

#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/string.h"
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

// The exported builtin named type infos in start-up order (boolean, number, string, name ... any).
struct BuiltinRow {
    ZRTypeInfoRef* m_slot;
    uint32_t m_kind;
    const char* m_name;
};

constexpr BuiltinRow kBuiltins[] = {
    {&kZRNullTypeInfo, kZRValueTypeCodeNull, "quorvane.lang.undefined"},
    {&kZRBooleanTypeInfo, kZRValueTypeCodeBoolean, "quorvane.lang.boolean"},
    {&kZRNumberTypeInfo, kZRValueTypeCodeNumber, "quorvane.lang.number"},
    {&kZRStringTypeInfo, kZRValueTypeCodeString, "quorvane.lang.string"},
    {&kZRNameTypeInfo, kZRValueTypeCodeName, "quorvane.lang.name"},
    {&kZRDataTypeInfo, kZRValueTypeCodeData, "quorvane.lang.data"},
    {&kZRArrayTypeInfo, kZRValueTypeCodeArray, "quorvane.lang.array"},
    {&kZRListTypeInfo, kZRValueTypeCodeList, "quorvane.lang.stringlist"},
    {&kZRSetTypeInfo, kZRValueTypeCodeSet, "quorvane.lang.set"},
    {&kZRProperListTypeInfo, kZRValueTypeCodeProperList, "quorvane.lang.list"},
    {&kZRAnyTypeInfo, kZRTypeInfoKindAny, "quorvane.lang.any"},
};

// The same type infos by value kind code 0 to 9.
constexpr ZRTypeInfoRef* kBuiltinsByKind[] = {
    &kZRNullTypeInfo, &kZRBooleanTypeInfo, &kZRNumberTypeInfo, &kZRNameTypeInfo, &kZRStringTypeInfo,
    &kZRDataTypeInfo, &kZRArrayTypeInfo,   &kZRListTypeInfo,   &kZRSetTypeInfo,  &kZRProperListTypeInfo,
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
    ZRTypeInfoRecord* a = ZRTypeInfoRecordOf(static_cast<ZRTypeInfoRef>(value));
    ZRTypeInfoRecord* b = ZRTypeInfoRecordOf(static_cast<ZRTypeInfoRef>(other));
    uint32_t kind = ZRTypeInfoKindOf(a);
    if (kind != ZRTypeInfoKindOf(b))
        return false;
    switch (kind) {
    case kZRTypeInfoKindAlias:
        return ZRNameIsEqualToCaseless(a->m_named.m_name, b->m_named.m_name) &&
               a->m_named.m_target == b->m_named.m_target;
    case kZRTypeInfoKindNamed:
        return !ZRNameIsEmpty(a->m_named.m_name) && !ZRNameIsEmpty(b->m_named.m_name) &&
               ZRNameIsEqualToCaseless(a->m_named.m_name, b->m_named.m_name);
    case kZRTypeInfoKindOptional:
        return a->m_optional.m_base == b->m_optional.m_base;
    case kZRTypeInfoKindError:
        return a->m_error.m_domain == b->m_error.m_domain && a->m_error.m_message == b->m_error.m_message;
    default:
        return IsBuiltinKind(kind);
    }
}

uint32_t HashPointerBytes(uint32_t h, const void* pointer)
{
    return ZRHashBytesStream(h, &pointer, sizeof pointer);
}

uint32_t TypeInfoHash(ZRValueRef value)
{
    ZRTypeInfoRef type = static_cast<ZRTypeInfoRef>(value);
    uint32_t kind = ZRTypeInfoKindOf(type);
    uint8_t kindBytes[4] = {uint8_t(kind), uint8_t(kind >> 8), uint8_t(kind >> 16), uint8_t(kind >> 24)};
    uint32_t h = ZRHashBytesStream(0, kindBytes, sizeof kindBytes);
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(type);
    switch (kind) {
    case kZRTypeInfoKindAlias:
        if (ZRNameIsEmpty(record->m_named.m_name))
            return ZRHashPointer(value);
        return HashPointerBytes(HashPointerBytes(h, record->m_named.m_name), record->m_named.m_target);
    case kZRTypeInfoKindNamed:
        return HashPointerBytes(h, record->m_named.m_name);
    case kZRTypeInfoKindOptional:
        return HashPointerBytes(h, record->m_optional.m_base);
    case kZRTypeInfoKindError:
        return HashPointerBytes(HashPointerBytes(h, record->m_error.m_domain), record->m_error.m_message);
    default:
        return IsBuiltinKind(kind) ? h : ZRHashPointer(value);
    }
}

bool DescribeTypeInfo(ZRValueRef value, ZRStringRef* out)
{
    ZRTypeInfoRecord* type = ZRTypeInfoRecordOf(static_cast<ZRTypeInfoRef>(value));
    const char* prefix = ZRTypeInfoKindOf(type) == kZRTypeInfoKindOptional ? "optional " : "";
    if (ZRTypeInfoKindOf(type) == kZRTypeInfoKindNamed)
        return ZRStringFormat(out, "<type: %s%@>", prefix, ZRNameGetString(type->m_named.m_name));
    return ZRStringFormat(out, "<type: %sunnamed[%p]>", prefix, static_cast<void*>(type));
}

// Passes a new record through the uniquing table; the record is consumed either way.
bool Unique(ZRTypeInfoRecord* record, ZRTypeInfoRef* out)
{
    ZRValueRef unique;
    if (!ZRValueInterAndRelease(record, &unique)) {
        ZRValueRelease(record);
        return false;
    }
    *out = static_cast<ZRTypeInfoRef>(unique);
    return true;
}

// Makes a type info with one of the two creators, then the named type info for name bound to it.
template <typename Create>
bool CreateNamedAndBind(ZRNameRef name, Create create, ZRTypeInfoRef* out)
{
    ZRAutoRef<ZRTypeInfoRef> type, named;
    if (!create(type.Out()) || !ZRNamedTypeInfoCreate(name, named.Out()) ||
        !ZRNamedTypeInfoBind(named.Get(), type.Get()))
        return false;
    *out = named.Take();
    return true;
}

}  // namespace

const ZRValueKindOps kZRTypeInfoKindOps = {
    .destroy = DestroyTypeInfo,
    .copy = nullptr,
    .isEqual = TypeInfoIsEqual,
    .hash = TypeInfoHash,
    .copyDescription = DescribeTypeInfo,
};

ZRTypeInfoRef ZRTypeInfoBuiltinNamed(ZRValueTypeCode kind)
{
    return *kBuiltinsByKind[kind];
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
    return Unique(record, out);
}

bool ZRCustomTypeInfoCreate(ZRTypeInfoRef base, const ZRValueCustomCallbacks* callbacks, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindCustom, &record))
        return false;
    record->m_custom.m_callbacks = *callbacks;
    record->m_custom.m_base = ZRRetain(base != nullptr ? base : kZRNullTypeInfo);
    return Unique(record, out);
}

const ZRValueCustomCallbacks* ZRCustomTypeInfoGetCallbacks(ZRTypeInfoRef type)
{
    return &ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_custom.m_callbacks;
}

bool ZRTypeInfoIsCustom(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindCustom;
}

bool ZRTypeInfoIsAlias(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindAlias;
}

bool ZRTypeInfoIsNamed(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindNamed;
}

bool ZRTypeInfoIsOptional(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindOptional;
}

bool ZRTypeInfoIsError(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindError;
}

bool ZRAliasTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef target, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindAlias, &record))
        return false;
    record->m_named.m_name = ZRRetain(name);
    record->m_named.m_target = ZRRetain(target);
    return Unique(record, out);
}

ZRNameRef ZRAliasTypeInfoGetName(ZRTypeInfoRef alias)
{
    return ZRTypeInfoRecordOf(alias)->m_named.m_name;
}

ZRTypeInfoRef ZRAliasTypeInfoGetTarget(ZRTypeInfoRef alias)
{
    return ZRTypeInfoRecordOf(alias)->m_named.m_target;
}

bool ZRNamedTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindNamed, &record))
        return false;
    record->m_named.m_name = ZRRetain(name);
    return Unique(record, out);
}

ZRNameRef ZRNamedTypeInfoGetName(ZRTypeInfoRef named)
{
    return ZRTypeInfoRecordOf(named)->m_named.m_name;
}

bool ZRNamedTypeInfoIsBound(ZRTypeInfoRef named)
{
    return ZRTypeInfoRecordOf(named)->m_named.m_target != nullptr;
}

ZRTypeInfoRef ZRNamedTypeInfoGetBoundTypeInfo(ZRTypeInfoRef named)
{
    return ZRTypeInfoRecordOf(named)->m_named.m_target;
}

bool ZRNamedTypeInfoBind(ZRTypeInfoRef named, ZRTypeInfoRef type)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(named);
    if (record->m_named.m_target != nullptr)
        return ZRErrorThrowGenericWithMessage(ZRSTR("Can't bind typeinfo %{name}: already bound to %{self}"),
                                              "name", record->m_named.m_name, "self", record->m_named.m_target,
                                              nullptr);
    record->m_named.m_target = ZRRetain(type);
    return true;
}

bool ZRNamedTypeInfoUnbind(ZRTypeInfoRef named)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(named);
    if (record->m_named.m_target == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("Can't unbind typeinfo: not bound"));
    ZRValueRelease(std::exchange(record->m_named.m_target, nullptr));
    return true;
}

bool ZRNamedTypeInfoResolve(ZRTypeInfoRef named, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(named);
    if (record->m_named.m_target == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("Can't resolve typeinfo: not bound"));
    *out = record->m_named.m_target;
    return true;
}

bool ZROptionalTypeInfoCreate(ZRTypeInfoRef base, ZRTypeInfoRef* out)
{
    if (ZRTypeInfoIsOptional(base)) {
        *out = ZRRetain(base);
        return true;
    }
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindOptional, &record))
        return false;
    record->m_optional.m_base = ZRRetain(base);
    return Unique(record, out);
}

ZRTypeInfoRef ZROptionalTypeInfoGetBaseTypeInfo(ZRTypeInfoRef optional)
{
    return ZRTypeInfoRecordOf(optional)->m_optional.m_base;
}

bool ZRErrorTypeInfoCreate(ZRNameRef domain, ZRStringRef message, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindError, &record))
        return false;
    record->m_error.m_domain = ZRRetain(domain);
    record->m_error.m_message = ZRRetain(message);
    return Unique(record, out);
}

ZRNameRef ZRErrorTypeInfoGetDomain(ZRTypeInfoRef type)
{
    return ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_error.m_domain;
}

ZRStringRef ZRErrorTypeInfoGetMessage(ZRTypeInfoRef type)
{
    return ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_error.m_message;
}

bool ZRNamedErrorTypeInfoCreate(ZRNameRef name, ZRNameRef domain, ZRStringRef message, ZRTypeInfoRef* out)
{
    return CreateNamedAndBind(
        name, [&](ZRTypeInfoRef* type) { return ZRErrorTypeInfoCreate(domain, message, type); }, out);
}

bool ZRNamedCustomTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef base, const ZRValueCustomCallbacks* callbacks,
                                 ZRTypeInfoRef* out)
{
    return CreateNamedAndBind(
        name, [&](ZRTypeInfoRef* type) { return ZRCustomTypeInfoCreate(base, callbacks, type); }, out);
}

bool ZRTypeInfoInitialize()
{
    for (const BuiltinRow& row : kBuiltins) {
        ZRAutoRef<ZRNameRef> name;
        if (!ZRNameCreateWithNativeChars(row.m_name, std::strlen(row.m_name), name.Out()))
            return false;
        auto create = [&](ZRTypeInfoRef* type) { return ZRBuiltinTypeInfoCreate(row.m_kind, type); };
        if (!CreateNamedAndBind(name.Get(), create, row.m_slot))
            return false;
    }
    return true;
}

void ZRTypeInfoFinalize()
{
    for (const BuiltinRow& row : kBuiltins)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}
