// Type infos: uniqued, immutable descriptions of value types (kind 13): builtin kinds, any,
// named types bound at run time, aliases, optional types, custom types, error types, records,
// handlers (signatures, with their libffi call interface) and foreign (C) types. "Through named"
// below means a named type info argument is first replaced by its binding. Resolution and
// conformance decide whether values of one type may stand where another is expected.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRValueCustomCallbacks;
struct ZRForeignTypeDescriptor;

enum ZRTypeInfoKind : uint32_t {
    kZRTypeInfoKindCustom = 10,
    kZRTypeInfoKindRecord = 11,
    kZRTypeInfoKindHandler = 12,
    kZRTypeInfoKindError = 14,
    kZRTypeInfoKindForeign = 0xFB,
    kZRTypeInfoKindOptional = 0xFC,
    kZRTypeInfoKindAlias = 0xFD,
    kZRTypeInfoKindNamed = 0xFE,
    kZRTypeInfoKindAny = 0xFF,
};

// How a handler passes a parameter. Variadic is accepted only when creating a handler type, for the
// last parameter (not the first), and then marks the type variadic instead of being kept.
enum ZRHandlerTypeFieldMode : uint32_t {
    kZRHandlerTypeFieldModeIn = 0,
    kZRHandlerTypeFieldModeOut = 1,
    kZRHandlerTypeFieldModeInOut = 2,
    kZRHandlerTypeFieldModeVariadic = 3,
};

// One parameter given to the handler type creators, one field given to the record type creator.
struct ZRHandlerTypeFieldInfo {
    ZRTypeInfoRef type;
    ZRHandlerTypeFieldMode mode;
};
struct ZRRecordTypeFieldInfo {
    ZRNameRef name;
    ZRTypeInfoRef type;
};

// A type info resolved: whether an optional form was passed, the named type info that gave the
// concrete type (or null), and the concrete type. All borrowed.
struct ZRResolvedTypeInfo {
    bool isOptional;
    ZRTypeInfoRef namedType;
    ZRTypeInfoRef type;
};

extern "C" {

// The builtin named type infos, one per builtin kind, plus any; they live for the whole run.
extern ZRTypeInfoRef kZRNullTypeInfo;
extern ZRTypeInfoRef kZRBooleanTypeInfo;
extern ZRTypeInfoRef kZRNumberTypeInfo;
extern ZRTypeInfoRef kZRStringTypeInfo;
extern ZRTypeInfoRef kZRNameTypeInfo;
extern ZRTypeInfoRef kZRDataTypeInfo;
extern ZRTypeInfoRef kZRArrayTypeInfo;
extern ZRTypeInfoRef kZRListTypeInfo;
extern ZRTypeInfoRef kZRSetTypeInfo;
extern ZRTypeInfoRef kZRProperListTypeInfo;
extern ZRTypeInfoRef kZRAnyTypeInfo;

// The builtin type info of a kind code (0 to 9, or 0xFF for any); one object per kind. Any other
// code fails with a generic error pending.
bool ZRBuiltinTypeInfoCreate(uint32_t kind, ZRTypeInfoRef* out);

// A new custom type info extending base (kZRNullTypeInfo when none) with a copy of callbacks.
bool ZRCustomTypeInfoCreate(ZRTypeInfoRef base, const ZRValueCustomCallbacks* callbacks, ZRTypeInfoRef* out);
// Through named: the callbacks record of a custom type info (borrowed).
const ZRValueCustomCallbacks* ZRCustomTypeInfoGetCallbacks(ZRTypeInfoRef type);

// Kind predicates answer for the type info's own kind: a named type info is only named.
bool ZRTypeInfoIsCustom(ZRTypeInfoRef type);
bool ZRTypeInfoIsAlias(ZRTypeInfoRef type);
bool ZRTypeInfoIsNamed(ZRTypeInfoRef type);
bool ZRTypeInfoIsOptional(ZRTypeInfoRef type);
bool ZRTypeInfoIsError(ZRTypeInfoRef type);
bool ZRTypeInfoIsRecord(ZRTypeInfoRef type);
bool ZRTypeInfoIsHandler(ZRTypeInfoRef type);
bool ZRTypeInfoIsForeign(ZRTypeInfoRef type);

// The default value of the type (borrowed), following aliases and named bindings: kZRNull for the
// null and optional types, false, zero and the empty name, string, array, list, set and proper list
// for the builtin kinds; null for any, custom, record, handler, error and foreign types and for an
// unbound named type.
ZRValueRef ZRTypeInfoGetDefault(ZRTypeInfoRef type);
// Follows aliases, then a named type to its binding (taken as it is), or an optional type to its
// resolved base (setting the flag). A generic error when a named type on the way is unbound.
bool ZRTypeInfoResolve(ZRTypeInfoRef type, ZRResolvedTypeInfo* out);
// Whether values of source may stand where target is expected: true for the same object, else
// both are resolved (an unresolvable one fails with its error pending) and compared as below.
bool ZRTypeInfoConforms(ZRTypeInfoRef source, ZRTypeInfoRef target);
// The conformance rule: the same named type conforms; the null type only to optional targets; all
// to any; foreign types by their bridge and their bases; custom types by their bases; handler types
// parameter by parameter (in: source to target, out: target to source, inout: both) and by their
// results; nothing else.
bool ZRResolvedTypeInfoConforms(ZRResolvedTypeInfo source, ZRResolvedTypeInfo target);

// A null name, domain or message given to the creators below (what ZRNAME and ZRSTR give when
// memory runs out) fails them with out-of-memory pending.

// An alias: another name for target.
bool ZRAliasTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef target, ZRTypeInfoRef* out);
ZRNameRef ZRAliasTypeInfoGetName(ZRTypeInfoRef alias);
ZRTypeInfoRef ZRAliasTypeInfoGetTarget(ZRTypeInfoRef alias);

