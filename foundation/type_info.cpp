// Type infos of every kind, their resolution, conformance and default values. Every creator
// passes its record through the uniquing table, so equal type infos are one object: builtin kinds
// are equal by kind, named types by caseless name, handler types by signature, and custom, record
// and foreign types only to themselves.
//
// Named types can be bound after the types that mention them, so chains of bindings and of base
// types may loop; every walk along them stops after kMaxChain steps and answers as for a chain that
// leads nowhere. A handler type may mention itself through a named type, so a comparison of two
// handler types that meets itself again takes that inner question as answered.
#include "foundation/type_info.h"

#include <utility>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/hash.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "memory_private.h"
#include "set_private.h"
#include "type_info_private.h"
#include "value_private.h"

// Builds the descriptions of types and answers how they relate: which type a reference stands for,
// whether one type conforms to another and which value a type starts with. A creator fills a fresh
// record with retained parts and hands it to Unique, so the rest of the code can compare types by
// pointer. Named types are the changeable part: they are bound, unbound and bound again after
// creation, and keep a list of the types they were bound to. Resolution strips aliases and
// optionals down to an optional flag, a named type and a bound type, and conformance works on that
// triple. ZRTypeInfoInitialize has to run first, because it fills the globals that mark "no base",
// "no bridge" and "any".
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
    // Points at the exported global rather than holding a type info, so the table can be constexpr
    // while the type infos themselves are made by ZRTypeInfoInitialize.
    ZRTypeInfoRef* m_slot;
    uint32_t m_kind;
    const char* m_name;
};

// The row order is not the order of the kind codes: string stands before name here, while
// kBuiltinsByKind has name before string. Look up by code in that table, never by row in this one.
// The last row, any, has no entry there.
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

constexpr uint32_t kMaxChain = 1024;

// The kind is stored in the header's flags with an OR, which keeps the bits the allocation has
// already set. The creators do not fill every field, and some release the record half built, so
// they rely on untouched pointers and counts reading as zero.
bool AllocateTypeInfo(uint32_t kind, ZRTypeInfoRecord** out)
{
    if (!ZRValueAllocate(kZRValueTypeCodeTypeInfo, out))
        return false;
    (*out)->m_flags |= kind;
    return true;
}

// Also runs for records whose creator gave up midway, because those creators clean up by releasing
// the record. Whatever a creator can leave unset at a failure must therefore be harmless to
// release here.
void DestroyTypeInfo(ZRValueRef value)
{
    ZRTypeInfoRecord* type = static_cast<ZRTypeInfoRecord*>(value);
    switch (ZRTypeInfoKindOf(type)) {
    case kZRTypeInfoKindCustom:
        ZRValueRelease(type->m_custom.m_base);
        break;
    // Named and alias types share the m_named fields. Only a named type has a list of bindings, so
    // it frees that first and falls through to the releases both need.
    case kZRTypeInfoKindNamed:
        ZRMemoryDeallocate(type->m_named.m_bindings);
        [[fallthrough]];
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
    case kZRTypeInfoKindRecord:
        for (uint32_t i = 0; i < type->m_record.m_count; ++i) {
            ZRValueRelease(type->m_record.m_fields[i].m_name);
            ZRValueRelease(type->m_record.m_fields[i].m_type);
        }
        ZRMemoryDeleteArray(type->m_record.m_fields);
        break;
    case kZRTypeInfoKindHandler:
        for (uint32_t i = 0; i < type->m_handler.m_count; ++i)
            ZRValueRelease(type->m_handler.m_parameters[i].m_type);
        ZRMemoryDeleteArray(type->m_handler.m_parameters);
        ZRValueRelease(type->m_handler.m_return);
        ZRTypeInfoFreeLayout(type);
        break;
    case kZRTypeInfoKindForeign: {
        ZRForeignTypeDescriptor& descriptor = type->m_foreign.m_descriptor;
        ZRValueRelease(descriptor.baseType);
        ZRValueRelease(descriptor.bridgeType);
        ZRValueRelease(descriptor.promotedType);
        ZRTypeInfoFreeLayout(type);
        // The codes are this record's own copy, made by ZRForeignTypeInfoCreate. The descriptor
        // exposes them as const, hence the cast.
        ZRMemoryDeallocate(const_cast<uint8_t*>(descriptor.layout));
        break;
    }
    default:
        break;
    }
}

