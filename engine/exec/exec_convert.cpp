// Conversions between exec values, value references and the engine's native types. The number
// rule reads a text's remembered number first and otherwise parses it, remembering the parsed
// real (never a rounded integer) on an immutable string, so cached and fresh reads agree. Integer
// targets round the real half away from zero, unsigned ones half up with negatives giving 0.
// Numeric work never allocates; only boxing and text results make values.
#include <cassert>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "objects/number_format.h"
#include "runtime/ui_context.h"

namespace {

// Converts between boxed value references, typed exec values and plain native types. Numeric reads
// of references go through ValueToNumeric, which leaves the context's status alone, so the public
// conversions call Fail themselves while the numeric Try forms just report the answer. Points,
// rectangles, colours and characters are read from a value's text. ConvertExecValue moves equal
// types, converts numbers directly, and otherwise boxes the value and unboxes it as the target
// type. It consumes its input, as do ExecValueToValueRef and ConvertValueRefToType.
bool IsNull(ZRValueRef value)
{
    return value == nullptr || ZRValueGetTypeCode(value) == kZRValueTypeCodeNull;
}

// A real to a signed integer: half away from zero; outside the 32-bit range, or NaN, gives
// INT_MIN, as the foundation's fetch does.
int32_t RealToInteger(double x)
{
    // Adding a half to the double just below it rounds up to 1 by itself.
    if (std::fabs(x) < 0.5)
        return 0;
    // The cast below cuts towards zero, so the half is added away from zero first: 2.5 becomes 3.0
    // and gives 3, -2.5 becomes -3.0 and gives -3.
    const double rounded = x < 0 ? x - 0.5 : x + 0.5;
    // Written as a negated range so that NaN, which fails both comparisons, lands here too. The
    // lower bound is one below INT32_MIN because the cast cuts the fraction: -2147483648.4 becomes
    // -2147483648.9 and still gives INT32_MIN.
    if (!(rounded > -2147483649.0 && rounded < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

// A real to an unsigned integer: half up; negatives and NaN give 0, too large gives UINT_MAX.
uint32_t RealToUnsigned(double x)
{
    // The negated test also catches NaN. Exactly 0.5 passes and gives 1.
    if (!(x >= 0.5))
        return 0;
    const double rounded = x + 0.5;
    // The limit is checked before the cast, since casting a double outside the target's range is
    // undefined.
    return rounded >= 4294967296.0 ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

// A number parsed out of a value, without making one: an integer when the value holds an integer
// number, else a real.
struct Numeric {
    // False by default, so a reader that stores just a real, as StringToNumeric does, need not
    // touch it.
    bool isInteger = false;
    int32_t integer = 0;
    double real = 0;

    double AsReal() const { return isInteger ? integer : real; }
    int32_t AsInteger() const { return isInteger ? integer : RealToInteger(real); }
    // A negative integer gives 0 and does not wrap, in line with RealToUnsigned.
    uint32_t AsUnsigned() const { return isInteger ? (integer < 0 ? 0 : uint32_t(integer)) : RealToUnsigned(real); }
};

bool StringToNumeric(ZRStringRef string, bool octal, Numeric* out)
{
    // Empty text counts as the number 0, not as a failure.
    if (ZRStringIsEmpty(string)) {
        out->real = 0;
        return true;
    }
    // The remembered number is the plain reading, which an octal reading may not share.
    if (!octal && ZRStringGetNumericValue(string, &out->real))
        return true;
    if (!ZRTypeConvertStringToReal(string, &out->real, octal))
        return false;
    // An octal reading depends on the context, so only the plain reading is remembered.
    if (!octal)
        ZRStringSetNumericValue(string, out->real);
    return true;
}

// The number rule. False, with nothing pending, when the value is no number.
bool ValueToNumeric(ZRValueRef value, bool octal, Numeric* out)
{
    // Null also reads as 0, but as an integer.
    if (IsNull(value)) {
        out->isInteger = true;
        out->integer = 0;
        return true;
    }
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = static_cast<ZRNumberRef>(value);
        out->isInteger = ZRNumberIsInteger(number);
        if (out->isInteger)
            out->integer = ZRNumberFetchAsInteger(number);
        else
            out->real = ZRNumberFetchAsReal(number);
        return true;
    }
    case kZRValueTypeCodeString:
        return StringToNumeric(static_cast<ZRStringRef>(value), octal, out);
    case kZRValueTypeCodeName:
        return StringToNumeric(ZRNameGetString(static_cast<ZRNameRef>(value)), octal, out);
    case kZRValueTypeCodeData: {
        ZRDataRef data = static_cast<ZRDataRef>(value);
        if (ZRDataGetLength(data) == 0) {
            out->real = 0;
            return true;
        }
        // The number read from data is not remembered, so its bytes are parsed on each call.
        return ZRTypeConvertDataToReal(data, &out->real, octal);
    }
    // Booleans, arrays and lists have no numeric reading, not even true as 1.
    default:
        return false;
    }
}

// The text of "true" or "false" in any case, as a boolean.
bool TextToBoolean(ZRStringRef text, ZRBooleanRef* out)
{
    bool flag;
    // Gives out one of the shared constants without retaining it; ConvertToBoolean adds the
    // reference.
    if (!ZRTypeConvertStringToBool(text, &flag))
        return false;
    *out = flag ? kZRTrue : kZRFalse;
    return true;
}

// Writes decimal integers joined by commas; returns the end.
char* WriteIntegers(char* p, char* end, const int32_t* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            *p++ = ',';
        // The result is not checked for lack of room, so the caller's buffer must fit all the
        // numbers and commas.
        p = std::to_chars(p, end, values[i]).ptr;
    }
    return p;
}

bool IntegersToString(const int32_t* values, int count, ZRStringRef* out)
{
    // Enough for the four integers of a rectangle: each takes at most 11 characters with its sign,
    // so with three commas the text is at most 47.
    char buffer[48];
    char* end = WriteIntegers(buffer, buffer + sizeof buffer, values, count);
    return ZRStringCreateWithNativeChars(buffer, static_cast<uint32_t>(end - buffer), out);
}

bool IsEmptyValue(ZRValueRef value)
{
    if (IsNull(value))
        return true;
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeString:
        return ZRStringIsEmpty(static_cast<ZRStringRef>(value));
    case kZRValueTypeCodeName:
        return ZRNameIsEmpty(static_cast<ZRNameRef>(value));
    case kZRValueTypeCodeData:
        return ZRDataIsEmpty(static_cast<ZRDataRef>(value));
    // Numbers, booleans and arrays are not empty here, even 0 or an array without elements.
    default:
        return false;
    }
}

// Turns edges into a position and size. Edges 10,20,10,50 give a height of 30 and a width of 0, or
// of 1 when minimumOne is set.
ZRRectangle RectangleFromEdges(int32_t left, int32_t top, int32_t right, int32_t bottom, bool minimumOne)
{
    const int32_t width = right - left, height = bottom - top;
    return ZRRectangle{static_cast<int16_t>(left), static_cast<int16_t>(top),
                       static_cast<uint16_t>(minimumOne && width <= 0 ? 1 : width),
                       static_cast<uint16_t>(minimumOne && height <= 0 ? 1 : height)};
}

}  // namespace

