// The variables that version-1 externals work on, and the conversions between engine values and
// the native data the library asks for.
#include "externals_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "storage/value_utilities.h"
#include "syntax/interpreter.h"

namespace {

// Ten times the double epsilon, measured against the fraction itself and not scaled to the size of
// the number. From 16 upward neighbouring doubles lie at least 3.55e-15 apart, so there only
// exactly whole values count as whole.
constexpr double kFractionTolerance = 2.220446049250313e-15;

// A fixed set of six characters, so the result does not depend on the C locale, and chars with
// negative values need no cast as they would for isspace.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The options' octal rule: explicit, or the context's convertoctals when the bits are 0.
bool LeadingZeroIsOctal(uint32_t type)
{
    // 0x10000000 forces octal. Either pattern with 0x20000000 set forces decimal, whatever the
    // context says, and only 00 asks the context.
    uint32_t bits = type & 0x30000000u;
    if (bits == 0x10000000u)
        return true;
    return bits == 0 && ZRExternalCurrentContext().GetConvertOctals();
}

// Holds one counted reference to a value of its own, with no tie to a script variable. Detach is
// inherited and swaps the value for the empty string.
class ValueVariable : public ZRExternalVariable {
public:
    explicit ValueVariable(bool temporary) : m_temporary(temporary) {}
    ~ValueVariable() override { ZRValueRelease(m_value); }
    bool IsTemporary() const override { return m_temporary; }
    bool IsTransient() const override { return true; }
    ZRValueRef GetValueRef() override { return m_value; }
    bool SetValueRef(ZRValueRef value) override
    {
        ZRValueRef old = m_value;
        // The new value is retained before the old one is released, so setting the value already
        // held cannot free it in between.
        m_value = ZRValueRetain(value);
        ZRValueRelease(old);
        return true;
    }

private:
    bool m_temporary;
    // Starts with a counted reference like any later value, so SetValueRef and the destructor can
    // release it without a special case.
    ZRValueRef m_value = ZRValueRetain(kZREmptyString);
};

// Keeps no value of its own: reads and writes go through the container to the script's variable
// until Detach clears it. After that it reads as the empty string and ignores writes.
class ReferenceVariable : public ZRExternalVariable {
public:
    // Takes over the container's variable and keys.
    explicit ReferenceVariable(ZRContainer& container) { m_container.CopyFrom(container); }
    bool IsTemporary() const override { return false; }
    bool IsTransient() const override { return false; }
    ZRValueRef GetValueRef() override
    {
        // The reference is handed out without an extra count, so a caller that keeps it must
        // retain it, as ZRExternalValueFromNative does.
        return m_container.GetVariable() != nullptr ? m_container.GetValueRef() : kZREmptyString;
    }
    bool SetValueRef(ZRValueRef value) override
    {
        // A library may still write after its call has ended. The write is dropped and reported as
        // done, since there is no longer a target.
        if (m_container.GetVariable() == nullptr)
            return true;
        return m_container.StoreRaw(value);
    }
    void Detach() override { m_container.Clear(); }

private:
    ZRContainer m_container;
};

}  // namespace

// Falls back to one static context, built on first use, when no script context is active. Callers
// can therefore use the reference without a check, but the fallback is shared between them.
ZRExecContext& ZRExternalCurrentContext()
{
    static ZRExecContext s_default;
    return ZRactivecontext != nullptr ? *ZRactivecontext : s_default;
}

// Native text handed out through this variable dies with it, so a pointer from
// ZRExternalTextToNative must not be used after this.
ZRExternalVariable::~ZRExternalVariable()
{
    ZRMemoryDeallocate(m_nativeBuffer);
}

void ZRExternalVariable::Detach()
{
    SetValueRef(kZREmptyString);
}

// Takes ownership of a buffer that ZRMemoryDeallocate can free. Only one is held at a time: the
// previous buffer is freed first, so text obtained earlier through the same variable becomes
// invalid, and the buffer already held must not be passed in again.
void ZRExternalVariable::SetNativeBuffer(char* buffer)
{
    ZRMemoryDeallocate(m_nativeBuffer);
    m_nativeBuffer = buffer;
}

