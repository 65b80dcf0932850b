// The type info record. Its kind (ZRTypeInfoKind, or a builtin value kind 0-9) sits in bits 0-7
// of the header flags; the fields after the header depend on the kind.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "foundation/value.h"

constexpr uint32_t kZRTypeInfoFlagForeignHandler = 1u << 8;
constexpr uint32_t kZRTypeInfoFlagVariadic = 1u << 9;

struct ZRTypeInfoRecord : __ZRTypeInfo {
    union {
        struct {
            ZRNameRef m_name;
            ZRTypeInfoRef m_target;  // alias target or named binding (null while unbound)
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
