// Helpers shared by the string tests: strings in a chosen storage from literals, and a string's
// text and storage flags read back for comparison.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "string_private.h"

// A native string of the bytes (Windows-1252).
inline ZRAutoRef<ZRStringRef> NativeString(std::string_view bytes)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(bytes.data(), uint32_t(bytes.size()), string.Out()));
    return string;
}

// A string in UTF-16 storage, whatever its units.
inline ZRAutoRef<ZRStringRef> UnicodeString(std::u16string_view units)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateUnicodeWithChars(units.data(), uint32_t(units.size()), string.Out()));
    return string;
}

// A string of the units, narrowed when it can be.
inline ZRAutoRef<ZRStringRef> CharsString(std::u16string_view units)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), string.Out()));
    return string;
}

inline ZRAutoRef<ZRStringRef> MutableString(std::string_view bytes)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateMutable(0, string.Out()));
    EXPECT_TRUE(ZRStringAppendNativeChars(string.Get(), bytes.data(), uint32_t(bytes.size())));
    return string;
}

// The text as UTF-16 units, read without changing the string's storage.
inline std::u16string UnitsOf(ZRStringRef string)
{
    std::u16string units(ZRStringGetLength(string), u'\0');
    ZRStringGetChars(string, {0, 0xFFFFFFFFu}, units.data());
    return units;
}

// The native bytes of a native string.
inline std::string BytesOf(ZRStringRef string)
{
    const char* chars = ZRStringGetNativeCharPtr(string);
    EXPECT_NE(chars, nullptr);
    return chars != nullptr ? std::string(chars, ZRStringGetLength(string)) : std::string();
}

// The flag bits of the record that holds the string's text.
inline uint32_t TextFlags(ZRStringRef string)
{
    return ZRStringResolved(string)->m_flags & 0xFF;
}

// Fails the test if the claims a UTF-16 string makes are false of its text.
inline void ExpectClaimsHold(ZRStringRef string)
{
    uint32_t flags = TextFlags(string);
    if ((flags & kZRStringFlagUnicode) == 0)
        return;
    std::u16string units = UnitsOf(string);
    bool pair = false, allNative = true;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            pair = true;
        ZRAutoRef<ZRStringRef> one = CharsString(std::u16string_view(&units[i], 1));
        if (!ZRStringIsNative(one.Get()))
            allNative = false;
    }
    if (flags & kZRStringFlagBasic) {
        EXPECT_FALSE(pair) << "claims basic";
    }
    if (flags & kZRStringFlagCanBeNative) {
        EXPECT_TRUE(allNative) << "claims can-be-native";
    }
    if (flags & kZRStringFlagTrivial) {
        EXPECT_FALSE(pair) << "claims trivial";
    }
}
