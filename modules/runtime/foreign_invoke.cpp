// Calling a bound foreign handler: each argument is exported into a storage carved from a 4 KiB arena
// on the stack (at most 32 slots), the native function runs through its shim or through libffi, and
// the result and the out and inout parameters come back as values. Every slot's cleanup runs on
// every path out, so a failure half way leaks nothing.
#include <ffi.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "modules/script_foreign.h"
#include "script_private.h"

namespace {

constexpr uint32_t kMaxSlots = 32;
constexpr uint32_t kArenaSize = 4096;

struct Slot {
    void* storage;
    const ZRForeignTypeDescriptor* descriptor;  // a foreign slot's type, null for a value reference
    bool releaseValue;                          // the storage holds a value reference to release
    ZRResolvedTypeInfo resolved;                // the parameter's type, resolved once for the call
};

class Invocation {
public:
    ~Invocation()
    {
        for (uint32_t i = 0; i < m_count; ++i)
            Cleanup(m_slots[i]);
        if (m_resultSlot.storage != nullptr)
            Cleanup(m_resultSlot);
    }

    // Carves size bytes aligned to their size (at most 16) from the arena.
    bool Carve(uint64_t size, void** out)
    {
        uint64_t alignment = 1;
        while (alignment < size && alignment < 16)
            alignment *= 2;
        uint64_t start = (m_fill + alignment - 1) & ~(alignment - 1);
        if (size > kArenaSize || start > kArenaSize - size)
            return ZRErrorThrowOutOfMemory();
        m_fill = start + size;
        *out = m_arena + start;
        std::memset(*out, 0, size_t(size));
        return true;
    }

    bool AddSlot(Slot** out)
    {
        if (m_count == kMaxSlots)
            return ZRErrorThrowOutOfMemory();
        m_slots[m_count] = Slot();
        *out = &m_slots[m_count++];
        return true;
    }

    uint32_t m_count = 0;
    Slot m_slots[kMaxSlots];
    void* m_arguments[kMaxSlots];
    ffi_type* m_layouts[kMaxSlots];
    Slot m_resultSlot = {};

private:
    static void Cleanup(Slot& slot)
    {
        if (slot.descriptor != nullptr)
            slot.descriptor->finalize(slot.storage);
        else if (slot.releaseValue)
            ZRValueRelease(*static_cast<ZRValueRef*>(slot.storage));
        slot = Slot();
    }

    alignas(16) uint8_t m_arena[kArenaSize];
    uint64_t m_fill = 0;
};

const ZRForeignTypeDescriptor* ForeignDescriptor(ZRTypeInfoRef type)
{
    return ZRTypeInfoIsForeign(type) ? ZRForeignTypeInfoGetDescriptor(type) : nullptr;
}

ZRForeignValueRef AsForeign(ZRValueRef value)
{
    return reinterpret_cast<ZRForeignValueRef>(value);
}

bool ArgumentTypeError(ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition, uint32_t index,
                       ZRTypeInfoRef type, ZRValueRef value)
{
    auto* handlerType = ZRScriptTypeAs<ZRScriptHandlerType>(module->record.types[definition->type]);
    ZRNameRef parameter = index < handlerType->parameterNameCount ? handlerType->parameterNames[index] : kZREmptyName;
    return ZRErrorCreateAndThrow(kZRScriptArgumentValueTypeErrorTypeInfo, "module", module->record.name, "handler",
                                 ZRScriptModuleGetDefinitionNameOf(module, &definition->base), "parameter", parameter,
                                 "type", type, "value", value, nullptr);
}

// Whether a value of one type travels through C the same way as a value of the other: both as
// value references, or both as foreign contents of the same machine layout.
bool SameNativeForm(ZRTypeInfoRef own, ZRTypeInfoRef wanted)
{
    ZRResolvedTypeInfo a, b;
    if (!ZRTypeInfoResolve(own, &a) || !ZRTypeInfoResolve(wanted, &b)) {
        ZRErrorReset();
        return false;
    }
    bool foreign = ZRTypeInfoIsForeign(a.type);
    if (foreign != ZRTypeInfoIsForeign(b.type))
        return false;
    if (!foreign)
        return (a.type == kZRNullTypeInfo) == (b.type == kZRNullTypeInfo);
    auto* x = static_cast<const ffi_type*>(ZRForeignTypeInfoGetLayoutType(a.type));
    auto* y = static_cast<const ffi_type*>(ZRForeignTypeInfoGetLayoutType(b.type));
    return x == y ||
           (x != nullptr && y != nullptr && x->type == y->type && x->size == y->size && x->type != FFI_TYPE_STRUCT);
}

// A handler passed to C as a function pointer is called through a closure that reads its arguments
// and writes its result by the handler's own signature, so that signature must take and give the
// same native values as the one the C function expects; otherwise C would pass a number where the
// closure reads a value reference.
bool CallableAs(ZRValueRef value, ZRTypeInfoRef wanted)
{
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeHandler)
        return true;
    ZRTypeInfoRef own = ZRValueGetTypeInfo(value);
    uint32_t count = ZRHandlerTypeInfoGetParameterCount(own);
    if (count != ZRHandlerTypeInfoGetParameterCount(wanted) ||
        !SameNativeForm(ZRHandlerTypeInfoGetReturnType(own), ZRHandlerTypeInfoGetReturnType(wanted)))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!SameNativeForm(ZRHandlerTypeInfoGetParameterType(own, i), ZRHandlerTypeInfoGetParameterType(wanted, i)))
            return false;
    return true;
}

