// Reading a string's UTF-16 units for a library that takes them as an array, without changing how
// the string is stored.
#pragma once
#include <string>

#include "foundation/string.h"

// The string's UTF-16 units. Native text is widened into *buffer rather than in place: the string
// may be a literal's constant or a variable's value, which stays native for its other holders.
// Null when the units of UTF-16 text cannot be had (memory ran out).
inline const char16_t* ZRStringGetUnitsKeepingStorage(ZRStringRef string, std::u16string* buffer)
{
    if (!ZRStringIsNative(string))
        return ZRStringGetCharPtr(string);
    const uint32_t count = ZRStringGetLength(string);
    buffer->resize(count);
    ZRStringGetChars(string, ZRRange{0, count}, buffer->data());
    return buffer->data();
}