// Returns null when memory runs out. A null value is not an error and leaves the variable holding
// the empty string.
ZRExternalVariable* ZRExternalVariableCreateTemporary(ZRValueRef value)
{
    auto* variable = new (std::nothrow) ValueVariable(true);
    if (variable != nullptr && value != nullptr)
        variable->SetValueRef(value);
    return variable;
}

// Differs from the temporary kind only in what IsTemporary reports; storage and null handling are
// the same.
ZRExternalVariable* ZRExternalVariableCreateValue(ZRValueRef value)
{
    auto* variable = new (std::nothrow) ValueVariable(false);
    if (variable != nullptr && value != nullptr)
        variable->SetValueRef(value);
    return variable;
}

ZRExternalVariable* ZRExternalVariableCreateReference(ZRContainer& container)
{
    return new (std::nothrow) ReferenceVariable(container);
}

// Gives up the engine's own count on the variable, which the caller must not touch afterwards.
// With a count of 1 the object is deleted here; with 2 it survives, detached, for the library's
// remaining reference.
void ZRExternalVariableEndCall(ZRExternalVariable* variable)
{
    if (variable == nullptr)
        return;
    // What the library retained stays a valid, empty variable until it lets go.
    variable->m_engineOwned = false;
    // Detaching comes before the count drops, because the object may be gone afterwards, and
    // because a survivor must no longer reach the script's variable or keep its value alive.
    variable->Detach();
    if (--variable->m_refCount == 0)
        delete variable;
}

// --- Conversions.

ZRExternalError ZRExternalFormatReal(double value, uint32_t type, ZRStringRef* out)
{
    const char* format = nullptr;
    // Two bits of the type choose the format. For 0.1 they give "0.100000", "1.000000e-01" or
    // "0.1"; with neither bit set, format stays null and the context's own number format applies.
    switch (type & 0x0C000000u) {
    case 0x04000000u:
        format = "%f";
        break;
    case 0x08000000u:
        format = "%e";
        break;
    case 0x0C000000u:
        format = "%0.16g";
        break;
    default:
        break;
    }
    if (format == nullptr) {
        ZRExecContext& context = ZRExternalCurrentContext();
        // Formatting runs on a copy, so whatever FormatReal changes in the context does not reach
        // the one in use.
        ZRExecContext copy(context);
        if (!copy.FormatReal(value, out)) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        return kZRExternalErrorNone;
    }
    // The longest result is the largest negative double under %f: a sign, 309 digits, a point and
    // 6 decimals, 317 characters in all, which fits.
    char text[400];
    int length = std::snprintf(text, sizeof text, format, value);
    // The failure travels in the return code, so the engine's pending error is reset rather than
    // left for unrelated code to find.
    if (length < 0 || size_t(length) >= sizeof text || !ZRStringCreateWithNativeChars(text, uint32_t(length), out)) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// On success the caller owns one reference in out, whether the string is new or an existing one
// that was retained. An array is refused with out still null, while null and types without a case
// of their own become the empty string.
ZRExternalError ZRExternalValueToText(ZRValueRef value, uint32_t type, ZRStringRef* out)
{
    *out = nullptr;
    bool made = true;
    switch (value == nullptr ? kZRValueTypeCodeNull : ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
        *out = ZRRetain(kZREmptyString);
        break;
    case kZRValueTypeCodeBoolean:
        // Booleans are told apart by identity with kZRTrue, not by content.
        made = ZRStringCreateWithCString(value == kZRTrue ? "true" : "false", out);
        break;
    case kZRValueTypeCodeNumber:
        return ZRExternalFormatReal(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(value)), type, out);
    case kZRValueTypeCodeName:
        *out = ZRRetain(ZRNameGetString(static_cast<ZRNameRef>(value)));
        break;
    case kZRValueTypeCodeString:
        *out = ZRRetain(static_cast<ZRStringRef>(value));
        break;
    case kZRValueTypeCodeData: {
        auto data = static_cast<ZRDataRef>(value);
        // The bytes are taken as characters in the native encoding, with the explicit length, so a
        // zero byte does not end them.
        made = ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)),
                                             ZRDataGetLength(data), out);
        break;
    }
    case kZRValueTypeCodeArray:
        return kZRExternalErrorArray;
    default:
        *out = ZRRetain(kZREmptyString);
        break;
    }
    if (!made) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// The whole text must match: "1", "yes" or " true" with its blank are refused, and out is left
