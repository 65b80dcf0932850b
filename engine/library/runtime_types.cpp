// Strict type tests, the command line, and name-based UUIDs. A UUID is handled as its sixteen
// bytes in network order throughout, which is both what is hashed and what is printed.
#include "library/runtime_types.h"

#include <cstdio>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "runtime/engine.h"
#include "storage/digest.h"

namespace {

constexpr ZRScriptErrorCode kErrorArgumentZero = 862;
constexpr ZRScriptErrorCode kErrorBadNamespace = 787;

ZRValueTypeCode TypeOf(ZRValueRef value)
{
    return ZRValueGetTypeCode(value);
}

bool IsNumberOfKind(ZRValueRef value, bool integer)
{
    if (TypeOf(value) != kZRValueTypeCodeNumber)
        return false;
    ZRNumberRef number = static_cast<ZRNumberRef>(value);
    return integer ? ZRNumberIsInteger(number) : ZRNumberIsReal(number);
}

int HexDigit(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// The sixteen bytes of a UUID text; false for anything but 36 characters with "-" at 8, 13, 18
// and 23 and hexadecimal digits elsewhere.
bool ParseUuid(ZRStringRef text, uint8_t bytes[16])
{
    if (ZRStringGetLength(text) != 36)
        return false;
    uint32_t byte = 0;
    int high = -1;
    for (uint32_t index = 0; index < 36; index++) {
        const char16_t unit = ZRStringGetCharAtIndex(text, index);
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (unit != u'-')
                return false;
            continue;
        }
        const int digit = HexDigit(unit);
        if (digit < 0)
            return false;
        if (high < 0) {
            high = digit;
        } else {
            bytes[byte++] = uint8_t(high << 4 | digit);
            high = -1;
        }
    }
    return true;
}

bool FormatUuid(const uint8_t bytes[16], ZRStringRef* out)
{
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return ZRStringCreateWithNativeChars(text, 36, out);
}

}  // namespace

void ZRRuntimeEvalIsStrictlyNothing(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeNull;
}

void ZRRuntimeEvalIsNotStrictlyNothing(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyNothing(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyABoolean(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeBoolean;
}

void ZRRuntimeEvalIsNotStrictlyABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyABoolean(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAnInteger(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = IsNumberOfKind(value, true);
}

void ZRRuntimeEvalIsNotStrictlyAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAnInteger(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAReal(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = IsNumberOfKind(value, false);
}

void ZRRuntimeEvalIsNotStrictlyAReal(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAReal(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAString(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeString || TypeOf(value) == kZRValueTypeCodeName;
}

void ZRRuntimeEvalIsNotStrictlyAString(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAString(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyABinaryString(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeData;
}

void ZRRuntimeEvalIsNotStrictlyABinaryString(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyABinaryString(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAnArray(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeArray;
}

void ZRRuntimeEvalIsNotStrictlyAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAnArray(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalCommandName(ZRExecContext&, ZRStringRef& r)
{
    r = ZRRetain(ZRcommandname != nullptr ? ZRcommandname : kZREmptyString);
}

void ZRRuntimeEvalCommandArguments(ZRExecContext&, ZRArrayRef& r)
{
    r = ZRRetain(ZRcommandarguments != nullptr ? ZRcommandarguments : kZREmptyArray);
}

void ZRRuntimeEvalCommandArgumentsIndex(ZRExecContext& ctxt, uint32_t index, ZRStringRef& r)
{
    if (index == 0) {
        ctxt.ThrowError(kErrorArgumentZero);
        return;
    }
    ZRValueRef element = nullptr;
    if (ZRcommandarguments == nullptr || index > uint32_t(INT32_MAX) ||
        !ZRArrayFetchValueAtIndex(ZRcommandarguments, int32_t(index), &element)) {
        r = ZRRetain(kZREmptyString);
        return;
    }
    if (!ctxt.ConvertToString(element, &r))
        return;
}

void ZRRuntimeMakeNameBasedUuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, bool md5,
                                ZRStringRef& r)
{
    uint8_t bytes[16];
    if (!ParseUuid(nameSpace, bytes)) {
        ctxt.ThrowError(kErrorBadNamespace);
        return;
    }
    char* chars = nullptr;
    uint32_t count = 0;
    if (!ZRStringConvertToNative(name, &chars, &count)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    uint8_t digest[20];
    if (md5) {
        ZRMD5State state;
        ZRMD5Init(&state);
        ZRMD5Update(&state, bytes, 16);
        ZRMD5Update(&state, chars, int32_t(count));
        ZRMD5Final(&state, digest);
    } else {
        ZRSHA1State state;
        ZRSHA1Init(&state);
        ZRSHA1Update(&state, bytes, 16);
        ZRSHA1Update(&state, chars, count);
        ZRSHA1Final(&state, digest);
    }
    ZRMemoryDeallocate(chars);
    digest[6] = uint8_t((digest[6] & 0x0F) | (md5 ? 0x30 : 0x50));
    digest[8] = uint8_t((digest[8] & 0x3F) | 0x80);
    if (!FormatUuid(digest, &r)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRRuntimeEvalMD5Uuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, ZRStringRef& r)
{
    ZRRuntimeMakeNameBasedUuid(ctxt, nameSpace, name, true, r);
}

void ZRRuntimeEvalSHA1Uuid(ZRExecContext& ctxt, ZRStringRef nameSpace, ZRStringRef name, ZRStringRef& r)
{
    ZRRuntimeMakeNameBasedUuid(ctxt, nameSpace, name, false, r);
}
