// Handler values: a type, the maker's callbacks and a context block laid out after the record, and
// the libffi closure through which C code calls the handler. The closure's trampoline converts C
// arguments to values and the result back; C callers cannot see a failure, so the trampoline
// leaves the error pending and writes no result. A narrow integer result is widened to a whole
// ffi_arg, as libffi requires of closures.
#include "foundation/handler.h"

#include <ffi.h>

#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "proper_list_private.h"
#include "type_info_private.h"
#include "value_private.h"

namespace {

// Makes handlers, calls them from native code and hands them to C as function pointers.
// ZRHandlerInvoke is the one way into the maker's invoke callback: the external and list forms and
// the closure's trampoline all end there. A closure is made when a function pointer is first
// requested, is kept in the record and dies with the handler, so the C side must not call the
// pointer after that. Argument and result conversion follows the handler's type info, which the
// record retains.
constexpr uint32_t kMaxClosureParameters = 16;

// The base holds the retained type info. The callbacks are a borrowed pointer that must outlive
// the handler. The closure has two addresses because libffi may map its writable memory and its
// executable code at different places; m_closure is the one to free, m_function the one to call.
struct HandlerRecord : ZRTypedRecord<__ZRHandler> {
    const ZRHandlerCallbacks* m_callbacks;
    ffi_closure* m_closure;  // null until a function pointer is requested
    void* m_function;        // the closure's code address
};

// The context block follows the record at an offset aligned for any scalar.
constexpr size_t kContextOffset =
    (sizeof(HandlerRecord) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

HandlerRecord* RecordOf(ZRHandlerRef handler)
{
    return static_cast<HandlerRecord*>(handler);
}

void* ContextOf(ZRHandlerRef handler)
{
    return reinterpret_cast<char*>(handler) + kContextOffset;
}

void DestroyHandler(ZRValueRef value)
{
    ZRHandlerRef handler = static_cast<ZRHandlerRef>(value);
    HandlerRecord* record = RecordOf(handler);
    // The context is released first, while the rest of the record is still intact. Freeing the
    // closure ends the life of the function pointer given out.
    record->m_callbacks->release(ContextOf(handler));
    if (record->m_closure != nullptr)
        ffi_closure_free(record->m_closure);
    ZRValueRelease(record->m_typeInfo);
}

bool DescribeHandler(ZRValueRef value, ZRStringRef* out)
{
    ZRHandlerRef handler = static_cast<ZRHandlerRef>(value);
    const ZRHandlerCallbacks* callbacks = RecordOf(handler)->m_callbacks;
    if (callbacks->describe == nullptr)
        return ZRStringCreateWithCString("<handler>", out);
    return callbacks->describe(ContextOf(handler), out);
}

// Handlers are immutable and equal only to themselves, which the value core's defaults give.
constexpr ZRValueKindOps kHandlerOps = {
    .destroy = DestroyHandler,
    .copy = nullptr,
    .isEqual = nullptr,
    .hash = nullptr,
    .copyDescription = DescribeHandler,
};

// Calls the handler with a list's elements and returns null on success, else the caught error. The
// elements are copied into an array that invoke may change, and on success a new list made from
// that array replaces *arguments. On failure *arguments is unchanged and *outResult is null.
ZRErrorRef TryToInvokeWithList(ZRHandlerRef handler, ZRProperListRef* arguments, ZRValueRef* outResult)
{
    *outResult = nullptr;
    uint32_t count = ZRProperListGetLength(*arguments);
    ZRValueRef* values = nullptr;
    bool done = ZRMemoryNewArray(count, &values);
    if (done) {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = ZRValueRetain(ZRProperListFetchElementAtIndex(*arguments, i));
        ZRValueRef result = nullptr;
        ZRProperListRef after;
        done = ZRHandlerInvoke(handler, values, count, &result);
        // On success the new list takes over the array and its references, so this path must skip
        // the cleanup below.
        if (done && ZRProperListCreateWithValuesAndRelease(values, count, &after)) {
            ZRValueRelease(std::exchange(*arguments, after));
            *outResult = result;
            return nullptr;
        }
        // Reached when the call failed or the new list could not be made; in the second case the
        // handler did run, and its result is dropped here.
        ZRValueRelease(result);
        for (uint32_t i = 0; i < count; ++i)
            ZRValueRelease(values[i]);
        ZRMemoryDeleteArray(values);
    }
    ZRErrorRef error = nullptr;
    ZRErrorCatch(&error);
    return error;
}

// --- The closure trampoline.

bool IsNarrowInteger(const ffi_type* layout)
{
    // 64-bit integers, floating types, pointers and structures are not listed: their results go
    // into the slot in their own size.
    switch (layout->type) {
    case FFI_TYPE_UINT8:
    case FFI_TYPE_SINT8:
    case FFI_TYPE_UINT16:
    case FFI_TYPE_SINT16:
    case FFI_TYPE_UINT32:
    case FFI_TYPE_SINT32:
        return true;
    default:
        return false;
    }
}

// The low bytes of a narrow integer, widened to a whole ffi_arg by its signedness.
ffi_arg Widen(const ffi_type* layout, uint64_t narrow)
{
    // The inner cast keeps the low bytes and sets the sign. For low byte 0xFF, a signed 8-bit type
    // gives -1, which is all one bits in the ffi_arg, and an unsigned one gives 255.
    switch (layout->type) {
    case FFI_TYPE_SINT8:
        return ffi_arg(ffi_sarg(int8_t(narrow)));
    case FFI_TYPE_SINT16:
        return ffi_arg(ffi_sarg(int16_t(narrow)));
    case FFI_TYPE_SINT32:
        return ffi_arg(ffi_sarg(int32_t(narrow)));
    case FFI_TYPE_UINT8:
        return ffi_arg(uint8_t(narrow));
    case FFI_TYPE_UINT16:
        return ffi_arg(uint16_t(narrow));
    default:
        return ffi_arg(uint32_t(narrow));
    }
}

// The value of one C argument of a foreign parameter type (resolved).
bool ImportArgument(const ZRResolvedTypeInfo& type, void* contents, ZRValueRef* out)
{
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type.type);
    if (descriptor->defined != nullptr && !descriptor->defined(contents)) {
        *out = ZRValueRetain(kZRNull);
        return true;
    }
    // A type with a bridge must have an import operation, since it is called here without a null
    // test.
    if (descriptor->bridgeType != kZRNullTypeInfo)
        return descriptor->importValue(descriptor, contents, false, out);
    ZRForeignValueRef value;
    // The named type is preferred, so the value keeps the name the parameter was declared with.
    if (!ZRForeignValueCreate(type.namedType != nullptr ? type.namedType : type.type, contents, &value))
        return false;
    *out = value;
    return true;
}

// Writes a result value as the C value of a foreign result type into storage of the type's size.
bool ExportResult(ZRTypeInfoRef type, ZRValueRef result, void* contents)
{
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type);
    // The type passed in is already resolved, so the value's own type is stripped of names before
    // the two are compared.
    if (ZRValueGetTypeCode(result) == kZRValueTypeCodeForeignValue &&
        ZRTypeInfoThroughNamed(ZRValueGetTypeInfo(result)) == type) {
        std::memcpy(contents, ZRForeignValueGetContentsPtr(static_cast<ZRForeignValueRef>(result)),
                    size_t(descriptor->size));
        return true;
    }
    // Null becomes zero bytes only for an unbridged type; with a bridge, null goes on to the
    // export operation, which decides.
    if (result == kZRNull && descriptor->bridgeType == kZRNullTypeInfo) {
        std::memset(contents, 0, size_t(descriptor->size));
        return true;
    }
    if (descriptor->exportValue == nullptr)
        return ZRErrorCreateAndThrow(kZRForeignExportErrorTypeInfo, "type", type, "reason", ZRSTR("type mismatch"),
                                     nullptr);
    return descriptor->exportValue(descriptor, result, false, contents);
}

