// The values expressions produce: a small tagged record holding either a reference to a
// foundation value (types 1-7, owned by the exec value) or an unboxed scalar, point, rectangle or
// colour, so that numeric and geometric work does not allocate. Conversions between the kinds
// run against an execution context (exec/exec_context.h).
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "foundation/value.h"
#include "objects/color.h"
#include "objects/rectangle.h"

enum ZRExecValueType : uint32_t {
    kZRExecValueTypeNone = 0,
    kZRExecValueTypeValueRef = 1,
    kZRExecValueTypeBooleanRef = 2,
    kZRExecValueTypeStringRef = 3,
    kZRExecValueTypeNameRef = 4,
    kZRExecValueTypeDataRef = 5,
    kZRExecValueTypeArrayRef = 6,
    kZRExecValueTypeNumberRef = 7,
    kZRExecValueTypeUInt = 8,
    kZRExecValueTypeInt = 9,
    kZRExecValueTypeBool = 10,
    kZRExecValueTypeDouble = 11,
    kZRExecValueTypeFloat = 12,
    kZRExecValueTypeChar = 13,
    kZRExecValueTypePoint = 14,
    kZRExecValueTypeColor = 15,
    kZRExecValueTypeRectangle = 16,
};

// The highest type code.
constexpr uint32_t kZRExecValueTypeLast = kZRExecValueTypeRectangle;

struct ZRExecValue {
    union {
        ZRValueRef m_valueRef;  // types 1-7 (any of the handles below)
        ZRBooleanRef m_booleanRef;
        ZRStringRef m_stringRef;
        ZRNameRef m_nameRef;
        ZRDataRef m_dataRef;
        ZRArrayRef m_arrayRef;
        ZRNumberRef m_numberRef;
        uint32_t m_uint;
        int32_t m_int;
        bool m_bool;
        double m_double;
        float m_float;
        char m_char;  // one native (Windows-1252) character
        ZRPoint m_point;
        ZRColor m_color;
        ZRRectangle m_rectangle;
        uint64_t m_bits;
    };
    ZRExecValueType m_type;

    constexpr ZRExecValue() : m_bits(0), m_type(kZRExecValueTypeNone) {}
};

// True for the types whose payload is an owned value reference (1-7).
constexpr bool ZRExecValueTypeIsValueRef(ZRExecValueType type)
{
    return type >= kZRExecValueTypeValueRef && type <= kZRExecValueTypeNumberRef;
}
// True for the numeric types: unsigned, integer, real and float (not bool).
constexpr bool ZRExecValueTypeIsNumeric(ZRExecValueType type)
{
    return type == kZRExecValueTypeUInt || type == kZRExecValueTypeInt || type == kZRExecValueTypeDouble ||
           type == kZRExecValueTypeFloat;
}

// Takes over value (which may be null for none) and chooses the type from its kind: null 0,
// boolean 2, number 7, name 4, string 3, data 5, array 6, any other kind 1. The exec value must
// hold nothing owned.
void ZRExecValueSetWithValueRef(ZRExecValue& value, ZRValueRef reference);
// Releases an owned payload and resets the exec value to type 0 with no payload.
inline void ZRExecValueRelease(ZRExecValue& value)
{
    // Type 0 may hold the shared null value; an empty payload is a null pointer. Inline: an
    // unboxed number, the common case, only needs clearing.
    if (ZRExecValueTypeIsValueRef(value.m_type) || value.m_type == kZRExecValueTypeNone)
        ZRValueRelease(value.m_valueRef);
    value.m_bits = 0;
    value.m_type = kZRExecValueTypeNone;
}
// Makes to a copy of from, retaining an owned payload; to must hold nothing owned.
inline void ZRExecValueCopy(const ZRExecValue& from, ZRExecValue& to)
{
    to = from;
    if ((ZRExecValueTypeIsValueRef(from.m_type) || from.m_type == kZRExecValueTypeNone) && from.m_valueRef != nullptr)
        ZRValueRetain(from.m_valueRef);
}

// True for an exec value without content: none, or an empty string, name or data.
bool ZRExecValueIsEmpty(const ZRExecValue& value);

// Setters of the unboxed kinds; the exec value must hold nothing owned.
inline void ZRExecValueSetUInt(ZRExecValue& value, uint32_t number)
{
    value.m_bits = 0;
    value.m_uint = number;
    value.m_type = kZRExecValueTypeUInt;
}
inline void ZRExecValueSetInt(ZRExecValue& value, int32_t number)
{
    value.m_bits = 0;
    value.m_int = number;
    value.m_type = kZRExecValueTypeInt;
}
inline void ZRExecValueSetBool(ZRExecValue& value, bool flag)
{
    value.m_bits = 0;
    value.m_bool = flag;
    value.m_type = kZRExecValueTypeBool;
}
inline void ZRExecValueSetDouble(ZRExecValue& value, double number)
{
    value.m_double = number;
    value.m_type = kZRExecValueTypeDouble;
}