// unchanged then.
ZRExternalError ZRExternalTextToBoolean(ZRStringRef text, bool* out)
{
    if (ZRStringIsEqualToCString(text, "true", kZRStringOptionFolded)) {
        *out = true;
        return kZRExternalErrorNone;
    }
    if (ZRStringIsEqualToCString(text, "false", kZRStringOptionFolded)) {
        *out = false;
        return kZRExternalErrorNone;
    }
    return kZRExternalErrorNotABoolean;
}

// Kind 2 writes an int32_t, and any other kind is treated as unsigned. The magnitude is split into
// whole and fraction first and the sign applied last, so both signs round alike. An infinite value
// has no fraction and ends as out of range.
ZRExternalError ZRExternalNumberToInteger(double real, uint32_t type, void* out)
{
    bool isSigned = (type & 0x0F) == 2;
    double magnitude = std::fabs(real);
    double whole;
    double fraction = std::modf(magnitude, &whole);
    // A fraction just above 0 is dropped and one just below 1 carries upward: 2.9999999999999996
    // becomes 3, while 2.5 is refused.
    if (fraction >= kFractionTolerance) {
        if (fraction <= 1 - kFractionTolerance)
            return kZRExternalErrorNotAnInteger;
        whole += 1;
    }
    if (isSigned) {
        // The negative side reaches one further, to -2147483648. Negating in 64 bits keeps that
        // magnitude from overflowing before the value is narrowed.
        if (real < 0 ? whole > 2147483648.0 : whole > 2147483647.0)
            return kZRExternalErrorOutOfRange;
        *static_cast<int32_t*>(out) = int32_t(real < 0 ? -int64_t(whole) : int64_t(whole));
        return kZRExternalErrorNone;
    }
    // Any value below zero is refused, even one so small that it rounded to 0. Negative zero does
    // not compare below zero and passes as 0.
    if (real < 0 || whole > 4294967295.0)
        return kZRExternalErrorOutOfRange;
    *static_cast<uint32_t*>(out) = uint32_t(whole);
    return kZRExternalErrorNone;
}

namespace {

// Native characters of the text, NUL-terminated, in a string the caller owns.
bool NativeText(ZRStringRef text, std::string* out)
{
    char* chars;
    uint32_t count;
    if (!ZRStringConvertToNative(text, &chars, &count)) {
        ZRErrorReset();
        return false;
    }
    // The converted buffer is freed on both paths; without the catch, a failed copy would leak it
    // and let the exception escape to the callers.
    try {
        out->assign(chars, count);
    } catch (const std::bad_alloc&) {
        ZRMemoryDeallocate(chars);
        return false;
    }
    ZRMemoryDeallocate(chars);
    return true;
}

}  // namespace

