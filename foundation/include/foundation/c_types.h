// The builtin C types: named foreign type infos ("__builtin__.<short name>") for booleans,
// fixed-width integers, C's own integer types, size and pointer-sized integers, floats and the
// untyped pointer. Integers and floats bridge to numbers, the two bools to booleans; the pointer
// has no bridge. C long follows the host ABI (8 bytes on 64-bit Linux), as foreign calls reach the
// host's libraries. Exporting a number checks it against the C type's range (and refuses NaN);
// importing a 64-bit integer that no double holds exactly fails. All are made at start-up and live
// for the whole run; getters return them borrowed.
#pragma once
#include "foundation/types.h"

extern "C" {

extern ZRTypeInfoRef kZRUInt32TypeInfo;
extern ZRTypeInfoRef kZRSInt32TypeInfo;
extern ZRTypeInfoRef kZRDoubleTypeInfo;
extern ZRTypeInfoRef kZRBoolTypeInfo;
extern ZRTypeInfoRef kZRFloatTypeInfo;
extern ZRTypeInfoRef kZRUInt8TypeInfo;
extern ZRTypeInfoRef kZRSInt8TypeInfo;
extern ZRTypeInfoRef kZRUInt16TypeInfo;
extern ZRTypeInfoRef kZRSInt16TypeInfo;
extern ZRTypeInfoRef kZRUInt64TypeInfo;
extern ZRTypeInfoRef kZRSInt64TypeInfo;
extern ZRTypeInfoRef kZRUIntSizeTypeInfo;
extern ZRTypeInfoRef kZRSIntSizeTypeInfo;
extern ZRTypeInfoRef kZRUIntPtrTypeInfo;
extern ZRTypeInfoRef kZRSIntPtrTypeInfo;
extern ZRTypeInfoRef kZRPointerTypeInfo;
extern ZRTypeInfoRef kZRNaturalUIntTypeInfo;
extern ZRTypeInfoRef kZRNaturalSIntTypeInfo;
extern ZRTypeInfoRef kZRNaturalFloatTypeInfo;
extern ZRTypeInfoRef kZRCBoolTypeInfo;
extern ZRTypeInfoRef kZRCUCharTypeInfo;
extern ZRTypeInfoRef kZRCSCharTypeInfo;
extern ZRTypeInfoRef kZRCCharTypeInfo;
extern ZRTypeInfoRef kZRCUShortTypeInfo;
extern ZRTypeInfoRef kZRCSShortTypeInfo;
extern ZRTypeInfoRef kZRCUIntTypeInfo;
extern ZRTypeInfoRef kZRCSIntTypeInfo;
extern ZRTypeInfoRef kZRCULongTypeInfo;
extern ZRTypeInfoRef kZRCSLongTypeInfo;
extern ZRTypeInfoRef kZRCULongLongTypeInfo;
extern ZRTypeInfoRef kZRCSLongLongTypeInfo;
extern ZRTypeInfoRef kZRUIntTypeInfo;
extern ZRTypeInfoRef kZRSIntTypeInfo;

// The getters, one per type above: each returns its data symbol, borrowed.
ZRTypeInfoRef ZRForeignUInt32TypeInfo();
ZRTypeInfoRef ZRForeignSInt32TypeInfo();
ZRTypeInfoRef ZRForeignDoubleTypeInfo();
ZRTypeInfoRef ZRForeignBoolTypeInfo();
ZRTypeInfoRef ZRForeignFloatTypeInfo();
ZRTypeInfoRef ZRForeignUInt8TypeInfo();
ZRTypeInfoRef ZRForeignSInt8TypeInfo();
ZRTypeInfoRef ZRForeignUInt16TypeInfo();
ZRTypeInfoRef ZRForeignSInt16TypeInfo();
ZRTypeInfoRef ZRForeignUInt64TypeInfo();
ZRTypeInfoRef ZRForeignSInt64TypeInfo();
ZRTypeInfoRef ZRForeignUIntSizeTypeInfo();
ZRTypeInfoRef ZRForeignSIntSizeTypeInfo();
ZRTypeInfoRef ZRForeignUIntPtrTypeInfo();
ZRTypeInfoRef ZRForeignSIntPtrTypeInfo();
ZRTypeInfoRef ZRForeignPointerTypeInfo();
ZRTypeInfoRef ZRForeignNaturalUIntTypeInfo();
ZRTypeInfoRef ZRForeignNaturalSIntTypeInfo();
ZRTypeInfoRef ZRForeignNaturalFloatTypeInfo();
ZRTypeInfoRef ZRForeignCBoolTypeInfo();
ZRTypeInfoRef ZRForeignCUCharTypeInfo();
ZRTypeInfoRef ZRForeignCSCharTypeInfo();
ZRTypeInfoRef ZRForeignCCharTypeInfo();
ZRTypeInfoRef ZRForeignCUShortTypeInfo();
ZRTypeInfoRef ZRForeignCSShortTypeInfo();
ZRTypeInfoRef ZRForeignCUIntTypeInfo();
ZRTypeInfoRef ZRForeignCSIntTypeInfo();
ZRTypeInfoRef ZRForeignCULongTypeInfo();
ZRTypeInfoRef ZRForeignCSLongTypeInfo();
ZRTypeInfoRef ZRForeignCULongLongTypeInfo();
ZRTypeInfoRef ZRForeignCSLongLongTypeInfo();
ZRTypeInfoRef ZRForeignUIntTypeInfo();
ZRTypeInfoRef ZRForeignSIntTypeInfo();

}  // extern "C"
