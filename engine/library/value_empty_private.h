// The empty-value rule the library's tests share: no value, the null value, or an empty text,
// name or data. An empty array is not among them here; callers that count it say so.
#pragma once
#include "exec/exec_value.h"

inline bool ZRLibraryValueIsEmpty(ZRValueRef value)
{
    if (value == nullptr)
        return true;
    ZRExecValue held;
    held.m_valueRef = value;
    held.m_type = kZRExecValueTypeValueRef;
    return ZRExecValueIsEmpty(held);
}