// Writes value (null for an out parameter) into the slot's storage in the native form of type. A
// value reference stored as it is takes over *handed, the caller's reference, when one is given.
bool Export(Slot& slot, ZRTypeInfoRef type, const ZRResolvedTypeInfo& resolved, ZRValueRef value, ZRValueRef* handed)
{
    const ZRForeignTypeDescriptor* descriptor = ForeignDescriptor(resolved.type);
    if (descriptor != nullptr) {
        bool written;
        if (value == nullptr || value == kZRNull) {
            written = descriptor->initialize == nullptr || descriptor->initialize(slot.storage);
        } else if (ZRValueGetTypeCode(value) == kZRValueTypeCodeForeignValue) {
            const ZRForeignTypeDescriptor* own = ZRForeignTypeInfoGetDescriptor(ZRValueGetTypeInfo(value));
            if (own == descriptor) {
                written = descriptor->copy(descriptor, ZRForeignValueGetContentsPtr(AsForeign(value)), slot.storage);
            } else {
                ZRAutoRef<ZRValueRef> managed;
                written = own->importValue != nullptr &&
                          own->importValue(own, ZRForeignValueGetContentsPtr(AsForeign(value)), false,
                                           managed.Out()) &&
                          descriptor->exportValue != nullptr &&
                          descriptor->exportValue(descriptor, managed.Get(), false, slot.storage);
            }
        } else {
            written = descriptor->exportValue != nullptr &&
                      descriptor->exportValue(descriptor, value, false, slot.storage);
        }
        if (!written)
            return ZRErrorIsPending() ? false : ZRErrorThrowGeneric(ZRSTR("foreign value could not be exported"));
        slot.descriptor = descriptor;
        return true;
    }
    if (ZRTypeInfoIsHandler(resolved.type) && ZRHandlerTypeInfoIsForeign(resolved.type)) {
        void* function = nullptr;
        if (value != nullptr && value != kZRNull &&
            !ZRHandlerGetFunctionPtr(reinterpret_cast<ZRHandlerRef>(value), &function))
            return false;
        *static_cast<void**>(slot.storage) = function;
        return true;
    }
    if (value == nullptr)
        return true;
    ZRValueRef stored = nullptr;
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeForeignValue) {
        const ZRForeignTypeDescriptor* own = ZRForeignTypeInfoGetDescriptor(ZRValueGetTypeInfo(value));
        if (own->bridgeType != nullptr && own->bridgeType != kZRNullTypeInfo && ZRValueGetTypeInfo(value) != type &&
            !own->importValue(own, ZRForeignValueGetContentsPtr(AsForeign(value)), false, &stored))
            return false;
    }
    if (stored == nullptr)
        stored = handed != nullptr ? std::exchange(*handed, nullptr) : ZRValueRetain(value);
    *static_cast<ZRValueRef*>(slot.storage) = stored;
    slot.releaseValue = true;
    return true;
}