// --- Value references to engine types. Each internal step answers without touching the status;
// the public forms set it on failure.

bool ZRExecContext::ConvertToString(ZRValueRef value, ZRStringRef* out)
{
    // Null has a text, the empty one, so it does not fail. On success the caller owns a reference
    // to the result.
    if (IsNull(value)) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    bool ok = true;
    switch (ZRValueGetTypeCode(value)) {
    // An array gives empty text and no failure, which ConvertToArray relies on for its own
    // non-strict rule on values with a text.
    case kZRValueTypeCodeArray:
        *out = ZRRetain(kZREmptyString);
        break;
    case kZRValueTypeCodeBoolean:
        *out = ZRRetain(value == kZRTrue ? kZRTrueString : kZRFalseString);
        break;
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = static_cast<ZRNumberRef>(value);
        // Integers are written plainly, while reals follow the context's number format settings.
        if (ZRNumberIsInteger(number)) {
            const int32_t integer = ZRNumberFetchAsInteger(number);
            ok = FormatInteger(integer, out);
        } else {
            ok = FormatReal(ZRNumberFetchAsReal(number), out);
        }
        // Both formatters have already called Fail if needed, so this skips the shared ending.
        return ok;
    }
    case kZRValueTypeCodeName:
        *out = ZRRetain(ZRNameGetString(static_cast<ZRNameRef>(value)));
        break;
    case kZRValueTypeCodeString:
        // Copied and not just retained, because the source may be a mutable string that grows
        // later.
        ok = ZRStringCopy(static_cast<ZRStringRef>(value), out);
        break;
    case kZRValueTypeCodeData: {
        ZRDataRef data = static_cast<ZRDataRef>(value);
        ok = ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)),
                                           ZRDataGetLength(data), out);
        break;
    }
    case kZRValueTypeCodeList:
        ok = ZRListCopyAsString(static_cast<ZRListRef>(value), out);
        break;
    default:
        ok = false;
        break;
    }
    return ok || Fail();
}

