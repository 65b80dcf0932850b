// Type infos: uniqued, immutable descriptions of value types (kind 13). This header holds what
// the value core and errors need: the builtin named type infos, builtin and custom type infos.
// Named, alias, optional, record, handler, error and foreign type infos join it as they land.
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
bool ZRTypeInfoIsCustom(ZRTypeInfoRef type);

}  // extern "C"