// Reads blanks, one optional sign, an optional base prefix, digits, a decimal fraction made only
// of zeros, then blanks. " -0x1F " gives -31 for kind 2 and "12.00" gives 12, but "1e3" is not a
// number because the e ends the digits. The result is written only on success.
ZRExternalError ZRExternalTextToInteger(ZRStringRef text, uint32_t type, void* out)
{
    std::string chars;
    if (!NativeText(text, &chars))
        return kZRExternalErrorFailed;
    bool isSigned = (type & 0x0F) == 2;
    size_t at = 0, length = chars.size();
    while (at < length && IsSpace(chars[at]))
        ++at;
    if (at == length)
        return kZRExternalErrorNotANumber;
    bool negative = false;
    if (chars[at] == '+' || chars[at] == '-') {
        negative = chars[at] == '-';
        if (++at == length)
            return kZRExternalErrorNotANumber;
    }
    uint32_t base = 10;
    // Hexadecimal is tested before octal, so "0x10" is 16 under either octal setting. The sign has
    // already been consumed, so "-0x10" takes this path too.
    if (chars[at] == '0' && length - at >= 2 && (chars[at + 1] == 'x' || chars[at + 1] == 'X')) {
        base = 16;
        at += 2;
    } else if (chars[at] == '0' && LeadingZeroIsOctal(type)) {
        // The zero is skipped as a prefix, and a lone "0" still yields 0 because value starts
        // there. "010" is 8 here and 10 when the octal rule is off.
        base = 8;
        ++at;
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; at < length; ++at, ++digits) {
        char c = chars[at];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            break;
        // An 8 or 9 in octal text stops the loop and is then caught as trailing characters, so
        // "08" is not a number under the octal rule.
        if (digit >= base)
            break;
        value = value * base + digit;
        // Checking after each digit keeps value within 32 bits, so the next multiplication by at
        // most 16 cannot overflow the 64-bit variable, however long the text.
        if (value > 0xFFFFFFFFull)
            return kZRExternalErrorOutOfRange;
    }
    // Only zeros may follow the point: "5.0" is 5, while "5.5" is reported as not an integer
    // rather than not a number. A point with nothing on either side is refused.
    if (base == 10 && at < length && chars[at] == '.') {
        if (digits == 0 && at + 1 == length)
            return kZRExternalErrorNotANumber;
        for (++at; at < length && chars[at] >= '0' && chars[at] <= '9'; ++at)
            if (chars[at] != '0')
                return kZRExternalErrorNotAnInteger;
    }
    while (at < length && IsSpace(chars[at]))
        ++at;
    if (at != length)
        return kZRExternalErrorNotANumber;
    if (isSigned) {
        // The same limits as in ZRExternalNumberToInteger: 2147483648 is accepted only with a
        // minus sign.
        if (negative ? value > 2147483648ull : value > 2147483647ull)
            return kZRExternalErrorOutOfRange;
        *static_cast<int32_t*>(out) = int32_t(negative ? -int64_t(value) : int64_t(value));
        return kZRExternalErrorNone;
    }
    // The sign alone decides here, so even "-0" is out of range for an unsigned result.
    if (negative)
        return kZRExternalErrorOutOfRange;
    *static_cast<uint32_t*>(out) = uint32_t(value);
    return kZRExternalErrorNone;
}

// Hexadecimal and octal text goes through the integer reader and the rest through strtod, so "1e3"
// is 1000 here although ZRExternalTextToInteger refuses it.
ZRExternalError ZRExternalTextToReal(ZRStringRef text, uint32_t type, double* out)
{
    std::string chars;
    if (!NativeText(text, &chars))
        return kZRExternalErrorFailed;
    size_t at = 0, length = chars.size();
    while (at < length && IsSpace(chars[at]))
        ++at;
    if (at == length)
        return kZRExternalErrorNotANumber;
    bool negative = false;
    if (chars[at] == '+' || chars[at] == '-')
        negative = chars[at++] == '-';
    // The bounds check comes first because a lone sign leaves at equal to length; that text then
    // fails in strtod, which finds nothing to convert.
    if (at < length && chars[at] == '0' &&
        ((length - at >= 2 && (chars[at + 1] == 'x' || chars[at + 1] == 'X')) || LeadingZeroIsOctal(type))) {
        ZRAutoRef<ZRStringRef> rest;
        if (!ZRStringCreateWithNativeChars(chars.data() + at, uint32_t(length - at), rest.Out())) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        uint32_t value;
        // The kind is replaced by 3 while the other bits stay, so the octal choice still holds.
        // Reading unsigned and applying the sign afterwards covers the full 32 bits both ways:
        // "-0xFFFFFFFF" gives -4294967295. Larger values are out of range.
        ZRExternalError error = ZRExternalTextToInteger(rest.Get(), (type & ~0x0Fu) | 3, &value);
        if (error != kZRExternalErrorNone)
            return error;
        *out = negative ? -double(value) : double(value);
        return kZRExternalErrorNone;
    }
    // At most 383 characters after the leading blanks and sign take part in the conversion.
    std::string copy = chars.substr(at, 383);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str())
        return kZRExternalErrorNotANumber;
    // After the number only blanks may follow, so "12 " is accepted and "12px" is not.
    for (const char* rest = end; *rest != '\0'; ++rest)
        if (!IsSpace(*rest))
            return kZRExternalErrorNotANumber;
    *out = negative ? -value : value;
    return kZRExternalErrorNone;
}

