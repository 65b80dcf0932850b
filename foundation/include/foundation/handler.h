// Handler values (kind 12): callable values. A handler has a handler type info (its signature), a
// callbacks record supplied by its maker, and a context block, copied in at creation, that the
// callbacks act on. Handlers are invoked with an array of argument values, with a proper list that
// is replaced by the arguments as the call left them, or by C code through a native function
// pointer (a libffi closure made on the first request). A handler equals only itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

// What a handler's maker supplies; it must outlive every handler made with it. Makers may append
// operations of their own after these.
struct ZRHandlerCallbacks {
    size_t contextSize;  // bytes of the context block
    // Ends what the context holds, when the handler dies.
    void (*release)(void* context);
    // Calls the handler. The argument slots hold one reference each; an out or inout argument is
    // changed by releasing the slot's value and storing a new reference there. On success *outResult
    // holds a reference the caller owns; false means an error is pending.
    bool (*invoke)(void* context, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult);
    // The handler's description; null gives "<handler>".
    bool (*describe)(void* context, ZRStringRef* out);
};

extern "C" {

// A new handler of type (retained) whose context block is a copy of the callbacks' context size
// bytes at context (zeros when context is null). False means out-of-memory is pending.
bool ZRHandlerCreate(ZRTypeInfoRef type, const ZRHandlerCallbacks* callbacks, const void* context,
                     ZRHandlerRef* out);
// The handler's own context block, and its callbacks record.
void* ZRHandlerGetContext(ZRHandlerRef handler);
const ZRHandlerCallbacks* ZRHandlerGetCallbacks(ZRHandlerRef handler);

// Calls the invoke operation with the handler's context; the two forms do the same.
bool ZRHandlerInvoke(ZRHandlerRef handler, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult);
bool ZRHandlerExternalInvoke(ZRHandlerRef handler, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult);

// Calls the handler with the elements of *arguments. On success returns null, *outResult holds the
// result (the caller's) and *arguments is replaced (the old list released) by a new immutable list
// of the arguments as the call left them. On failure *outResult is null, *arguments unchanged, and
// the error the call left pending is taken out and returned, owned by the caller (null when none
// was pending). The two forms do the same.
ZRErrorRef ZRHandlerTryToInvokeWithList(ZRHandlerRef handler, ZRProperListRef* arguments, ZRValueRef* outResult);
ZRErrorRef ZRHandlerTryToExternalInvokeWithList(ZRHandlerRef handler, ZRProperListRef* arguments,
                                                ZRValueRef* outResult);

// A native function pointer that calls the handler with its C arguments converted to values, made
// on the first request and valid while the handler lives (it holds no reference to it). Every ABI
// number gives the platform's default ABI. The type's call interface can fail (unbound types, a
// libffi failure); so can making the closure. A call through the pointer converts only in
// parameters, at most 16 of them: otherwise it raises the unimplemented error and writes no result.
// Any failure during such a call stays pending for the code that regains control.
bool ZRHandlerGetFunctionPtr(ZRHandlerRef handler, void** outFunction);
bool ZRHandlerGetFunctionPtrWithAbi(ZRHandlerRef handler, int32_t abi, void** outFunction);

}  // extern "C"
