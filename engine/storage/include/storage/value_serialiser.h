// Script values in the byte formats of stack files: the tagged value encoding (any null, boolean,
// number, name, string, data, array or proper list, nested), the legacy flat array of texts, and
// the array encoding inside object streams. Readers never believe a count beyond the bytes left
// and refuse values nested deeper than kZRValueNestingLimit; what they built is released on every
// failure. Each call returns a ZRIOStatus.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "foundation/value.h"
#include "storage/io_handle.h"

class ZRObjectInputStream;
class ZRObjectOutputStream;

// One tag byte and the value's payload. Lists, sets, records and the other kinds cannot be
// written and give an error.
ZRIOStatus ZRIOWriteValue(ZRValueRef value, ZRIOHandle* handle);
// *out owns the value read.
ZRIOStatus ZRIOReadValue(ZRValueRef* out, ZRIOHandle* handle);

// The elements whose values are not arrays, as native texts under their keys.
ZRIOStatus ZRArraySaveLegacy(ZRArrayRef array, ZRIOHandle* handle);
// Stores the elements read into the mutable array, keys compared case-sensitively.
ZRIOStatus ZRArrayLoadLegacy(ZRArrayRef array, ZRIOHandle* handle);

// The array with its nested arrays; with nestedArraysOnly just the elements that are arrays (and
// nothing at all when there are none).
ZRIOStatus ZRArraySaveToObjectStream(ZRArrayRef array, bool nestedArraysOnly, ZRObjectOutputStream* stream);
ZRIOStatus ZRArrayLoadFromObjectStream(ZRArrayRef array, ZRObjectInputStream* stream);
// The bytes ZRArraySaveToObjectStream writes; an element that cannot be written measures 0.
uint32_t ZRArrayMeasureForObjectStream(ZRArrayRef array, bool nestedArraysOnly);
bool ZRArrayHasNestedArrays(ZRArrayRef array);