// A foreign result is converted into the slot, any other is handed over as a value pointer. Taking
// the pointer out of *result makes the release at the end of Trampoline pass it by.
bool WriteResult(const ZRResolvedTypeInfo& type, ZRValueRef* result, void* slot)
{
    if (!ZRTypeInfoIsForeign(type.type)) {
        *static_cast<ZRValueRef*>(slot) = std::exchange(*result, nullptr);  // the C caller owns it now
        return true;
    }
    const ffi_type* layout = static_cast<const ffi_type*>(ZRForeignTypeInfoGetLayoutType(type.type));
    if (!IsNarrowInteger(layout))
        return ExportResult(type.type, *result, slot);
    // Writing a narrow result straight into the slot would leave the rest of the ffi_arg unset, so
    // it is exported into a local first and then widened.
    uint64_t narrow = 0;
    if (!ExportResult(type.type, *result, &narrow))
        return false;
    ffi_arg widened = Widen(layout, narrow);
    std::memcpy(slot, &widened, sizeof widened);
    return true;
}

// Runs on each call from C. The steps that can fail before the loop own nothing yet, so they may
// simply return; from the loop on, control must reach the releases at the end.
void Trampoline(ffi_cif*, void* resultSlot, void** arguments, void* userData)
{
    ZRHandlerRef handler = static_cast<ZRHandlerRef>(userData);
    ZRTypeInfoRef type = RecordOf(handler)->m_typeInfo;
    uint32_t count = ZRHandlerTypeInfoGetParameterCount(type);
    // Checked before the loop because the values array below has room for exactly this many.
    if (count > kMaxClosureParameters) {
        ZRErrorThrowUnimplemented(ZRSTR("closures only supported for handlers with at most 16 parameters"));
        return;
    }
    ZRResolvedTypeInfo returnType;
    if (!ZRTypeInfoResolveOrThrowUnbound(ZRHandlerTypeInfoGetReturnType(type), &returnType))
        return;
    ZRValueRef values[kMaxClosureParameters];
    uint32_t made = 0;
    bool done = true;
    // made counts the entries that hold a reference. A break leaves the failing entry uncounted,
    // so the final loop does not release an unset pointer.
    for (; made < count; ++made) {
        if (ZRHandlerTypeInfoGetParameterMode(type, made) != kZRHandlerTypeFieldModeIn) {
            done = ZRErrorThrowUnimplemented(ZRSTR("closures only support in arguments"));
            break;
        }
        ZRResolvedTypeInfo parameter;
        if (!ZRTypeInfoResolveOrThrowUnbound(ZRHandlerTypeInfoGetParameterType(type, made), &parameter)) {
            done = false;
            break;
        }
        if (ZRTypeInfoIsForeign(parameter.type)) {
            if (!ImportArgument(parameter, arguments[made], &values[made])) {
                done = false;
                break;
            }
        } else {
            // The C caller keeps its own reference, so the value is retained for the length of the
            // call. A null pointer from C is passed on as the null value.
            ZRValueRef value = *static_cast<ZRValueRef*>(arguments[made]);
            values[made] = ZRValueRetain(value != nullptr ? value : kZRNull);
        }
    }
    ZRValueRef result = nullptr;
    // A handler whose return type is the null type has no C result, so the slot is left alone. A
    // result that was not handed over is released below.
    if (done && ZRHandlerInvoke(handler, values, count, &result) && returnType.namedType != kZRNullTypeInfo)
        WriteResult(returnType, &result, resultSlot);
    ZRValueRelease(result);
    for (uint32_t i = 0; i < made; ++i)
        ZRValueRelease(values[i]);
}

}  // namespace

