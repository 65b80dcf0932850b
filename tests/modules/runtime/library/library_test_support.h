// Helpers shared by the standard library's tests: values from literals, a value's text for
// comparison, and the reason of the error a call left pending.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"

inline ZRAutoRef<ZRNumberRef> Integer(int32_t value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
    return number;
}

inline ZRAutoRef<ZRNumberRef> Real(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return number;
}

inline ZRAutoRef<ZRStringRef> Text(const std::string& utf8)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(reinterpret_cast<const uint8_t*>(utf8.data()), uint32_t(utf8.size()),
                                        kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

inline ZRAutoRef<ZRDataRef> Bytes(std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> copy(bytes);
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(copy.data(), uint32_t(copy.size()), data.Out()));
    return data;
}

inline std::vector<uint8_t> BytesOf(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    return std::vector<uint8_t>(bytes, bytes + ZRDataGetLength(data));
}

// An immutable list of the values (each borrowed).
inline ZRAutoRef<ZRProperListRef> ListOf(std::initializer_list<ZRValueRef> values)
{
    std::vector<ZRValueRef> copy(values);
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreate(copy.data(), uint32_t(copy.size()), list.Out()));
    return list;
}

inline std::string Utf8Of(ZRStringRef string)
{
    char* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToUTF8(string, &bytes, &count))
        return "<unconvertible>";
    std::string text(bytes, count);
    ZRMemoryDeallocate(bytes);
    return text;
}

// The value's description ("<null>" for none), as the foundation writes it.
inline std::string Describe(ZRValueRef value)
{
    if (value == nullptr)
        return "<nothing>";
    ZRAutoRef<ZRStringRef> text;
    if (!ZRValueCopyDescription(value, text.Out()))
        return "<undescribable>";
    return Utf8Of(text.Get());
}

// The message of the pending error, which is taken out; "" when none is pending.
inline std::string TakeError()
{
    ZRAutoRef<ZRErrorRef> error;
    if (!ZRErrorCatch(error.Out()))
        return "";
    return Utf8Of(ZRErrorGetMessage(error.Get()));
}
