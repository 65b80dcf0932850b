// The type info record. Its kind (ZRTypeInfoKind, or a builtin value kind 0-9) sits in bits 0-7
// of the header flags; the fields after the header depend on the kind. The libffi data of a
// handler type is made on the first request and lives as long as the type info; a foreign type's
// libffi layout type is made with it.
#pragma once
#include <ffi.h>

#include <cstdint>

#include "foundation/foreign.h"
#include "foundation/type_info.h"
#include "foundation/types.h"
#include "foundation/value.h"

constexpr uint32_t kZRTypeInfoFlagForeignHandler = 1u << 8;
constexpr uint32_t kZRTypeInfoFlagVariadic = 1u << 9;

// One field of a record type, one parameter of a handler type; hashed as their bytes, so the
// padding of a parameter stays zero.
struct ZRRecordTypeField {
    ZRNameRef m_name;      // retained
    ZRTypeInfoRef m_type;  // retained
};
struct ZRHandlerTypeParameter {
    ZRTypeInfoRef m_type;  // retained
    uint32_t m_mode;       // ZRHandlerTypeFieldMode
    uint32_t m_zero;
};

struct ZRTypeInfoRecord : __ZRTypeInfo {
    union {
        struct {
            ZRNameRef m_name;
            ZRTypeInfoRef m_target;  // alias target or named binding (null while unbound)
            // Named types only: every type info bound so far, and the index of the current one.
            // Not retained (a binding may lead back to its name); each value made under a binding
            // holds a reference to it instead (ZRTypeInfoAtBinding).
            ZRTypeInfoRef* m_bindings;
            uint32_t m_bindingCount;
            uint32_t m_binding;
        } m_named;
        struct {
            ZRTypeInfoRef m_base;
        } m_optional;
        struct {
            ZRValueCustomCallbacks m_callbacks;
            ZRTypeInfoRef m_base;
        } m_custom;
        struct {
            ZRNameRef m_domain;
            ZRStringRef m_message;
        } m_error;
        struct {
            ZRRecordTypeField* m_fields;
            uint32_t m_count;
        } m_record;
        struct {
            ZRHandlerTypeParameter* m_parameters;
            uint32_t m_count;
            ZRTypeInfoRef m_return;      // retained
            ffi_type** m_argumentTypes;  // null until the first request: the return type, then each parameter's
            ffi_cif* m_callInterface;    // null until the first request
        } m_handler;
        struct {
            ZRForeignTypeDescriptor m_descriptor;  // its layout points at a copy owned here
            ffi_type* m_layoutType;  // the code's own type for one code, else a structure owned here
        } m_foreign;
    };
};

inline uint32_t ZRTypeInfoKindOf(ZRTypeInfoRef type)
{
    return type->m_flags & 0xFFu;
}

inline ZRTypeInfoRecord* ZRTypeInfoRecordOf(ZRTypeInfoRef type)
{
    return static_cast<ZRTypeInfoRecord*>(type);
}

struct ZRValueKindOps;
// The value core installs these at its own start-up: errors make type infos before the type info
// module's step runs.
extern const ZRValueKindOps kZRTypeInfoKindOps;

// The builtin named type info of a value kind 0 to 9 (borrowed).
ZRTypeInfoRef ZRTypeInfoBuiltinNamed(ZRValueTypeCode kind);

// Follows a named type info to its binding; other type infos are returned as they are.
ZRTypeInfoRef ZRTypeInfoThroughNamed(ZRTypeInfoRef type);

// Custom and foreign values keep, in the low bits of their header flags, the index of the binding
// their named type had when they were made (0 for any other type), hold a reference to that
// binding's type info beside their own type, and run their operations through it, so that
// unbinding or rebinding the name while they live changes nothing for them.
constexpr uint32_t kZRTypeInfoBindingMask = (1u << 24) - 1;
// The binding index a value made now with type keeps. False, with the unbound error pending, for
// a named type without a binding.
bool ZRTypeInfoCurrentBinding(ZRTypeInfoRef type, uint32_t* binding);
// The type info whose operations a value of stored type made under binding runs through: a named
// type's binding of that index, any other type itself.
ZRTypeInfoRef ZRTypeInfoAtBinding(ZRTypeInfoRef type, uint32_t binding);

// Resolves type; when that fails, raises the unbound-type error for the named type on the way
// that has no binding (in place of the resolution's error).
bool ZRTypeInfoResolveOrThrowUnbound(ZRTypeInfoRef type, ZRResolvedTypeInfo* out);

// The libffi data of type infos (type_info_layout.cpp). MakeForeignLayout fills m_layoutType from
// the descriptor's codes; FreeLayout frees what either kind made.
bool ZRTypeInfoMakeForeignLayout(ZRTypeInfoRecord* type);
void ZRTypeInfoFreeLayout(ZRTypeInfoRecord* type);