// Return and parameter types are compared by pointer, which is enough because equal types are
// already one object. The foreign and variadic flags belong to the signature; the other header
// bits are masked out because they say nothing about it.
bool HandlersAreEqual(const ZRTypeInfoRecord* a, const ZRTypeInfoRecord* b)
{
    constexpr uint32_t kSignatureFlags = kZRTypeInfoFlagForeignHandler | kZRTypeInfoFlagVariadic;
    if ((a->m_flags & kSignatureFlags) != (b->m_flags & kSignatureFlags) ||
        a->m_handler.m_count != b->m_handler.m_count || a->m_handler.m_return != b->m_handler.m_return)
        return false;
    for (uint32_t i = 0; i < a->m_handler.m_count; ++i) {
        const ZRHandlerTypeParameter &p = a->m_handler.m_parameters[i], &q = b->m_handler.m_parameters[i];
        if (p.m_type != q.m_type || p.m_mode != q.m_mode)
            return false;
    }
    return true;
}

// These kinds have no fields beyond the kind itself, so the kind alone settles both equality and
// hash. Custom, record and foreign types fail this test and are told apart by identity.
bool IsBuiltinKind(uint32_t kind)
{
    return kind <= kZRValueTypeCodeProperList || kind == kZRTypeInfoKindAny;
}

// The equality the uniquing table works with. It must agree with TypeInfoHash: whatever makes two
// types equal here has to feed the hash there, and nothing that may differ between equal types
// may.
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
        // A named type with an empty name equals no other, so two of them stay separate and can be
        // bound to different types.
        return !ZRNameIsEmpty(a->m_named.m_name) && !ZRNameIsEmpty(b->m_named.m_name) &&
               ZRNameIsEqualToCaseless(a->m_named.m_name, b->m_named.m_name);
    case kZRTypeInfoKindOptional:
        return a->m_optional.m_base == b->m_optional.m_base;
    case kZRTypeInfoKindError:
        // The message is compared by reference and not by text: two separate string objects with
        // the same characters give two different error types.
        return a->m_error.m_domain == b->m_error.m_domain && a->m_error.m_message == b->m_error.m_message;
    case kZRTypeInfoKindHandler:
        return HandlersAreEqual(a, b);
    default:
        return IsBuiltinKind(kind);
    }
}

// Hashes the address held in pointer, not the bytes it points to, which matches the comparisons by
// pointer in TypeInfoIsEqual.
uint32_t HashPointerBytes(uint32_t h, const void* pointer)
{
    return ZRHashBytesStream(h, &pointer, sizeof pointer);
}

// Named and alias types are equal when their names are equal caselessly, so they hash by the
// name's caseless class rather than by the name itself.
uint32_t HashNameClass(uint32_t h, ZRNameRef name)
{
    return HashPointerBytes(h, reinterpret_cast<const void*>(ZRNameGetCaselessSearchKey(name)));
}

uint32_t TypeInfoHash(ZRValueRef value)
{
    ZRTypeInfoRef type = static_cast<ZRTypeInfoRef>(value);
    uint32_t kind = ZRTypeInfoKindOf(type);
    // The kind is split into bytes by shifting, so this step hashes the same on machines of either
    // byte order. Kind 3, for example, always gives the bytes 3, 0, 0, 0.
    uint8_t kindBytes[4] = {uint8_t(kind), uint8_t(kind >> 8), uint8_t(kind >> 16), uint8_t(kind >> 24)};
    uint32_t h = ZRHashBytesStream(0, kindBytes, sizeof kindBytes);
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(type);
    switch (kind) {
    case kZRTypeInfoKindAlias:
        if (ZRNameIsEmpty(record->m_named.m_name))
            return ZRHashPointer(value);
        return HashPointerBytes(HashNameClass(h, record->m_named.m_name), record->m_named.m_target);
    case kZRTypeInfoKindNamed:
        return HashNameClass(h, record->m_named.m_name);
    case kZRTypeInfoKindOptional:
        return HashPointerBytes(h, record->m_optional.m_base);
    case kZRTypeInfoKindError:
        return HashPointerBytes(HashPointerBytes(h, record->m_error.m_domain), record->m_error.m_message);
    // Records are equal only to themselves, so two records with the same fields share a hash yet
    // stay two objects. The count and the field references only spread different records over the
    // table.
    case kZRTypeInfoKindRecord: {
        uint32_t count = record->m_record.m_count;
        h = ZRHashBytesStream(h, &count, sizeof count);
        return ZRHashBytesStream(h, record->m_record.m_fields, count * sizeof(ZRRecordTypeField));
    }
    // The foreign and variadic flags are left out of the hash. Handler types that differ only in
    // them collide, and HandlersAreEqual keeps them apart.
    case kZRTypeInfoKindHandler: {
        uint32_t count = record->m_handler.m_count;
        h = HashPointerBytes(ZRHashBytesStream(h, &count, sizeof count), record->m_handler.m_return);
        return ZRHashBytesStream(h, record->m_handler.m_parameters, count * sizeof(ZRHandlerTypeParameter));
    }
    default:
        return IsBuiltinKind(kind) ? h : ZRHashPointer(value);
    }
}

