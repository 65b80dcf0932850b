// The libffi data of type infos: the layout type of a foreign type, and the call interface of a
// handler type. Every ABI number a caller gives maps to the platform's default ABI, so a handler
// type prepares one call interface and hands it to every request.
#include <ffi.h>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foreign_private.h"
#include "memory_private.h"
#include "type_info_private.h"

namespace {

bool ThrowLibffiFailure()
{
    return ZRErrorThrowGeneric(ZRSTR("unexpected libffi failure"));
}

// The libffi argument types of a handler: the result's first, then each parameter's. A foreign
// type contributes its layout type (null when its codes name none), every other value a pointer.
bool MakeArgumentTypes(ZRTypeInfoRecord* handler, ffi_type*** out)
{
    uint32_t count = handler->m_handler.m_count;
    ffi_type** types;
    if (!ZRMemoryNewArray(count + 1, &types))
        return false;
    ZRResolvedTypeInfo resolved;
    if (!ZRTypeInfoResolveOrThrowUnbound(handler->m_handler.m_return, &resolved)) {
        ZRMemoryDeleteArray(types);
        return false;
    }
    if (resolved.namedType == kZRNullTypeInfo)
        types[0] = &ffi_type_void;
    else if (ZRTypeInfoIsForeign(resolved.type))
        types[0] = static_cast<ffi_type*>(ZRForeignTypeInfoGetLayoutType(resolved.type));
    else
        types[0] = &ffi_type_pointer;
    for (uint32_t i = 0; i < count; ++i) {
        const ZRHandlerTypeParameter& parameter = handler->m_handler.m_parameters[i];
        if (!ZRTypeInfoResolveOrThrowUnbound(parameter.m_type, &resolved)) {
            ZRMemoryDeleteArray(types);
            return false;
        }
        bool foreignIn = parameter.m_mode == kZRHandlerTypeFieldModeIn && ZRTypeInfoIsForeign(resolved.type);
        types[i + 1] = foreignIn ? static_cast<ffi_type*>(ZRForeignTypeInfoGetLayoutType(resolved.type))
                                 : &ffi_type_pointer;
    }
    *out = types;
    return true;
}

}  // namespace

bool ZRTypeInfoMakeForeignLayout(ZRTypeInfoRecord* type)
{
    const ZRForeignTypeDescriptor& descriptor = type->m_foreign.m_descriptor;
    uint32_t count = descriptor.layoutCount;
    if (count == 1) {
        type->m_foreign.m_layoutType = ZRForeignLayoutFfiType(descriptor.layout[0]);
        return true;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (ZRForeignLayoutFfiType(descriptor.layout[i]) == nullptr)
            return true;  // a code that names no type leaves the type without a layout
    // The structure and its element list, ended by null, in one block.
    void* block;
    if (!ZRMemoryNew(sizeof(ffi_type) + (size_t(count) + 1) * sizeof(ffi_type*), &block))
        return false;
    ffi_type* structure = static_cast<ffi_type*>(block);
    ffi_type** elements = reinterpret_cast<ffi_type**>(structure + 1);
    for (uint32_t i = 0; i < count; ++i)
        elements[i] = ZRForeignLayoutFfiType(descriptor.layout[i]);
    structure->type = FFI_TYPE_STRUCT;
    structure->elements = elements;
    // Lets libffi compute the size and alignment now; an empty structure keeps size 0.
    ffi_get_struct_offsets(FFI_DEFAULT_ABI, structure, nullptr);
    type->m_foreign.m_layoutType = structure;
    return true;
}

void ZRTypeInfoFreeLayout(ZRTypeInfoRecord* type)
{
    if (ZRTypeInfoKindOf(type) == kZRTypeInfoKindForeign) {
        if (type->m_foreign.m_descriptor.layoutCount != 1)
            ZRMemoryDelete(type->m_foreign.m_layoutType);
        return;
    }
    ZRMemoryDeleteArray(type->m_handler.m_argumentTypes);
    ZRMemoryDelete(type->m_handler.m_callInterface);
}

bool ZRHandlerTypeInfoGetLayoutType(ZRTypeInfoRef type, int32_t, void** outCallInterface)
{
    ZRTypeInfoRecord* handler = ZRTypeInfoRecordOf(ZRTypeInfoThroughNamed(type));
    if (handler->m_handler.m_callInterface != nullptr) {
        *outCallInterface = handler->m_handler.m_callInterface;
        return true;
    }
    if (handler->m_handler.m_argumentTypes == nullptr &&
        !MakeArgumentTypes(handler, &handler->m_handler.m_argumentTypes))
        return false;
    ffi_type** types = handler->m_handler.m_argumentTypes;
    for (uint32_t i = 0; i <= handler->m_handler.m_count; ++i)
        if (types[i] == nullptr)
            return ThrowLibffiFailure();
    ffi_cif* callInterface;
    if (!ZRMemoryNew(&callInterface))
        return false;
    if (ffi_prep_cif(callInterface, FFI_DEFAULT_ABI, handler->m_handler.m_count, types[0], types + 1) != FFI_OK) {
        ZRMemoryDelete(callInterface);
        return ThrowLibffiFailure();
    }
    handler->m_handler.m_callInterface = callInterface;
    *outCallInterface = callInterface;
    return true;
}