// Goes through ConvertToString, then makes a separate mutable string for the caller, so changing
// it cannot affect the value or a shared constant.
bool ZRExecContext::ConvertToMutableString(ZRValueRef value, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertToString(value, string.Out()))
        return false;
    return ZRStringMutableCopy(string.Get(), out) || Fail();
}

bool ZRExecContext::ConvertToBoolean(ZRValueRef value, ZRBooleanRef* out)
{
    // Unlike the text and number conversions, there is no default for null: it is not a boolean,
    // and neither is empty text unless TextToBoolean accepts it.
    if (IsNull(value))
        return Fail();
    bool ok = false;
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeBoolean:
        *out = ZRRetain(static_cast<ZRBooleanRef>(value));
        return true;
    case kZRValueTypeCodeString:
        ok = TextToBoolean(static_cast<ZRStringRef>(value), out);
        break;
    case kZRValueTypeCodeName:
        ok = TextToBoolean(ZRNameGetString(static_cast<ZRNameRef>(value)), out);
        break;
    case kZRValueTypeCodeData: {
        ZRAutoRef<ZRStringRef> text;
        ZRDataRef data = static_cast<ZRDataRef>(value);
        ok = ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)),
                                           ZRDataGetLength(data), text.Out()) &&
             TextToBoolean(text.Get(), out);
        break;
    }
    default:
        break;
    }
    if (!ok)
        return Fail();
    // The text cases above leave a borrowed constant in out. The boolean case has retained its
    // value and returned already, so the caller gets exactly one reference either way.
    ZRValueRetain(*out);
    return true;
}

bool ZRExecContext::ConvertToBool(ZRValueRef value, bool* out)
{
    ZRAutoRef<ZRBooleanRef> boolean;
    if (!ConvertToBoolean(value, boolean.Out()))
        return false;
    *out = boolean.Get() == kZRTrue;
    return true;
}

// Names come back as they are and strings are made into names directly. A number that is an exact
// index skips the text step; null and the remaining kinds go through ConvertToString.
bool ZRExecContext::ConvertToName(ZRValueRef value, ZRNameRef* out)
{
    if (!IsNull(value)) {
        switch (ZRValueGetTypeCode(value)) {
        case kZRValueTypeCodeNumber: {
            ZRNumberRef number = static_cast<ZRNumberRef>(value);
            uint32_t index;
            if (ZRNumberStrictFetchAsIndex(number, &index)) {
                // The index may be held as a real, so it is fetched in the form the number has.
                const int32_t integer =
                    ZRNumberIsInteger(number) ? ZRNumberFetchAsInteger(number) : int32_t(ZRNumberFetchAsReal(number));
                return ZRNameCreateWithIndex(integer, out) || Fail();
            }
            break;
        }
        case kZRValueTypeCodeName:
            *out = ZRRetain(static_cast<ZRNameRef>(value));
            return true;
        case kZRValueTypeCodeString:
            return ZRNameCreate(static_cast<ZRStringRef>(value), out) || Fail();
        default:
            break;
        }
    }
    ZRStringRef string;
    if (!ConvertToString(value, &string))
        return false;
    // On success the string's reference has been taken by the call. On failure it is still held
    // here, so it is released before Fail supplies the false result.
    return ZRNameCreateAndRelease(string, out) || (ZRValueRelease(string), Fail());
}

bool ZRExecContext::ConvertToData(ZRValueRef value, ZRDataRef* out)
{
    // Data is handed back with a new reference and no trip through text, so its bytes stay exactly
    // as they are.
    if (!IsNull(value) && ZRValueGetTypeCode(value) == kZRValueTypeCodeData) {
        *out = ZRRetain(static_cast<ZRDataRef>(value));
        return true;
    }
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertToString(value, string.Out()))
        return false;
    return ZRDataConvertStringToData(string.Get(), out) || Fail();
}