// Only a named type shows its name, as in "<type: quorvane.lang.string>". Other kinds, aliases
// included, are shown by address as unnamed.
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
    // Named types are unique by name, so if the name was mentioned earlier, named is that same
    // object and binding it completes the earlier mentions too. If it is already bound, the bind
    // throws. On success named holds its own reference to type, so both locals may let go on every
    // path.
    ZRAutoRef<ZRTypeInfoRef> type, named;
    if (!create(type.Out()) || !ZRNamedTypeInfoCreate(name, named.Out()) ||
        !ZRNamedTypeInfoBind(named.Get(), type.Get()))
        return false;
    *out = named.Take();
    return true;
}

// The type a walk along base types goes on with: a named base by its binding.
ZRTypeInfoRef BaseOf(ZRTypeInfoRef type)
{
    switch (ZRTypeInfoKindOf(type)) {
    case kZRTypeInfoKindForeign:
        return ZRTypeInfoRecordOf(type)->m_foreign.m_descriptor.baseType;
    case kZRTypeInfoKindCustom:
        return ZRTypeInfoRecordOf(type)->m_custom.m_base;
    default:
        return nullptr;
    }
}

// Whether named is one of the base types on the chain from type.
bool HasBase(ZRTypeInfoRef type, ZRTypeInfoRef named)
{
    ZRTypeInfoRef base = BaseOf(type);
    for (uint32_t step = 0; step < kMaxChain && base != nullptr && base != kZRNullTypeInfo; ++step) {
        if (base == named)
            return true;
        base = BaseOf(ZRTypeInfoThroughNamed(base));
    }
    return false;
}

ZRTypeInfoRef BridgeOf(ZRTypeInfoRef foreign)
{
    return ZRTypeInfoRecordOf(foreign)->m_foreign.m_descriptor.bridgeType;
}

// The handler comparisons under way, innermost last. A handler type can take a handler of its own
// named type; meeting a comparison again inside itself assumes it holds, and the rest of the
// outer comparison decides.
struct HandlerComparison {
    const ZRTypeInfoRecord* m_source;
    const ZRTypeInfoRecord* m_target;
};
constexpr uint32_t kMaxHandlerNesting = 256;
// Kept per thread, so one thread never takes a comparison still open in another as answered.
thread_local HandlerComparison t_comparisons[kMaxHandlerNesting];
thread_local uint32_t t_comparisonCount = 0;

// Split from HandlersConform so that its many early returns all come back to one place, where the
// open comparison is taken off the stack again.
bool HandlersConformOnce(ZRTypeInfoRecord* source, ZRTypeInfoRecord* target);

// Take a named type F bound to a handler type f that takes an F, and G bound to a handler type g
// that takes a G. Comparing f with g opens the pair (f, g), and its parameter asks about F and G,
// which resolve to (f, g) again. The pair is found on the stack and answered true, so the return
// types and the other parameters decide.
bool HandlersConform(ZRTypeInfoRecord* source, ZRTypeInfoRecord* target)
{
    for (uint32_t i = 0; i < t_comparisonCount; ++i)
        if (t_comparisons[i].m_source == source && t_comparisons[i].m_target == target)
            return true;
    // A full stack answers false instead of writing past the array. Only pairs that differ from
    // all open ones take a slot, so plain self reference never reaches this limit.
    if (t_comparisonCount == kMaxHandlerNesting)
        return false;
    t_comparisons[t_comparisonCount++] = {source, target};
    bool conforms = HandlersConformOnce(source, target);
    --t_comparisonCount;
    return conforms;
}

