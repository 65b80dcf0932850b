// Records (kind 11): one value per field of a record type info, fields found by name without regard
// to case. A record is made immutable, or mutable and then frozen; making one (and copying a mutable
// one) checks that every value conforms to its field's type. Records convert to and from arrays
// keyed by the field names. Records have no description.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// Each creator and copy gives *out one reference the caller releases. type is a record type info
// or a named type info bound to one; any other type fails with a generic error. Too few values, or
// a value that does not conform to its field's type, fail with a generic error.

// An immutable record of the first field-count values (each retained).
bool ZRRecordCreate(ZRTypeInfoRef type, const ZRValueRef* values, uint32_t count, ZRRecordRef* out);
// A mutable record whose every field holds kZRNull.
bool ZRRecordCreateMutable(ZRTypeInfoRef type, ZRRecordRef* out);
// An immutable record: an immutable one is retained, a mutable one made again from its values.
bool ZRRecordCopy(ZRRecordRef record, ZRRecordRef* out);
// As ZRRecordCopy, taking over the caller's reference on success; a mutable record held only by the
// caller is frozen in place, without checking its values.
bool ZRRecordCopyAndRelease(ZRRecordRef record, ZRRecordRef* out);
// A new mutable record made from the values; the AndRelease form then releases the caller's record.
bool ZRRecordMutableCopy(ZRRecordRef record, ZRRecordRef* out);
bool ZRRecordMutableCopyAndRelease(ZRRecordRef record, ZRRecordRef* out);
// Whether stores may change the record.
bool ZRRecordIsMutable(ZRRecordRef record);

// The value of the first field whose name equals field caselessly (borrowed). False with no error
// pending when the type has no such field.
bool ZRRecordFetchValue(ZRRecordRef record, ZRNameRef field, ZRValueRef* outValue);
// Stores value (retained) in the first field whose name equals field caselessly. False with no
// error pending when there is no such field; false with a generic error pending when the record is
// immutable or the value does not conform to the field's type (the field keeps its value).
bool ZRRecordStoreValue(ZRRecordRef record, ZRNameRef field, ZRValueRef value);
// A null field, the name ZRNAME gives when memory runs out, makes both fail with out-of-memory pending.

// An immutable array holding each field's value under the field's name (a later field whose name
// equals an earlier one caselessly replaces it). False means out-of-memory is pending.
bool ZRRecordEncodeAsArray(ZRRecordRef record, ZRArrayRef* out);
// An immutable record of type whose fields are read from the array caselessly. False with no error
// pending when a field's key is missing; false with an error pending when a value does not conform.
bool ZRRecordDecodeFromArray(ZRArrayRef array, ZRTypeInfoRef type, ZRRecordRef* out);

// The name and value (both borrowed) of field *iterator (start at 0), which then advances; false
// after the last field.
bool ZRRecordIterate(ZRRecordRef record, uintptr_t* iterator, ZRNameRef* outField, ZRValueRef* outValue);

}  // extern "C"