bool ZRHandlerCreate(ZRTypeInfoRef type, const ZRHandlerCallbacks* callbacks, const void* context,
                     ZRHandlerRef* out)
{
    ZRValueRef value;
    if (!ZRValueAllocate(kZRValueTypeCodeHandler, kContextOffset + callbacks->contextSize, &value))
        return false;
    ZRHandlerRef handler = static_cast<ZRHandlerRef>(value);
    HandlerRecord* record = RecordOf(handler);
    // The closure fields are not set here: ZRHandlerGetFunctionPtrWithAbi and DestroyHandler count
    // on the allocation having left them null.
    record->m_typeInfo = ZRRetain(type);
    record->m_callbacks = callbacks;
    // The context is copied byte for byte, and whatever it owns is then released by the release
    // callback when the handler dies. If the allocation above failed, that callback does not run
    // and the caller still owns it. With a null context the maker can fill the block through
    // ZRHandlerGetContext.
    if (context != nullptr && callbacks->contextSize > 0)
        std::memcpy(ContextOf(handler), context, callbacks->contextSize);
    *out = handler;
    return true;
}

void* ZRHandlerGetContext(ZRHandlerRef handler)
{
    return ContextOf(handler);
}

const ZRHandlerCallbacks* ZRHandlerGetCallbacks(ZRHandlerRef handler)
{
    return RecordOf(handler)->m_callbacks;
}