// Kinds come in pairs: 5, 7 and 9 are records with a length, while 6, 8 and 10 are pointers to
// text that ends at a zero. For the pointer kinds value is the address of the pointer, not of the
// characters. The caller owns the string returned in out.
ZRExternalError ZRExternalTextFromNative(uint32_t type, const void* value, ZRStringRef* out)
{
    bool made = false;
    switch (type & 0xFF) {
    case 5: {
        auto* record = static_cast<const ZRExternalV1TextRecord*>(value);
        made = ZRStringCreateWithNativeChars(record->chars, record->length, out);
        break;
    }
    case 6: {
        const char* chars = *static_cast<const char* const*>(value);
        // A null pointer counts as empty text, not as a failure; the comma expression sets out and
        // yields true for made.
        made = chars != nullptr ? ZRStringCreateWithNativeChars(chars, uint32_t(std::strlen(chars)), out)
                                : (*out = ZRRetain(kZREmptyString), true);
        break;
    }
    case 7: {
        auto* record = static_cast<const ZRExternalV1TextRecord*>(value);
        made = ZRStringCreateWithBytes(record->chars, record->length, kZRStringEncodingUTF8, false, out);
        break;
    }
    case 8: {
        const char* chars = *static_cast<const char* const*>(value);
        made = chars != nullptr ? ZRStringCreateWithBytes(chars, std::strlen(chars), kZRStringEncodingUTF8, false, out)
                                : (*out = ZRRetain(kZREmptyString), true);
        break;
    }
    case 9: {
        auto* record = static_cast<const ZRExternalV1TextRecord*>(value);
        made = ZRStringCreateWithChars(reinterpret_cast<const char16_t*>(record->chars), record->length, out);
        break;
    }
    case 10: {
        const char16_t* units = *static_cast<const char16_t* const*>(value);
        made = units != nullptr ? ZRStringCreateWithWString(units, out) : (*out = ZRRetain(kZREmptyString), true);
        break;
    }
    case 22:
        // Kind 22 is a single character stored at value itself, with no pointer in between.
        made = ZRStringCreateWithNativeChars(static_cast<const char*>(value), 1, out);
        break;
    default:
        return kZRExternalErrorUnsupportedType;
    }
    if (!made) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    return kZRExternalErrorNone;
}

// Kinds 5 and 6 give their buffer to owner, which frees it on its next conversion or when
// destroyed. Without an owner, and for kinds 7 to 10 in either case, the pointer written to value
// is the only one left, and whoever receives it must free the buffer.
ZRExternalError ZRExternalTextToNative(ZRStringRef text, uint32_t type, void* value, ZRExternalVariable* owner)
{
    switch (type & 0xFF) {
    case 5:
    case 6: {
        char* chars;
        uint32_t count;
        if (!ZRStringNormalizeAndConvertToNative(text, &chars, &count)) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        // Kind 6 passes no length, so a zero inside the text would cut it short for the reader.
        // Kind 5 carries the count and may contain zeros.
        if ((type & 0xFF) == 6 && std::memchr(chars, 0, count) != nullptr) {
            ZRMemoryDeallocate(chars);
            return kZRExternalErrorNulInText;
        }
        // The owner's earlier buffer is freed only now, after the checks, so a refused conversion
        // leaves it intact.
        if (owner != nullptr)
            owner->SetNativeBuffer(chars);
        if ((type & 0xFF) == 5)
            *static_cast<ZRExternalV1TextRecord*>(value) = ZRExternalV1TextRecord{chars, count};
        else
            *static_cast<char**>(value) = chars;
        return kZRExternalErrorNone;
    }
    case 7:
    case 8: {
        char* bytes;
        size_t count;
        if (!ZRStringConvertToUTF8(text, &bytes, &count)) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        if ((type & 0xFF) == 7)
            *static_cast<ZRExternalV1TextRecord*>(value) = ZRExternalV1TextRecord{bytes, uint32_t(count)};
        else
            *static_cast<char**>(value) = bytes;
        return kZRExternalErrorNone;
    }
    case 9:
    case 10: {
        char16_t* units;
        uint32_t count;
        if (!ZRStringConvertToUnicode(text, &units, &count)) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        // The record's pointer type is char, but its length here counts 16-bit units, not bytes.
        if ((type & 0xFF) == 9)
            *static_cast<ZRExternalV1TextRecord*>(value) =
                ZRExternalV1TextRecord{reinterpret_cast<const char*>(units), count};
        else
            *static_cast<char16_t**>(value) = units;
        return kZRExternalErrorNone;
    }
    case 22: {
        char* chars;
        uint32_t count;
        if (!ZRStringConvertToNative(text, &chars, &count)) {
            ZRErrorReset();
            return kZRExternalErrorFailed;
        }
        *static_cast<char*>(value) = count > 0 ? chars[0] : '\0';
        // Only one character was copied out, so the buffer ends here and owner plays no part.
        // Empty text gives a zero character.
        ZRMemoryDeallocate(chars);
        return kZRExternalErrorNone;
    }
    default:
        return kZRExternalErrorUnsupportedType;
    }
}