bool HandlersConformOnce(ZRTypeInfoRecord* source, ZRTypeInfoRecord* target)
{
    uint32_t count = source->m_handler.m_count;
    if (count != target->m_handler.m_count ||
        !ZRTypeInfoConforms(source->m_handler.m_return, target->m_handler.m_return))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const ZRHandlerTypeParameter &s = source->m_handler.m_parameters[i], &t = target->m_handler.m_parameters[i];
        if (s.m_mode != t.m_mode)
            return false;
        // An InOut parameter sets both flags, so its two types must conform in both directions.
        bool in = s.m_mode == kZRHandlerTypeFieldModeIn || s.m_mode == kZRHandlerTypeFieldModeInOut;
        bool out = s.m_mode == kZRHandlerTypeFieldModeOut || s.m_mode == kZRHandlerTypeFieldModeInOut;
        if ((in && !ZRTypeInfoConforms(s.m_type, t.m_type)) || (out && !ZRTypeInfoConforms(t.m_type, s.m_type)))
            return false;
    }
    return true;
}

// A negative count means the list ends at the first entry whose type is null, whatever that
// entry's mode. The return type and parameter types are retained, so the caller keeps its own
// references and may drop the array afterwards.
bool CreateHandler(const ZRHandlerTypeFieldInfo* parameters, int32_t count, ZRTypeInfoRef returnType, uint32_t flags,
                   ZRTypeInfoRef* out)
{
    uint32_t n = count >= 0 ? uint32_t(count) : 0;
    if (count < 0)
        while (parameters[n].type != nullptr)
            ++n;
    for (uint32_t i = 0; i < n; ++i) {
        // The variadic marker is not stored as a parameter: it becomes a flag and n shrinks to
        // leave it out. A list of one In parameter and a variadic one has n = 2; at i = 1 the
        // marker is last and not first, so n becomes 1, and the type given with the marker is
        // dropped.
        if (parameters[i].mode != kZRHandlerTypeFieldModeVariadic)
            continue;
        if (i == 0 || i + 1 != n)
            return ZRErrorThrowGeneric(ZRSTR("Variadic parameter cannot be first, and must be last"));
        flags |= kZRTypeInfoFlagVariadic;
        n = i;
    }
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindHandler, &record))
        return false;
    record->m_flags |= flags;
    record->m_handler.m_return = ZRRetain(returnType);
    if (n > 0 && !ZRMemoryNewArray(n, &record->m_handler.m_parameters)) {
        ZRValueRelease(record);
        return false;
    }
    // The last member is set to 0 explicitly because TypeInfoHash reads the parameter array as raw
    // bytes, so leftover memory there would give equal signatures different hashes.
    for (uint32_t i = 0; i < n; ++i)
        record->m_handler.m_parameters[i] = {ZRRetain(parameters[i].type), parameters[i].mode, 0};
    record->m_handler.m_count = n;
    return Unique(record, out);
}

// Checks nothing: the caller must pass a handler type or a named type bound directly to one. An
// alias is not followed.
ZRTypeInfoRecord* HandlerOf(ZRTypeInfoRef type)
{
    return ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type));
}

}  // namespace

const ZRValueKindOps kZRTypeInfoKindOps = {
    .destroy = DestroyTypeInfo,
    .copy = nullptr,
    .isEqual = TypeInfoIsEqual,
    .hash = TypeInfoHash,
    .copyDescription = DescribeTypeInfo,
};

// The kind is used as an index without a check, so it must be a value kind code from 0 to 9. The
// result is the named type info, borrowed from the global, and is null until ZRTypeInfoInitialize
// has filled that global.
ZRTypeInfoRef ZRTypeInfoBuiltinNamed(ZRValueTypeCode kind)
{
    return *kBuiltinsByKind[kind];
}

// Takes one step only. An unbound named type comes back as itself, a binding that is itself named
// or an alias is not followed further, and no error is thrown.
ZRTypeInfoRef ZRTypeInfoThroughNamed(ZRTypeInfoRef type)
{
    if (ZRTypeInfoKindOf(type) == kZRTypeInfoKindNamed && ZRTypeInfoRecordOf(type)->m_named.m_target != nullptr)
        return ZRTypeInfoRecordOf(type)->m_named.m_target;
    return type;
}

bool ZRBuiltinTypeInfoCreate(uint32_t kind, ZRTypeInfoRef* out)
{
    // Other kinds carry fields a bare record would lack, and codes above 0xFF would spill into
    // the header's other flag bits.
    if (kind > kZRValueTypeCodeProperList && kind != kZRTypeInfoKindAny)
        return ZRErrorThrowGeneric(ZRSTR("Not a builtin type kind"));
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kind, &record))
        return false;
    return Unique(record, out);
}