// Neither the count nor the argument types are checked against the handler's type here; the
// callback gets them as they come.
bool ZRHandlerInvoke(ZRHandlerRef handler, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult)
{
    return RecordOf(handler)->m_callbacks->invoke(ContextOf(handler), arguments, count, outResult);
}

bool ZRHandlerExternalInvoke(ZRHandlerRef handler, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult)
{
    return ZRHandlerInvoke(handler, arguments, count, outResult);
}

ZRErrorRef ZRHandlerTryToInvokeWithList(ZRHandlerRef handler, ZRProperListRef* arguments, ZRValueRef* outResult)
{
    return TryToInvokeWithList(handler, arguments, outResult);
}

ZRErrorRef ZRHandlerTryToExternalInvokeWithList(ZRHandlerRef handler, ZRProperListRef* arguments,
                                                ZRValueRef* outResult)
{
    return TryToInvokeWithList(handler, arguments, outResult);
}

bool ZRHandlerGetFunctionPtr(ZRHandlerRef handler, void** outFunction)
{
    return ZRHandlerGetFunctionPtrWithAbi(handler, FFI_DEFAULT_ABI, outFunction);
}

bool ZRHandlerGetFunctionPtrWithAbi(ZRHandlerRef handler, int32_t abi, void** outFunction)
{
    HandlerRecord* record = RecordOf(handler);
    // m_function doubles as the mark that a closure exists, so later requests return the same
    // address.
    if (record->m_function == nullptr) {
        void* callInterface;
        if (!ZRHandlerTypeInfoGetLayoutType(record->m_typeInfo, abi, &callInterface))
            return false;
        void* code;
        // libffi returns the writable address and stores the executable one in code; preparing the
        // closure needs both.
        ffi_closure* closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &code));
        if (closure == nullptr)
            return ZRErrorThrowOutOfMemory();
        // The handler is passed without a retain, since a closure that held its own handler would
        // keep it alive for ever. libffi keeps the pointer to the call interface, which must
        // therefore live as long as the closure.
        if (ffi_prep_closure_loc(closure, static_cast<ffi_cif*>(callInterface), Trampoline, handler, code) != FFI_OK) {
            ffi_closure_free(closure);
            return ZRErrorThrowGeneric(ZRSTR("unexpected libffi failure"));
        }
        // Stored only after everything has succeeded, so a failed request leaves the record as it
        // was and can be repeated.
        record->m_closure = closure;
        record->m_function = code;
    }
    *outFunction = record->m_function;
    return true;
}

bool ZRHandlerInitialize()
{
    // Must run before the first handler is made, since the kind's table is how the value core
    // finds DestroyHandler.
    ZRValueRegisterKind(kZRValueTypeCodeHandler, &kHandlerOps);
    return true;
}