bool ZRExecContext::ConvertToArray(ZRValueRef value, ZRArrayRef* out, bool strict)
{
    // Tested before the strict rule, so null and empty text, names or data give the shared empty
    // array in both modes.
    if (IsEmptyValue(value)) {
        *out = ZRRetain(kZREmptyArray);
        return true;
    }
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray) {
        *out = ZRRetain(static_cast<ZRArrayRef>(value));
        return true;
    }
    // Strict callers accept only arrays and empty values. CoerceExecValueToRealOrArray asks for
    // this; ConvertValueRefToType does not.
    if (strict)
        return Fail();
    // Anything with a text converts to the empty array; the text itself is dropped.
    ZRAutoRef<ZRStringRef> text;
    // Run just to learn whether the value has a text at all; a kind without one fails here.
    if (!ConvertToString(value, text.Out()))
        return false;
    *out = ZRRetain(kZREmptyArray);
    return true;
}

bool ZRExecContext::ConvertToNumber(ZRValueRef value, ZRNumberRef* out)
{
    if (IsNull(value)) {
        *out = ZRRetain(kZRZero);
        return true;
    }
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeNumber) {
        *out = ZRRetain(static_cast<ZRNumberRef>(value));
        return true;
    }
    Numeric numeric;
    if (!ValueToNumeric(value, GetConvertOctals(), &numeric))
        return Fail();
    // Null and numbers have returned above, so what arrives here was parsed from text or data and
    // becomes a real number: "5" gives 5.0, not an integer.
    return ZRNumberCreateWithReal(numeric.AsReal(), out) || Fail();
}

// Rounds and does not cut: the text "2.5" gives 3 and "-2.5" gives -3. On failure out is not
// written.
bool ZRExecContext::ConvertToInteger(ZRValueRef value, int32_t* out)
{
    Numeric numeric;
    if (!ValueToNumeric(value, GetConvertOctals(), &numeric))
        return Fail();
    *out = numeric.AsInteger();
    return true;
}

// Negative values give 0 and do not fail, so "-3" succeeds with 0.
bool ZRExecContext::ConvertToUnsignedInteger(ZRValueRef value, uint32_t* out)
{
    Numeric numeric;
    if (!ValueToNumeric(value, GetConvertOctals(), &numeric))
        return Fail();
    *out = numeric.AsUnsigned();
    return true;
}

bool ZRExecContext::ConvertToReal(ZRValueRef value, double* out)
{
    Numeric numeric;
    if (!ValueToNumeric(value, GetConvertOctals(), &numeric))
        return Fail();
    *out = numeric.AsReal();
    return true;
}

bool ZRExecContext::ConvertToChar(ZRValueRef value, char* out)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertToString(value, string.Out()))
        return false;
    // Exactly one character is needed, so empty text fails as well as longer text.
    if (ZRStringGetLength(string.Get()) != 1)
        return Fail();
    *out = ZRStringGetNativeCharAtIndex(string.Get(), 0);
    return true;
}

bool ZRExecContext::ConvertToPoint(ZRValueRef value, ZRPoint* out)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertToString(value, string.Out()))
        return false;
    // Parsed into locals first, so out is left alone when the text is no point.
    int16_t x, y;
    if (!ZRStringToPoint(string.Get(), &x, &y))
        return Fail();
    *out = ZRPoint{x, y};
    return true;
}

bool ZRExecContext::ConvertToRectangle(ZRValueRef value, ZRRectangle* out)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertToString(value, string.Out()))
        return false;
    int16_t left, top, right, bottom;
    if (!ZRStringToRectangle(string.Get(), &left, &top, &right, &bottom))
        return Fail();
    *out = RectangleFromEdges(left, top, right, bottom, true);
    return true;
}

bool ZRExecContext::ConvertToColor(ZRValueRef value, ZRColor* out)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertToString(value, string.Out()))
        return false;
    // Colour names and forms belong to the screen.
    ZRColor color;
    // Without a screen there is nothing to look the colour up with, so the conversion fails.
    if (ZRscreen == nullptr || !ZRscreen->LookupColor(string.Get(), &color))
        return Fail();
    *out = color;
    return true;
}

// --- Type tests: the conversions, with a failure turned into an answer.

bool ZRExecContext::TryToConvertToUnsignedInteger(ZRValueRef value, bool* converted, uint32_t* out)
{
    // The answer is in converted and the return value is true in either case. ValueToNumeric does
    // not change the status, so nothing has to be saved; out is written only when the value is a
    // number.
    Numeric numeric;
    *converted = ValueToNumeric(value, GetConvertOctals(), &numeric);
    if (*converted)
        *out = numeric.AsUnsigned();
    return true;
}

