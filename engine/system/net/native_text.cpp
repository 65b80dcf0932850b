/*
 * Copies an engine string into a std::string; null gives empty.
 */
#include "system/native_text.h"

std::string ZRNativeText(ZRStringRef string)
{
    std::string text;
    if (string == nullptr)
        return text;
    // Sized first, because data() must already have room.
    text.resize(ZRStringGetLength(string));
    ZRStringGetNativeChars(string, ZRRange{0, uint32_t(text.size())}, text.data());
    return text;
}
