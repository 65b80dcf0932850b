// The natives of the "__builtin__" module: the module language's loops and throw, and the getters of
// the builtin type infos that its types are bound to.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The native side of "__builtin__"'s loops and throw.
bool ZRScriptBuiltinRepeatCounted(uint32_t* count);
bool ZRScriptBuiltinRepeatUpToCondition(double counter, double limit);
double ZRScriptBuiltinRepeatUpToIterate(double counter, double step);
bool ZRScriptBuiltinRepeatDownToCondition(double counter, double limit);
double ZRScriptBuiltinRepeatDownToIterate(double counter, double step);
// Raises a generic error whose reason is the string; always false.
bool ZRScriptBuiltinThrow(ZRStringRef reason);

// The builtin type infos, borrowed: any, undefined (null), boolean, number, string, data, array and
// (proper) list.
ZRTypeInfoRef ZRScriptBuiltinAnyTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinUndefinedTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinBooleanTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinNumberTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinStringTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinDataTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinArrayTypeInfo();
ZRTypeInfoRef ZRScriptBuiltinListTypeInfo();

}  // extern "C"