// Turns a storage back into a value of the slot's resolved type, taking it over from the slot.
bool Import(Slot& slot, ZRValueRef* out)
{
    const ZRResolvedTypeInfo& resolved = slot.resolved;
    const ZRForeignTypeDescriptor* descriptor = ForeignDescriptor(resolved.type);
    if (descriptor != nullptr) {
        if (descriptor->defined != nullptr && !descriptor->defined(slot.storage)) {
            *out = ZRValueRetain(kZRNull);
            return true;
        }
        ZRForeignValueRef value;
        if (!ZRForeignValueCreateAndRelease(resolved.type, slot.storage, &value))
            return false;
        slot.descriptor = nullptr;  // the value owns the contents now
        *out = value;
        return true;
    }
    if (ZRTypeInfoIsHandler(resolved.type) && ZRHandlerTypeInfoIsForeign(resolved.type)) {
        *out = ZRValueRetain(kZRNull);
        return true;
    }
    ZRValueRef value = *static_cast<ZRValueRef*>(slot.storage);
    *static_cast<ZRValueRef*>(slot.storage) = nullptr;
    slot.releaseValue = false;
    *out = value != nullptr ? value : ZRValueRetain(kZRNull);
    return true;
}

uint64_t StorageSize(const ZRResolvedTypeInfo& resolved)
{
    const ZRForeignTypeDescriptor* descriptor = ForeignDescriptor(resolved.type);
    return descriptor != nullptr ? descriptor->size : sizeof(void*);
}

ffi_type* LayoutOf(const ZRResolvedTypeInfo& resolved)
{
    if (ZRTypeInfoIsForeign(resolved.type))
        return static_cast<ffi_type*>(ZRForeignTypeInfoGetLayoutType(resolved.type));
    return &ffi_type_pointer;
}

}  // namespace

