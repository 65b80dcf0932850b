// Value tests and conversions, and the integer keys of arrays.
#include "storage/value_utilities.h"

#include <cmath>
#include <cstring>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "objects/number_format.h"

namespace {

// Dispatches on a value's type code to test it or turn it into a string, and reads array keys as
// 32-bit integers. The key code is layered: the sequence test rests on the range scan, which asks
// for each key's integer. That integer comes from the number cached on the key's string or,
// failing that, from a strict parse whose result is then cached there. Conversions report failure
// by returning false and hand results back through out pointers.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

// Emptiness is about length, so a boolean or a number is not empty, even false or 0.
bool ZRValueIsEmpty(ZRValueRef value)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull: return true;
    case kZRValueTypeCodeName: return ZRNameIsEmpty(ZRNameRef(value));
    case kZRValueTypeCodeString: return ZRStringGetLength(ZRStringRef(value)) == 0;
    case kZRValueTypeCodeData: return ZRDataGetLength(ZRDataRef(value)) == 0;
    case kZRValueTypeCodeArray: return ZRArrayIsEmpty(ZRArrayRef(value));
    case kZRValueTypeCodeList: return ZRListIsEmpty(ZRListRef(value));
    default: return false;
    }
}

bool ZRValueIsArray(ZRValueRef value)
{
    return ZRValueGetTypeCode(value) == kZRValueTypeCodeArray;
}

// An array converts to the empty string whatever it holds, while a type without a case, such as a
// list, returns false and leaves out unset.
bool ZRValueCopyAsString(ZRValueRef value, ZRStringRef* out)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
    case kZRValueTypeCodeArray: *out = ZRRetain(kZREmptyString); return true;
    case kZRValueTypeCodeBoolean: *out = ZRRetain(value == kZRFalse ? kZRFalseString : kZRTrueString); return true;
    case kZRValueTypeCodeNumber: return ZRFormatReal(ZRNumberFetchAsReal(ZRNumberRef(value)), 0, 6, 0, out);
    case kZRValueTypeCodeName: *out = ZRRetain(ZRNameGetString(ZRNameRef(value))); return true;
    case kZRValueTypeCodeString: return ZRStringCopy(ZRStringRef(value), out);
    case kZRValueTypeCodeData:
        return ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(ZRDataGetBytePtr(ZRDataRef(value))),
                                             ZRDataGetLength(ZRDataRef(value)), out);
    default: return false;
    }
}

bool ZRStringToIntegerStrict(ZRStringRef string, int32_t* out)
{
    uint32_t length = ZRStringGetLength(string);
    if (length == 0) {
        *out = 0;
        return true;
    }
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    if (text == nullptr)
        return false;  // characters beyond the native set are no digits
    uint32_t at = 0;
    // Leading space is skipped but trailing space is not: " 12" gives 12, while "12 " fails in the
    // digit loop.
    while (at < length && IsSpace(text[at]))
        ++at;
    bool negative = at < length && text[at] == '-';
    if (at < length && (text[at] == '-' || text[at] == '+'))
        ++at;
    // Space or a sign alone is no number, unlike the empty string, which has already given 0.
    if (at == length)
        return false;
    int64_t magnitude = 0;
    for (; at < length; ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        magnitude = magnitude * 10 + (text[at] - '0');
        // Clamping at 2147483648 in every round keeps the next multiplication well inside 64 bits,
        // while the loop goes on to check the remaining characters.
        if (magnitude > int64_t(INT32_MAX) + 1)
            magnitude = int64_t(INT32_MAX) + 1;
    }
    // The clamp is one above INT32_MAX so that "-2147483648" survives exactly; the positive side
    // is cut here, so "99999999999" gives 2147483647.
    int64_t value = negative ? -magnitude : magnitude;
    *out = int32_t(value > INT32_MAX ? INT32_MAX : value);
    return true;
}

bool ZRNameToIntegerKey(ZRNameRef key, int32_t* out)
{
    ZRStringRef string = ZRNameGetString(key);
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    // "0" is an integer key but "01" is not, so it stays distinct from "1".
    if (length > 1 && text != nullptr && text[0] == '0')
        return false;
    double cached;
    if (ZRStringGetNumericValue(string, &cached)) {
        // Tested before the cast, since converting a non-finite or out-of-range double to int32_t
        // is undefined.
        if (!std::isfinite(cached) || std::fabs(cached) >= 2147483648.0)
            return false;
        *out = int32_t(cached);
        return true;
    }
    int32_t value;
    if (!ZRStringToIntegerStrict(string, &value))
        return false;
    ZRStringSetNumericValue(string, value);
    *out = value;
    return true;
}

// Fails for an empty array or at the first key that is no integer, leaving both outputs untouched.
bool ZRArrayGetIntegerKeyRange(ZRArrayRef array, int32_t* smallest, int32_t* largest)
{
    if (ZRArrayGetCount(array) == 0)
        return false;
    int32_t low = INT32_MAX, high = INT32_MIN;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        int32_t index;
        if (!ZRNameToIntegerKey(key, &index))
            return false;
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    *smallest = low;
    *largest = high;
    return true;
}

bool ZRArrayIsSequence(ZRArrayRef array)
{
    int32_t smallest, largest;
    // Keys 1, 2, 3 span 3 and count 3, so they pass; 1, 2, 4 span 4 with a count of 3 and fail. An
    // empty array is no sequence.
    return ZRArrayGetIntegerKeyRange(array, &smallest, &largest) && smallest == 1 &&
           int64_t(largest) - smallest + 1 == ZRArrayGetCount(array);
}

bool ZRArrayListKeys(ZRArrayRef array, char16_t delimiter, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> keys;
    if (!ZRStringCreateMutable(0, keys.Out()))
        return false;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef value;
    bool first = true;
    while (ZRArrayIterate(array, &iterator, &key, &value)) {
        // The delimiter goes before every key but the first, so none trails.
        if ((!first && !ZRStringAppendChar(keys.Get(), delimiter)) ||
            !ZRStringAppend(keys.Get(), ZRNameGetString(key)))
            return false;
        first = false;
    }
    // Success uses up the reference, so keys must then let go of it or it would be released twice.
    if (!ZRStringCopyAndRelease(keys.Get(), out))
        return false;
    (void)keys.Take();
    return true;
}