bool ZRExecContext::TryToConvertToReal(ZRValueRef value, bool* converted, double* out)
{
    Numeric numeric;
    *converted = ValueToNumeric(value, GetConvertOctals(), &numeric);
    if (*converted)
        *out = numeric.AsReal();
    return true;
}

bool ZRExecContext::TryToConvertToPoint(ZRValueRef value, bool* converted, ZRPoint* out)
{
    // ConvertToPoint sets the error status when the text is no point. A test must not stop the
    // script, so the status from before is put back.
    const ZRExecStatus status = m_status;
    *converted = ConvertToPoint(value, out);
    SetStatus(status);
    return true;
}

bool ZRExecContext::TryToConvertToRectangle(ZRValueRef value, bool* converted, ZRRectangle* out)
{
    // Does not use ConvertToRectangle, because that widens to at least 1: the text "10,10,10,50"
    // is reported here with a width of 0. The status is restored, since ConvertToString may have
    // failed.
    const ZRExecStatus status = m_status;
    ZRAutoRef<ZRStringRef> string;
    int16_t left, top, right, bottom;
    *converted = ConvertToString(value, string.Out()) &&
                 ZRStringToRectangle(string.Get(), &left, &top, &right, &bottom);
    if (*converted)
        *out = RectangleFromEdges(left, top, right, bottom, false);
    SetStatus(status);
    return true;
}

bool ZRExecContext::TryToConvertToColor(ZRValueRef value, bool* converted, ZRColor* out)
{
    const ZRExecStatus status = m_status;
    *converted = ConvertToColor(value, out);
    SetStatus(status);
    return true;
}

// --- Text of numbers.

bool ZRExecContext::FormatReal(double value, ZRStringRef* out)
{
    return ZRFormatReal(value, m_numberFormatWidth, m_numberFormatTrailing, m_numberFormatForced, out) || Fail();
}

bool ZRExecContext::FormatInteger(int32_t value, ZRStringRef* out)
{
    if (!IntegersToString(&value, 1, out))
        return Fail();
    // Stores the number on the new text, so a later StringToNumeric finds it without parsing.
    ZRStringSetNumericValue(*out, value);
    return true;
}

bool ZRExecContext::FormatUnsignedInteger(uint32_t value, ZRStringRef* out)
{
    // An unsigned 32-bit value has at most 10 digits, so the result always fits.
    char buffer[16];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    if (!ZRStringCreateWithNativeChars(buffer, static_cast<uint32_t>(end - buffer), out))
        return Fail();
    ZRStringSetNumericValue(*out, value);
    return true;
}

bool ZRExecContext::FormatColor(const ZRColor& color, ZRStringRef* out)
{
    // Each channel is cut to its upper part, so 65535, 32768 and 0 are written as "255,128,0".
    const int32_t channels[3] = {color.red >> 8, color.green >> 8, color.blue >> 8};
    return IntegersToString(channels, 3, out) || Fail();
}

// --- Boxing and unboxing.

bool ZRExecContext::ExecValueToValueRef(ZRExecValue& value, ZRValueRef* out)
{
    // The payload is taken out and the caller's value emptied before any conversion, so it cannot
    // be released twice, whether boxing works or fails.
    const ZRExecValue input = value;
    value = ZRExecValue();
    bool ok = true;
    switch (input.m_type) {
    case kZRExecValueTypeNone:
        ZRValueRelease(input.m_valueRef);
        *out = ZRValueRetain(kZRNull);
        return true;
    // The reference itself moves to out, with no retain and no release.
    case kZRExecValueTypeValueRef:
    case kZRExecValueTypeBooleanRef:
    case kZRExecValueTypeStringRef:
    case kZRExecValueTypeNameRef:
    case kZRExecValueTypeDataRef:
    case kZRExecValueTypeArrayRef:
    case kZRExecValueTypeNumberRef:
        *out = input.m_valueRef;
        return true;
    case kZRExecValueTypeUInt:
        ok = ZRNumberCreateWithUnsignedInteger(input.m_uint, reinterpret_cast<ZRNumberRef*>(out));
        break;
    case kZRExecValueTypeInt:
        ok = ZRNumberCreateWithInteger(input.m_int, reinterpret_cast<ZRNumberRef*>(out));
        break;
    case kZRExecValueTypeBool:
        *out = ZRValueRetain(input.m_bool ? kZRTrue : kZRFalse);
        return true;
    case kZRExecValueTypeDouble:
        ok = ZRNumberCreateWithReal(input.m_double, reinterpret_cast<ZRNumberRef*>(out));
        break;
    case kZRExecValueTypeFloat:
        ok = ZRNumberCreateWithReal(input.m_float, reinterpret_cast<ZRNumberRef*>(out));
        break;
    case kZRExecValueTypeChar:
        ok = ZRStringCreateWithNativeChars(&input.m_char, 1, reinterpret_cast<ZRStringRef*>(out));
        break;
    case kZRExecValueTypePoint: {
        // Points are boxed as text, so x 3 and y 4 become "3,4", the form ConvertToPoint reads
        // back.
        const int32_t values[2] = {input.m_point.x, input.m_point.y};
        ok = IntegersToString(values, 2, reinterpret_cast<ZRStringRef*>(out));
        break;
    }
    case kZRExecValueTypeColor:
        // FormatColor calls Fail by itself, so its result is returned as it is.
        return FormatColor(input.m_color, reinterpret_cast<ZRStringRef*>(out));
    case kZRExecValueTypeRectangle: {
        const ZRRectangle& r = input.m_rectangle;
        // Written as edges, not as a size: position 10,20 with width 30 and height 40 gives
        // "10,20,40,60". RectangleFromEdges turns them back.
        const int32_t values[4] = {r.x, r.y, r.x + r.width, r.y + r.height};
        ok = IntegersToString(values, 4, reinterpret_cast<ZRStringRef*>(out));
        break;
    }
    default:
        std::abort();  // a type code beyond 16 can only be a programming error
    }
    return ok || Fail();
}