// The callbacks are copied, so the caller's struct may go away afterwards. A missing base is
// stored as kZRNullTypeInfo, where HasBase stops. Two calls with the same arguments still give two
// types, since custom types are equal only to themselves.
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

// This and the tests below look at the type itself and not through a binding: a named type bound
// to a custom type answers false here, although ZRCustomTypeInfoGetCallbacks would read through
// it.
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

bool ZRTypeInfoIsRecord(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindRecord;
}

bool ZRTypeInfoIsHandler(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindHandler;
}

bool ZRTypeInfoIsForeign(ZRTypeInfoRef type)
{
    return ZRTypeInfoKindOf(type) == kZRTypeInfoKindForeign;
}

// Follows aliases and bindings until a kind with a default turns up: kZRStringTypeInfo is a named
// type, its binding has the string kind, and the answer is kZREmptyString. An optional answers
// null without a look at its base, so the base may be unbound. Unbound names and kinds without a
// default give nullptr and throw nothing. The result is a shared constant to which no reference is
// added.
ZRValueRef ZRTypeInfoGetDefault(ZRTypeInfoRef type)
{
    for (uint32_t step = 0; step < kMaxChain; ++step) {
        switch (ZRTypeInfoKindOf(type)) {
        case kZRTypeInfoKindAlias:
        case kZRTypeInfoKindNamed:
            type = ZRTypeInfoRecordOf(type)->m_named.m_target;
            if (type == nullptr)
                return nullptr;
            continue;
        case kZRValueTypeCodeNull:
        case kZRTypeInfoKindOptional:
            return kZRNull;
        case kZRValueTypeCodeBoolean:
            return kZRFalse;
        case kZRValueTypeCodeNumber:
            return kZRZero;
        case kZRValueTypeCodeName:
            return kZREmptyName;
        case kZRValueTypeCodeString:
            return kZREmptyString;
        case kZRValueTypeCodeData:
            return kZREmptyData;
        case kZRValueTypeCodeArray:
            return kZREmptyArray;
        case kZRValueTypeCodeList:
            return kZREmptyList;
        case kZRValueTypeCodeSet:
            return kZREmptySet;
        case kZRValueTypeCodeProperList:
            return kZREmptyProperList;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Needs no step limit, since aliases and optionals get their target at creation, from types that
// already exist, and cannot form a loop. A named type can, but its binding is reported as it
// stands and not followed. An optional of an alias of a bound named type N gives isOptional true,
// namedType N and N's binding as type. The references in the result are borrowed.
bool ZRTypeInfoResolve(ZRTypeInfoRef type, ZRResolvedTypeInfo* out)
{
    while (ZRTypeInfoKindOf(type) == kZRTypeInfoKindAlias)
        type = ZRTypeInfoRecordOf(type)->m_named.m_target;
    switch (ZRTypeInfoKindOf(type)) {
    case kZRTypeInfoKindNamed: {
        ZRTypeInfoRef bound = nullptr;
        if (!ZRNamedTypeInfoResolve(type, &bound))
            return false;
        *out = {false, type, bound};
        return true;
    }
    case kZRTypeInfoKindOptional: {
        ZRResolvedTypeInfo base{};
        if (!ZRTypeInfoResolve(ZRTypeInfoRecordOf(type)->m_optional.m_base, &base))
            return false;
        base.isOptional = true;
        *out = base;
        return true;
    }
    default:
        *out = {false, nullptr, type};
        return true;
    }
}

// Only an unbound named type makes the resolution fail. Stripping aliases and optionals in the
// same way therefore ends at exactly that type, which is the one the error is thrown for.
bool ZRTypeInfoResolveOrThrowUnbound(ZRTypeInfoRef type, ZRResolvedTypeInfo* out)
{
    if (ZRTypeInfoResolve(type, out))
        return true;
    for (;;) {
        switch (ZRTypeInfoKindOf(type)) {
        case kZRTypeInfoKindAlias:
            type = ZRTypeInfoRecordOf(type)->m_named.m_target;
            break;
        case kZRTypeInfoKindOptional:
            type = ZRTypeInfoRecordOf(type)->m_optional.m_base;
            break;
        default:
            return ZRErrorThrowUnboundType(type);
        }
    }
}

// The pointer test comes first, so an unbound named type still conforms to itself. Otherwise an
// unbound type on either side gives false with the error from the resolution already thrown, so
// false alone does not tell "does not conform" from "could not be resolved".
bool ZRTypeInfoConforms(ZRTypeInfoRef source, ZRTypeInfoRef target)
{
    if (source == target)
        return true;
    ZRResolvedTypeInfo s, t;
    if (!ZRTypeInfoResolve(source, &s) || !ZRTypeInfoResolve(target, &t))
        return false;
    return ZRResolvedTypeInfoConforms(s, t);
}

// The order of the tests matters: identity first, then null and any, then bridges, and only then
// the kinds. Names count and not just bindings: two different names bound to the same number type
// do not conform to each other, while the unnamed number type fits both.
bool ZRResolvedTypeInfoConforms(ZRResolvedTypeInfo source, ZRResolvedTypeInfo target)
{
    if (source.namedType != nullptr && source.namedType == target.namedType)
        return true;
    // The same unnamed type fits itself, and so the optional form of itself.
    if (source.namedType == nullptr && source.type == target.type)
        return true;
    // Stands before the test for any, so null fits an optional any but not a plain one.
    if (source.namedType == kZRNullTypeInfo)
        return target.isOptional;
    if (target.namedType == kZRAnyTypeInfo)
        return true;
    uint32_t sourceKind = ZRTypeInfoKindOf(source.type), targetKind = ZRTypeInfoKindOf(target.type);
    if (sourceKind == kZRTypeInfoKindForeign) {
        // A bridge links types in three ways: two foreign types with the same bridge, a foreign
        // type with its bridge, and, in the target test further down, the bridge with a foreign
        // type. kZRNullTypeInfo means "no bridge" and is excluded, or all foreign types without
        // one would fit each other.
        ZRTypeInfoRef bridge = BridgeOf(source.type);
        if (bridge != kZRNullTypeInfo &&
            ((targetKind == kZRTypeInfoKindForeign && bridge == BridgeOf(target.type)) || bridge == target.namedType))
            return true;
        return target.namedType != nullptr && HasBase(source.type, target.namedType);
    }
    if (targetKind == kZRTypeInfoKindForeign) {
        ZRTypeInfoRef bridge = BridgeOf(target.type);
        return bridge != kZRNullTypeInfo && bridge == source.namedType;
    }
    // Two references to the same type were answered above, so a record has nothing left to conform
    // to. A custom type can still reach the target through its base types, which are matched by
    // named type only.
    switch (sourceKind) {
    case kZRTypeInfoKindRecord:
        return false;
    case kZRTypeInfoKindCustom:
        return target.namedType != nullptr && HasBase(source.type, target.namedType);
    case kZRTypeInfoKindHandler:
        return targetKind == kZRTypeInfoKindHandler &&
               HandlersConform(ZRTypeInfoRecordOf(source.type), ZRTypeInfoRecordOf(target.type));
    default:
        return false;
    }
}

// A null name is reported as out of memory, so a caller can pass on the result of making a name
// without testing it first. The same holds for named and error types.
bool ZRAliasTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef target, ZRTypeInfoRef* out)
{
    if (name == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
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

// The name starts out unbound. Asking again for a name that differs only in case gives the same
// object with whatever binding it has by then.
bool ZRNamedTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef* out)
{
    if (name == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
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

// A bound name must be unbound first, even to bind it to the same type again. Each different type
// gets a fixed index in m_bindings: binding A, then B, then A again, with an unbind between, gives
// the indices 0, 1 and 0, and the list holds two entries.
bool ZRNamedTypeInfoBind(ZRTypeInfoRef named, ZRTypeInfoRef type)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(named);
    if (record->m_named.m_target != nullptr)
        return ZRErrorThrowGenericWithMessage(ZRSTR("Can't bind typeinfo %{name}: already bound to %{self}"),
                                              "name", record->m_named.m_name, "self", record->m_named.m_target,
                                              nullptr);
    auto& bound = record->m_named;
    uint32_t index = 0;
    while (index < bound.m_bindingCount && bound.m_bindings[index] != type)
        ++index;
    if (index == bound.m_bindingCount) {
        // The index has to fit in kZRTypeInfoBindingMask. Binding back to a type already in the
        // list adds no entry, so it still works when the list is full.
        if (index > kZRTypeInfoBindingMask)
            return ZRErrorThrowGeneric(ZRSTR("Can't bind typeinfo: bound too often"));
        void* grown;
        if (!ZRMemoryReallocate(bound.m_bindings, (size_t(index) + 1) * sizeof(ZRTypeInfoRef), &grown))
            return false;
        // m_bindings and m_target change only after the list has grown, so a failure before this
        // leaves the name unbound and its earlier indices as they were.
        bound.m_bindings = static_cast<ZRTypeInfoRef*>(grown);
        bound.m_bindings[bound.m_bindingCount++] = type;
    }
    bound.m_binding = index;
    bound.m_target = ZRRetain(type);
    return true;
}

// Together with ZRTypeInfoAtBinding this lets a caller note which binding it worked with and find
// it again after the name was bound elsewhere. Types that are not named give 0, which
// ZRTypeInfoAtBinding ignores for them.
bool ZRTypeInfoCurrentBinding(ZRTypeInfoRef type, uint32_t* binding)
{
    *binding = 0;
    if (ZRTypeInfoKindOf(type) != kZRTypeInfoKindNamed)
        return true;
    const auto& named = ZRTypeInfoRecordOf(type)->m_named;
    if (named.m_target == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("Can't resolve typeinfo: not bound"));
    *binding = named.m_binding;
    return true;
}

// The index is not checked and must come from ZRTypeInfoCurrentBinding for the same type. It keeps
// its meaning because entries are only ever appended to the list.
ZRTypeInfoRef ZRTypeInfoAtBinding(ZRTypeInfoRef type, uint32_t binding)
{
    if (ZRTypeInfoKindOf(type) != kZRTypeInfoKindNamed)
        return type;
    return ZRTypeInfoRecordOf(type)->m_named.m_bindings[binding];
}

bool ZRNamedTypeInfoUnbind(ZRTypeInfoRef named)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(named);
    if (record->m_named.m_target == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("Can't unbind typeinfo: not bound"));
    // The target is cleared before it is released, so code that runs during the release already
    // sees the name as unbound. The list of bindings stays, which is what lets a later bind find
    // its old index.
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
    // An optional of an optional is the same optional, returned with a reference of its own as a
    // new one would be. Only a direct optional is caught: an alias of an optional is wrapped once
    // more, which ZRTypeInfoResolve flattens to a single isOptional.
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
    if (domain == nullptr || message == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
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

// A negative count means the list ends at the first field whose name is null. Names and types are
// retained, and two calls with the same fields still give two separate types.
bool ZRRecordTypeInfoCreate(const ZRRecordTypeFieldInfo* fields, int32_t count, ZRTypeInfoRef* out)
{
    uint32_t n = count >= 0 ? uint32_t(count) : 0;
    if (count < 0)
        while (fields[n].name != nullptr)
            ++n;
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindRecord, &record))
        return false;
    if (n > 0 && !ZRMemoryNewArray(n, &record->m_record.m_fields)) {
        ZRValueRelease(record);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i)
        record->m_record.m_fields[i] = {ZRRetain(fields[i].name), ZRRetain(fields[i].type)};
    record->m_record.m_count = n;
    return Unique(record, out);
}

uint32_t ZRRecordTypeInfoGetFieldCount(ZRTypeInfoRef type)
{
    return ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_record.m_count;
}

// An index past the last field gives nullptr and no error, as in ZRRecordTypeInfoGetFieldType, so
// a caller can also walk the fields until null.
ZRNameRef ZRRecordTypeInfoGetFieldName(ZRTypeInfoRef type, uint32_t index)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type));
    return index < record->m_record.m_count ? record->m_record.m_fields[index].m_name : nullptr;
}

