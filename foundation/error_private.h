// The error record and its backtrace levels.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "value_private.h"

struct ZRErrorBacktraceLevel {
    ZRErrorBacktraceLevel* m_next;
    ZRValueRef m_target;  // retained
    uint32_t m_row;
    uint32_t m_column;
};

struct ZRErrorRecord : ZRTypedRecord<__ZRError> {  // m_typeInfo: the error type (retained)
    ZRStringRef m_message;                   // retained
    ZRArrayRef m_info;                       // retained, or null
    ZRErrorBacktraceLevel* m_backtrace;      // level 0 first
};