// On success the caller owns one reference in out. For kind 0 value is itself a variable, and its
// current value is shared by retaining it; kinds not listed here are tried as text.
ZRExternalError ZRExternalValueFromNative(uint32_t type, const void* value, ZRValueRef* out)
{
    bool made = true;
    switch (type & 0xFF) {
    case 0:
        *out = ZRRetain(static_cast<ZRExternalVariable*>(const_cast<void*>(value))->GetValueRef());
        break;
    case 1:
        *out = ZRRetain(*static_cast<const uint8_t*>(value) != 0 ? kZRTrue : kZRFalse);
        break;
    case 2:
        made = ZRNumberCreateWithInteger(*static_cast<const int32_t*>(value), reinterpret_cast<ZRNumberRef*>(out));
        break;
    case 3:
        made = ZRNumberCreateWithUnsignedInteger(*static_cast<const uint32_t*>(value),
                                                 reinterpret_cast<ZRNumberRef*>(out));
        break;
    case 4:
        made = ZRNumberCreateWithReal(*static_cast<const double*>(value), reinterpret_cast<ZRNumberRef*>(out));
        break;
    default:
        return ZRExternalTextFromNative(type, value, reinterpret_cast<ZRStringRef*>(out));
    }
    if (!made) {
        ZRErrorReset();
        return kZRExternalErrorFailed;
    }
    // A variable may hold null; it is turned into the empty string so that success comes with a
    // usable value.
    if (*out == nullptr)
        *out = ZRRetain(kZREmptyString);
    return kZRExternalErrorNone;
}