ZRTypeInfoRef ZRRecordTypeInfoGetFieldType(ZRTypeInfoRef type, uint32_t index)
{
    ZRTypeInfoRecord* record = ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type));
    return index < record->m_record.m_count ? record->m_record.m_fields[index].m_type : nullptr;
}

bool ZRHandlerTypeInfoCreate(const ZRHandlerTypeFieldInfo* parameters, int32_t count, ZRTypeInfoRef returnType,
                             ZRTypeInfoRef* out)
{
    return CreateHandler(parameters, count, returnType, 0, out);
}

bool ZRForeignHandlerTypeInfoCreate(const ZRHandlerTypeFieldInfo* parameters, int32_t count,
                                    ZRTypeInfoRef returnType, ZRTypeInfoRef* out)
{
    return CreateHandler(parameters, count, returnType, kZRTypeInfoFlagForeignHandler, out);
}

bool ZRHandlerTypeInfoIsForeign(ZRTypeInfoRef type)
{
    return (HandlerOf(type)->m_flags & kZRTypeInfoFlagForeignHandler) != 0;
}

bool ZRHandlerTypeInfoIsVariadic(ZRTypeInfoRef type)
{
    return (HandlerOf(type)->m_flags & kZRTypeInfoFlagVariadic) != 0;
}