// The named type info for name (caseless), unbound when new.
bool ZRNamedTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef* out);
ZRNameRef ZRNamedTypeInfoGetName(ZRTypeInfoRef named);
bool ZRNamedTypeInfoIsBound(ZRTypeInfoRef named);
// The binding or null (borrowed).
ZRTypeInfoRef ZRNamedTypeInfoGetBoundTypeInfo(ZRTypeInfoRef named);
// Binds type (retained); a generic error when already bound.
bool ZRNamedTypeInfoBind(ZRTypeInfoRef named, ZRTypeInfoRef type);
// Releases the binding; a generic error when unbound.
bool ZRNamedTypeInfoUnbind(ZRTypeInfoRef named);
// The binding (borrowed); a generic error when unbound.
bool ZRNamedTypeInfoResolve(ZRTypeInfoRef named, ZRTypeInfoRef* out);

// The optional form of base; an optional base is returned itself.
bool ZROptionalTypeInfoCreate(ZRTypeInfoRef base, ZRTypeInfoRef* out);
ZRTypeInfoRef ZROptionalTypeInfoGetBaseTypeInfo(ZRTypeInfoRef optional);

// An error type with a domain and a message template ("%{key}" placeholders).
bool ZRErrorTypeInfoCreate(ZRNameRef domain, ZRStringRef message, ZRTypeInfoRef* out);
// Through named: the domain and the template (borrowed).
ZRNameRef ZRErrorTypeInfoGetDomain(ZRTypeInfoRef type);
ZRStringRef ZRErrorTypeInfoGetMessage(ZRTypeInfoRef type);

// Make the type info, make the named type info for name, bind it, and return the named one.
bool ZRNamedErrorTypeInfoCreate(ZRNameRef name, ZRNameRef domain, ZRStringRef message, ZRTypeInfoRef* out);
bool ZRNamedCustomTypeInfoCreate(ZRNameRef name, ZRTypeInfoRef base, const ZRValueCustomCallbacks* callbacks,
                                 ZRTypeInfoRef* out);

// A record type of count fields (a negative count: up to the first field with a null name). Each
// creation gives a new type info.
bool ZRRecordTypeInfoCreate(const ZRRecordTypeFieldInfo* fields, int32_t count, ZRTypeInfoRef* out);
// Through named: the field count, and the name and type of field index (borrowed; null past the
// last field).
uint32_t ZRRecordTypeInfoGetFieldCount(ZRTypeInfoRef type);
ZRNameRef ZRRecordTypeInfoGetFieldName(ZRTypeInfoRef type, uint32_t index);
ZRTypeInfoRef ZRRecordTypeInfoGetFieldType(ZRTypeInfoRef type, uint32_t index);

// A handler type of count parameters (a negative count: up to the first parameter with a null
// type) returning returnType. A variadic parameter anywhere but last, or first, fails with a
// generic error. The foreign form describes a C function.
bool ZRHandlerTypeInfoCreate(const ZRHandlerTypeFieldInfo* parameters, int32_t count, ZRTypeInfoRef returnType,
                             ZRTypeInfoRef* out);
bool ZRForeignHandlerTypeInfoCreate(const ZRHandlerTypeFieldInfo* parameters, int32_t count,
                                    ZRTypeInfoRef returnType, ZRTypeInfoRef* out);
// Through named: the accessors of a handler type (types borrowed; null and mode in past the last
// parameter).
bool ZRHandlerTypeInfoIsForeign(ZRTypeInfoRef type);
bool ZRHandlerTypeInfoIsVariadic(ZRTypeInfoRef type);
ZRTypeInfoRef ZRHandlerTypeInfoGetReturnType(ZRTypeInfoRef type);
uint32_t ZRHandlerTypeInfoGetParameterCount(ZRTypeInfoRef type);
ZRHandlerTypeFieldMode ZRHandlerTypeInfoGetParameterMode(ZRTypeInfoRef type, uint32_t index);
ZRTypeInfoRef ZRHandlerTypeInfoGetParameterType(ZRTypeInfoRef type, uint32_t index);
// Through named: the libffi call interface (an ffi_cif*, owned by the type info) of the handler
// type, prepared on the first request. Every ABI number gives the platform's default ABI, so every
// request gets the same interface. An unbound parameter or result type raises the unbound-type
// error; a libffi failure the generic error "unexpected libffi failure".
bool ZRHandlerTypeInfoGetLayoutType(ZRTypeInfoRef type, int32_t abi, void** outCallInterface);

// A new foreign type info from a copy of the descriptor; every creation gives a new type info.
bool ZRForeignTypeInfoCreate(const ZRForeignTypeDescriptor* descriptor, ZRTypeInfoRef* out);
bool ZRNamedForeignTypeInfoCreate(ZRNameRef name, const ZRForeignTypeDescriptor* descriptor, ZRTypeInfoRef* out);
// Through named: the descriptor held in the type info, and its libffi layout type (an ffi_type*,
// the code's own type for one layout code, else a structure of the codes' types).
const ZRForeignTypeDescriptor* ZRForeignTypeInfoGetDescriptor(ZRTypeInfoRef type);
void* ZRForeignTypeInfoGetLayoutType(ZRTypeInfoRef type);

}  // extern "C"
