// A string's text as UTF-8 in a std::string, for the places that hand text to C++ and C libraries.
#pragma once

#include <string>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string_encoding.h"

// The UTF-8 text of the string; empty for null, and empty (nothing left pending) when memory runs out.
inline std::string ZRStringToUTF8StdString(ZRStringRef string)
{
    char* bytes = nullptr;
    size_t count = 0;
    if (string == nullptr || !ZRStringConvertToUTF8(string, &bytes, &count)) {
        ZRErrorReset();
        return std::string();
    }
    std::string text(bytes, count);
    ZRMemoryDeallocate(bytes);
    return text;
}