ZRTypeInfoRef ZRHandlerTypeInfoGetReturnType(ZRTypeInfoRef type)
{
    return HandlerOf(type)->m_handler.m_return;
}

// Does not count a variadic marker, which shows only through ZRHandlerTypeInfoIsVariadic.
uint32_t ZRHandlerTypeInfoGetParameterCount(ZRTypeInfoRef type)
{
    return HandlerOf(type)->m_handler.m_count;
}

// An index out of range answers In, which looks the same as a real In parameter, so compare the
// index with the parameter count first.
ZRHandlerTypeFieldMode ZRHandlerTypeInfoGetParameterMode(ZRTypeInfoRef type, uint32_t index)
{
    ZRTypeInfoRecord* handler = HandlerOf(type);
    return index < handler->m_handler.m_count ? ZRHandlerTypeFieldMode(handler->m_handler.m_parameters[index].m_mode)
                                               : kZRHandlerTypeFieldModeIn;
}

ZRTypeInfoRef ZRHandlerTypeInfoGetParameterType(ZRTypeInfoRef type, uint32_t index)
{
    ZRTypeInfoRecord* handler = HandlerOf(type);
    return index < handler->m_handler.m_count ? handler->m_handler.m_parameters[index].m_type : nullptr;
}

bool ZRForeignTypeInfoCreate(const ZRForeignTypeDescriptor* descriptor, ZRTypeInfoRef* out)
{
    ZRTypeInfoRecord* record;
    if (!AllocateTypeInfo(kZRTypeInfoKindForeign, &record))
        return false;
    ZRForeignTypeDescriptor& copy = record->m_foreign.m_descriptor;
    copy = *descriptor;
    // The assignment above also copied the caller's layout pointer. It is cleared before anything
    // can fail, since destroying the record frees layout and would otherwise free the caller's
    // memory.
    copy.layout = nullptr;
    copy.baseType = ZRRetain(descriptor->baseType != nullptr ? descriptor->baseType : kZRNullTypeInfo);
    copy.bridgeType = ZRRetain(descriptor->bridgeType != nullptr ? descriptor->bridgeType : kZRNullTypeInfo);
    copy.promotedType = ZRRetain(descriptor->promotedType != nullptr ? descriptor->promotedType : kZRNullTypeInfo);
    void* codes = nullptr;
    if (descriptor->layoutCount > 0 &&
        !ZRMemoryAllocateCopy(descriptor->layout, descriptor->layoutCount, &codes)) {
        ZRValueRelease(record);
        return false;
    }
    copy.layout = static_cast<uint8_t*>(codes);
    // Comes last, when the record holds its own references and its own codes, so a failure is
    // undone by releasing the record. With a layoutCount of 0 the layout is still null at this
    // point.
    if (!ZRTypeInfoMakeForeignLayout(record)) {
        ZRValueRelease(record);
        return false;
    }
    return Unique(record, out);
}