bool ZRExecContext::ConvertValueRefToType(ZRValueRef value, ZRExecValueType to, void* out)
{
    // The caller's reference passes straight to out, so this must come before the automatic
    // release below takes hold of it.
    if (to == kZRExecValueTypeValueRef) {
        *static_cast<ZRValueRef*>(out) = value;
        return true;
    }
    // This function owns its input and releases it on every path from here. The conversions below
    // therefore hand back a reference of their own or a plain copy.
    ZRAutoRef<ZRValueRef> input(value);
    switch (to) {
    case kZRExecValueTypeNone:
        return true;
    case kZRExecValueTypeBooleanRef:
        return ConvertToBoolean(value, static_cast<ZRBooleanRef*>(out));
    case kZRExecValueTypeStringRef:
        return ConvertToString(value, static_cast<ZRStringRef*>(out));
    case kZRExecValueTypeNameRef:
        return ConvertToName(value, static_cast<ZRNameRef*>(out));
    case kZRExecValueTypeDataRef:
        return ConvertToData(value, static_cast<ZRDataRef*>(out));
    case kZRExecValueTypeArrayRef:
        return ConvertToArray(value, static_cast<ZRArrayRef*>(out), false);
    case kZRExecValueTypeNumberRef:
        return ConvertToNumber(value, static_cast<ZRNumberRef*>(out));
    case kZRExecValueTypeUInt:
        return ConvertToUnsignedInteger(value, static_cast<uint32_t*>(out));
    case kZRExecValueTypeInt:
        return ConvertToInteger(value, static_cast<int32_t*>(out));
    case kZRExecValueTypeBool:
        // The constant true is answered at once; everything else, including the constant false,
        // takes the general route.
        if (value == kZRTrue) {
            *static_cast<bool*>(out) = true;
            return true;
        }
        return ConvertToBool(value, static_cast<bool*>(out));
    case kZRExecValueTypeDouble:
        return ConvertToReal(value, static_cast<double*>(out));
    case kZRExecValueTypeChar:
        return ConvertToChar(value, static_cast<char*>(out));
    case kZRExecValueTypePoint:
        return ConvertToPoint(value, static_cast<ZRPoint*>(out));
    case kZRExecValueTypeColor:
        return ConvertToColor(value, static_cast<ZRColor*>(out));
    case kZRExecValueTypeRectangle:
        return ConvertToRectangle(value, static_cast<ZRRectangle*>(out));
    default:
        std::abort();  // float is no unboxing target, and codes beyond 16 do not exist
    }
}

