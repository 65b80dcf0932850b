// The handle types of the foundation's values and the small records shared by its interfaces.
// Every value record begins with the common header __ZRValue; each kind's handle points at a
// record derived from it, so any handle converts to ZRValueRef without a cast. The kinds' own
// fields live in private headers beside their .cpp files.
#pragma once
#include <cstddef>
#include <cstdint>

struct __ZRValue {
    uint32_t m_refCount;  // owners; a new value starts at 1
    uint32_t m_flags;     // bits 28-31 kind, bit 27 interned (not for names), 0-26 kind's own
};

struct __ZRBoolean : __ZRValue {};
struct __ZRNumber : __ZRValue {};
struct __ZRName : __ZRValue {};
struct __ZRString : __ZRValue {};
struct __ZRData : __ZRValue {};
struct __ZRArray : __ZRValue {};
struct __ZRList : __ZRValue {};
struct __ZRSet : __ZRValue {};
struct __ZRProperList : __ZRValue {};
struct __ZRCustomValue : __ZRValue {};
struct __ZRRecord : __ZRValue {};
struct __ZRHandler : __ZRValue {};
struct __ZRTypeInfo : __ZRValue {};
struct __ZRError : __ZRValue {};
struct __ZRForeignValue : __ZRValue {};

using ZRValueRef = __ZRValue*;
using ZRBooleanRef = __ZRBoolean*;
using ZRNumberRef = __ZRNumber*;
using ZRNameRef = __ZRName*;
using ZRStringRef = __ZRString*;
using ZRDataRef = __ZRData*;
using ZRArrayRef = __ZRArray*;
using ZRListRef = __ZRList*;
using ZRSetRef = __ZRSet*;
using ZRProperListRef = __ZRProperList*;
using ZRCustomValueRef = __ZRCustomValue*;
using ZRRecordRef = __ZRRecord*;
using ZRHandlerRef = __ZRHandler*;
using ZRTypeInfoRef = __ZRTypeInfo*;
using ZRErrorRef = __ZRError*;
using ZRForeignValueRef = __ZRForeignValue*;

enum ZRValueTypeCode : uint32_t {
    kZRValueTypeCodeNull = 0,
    kZRValueTypeCodeBoolean = 1,
    kZRValueTypeCodeNumber = 2,
    kZRValueTypeCodeName = 3,
    kZRValueTypeCodeString = 4,
    kZRValueTypeCodeData = 5,
    kZRValueTypeCodeArray = 6,
    kZRValueTypeCodeList = 7,
    kZRValueTypeCodeSet = 8,
    kZRValueTypeCodeProperList = 9,
    kZRValueTypeCodeCustom = 10,
    kZRValueTypeCodeRecord = 11,
    kZRValueTypeCodeHandler = 12,
    kZRValueTypeCodeTypeInfo = 13,
    kZRValueTypeCodeError = 14,
    kZRValueTypeCodeForeignValue = 15,
};

// A pointer and a count viewing a run of elements.
template <typename T>
struct ZRSpan {
    const T* m_data = nullptr;
    size_t m_count = 0;
    constexpr ZRSpan() = default;
    constexpr ZRSpan(const T* data, size_t count) : m_data(data), m_count(count) {}
};

// {offset, length} in code units (or bytes, or elements); clamped to the value before use, so a
// length of 0xFFFFFFFF reaches the end.
struct ZRRange {
    uint32_t offset;
    uint32_t length;
};

// Comparison options of strings and names.
enum ZRStringOptions : uint32_t {
    kZRStringOptionExact = 0,
    kZRStringOptionNormalized = 1,
    kZRStringOptionCaseless = 2,
    kZRStringOptionFolded = 3,
};
