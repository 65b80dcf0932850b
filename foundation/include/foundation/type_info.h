// Type infos: uniqued, immutable descriptions of value types (kind 13): builtin kinds, any,
// named types bound at run time, aliases, optional types, custom types and error types. "Through
// named" below means a named type info argument is first replaced by its binding.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRValueCustomCallbacks;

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

// The builtin type info of a kind code (0 to 9, or 0xFF for any); one object per kind.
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

}  // extern "C"
