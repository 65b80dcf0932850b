// Error values and the one pending error. A fallible function returns false with an error
// pending; the caller passes the failure up or catches it. Key/value lists ("pairs") are a C
// string key followed by a value, repeated, ended by a null key; a pair with a null value is
// skipped.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The runtime error types the foundation raises itself (named error type infos, domain "runtime").
extern ZRTypeInfoRef kZROutOfMemoryErrorTypeInfo;
extern ZRTypeInfoRef kZRGenericErrorTypeInfo;
extern ZRTypeInfoRef kZRUnboundTypeErrorTypeInfo;
extern ZRTypeInfoRef kZRUnimplementedErrorTypeInfo;

// A new error whose message comes from the type's template filled from info (may be null).
bool ZRErrorCreate(ZRTypeInfoRef type, ZRArrayRef info, ZRErrorRef* out);
bool ZRErrorCreateS(ZRErrorRef* out, ZRTypeInfoRef type, ...);
bool ZRErrorCreateV(ZRErrorRef* out, ZRTypeInfoRef type, va_list pairs);
// As above with the given template in place of the type's. A null template, what ZRSTR gives when
// memory runs out, fails these and the WithMessage throwers below with out-of-memory pending.
bool ZRErrorCreateWithMessage(ZRTypeInfoRef type, ZRStringRef message, ZRArrayRef info, ZRErrorRef* out);
bool ZRErrorCreateWithMessageS(ZRErrorRef* out, ZRTypeInfoRef type, ZRStringRef message, ...);
bool ZRErrorCreateWithMessageV(ZRErrorRef* out, ZRTypeInfoRef type, ZRStringRef message, va_list pairs);

// Appends one backtrace level (target retained); false only when memory runs out, and the
// error keeps its earlier levels.
bool ZRErrorUnwind(ZRErrorRef error, ZRValueRef target, uint32_t row, uint32_t column);

// Accessors; results are borrowed.
ZRNameRef ZRErrorGetDomain(ZRErrorRef error);
ZRArrayRef ZRErrorGetInfo(ZRErrorRef error);
ZRStringRef ZRErrorGetMessage(ZRErrorRef error);
uint32_t ZRErrorGetDepth(ZRErrorRef error);
ZRValueRef ZRErrorGetTargetAtLevel(ZRErrorRef error, uint32_t level);
uint32_t ZRErrorGetRowAtLevel(ZRErrorRef error, uint32_t level);
uint32_t ZRErrorGetColumnAtLevel(ZRErrorRef error, uint32_t level);

// Create an error and make it pending. Always false, so a failing function can return the result.
bool ZRErrorCreateAndThrow(ZRTypeInfoRef type, ...);
bool ZRErrorCreateAndThrowWithMessage(ZRTypeInfoRef type, ZRStringRef message, ...);

// Makes error pending (retained), releasing the one pending before. Returns false.
bool ZRErrorThrow(ZRErrorRef error);
// Hands the pending error to the caller and leaves nothing pending; false, with *out untouched,
// when nothing is pending.
bool ZRErrorCatch(ZRErrorRef* out);
// Releases the pending error, if any.
void ZRErrorReset();
bool ZRErrorIsPending();
// The pending error or null (borrowed).
ZRErrorRef ZRErrorPeek();

// Makes the preallocated out-of-memory error pending; needs no memory. Returns false.
bool ZRErrorThrowOutOfMemory();
bool ZRErrorThrowUnboundType(ZRTypeInfoRef namedType);
bool ZRErrorThrowUnimplemented(ZRStringRef reason);
// A generic error whose message is the reason (null: empty).
bool ZRErrorThrowGeneric(ZRStringRef reason);
bool ZRErrorThrowGenericWithMessage(ZRStringRef message, ...);

}  // extern "C"