namespace {

// Stores a numeric payload of type from as the numeric type to.
void ConvertNumeric(const ZRExecValue& in, ZRExecValueType to, void* out)
{
    double real = 0;
    switch (in.m_type) {
    case kZRExecValueTypeUInt:
        // The value, not its bits: past the signed range it reads as a real there would.
        if (to == kZRExecValueTypeInt) {
            *static_cast<int32_t*>(out) = in.m_uint > INT32_MAX ? INT32_MIN : static_cast<int32_t>(in.m_uint);
            return;
        }
        real = in.m_uint;
        break;
    case kZRExecValueTypeInt:
        // A negative integer gives 0 here, the same answer RealToUnsigned would give.
        if (to == kZRExecValueTypeUInt) {
            *static_cast<uint32_t*>(out) = in.m_int < 0 ? 0 : static_cast<uint32_t>(in.m_int);
            return;
        }
        real = in.m_int;
        break;
    case kZRExecValueTypeDouble:
        real = in.m_double;
        break;
    default:
        real = in.m_float;
        break;
    }
    switch (to) {
    case kZRExecValueTypeUInt:
        *static_cast<uint32_t*>(out) = RealToUnsigned(real);
        break;
    case kZRExecValueTypeInt:
        *static_cast<int32_t*>(out) = RealToInteger(real);
        break;
    case kZRExecValueTypeDouble:
        *static_cast<double*>(out) = real;
        break;
    default:
        *static_cast<float*>(out) = static_cast<float>(real);
        break;
    }
}

void StoreNumeric(const Numeric& numeric, ZRExecValueType to, void* out)
{
    switch (to) {
    case kZRExecValueTypeUInt:
        *static_cast<uint32_t*>(out) = numeric.AsUnsigned();
        break;
    case kZRExecValueTypeInt:
        *static_cast<int32_t*>(out) = numeric.AsInteger();
        break;
    case kZRExecValueTypeDouble:
        *static_cast<double*>(out) = numeric.AsReal();
        break;
    default:
        *static_cast<float*>(out) = static_cast<float>(numeric.AsReal());
        break;
    }
}

// Moves the payload of value to out, typed by the value's own type.
void MovePayload(ZRExecValue& value, void* out)
{
    switch (value.m_type) {
    case kZRExecValueTypeNone:
        // An empty value has nothing to hand over, so out is not written.
        ZRValueRelease(value.m_valueRef);
        break;
    case kZRExecValueTypeUInt:
        *static_cast<uint32_t*>(out) = value.m_uint;
        break;
    case kZRExecValueTypeInt:
        *static_cast<int32_t*>(out) = value.m_int;
        break;
    case kZRExecValueTypeBool:
        *static_cast<bool*>(out) = value.m_bool;
        break;
    case kZRExecValueTypeDouble:
        *static_cast<double*>(out) = value.m_double;
        break;
    case kZRExecValueTypeFloat:
        *static_cast<float*>(out) = value.m_float;
        break;
    case kZRExecValueTypeChar:
        *static_cast<char*>(out) = value.m_char;
        break;
    case kZRExecValueTypePoint:
        *static_cast<ZRPoint*>(out) = value.m_point;
        break;
    case kZRExecValueTypeColor:
        *static_cast<ZRColor*>(out) = value.m_color;
        break;
    case kZRExecValueTypeRectangle:
        *static_cast<ZRRectangle*>(out) = value.m_rectangle;
        break;
    // The reference types share this case: the pointer moves and its ownership goes with it.
    default:
        *static_cast<ZRValueRef*>(out) = value.m_valueRef;
        break;
    }
    // Emptied after the move, so the caller's later release does not drop a reference that out now
    // holds.
    value = ZRExecValue();
}

}  // namespace

bool ZRExecContext::ConvertExecValue(ZRExecValue& value, ZRExecValueType to, void* out)
{
    const ZRExecValueType from = value.m_type;
    // Equal types need no conversion and cannot fail. This is also how float to float is settled,
    // before the boxing route.
    if (from == to) {
        MovePayload(value, out);
        return true;
    }
    // Numeric targets are tried first, as numbers, strings and names can reach them without a
    // boxed number being made.
    if (ZRExecValueTypeIsNumeric(to)) {
        if (ZRExecValueTypeIsNumeric(from)) {
            ConvertNumeric(value, to, out);
            value = ZRExecValue();
            return true;
        }
        if (from == kZRExecValueTypeStringRef || from == kZRExecValueTypeNameRef) {
            // Takes over the reference and empties the value, so the text is released once even if
            // it turns out to be no number.
            ZRAutoRef<ZRValueRef> text(value.m_valueRef);
            value = ZRExecValue();
            Numeric numeric;
            if (!ValueToNumeric(text.Get(), GetConvertOctals(), &numeric))
                return Fail();
            StoreNumeric(numeric, to, out);
            return true;
        }
    }
    // The remaining pairs meet in a boxed value. A point going to a string is boxed as "3,4" and
    // then read as text; a bool going to an integer is boxed as a boolean, which has no numeric
    // reading, and fails.
    ZRValueRef boxed;
    if (!ExecValueToValueRef(value, &boxed))
        return false;
    // Handled here because ConvertValueRefToType aborts on float. The boxed value is read as a
    // double and then narrowed.
    if (to == kZRExecValueTypeFloat) {
        double real = 0;
        ZRAutoRef<ZRValueRef> input(boxed);
        if (!ConvertToReal(boxed, &real))
            return false;
        *static_cast<float*>(out) = static_cast<float>(real);
        return true;
    }
    return ConvertValueRefToType(boxed, to, out);
}