bool ZRScriptCallForeignHandler(ZRScriptModuleRef module, ZRScriptForeignHandlerDefinition* definition,
                                ZRValueRef* arguments, const bool* handed, uint32_t count, ZRValueRef* outResult,
                                ZRValueRef* outValues)
{
    // The handed references that no slot took are let go on every way out.
    struct HandedReferences {
        ZRValueRef* arguments;
        const bool* handed;
        uint32_t count;
        ~HandedReferences()
        {
            for (uint32_t i = 0; handed != nullptr && i < count; ++i)
                if (handed[i])
                    ZRValueRelease(std::exchange(arguments[i], nullptr));
        }
    } handedReferences = {arguments, handed, count};
    if (definition->state == nullptr && !ZRScriptBindForeignHandler(module, definition, nullptr))
        return false;
    ZRTypeInfoRef type = ZRScriptModuleGetTypeInfo(module, definition->type);
    uint32_t parameterCount = ZRHandlerTypeInfoGetParameterCount(type);
    bool variadic = ZRHandlerTypeInfoIsVariadic(type);
    if (variadic ? count < parameterCount : count != parameterCount)
        return ZRErrorCreateAndThrow(kZRScriptWrongNumberOfArgumentsErrorTypeInfo, "module", module->record.name,
                                     "handler", ZRScriptModuleGetDefinitionNameOf(module, &definition->base), nullptr);

    Invocation invocation;
    for (uint32_t i = 0; i < count; ++i) {
        bool declared = i < parameterCount;
        ZRTypeInfoRef parameterType =
            declared ? ZRHandlerTypeInfoGetParameterType(type, i) : ZRValueGetTypeInfo(arguments[i]);
        ZRHandlerTypeFieldMode mode = declared ? ZRHandlerTypeInfoGetParameterMode(type, i) : kZRHandlerTypeFieldModeIn;
        Slot* slot = nullptr;
        if (!invocation.AddSlot(&slot))
            return false;
        ZRResolvedTypeInfo& resolved = slot->resolved;
        if (!ZRTypeInfoResolve(parameterType, &resolved))
            return false;
        uint64_t size = StorageSize(resolved);
        if (!declared && ZRTypeInfoIsForeign(resolved.type)) {
            // Room for C's default promotion of an extra argument, done in place below.
            const ZRForeignTypeDescriptor* own = ZRForeignTypeInfoGetDescriptor(resolved.type);
            if (own->promotedType != nullptr && own->promotedType != kZRNullTypeInfo)
                size = std::max(size, ZRForeignTypeInfoGetDescriptor(own->promotedType)->size);
        }
        if (!invocation.Carve(size, &slot->storage))
            return false;
        ZRValueRef value = mode == kZRHandlerTypeFieldModeOut ? nullptr : arguments[i];
        // A value of the parameter's own type conforms without asking.
        if (value != nullptr && declared && ZRValueGetTypeInfo(value) != parameterType &&
            !ZRTypeInfoConforms(ZRValueGetTypeInfo(value), parameterType))
            return ZRErrorIsPending() ? false : ArgumentTypeError(module, definition, i, parameterType, value);
        if (value != nullptr && declared && ZRTypeInfoIsHandler(resolved.type) &&
            ZRHandlerTypeInfoIsForeign(resolved.type) && !CallableAs(value, resolved.type))
            return ArgumentTypeError(module, definition, i, parameterType, value);
        if (!Export(*slot, parameterType, resolved, value,
                    handed != nullptr && handed[i] && value != nullptr ? &arguments[i] : nullptr))
            return false;
        ffi_type* layout = LayoutOf(resolved);
        if (!declared && slot->descriptor != nullptr && slot->descriptor->promote != nullptr &&
            slot->descriptor->promotedType != nullptr && slot->descriptor->promotedType != kZRNullTypeInfo) {
            // C's default promotions: the storage was carved with room for the wider type.
            slot->descriptor->promote(slot->storage);
            layout = static_cast<ffi_type*>(ZRForeignTypeInfoGetLayoutType(slot->descriptor->promotedType));
            slot->descriptor = ZRForeignTypeInfoGetDescriptor(slot->descriptor->promotedType);
        }
        invocation.m_layouts[i] = layout;
        if (mode == kZRHandlerTypeFieldModeIn) {
            invocation.m_arguments[i] = slot->storage;
        } else {
            void* cell = nullptr;
            if (!invocation.Carve(sizeof(void*), &cell))
                return false;
            *static_cast<void**>(cell) = slot->storage;
            invocation.m_arguments[i] = cell;
            invocation.m_layouts[i] = &ffi_type_pointer;
        }
    }

    ZRTypeInfoRef returnType = ZRHandlerTypeInfoGetReturnType(type);
    ZRResolvedTypeInfo& resolvedReturn = invocation.m_resultSlot.resolved;
    if (!ZRTypeInfoResolve(returnType, &resolvedReturn))
        return false;
    bool hasResult = resolvedReturn.type != kZRNullTypeInfo;
    if (hasResult) {
        // libffi widens small integer results to a full register.
        uint64_t size = std::max<uint64_t>(StorageSize(resolvedReturn), sizeof(ffi_arg));
        if (!invocation.Carve(size, &invocation.m_resultSlot.storage))
            return false;
    }

    ZRScriptForeignBindingState* state = definition->state;
    if (state->kind == kZRScriptForeignBindingKindBuiltin) {
        state->shim(invocation.m_resultSlot.storage, invocation.m_arguments);
    } else {
        void* prepared;
        if (!ZRHandlerTypeInfoGetLayoutType(type, 0, &prepared))
            return false;
        auto* callInterface = static_cast<ffi_cif*>(prepared);
        ffi_cif variadicInterface;
        if (variadic) {
            if (ffi_prep_cif_var(&variadicInterface, FFI_DEFAULT_ABI, parameterCount, count, callInterface->rtype,
                                 invocation.m_layouts) != FFI_OK)
                return ZRErrorThrowGeneric(ZRSTR("unexpected libffi failure"));
            callInterface = &variadicInterface;
        }
        ffi_call(callInterface, reinterpret_cast<void (*)()>(state->function), invocation.m_resultSlot.storage,
                 invocation.m_arguments);
    }
    if (ZRErrorIsPending())
        return false;

    ZRAutoRef<ZRValueRef> result;
    if (hasResult) {
        // A foreign result owns its storage from here; a value result is the native's reference.
        const ZRForeignTypeDescriptor* descriptor = ForeignDescriptor(resolvedReturn.type);
        invocation.m_resultSlot.descriptor = descriptor;
        invocation.m_resultSlot.releaseValue = descriptor == nullptr;
        if (!Import(invocation.m_resultSlot, result.Out()))
            return false;
    } else {
        result.Reset(ZRValueRetain(kZRNull));
    }
    for (uint32_t i = 0; i < parameterCount; ++i) {
        if (ZRHandlerTypeInfoGetParameterMode(type, i) == kZRHandlerTypeFieldModeIn)
            continue;
        if (!Import(invocation.m_slots[i], &outValues[i])) {
            for (uint32_t j = 0; j < i; ++j) {
                ZRValueRelease(outValues[j]);
                outValues[j] = nullptr;
            }
            return false;
        }
    }
    *outResult = result.Take();
    return true;
}
