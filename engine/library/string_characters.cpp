// Character, case and length functions over the foundation's strings.
#include "library/string_characters.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"

namespace {

// Answers script functions that turn numbers into characters, bytes or code points and back,
// change case, measure length and tell text direction. Results leave through the out pointer or
// the reference r, while failures are reported through the context, so its status decides whether
// the result may be used. Foundation failures go through FailSilently; an argument too long for
// ByteToNum throws a script error instead. The context's Unicode setting decides whether NumToChar
// and CharToNum work with one byte or two.
constexpr ZRScriptErrorCode kErrorByteToNum = 667;

void FailSilently(ZRExecContext& ctxt)
{
    // The foundation's pending error is dropped, so the failure shows as the error status with no
    // error code thrown here.
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

void MapCase(ZRExecContext& ctxt, ZRStringRef text, bool upper, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> copy;
    // The case change works in place on a private copy, so the caller's text keeps its case. Each
    // step runs only if the one before succeeded, and Take gives the copy up to the call that
    // releases it.
    if (!ZRStringMutableCopy(text, copy.Out()) ||
        !(upper ? ZRStringUppercase(copy.Get(), nullptr) : ZRStringLowercase(copy.Get(), nullptr)) ||
        !ZRStringCopyAndRelease(copy.Take(), out))
        FailSilently(ctxt);
}

}  // namespace

void ZRStringsEvalLower(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    MapCase(ctxt, text, false, out);
}

void ZRStringsEvalUpper(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    MapCase(ctxt, text, true, out);
}

void ZRStringsEvalNumToChar(ZRExecContext& ctxt, uint32_t code, ZRValueRef* out)
{
    bool made;
    if (ctxt.GetUseUnicode()) {
        // Low byte first: 0x20AC becomes AC 20. Bits above the lowest sixteen are lost.
        const uint8_t bytes[2] = {uint8_t(code & 0xFF), uint8_t((code >> 8) & 0xFF)};
        ZRDataRef data;
        made = ZRDataCreateWithBytes(bytes, 2, &data);
        if (made)
            *out = data;
    } else {
        // Just the low byte counts, so 321 gives the same character as 65.
        const char native = char(code & 0xFF);
        ZRStringRef text;
        made = ZRStringCreateWithNativeChars(&native, 1, &text);
        if (made)
            *out = text;
    }
    if (!made)
        FailSilently(ctxt);
}

void ZRStringsEvalNumToNativeChar(ZRExecContext& ctxt, uint32_t code, ZRStringRef* out)
{
    // No wrapping here, unlike NumToChar: 256 gives '?'.
    const char native = code > 255 ? '?' : char(code);
    if (!ZRStringCreateWithNativeChars(&native, 1, out))
        FailSilently(ctxt);
}

void ZRStringsEvalNumToCodepoint(ZRExecContext& ctxt, uint32_t code, ZRStringRef* out)
{
    char16_t units[2];
    // Codes past the last code point become U+FFFD. 0x1F600 fills both units, D83D DE00.
    const uint32_t count = ZRStringCodepointToSurrogates(code > 0x10FFFF ? 0xFFFD : code, units);
    if (!ZRStringCreateWithChars(units, count, out))
        FailSilently(ctxt);
}

void ZRStringsEvalCharToNum(ZRExecContext& ctxt, ZRValueRef value, ZRValueRef* out)
{
    ZRAutoRef<ZRDataRef> data;
    if (!ctxt.ConvertToData(value, data.Out())) {
        FailSilently(ctxt);
        return;
    }
    const uint32_t length = ZRDataGetLength(data.Get());
    // Empty data answers the empty string rather than a number, which is why out is a general
    // value.
    if (length == 0) {
        *out = ZRRetain<ZRValueRef>(kZREmptyString);
        return;
    }
    const uint8_t* bytes = ZRDataGetBytePtr(data.Get());
    uint32_t code;
    // Reverses NumToChar: with Unicode set, AC 20 reads as 0x20AC, or 8364. Later bytes are
    // ignored.
    if (!ctxt.GetUseUnicode())
        code = bytes[0];
    else if (length < 2)
        code = 0xFFFFFFFF;  // no second byte to read: the all-ones answer, without reading past the data
    else
        code = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
    ZRNumberRef number;
    if (!ZRNumberCreateWithUnsignedInteger(code, &number)) {
        FailSilently(ctxt);
        return;
    }
    *out = number;
}

void ZRStringsEvalNativeCharToNum(ZRExecContext& ctxt, ZRStringRef text, uint32_t& r)
{
    r = 0;
    const uint32_t length = ZRStringGetLength(text);
    if (length == 0)
        return;
    // One character may take two units (a letter and its accent, a surrogate pair); its native
    // form is still one byte, '?' where the native set has none.
    ZRRange characters;
    if (!ZRStringUnmapGraphemeIndices(text, ZRRange{0, length}, &characters)) {
        FailSilently(ctxt);
        return;
    }
    if (characters.length > 1) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    uint32_t nativeLength = 0;
    const char* native = ZRStringGetNativeCharPtrAndLength(text, &nativeLength);
    if (native == nullptr || nativeLength != 1) {
        FailSilently(ctxt);
        return;
    }
    // Going through uint8_t makes byte 0xE9 give 233 even where char is signed.
    r = uint8_t(native[0]);
}

void ZRStringsEvalCodepointToNum(ZRExecContext& ctxt, ZRStringRef text, uint32_t& r)
{
    r = 0;
    const uint32_t length = ZRStringGetLength(text);
    if (length == 0)
        return;
    // A letter with a separate accent is two code points and fails here, though NativeCharToNum
    // counts it as one character.
    if (length == 1 || (length == 2 && ZRStringIsValidSurrogatePair(text, 0))) {
        r = ZRStringGetCodepointAtIndex(text, 0);
        return;
    }
    ctxt.SetStatus(kZRExecStatusError);
}

void ZRStringsEvalNumToByte(ZRExecContext& ctxt, int32_t code, ZRDataRef* out)
{
    // Wraps modulo 256: -1 gives 255 and 256 gives 0.
    const uint8_t byte = uint8_t(uint32_t(code) & 0xFF);
    if (!ZRDataCreateWithBytes(&byte, 1, out))
        FailSilently(ctxt);
}

void ZRStringsEvalByteToNum(ZRExecContext& ctxt, ZRStringRef bytes, int32_t& r)
{
    r = 0;
    const uint32_t length = ZRStringGetLength(bytes);
    if (length == 0)
        return;
    if (length > 1) {
        ctxt.ThrowError(kErrorByteToNum);
        return;
    }
    r = uint8_t(ZRStringGetNativeCharAtIndex(bytes, 0));
}

void ZRStringsEvalLength(ZRExecContext& ctxt, ZRStringRef text, int32_t& r)
{
    ZRRange chars;
    // Length counts characters as the reader sees them, not units: "e" followed by U+0301 is 1.
    if (!ZRStringUnmapGraphemeIndices(text, ZRRange{0, ZRStringGetLength(text)}, &chars)) {
        FailSilently(ctxt);
        r = 0;
        return;
    }
    r = int32_t(chars.length);
}

void ZRStringsEvalBidiDirection(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    if (!ZRStringCreateWithCString(ZRStringResolvesLeftToRight(text) ? "ltr" : "rtl", out))
        FailSilently(ctxt);
}