// On success the value holds either a double or an array, so a caller has just two types to deal
// with. On failure the value no longer owns anything.
bool ZRExecContext::CoerceExecValueToRealOrArray(ZRExecValue& value)
{
    switch (value.m_type) {
    case kZRExecValueTypeNone:
        ZRExecValueRelease(value);
        ZRExecValueSetDouble(value, 0);
        return true;
    case kZRExecValueTypeArrayRef:
    case kZRExecValueTypeDouble:
        return true;
    case kZRExecValueTypeUInt:
    case kZRExecValueTypeInt:
    case kZRExecValueTypeFloat: {
        double real;
        // Written to a local first, because the value being read is also the one about to be
        // overwritten.
        ConvertNumeric(value, kZRExecValueTypeDouble, &real);
        ZRExecValueSetDouble(value, real);
        return true;
    }
    case kZRExecValueTypeValueRef:
    case kZRExecValueTypeBooleanRef:
    case kZRExecValueTypeStringRef:
    case kZRExecValueTypeNameRef:
    case kZRExecValueTypeDataRef:
    case kZRExecValueTypeNumberRef: {
        // The reference moves out of the value, which is emptied at once; it is then refilled only
        // on success.
        ZRAutoRef<ZRValueRef> input(value.m_valueRef);
        value = ZRExecValue();
        Numeric numeric;
        // The number rule goes first, so null and empty text become 0 and not an empty array.
        if (ValueToNumeric(input.Get(), GetConvertOctals(), &numeric)) {
            ZRExecValueSetDouble(value, numeric.AsReal());
            return true;
        }
        if (IsEmptyValue(input.Get()) || ZRValueGetTypeCode(input.Get()) == kZRValueTypeCodeArray) {
            ZRArrayRef array;
            if (!ConvertToArray(input.Get(), &array, true))
                return false;
            // ConvertToArray returned a reference of its own, which the value now owns; the one in
            // input is released on return.
            value.m_arrayRef = array;
            value.m_type = kZRExecValueTypeArrayRef;
            return true;
        }
        return Fail();
    }
    // Bools, characters, points, colours and rectangles have neither reading, so the value is
    // released and the coercion fails.
    default:
        ZRExecValueRelease(value);
        return Fail();
    }
}

// --- Array elements.

bool ZRExecContext::FetchElementAsBool(ZRArrayRef array, bool caseSensitive, ZRNameRef key, bool* out)
{
    ZRValueRef element;
    // A missing key is a failure, not an empty value. The element stays the array's own and is not
    // released here.
    if (!ZRArrayFetchValue(array, caseSensitive, key, &element))
        return Fail();
    return ConvertToBool(element, out);
}

bool ZRExecContext::FetchElementAsString(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRStringRef* out)
{
    ZRValueRef element;
    if (!ZRArrayFetchValue(array, caseSensitive, key, &element))
        return Fail();
    // The text comes with its own reference, which the caller must release, so it may outlive the
    // array.
    return ConvertToString(element, out);
}

bool ZRExecContext::FetchElementAsInteger(ZRArrayRef array, bool caseSensitive, ZRNameRef key, int32_t* out)
{
    ZRValueRef element;
    if (!ZRArrayFetchValue(array, caseSensitive, key, &element))
        return Fail();
    // Follows the number rule: an element holding "2.5" gives 3, an empty one gives 0, and one
    // holding an array fails.
    return ConvertToInteger(element, out);
}

bool ZRExecContext::FetchElementAsUnsignedInteger(ZRArrayRef array, bool caseSensitive, ZRNameRef key,
                                                  uint32_t* out)
{
    ZRValueRef element;
    if (!ZRArrayFetchValue(array, caseSensitive, key, &element))
        return Fail();
    // As with the signed form, but a negative element gives 0.
    return ConvertToUnsignedInteger(element, out);
}