bool ZRNamedForeignTypeInfoCreate(ZRNameRef name, const ZRForeignTypeDescriptor* descriptor, ZRTypeInfoRef* out)
{
    return CreateNamedAndBind(
        name, [&](ZRTypeInfoRef* type) { return ZRForeignTypeInfoCreate(descriptor, type); }, out);
}

const ZRForeignTypeDescriptor* ZRForeignTypeInfoGetDescriptor(ZRTypeInfoRef type)
{
    return &ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_foreign.m_descriptor;
}

void* ZRForeignTypeInfoGetLayoutType(ZRTypeInfoRef type)
{
    return ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type))->m_foreign.m_layoutType;
}

// Each global receives a named type info bound to the bare builtin type, so kZRStringTypeInfo has
// the named kind and not the string kind; code that switches on the kind must resolve it first. A
// failure stops at that row and leaves the earlier globals filled.
bool ZRTypeInfoInitialize()
{
    for (const BuiltinRow& row : kBuiltins) {
        ZRNameRef name = ZRNAME(row.m_name);
        auto create = [&](ZRTypeInfoRef* type) { return ZRBuiltinTypeInfoCreate(row.m_kind, type); };
        if (name == nullptr || !CreateNamedAndBind(name, create, row.m_slot))
            return false;
    }
    return true;
}

// Each global is set to null before its reference is released, so nothing can reach the type
// through it during the release.
void ZRTypeInfoFinalize()
{
    for (const BuiltinRow& row : kBuiltins)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}