// Values that already match the requested kind are converted directly, and everything else goes
// through text. A null value becomes empty text, so kind 1 reports not a boolean and kinds 2 to 4
// not a number.
ZRExternalError ZRExternalValueToNative(ZRValueRef current, uint32_t type, void* value, ZRExternalVariable* owner)
{
    uint32_t kind = type & 0xFF;
    if (kind == 0) {
        static_cast<ZRExternalVariable*>(value)->SetValueRef(current);
        return kZRExternalErrorNone;
    }
    // Refusing unknown kinds here lets the final switch hand everything past 4 to the text
    // conversion.
    if (kind > 10 && kind != 22)
        return kZRExternalErrorUnsupportedType;
    bool isNumber = current != nullptr && ZRValueGetTypeCode(current) == kZRValueTypeCodeNumber;
    if (kind == 1 && current != nullptr && ZRValueGetTypeCode(current) == kZRValueTypeCodeBoolean) {
        *static_cast<uint8_t*>(value) = current == kZRTrue ? 1 : 0;
        return kZRExternalErrorNone;
    }
    // Going through text would let the format bits interfere: 1234567 under %e becomes
    // "1.234567e+06", which the integer reader refuses.
    if ((kind == 2 || kind == 3) && isNumber)
        return ZRExternalNumberToInteger(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(current)), type, value);
    if (kind == 4 && isNumber) {
        *static_cast<double*>(value) = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(current));
        return kZRExternalErrorNone;
    }
    ZRAutoRef<ZRStringRef> text;
    ZRExternalError error = ZRExternalValueToText(current, type, text.Out());
    if (error != kZRExternalErrorNone)
        return error;
    switch (kind) {
    case 1: {
        // The answer goes through a local because the native boolean is one byte, and value is
        // written only on success.
        bool answer;
        error = ZRExternalTextToBoolean(text.Get(), &answer);
        if (error == kZRExternalErrorNone)
            *static_cast<uint8_t*>(value) = answer ? 1 : 0;
        return error;
    }
    case 2:
    case 3:
        return ZRExternalTextToInteger(text.Get(), type, value);
    case 4:
        return ZRExternalTextToReal(text.Get(), type, static_cast<double*>(value));
    default:
        return ZRExternalTextToNative(text.Get(), type, value, owner);
    }
}

// Puts a separate string for one native item in out; nothing is joined here. The format bits
// affect reals and numbers held by a variable, while plain integers are always printed in decimal.
ZRExternalError ZRExternalAppendText(uint32_t type, const void* value, ZRStringRef* out)
{
    switch (type & 0xFF) {
    case 0:
        return ZRExternalValueToText(static_cast<ZRExternalVariable*>(const_cast<void*>(value))->GetValueRef(), type,
                                     out);
    case 1:
        // A failed creation leaves the switch for the shared ending below, which resets the
        // pending error and reports the failure.
        if (!ZRStringCreateWithCString(*static_cast<const uint8_t*>(value) != 0 ? "true" : "false", out))
            break;
        return kZRExternalErrorNone;
    case 2:
        if (!ZRStringFormat(out, "%d", *static_cast<const int32_t*>(value)))
            break;
        return kZRExternalErrorNone;
    case 3:
        if (!ZRStringFormat(out, "%u", *static_cast<const uint32_t*>(value)))
            break;
        return kZRExternalErrorNone;
    case 4:
        return ZRExternalFormatReal(*static_cast<const double*>(value), type, out);
    default:
        return ZRExternalTextFromNative(type, value, out);
    }
    ZRErrorReset();
    return kZRExternalErrorFailed;
}

bool ZRExternalKeyFromNative(uint32_t options, const void* key, ZRNameRef* out, ZRExternalError* error)
{
    // The key arrives as the address of a character pointer, so either level may be null; both end
    // as no value once the kind is accepted.
    const char* text = key != nullptr ? *static_cast<const char* const*>(key) : nullptr;
    uint32_t kind = options & 0xFF;
    if (kind != 6 && kind != 8) {
        *error = kZRExternalErrorUnsupportedType;
        return false;
    }
    if (text == nullptr) {
        *error = kZRExternalErrorNoValue;
        return false;
    }
    // The string is needed only to make the name and is released on every exit. The name in out
    // belongs to the caller, and error is written only when the result is false.
    ZRAutoRef<ZRStringRef> string;
    bool made = kind == 6
                    ? ZRStringCreateWithNativeChars(text, uint32_t(std::strlen(text)), string.Out())
                    : ZRStringCreateWithBytes(text, std::strlen(text), kZRStringEncodingUTF8, false, string.Out());
    if (!made || !ZRNameCreate(string.Get(), out)) {
        ZRErrorReset();
        *error = kZRExternalErrorFailed;
        return false;
    }
    return true;
}

bool ZRExternalKeysCaseSensitive(uint32_t options)
{
    // The top two bits decide: 01 is case-sensitive, 10 and 11 are not, and 00 follows the current
    // context.
    switch (options & 0xC0000000u) {
    case 0x40000000u:
        return true;
    case 0x80000000u:
    case 0xC0000000u:
        return false;
    default:
        return ZRExternalCurrentContext().GetCaseSensitive();
    }
}
