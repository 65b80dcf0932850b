// Strings to and from bytes in the foundation's text encodings. Decoded text becomes native
// storage whenever every character has a native form; UTF-8 is decoded straight to native bytes
// and falls back to UTF-16 at the first character without one. Multi-byte units are read and
// written with memcpy, so byte buffers need no alignment, and nothing is read past the count:
// an odd byte of UTF-16 is ignored, and a partial last unit of UTF-32 reads as if zero bytes
// completed it.
#include "foundation/string_encoding.h"

#include <bit>
#include <cstring>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "foundation/value.h"
#include "native_charset_private.h"
#include "string_private.h"
#include "utf8_private.h"

namespace {

// Turns bytes into strings and strings into newly allocated bytes, with one switch on the encoding
// for each direction. A fixed byte order becomes a swap flag by comparison with the host's order,
// so the UTF-16 and UTF-32 helpers only know whether to swap. The convert functions return
// zero-terminated buffers that the caller must free, with counts that leave out the terminator.
// The data functions are wrappers over the byte functions, and the forms that release their input
// string or data do so only after success.
constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// Slack an immutable decoded buffer may keep rather than being resized.
constexpr size_t kKeptSlack = 64;
// Texts up to this length are encoded to UTF-8 into a worst-case buffer in one pass.
constexpr uint32_t kShortText = 64;

// The count is in units of T, not bytes, and callers add the one for a terminator themselves.
template <typename T>
bool AllocateUnits(size_t count, T** out)
{
    return ZRMemoryAllocate(count * sizeof(T), reinterpret_cast<void**>(out));
}

// The buffer is sized before the text is known: one byte per input byte for the native attempt,
// then two if that attempt fails. The string is released on each failure after its allocation.
bool DecodeUTF8(const uint8_t* bytes, size_t count, ZRStringRef* out)
{
    // Decoding never makes more units than there are bytes.
    if (count > kZRStringMaxLength && ZRUTF8Decode(bytes, count, nullptr, 0) / 2 > kZRStringMaxLength)
        return ZRErrorThrowOutOfMemory();
    // Input longer than the limit got past the measuring above because its characters fit, so room
    // for the limit is enough.
    uint32_t room = uint32_t(count < kZRStringMaxLength ? count : kZRStringMaxLength);
    ZRStringRecord* string;
    if (!ZRStringAllocate(room, 0, &string))
        return false;
    size_t length;
    size_t bufferBytes = size_t(room) + 1;
    // The native decoder is not told the room, so it runs only when the room equals the byte
    // count. Longer input goes to UTF-16, where the room is passed.
    if (count <= kZRStringMaxLength && ZRUTF8DecodeToNative(bytes, count, string->m_native, &length)) {
        string->m_length = uint32_t(length);
        string->m_native[length] = 0;
    } else {
        // A character without a native form: the text is UTF-16.
        bufferBytes = (size_t(room) + 1) * sizeof(char16_t);
        if (!ZRStringReplaceBuffer(string, bufferBytes)) {
            ZRValueRelease(string);
            return false;
        }
        string->m_flags |= kZRStringFlagUnicode;
        length = ZRUTF8Decode(bytes, count, string->m_units, size_t(room) * sizeof(char16_t)) / sizeof(char16_t);
        string->m_length = uint32_t(length);
        string->m_units[length] = 0;
    }
    // Input that yields no characters gives the shared empty string, so the allocated one is
    // dropped.
    if (length == 0) {
        ZRValueRelease(string);
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    // 200 bytes that decode to 100 native characters use 101 of 201 bytes; the slack of 100 is
    // over 64, so the buffer is shrunk. With 100 bytes and 50 characters the slack is 50 and
    // stays.
    size_t usedBytes = (length + 1) * (ZRStringRecordIsNative(string) ? 1 : sizeof(char16_t));
    if (bufferBytes - usedBytes > kKeptSlack && !ZRStringShrinkToFit(string)) {
        ZRValueRelease(string);
        return false;
    }
    *out = string;
    return true;
}

inline uint16_t Load16(const uint8_t* p, bool swap)
{
    uint16_t unit;
    std::memcpy(&unit, p, sizeof unit);
    // The shifts are done in int, and the cast drops the bits above 16: 0x1234 becomes 0x123412,
    // then 0x3412.
    return swap ? uint16_t(unit << 8 | unit >> 8) : unit;
}

inline uint32_t Load32(const uint8_t* p, bool swap)
{
    uint32_t unit;
    std::memcpy(&unit, p, sizeof unit);
    return swap ? __builtin_bswap32(unit) : unit;
}

bool DecodeUTF16(const uint8_t* bytes, size_t count, bool swap, ZRStringRef* out)
{
    // Five bytes give two units; the division drops the odd byte.
    size_t length = count / 2;
    if (length > kZRStringMaxLength)
        return ZRErrorThrowOutOfMemory();
    char16_t* units;
    if (!AllocateUnits(length + 1, &units))
        return false;
    for (size_t i = 0; i < length; ++i)
        units[i] = Load16(bytes + 2 * i, swap);
    // On success the new string takes the buffer over; on failure it is still ours to free.
    if (ZRStringCreateWithCharsAndRelease(units, uint32_t(length), out))
        return true;
    ZRMemoryDeallocate(units);
    return false;
}

// A last unit of fewer than four bytes is read with zero bytes in place of the missing ones, so
// no byte given is dropped.
bool DecodeUTF32(const uint8_t* bytes, size_t count, bool swap, ZRStringRef* out)
{
    // Rounded up so that a partial unit counts: 6 bytes make 2 values, the second read from 2
    // bytes and 2 zeros.
    size_t values = count / 4 + (count % 4 != 0 ? 1 : 0);
    if (values > kZRStringMaxLength)
        return ZRErrorThrowOutOfMemory();
    char16_t* units;
    // One value may become a surrogate pair, so the buffer allows two units for each.
    if (!AllocateUnits(2 * values + 1, &units))
        return false;
    size_t length = 0;
    for (size_t i = 0; i < values; ++i) {
        uint8_t last[4] = {};
        const uint8_t* unit = bytes + 4 * i;
        // True only for a partial last unit, which is copied out so that Load32 does not read past
        // the input.
        if (count - 4 * i < 4) {
            std::memcpy(last, unit, count - 4 * i);
            unit = last;
        }
        uint32_t value = Load32(unit, swap);
        if (value > 0x10FFFF)
            continue;  // no code point: dropped like malformed UTF-8
        length += ZRStringCodepointToSurrogates(value, units + length);
    }
    // The earlier check bounded the values, but pairs can make up to twice as many units, so the
    // result is checked again.
    if (length > kZRStringMaxLength) {
        ZRMemoryDeallocate(units);
        return ZRErrorThrowOutOfMemory();
    }
    if (ZRStringCreateWithCharsAndRelease(units, uint32_t(length), out))
        return true;
    ZRMemoryDeallocate(units);
    return false;
}

void Swap16(char16_t* units, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        units[i] = char16_t(units[i] << 8 | units[i] >> 8);
}

// Swaps the private copy in place, never the string's own units. The terminator needs no swap,
// being zero.
bool ToUnits(ZRStringRef string, bool swap, void** outBytes, size_t* outCount)
{
    char16_t* units;
    uint32_t count;
    if (!ZRStringConvertToUnicode(string, &units, &count))
        return false;
    if (swap)
        Swap16(units, count);
    *outBytes = units;
    *outCount = size_t(count) * sizeof(char16_t);
    return true;
}

bool ToUTF32(ZRStringRef string, bool swap, void** outBytes, size_t* outCount)
{
    uint32_t* units;
    uint32_t count;
    if (!ZRStringConvertToUTF32(string, &units, &count))
        return false;
    if (swap)
        for (uint32_t i = 0; i < count; ++i)
            units[i] = __builtin_bswap32(units[i]);
    *outBytes = units;
    *outCount = size_t(count) * sizeof(uint32_t);
    return true;
}

// UTF-8 of UTF-16 units into a new terminated buffer. A unit takes at most three bytes, so short
// texts skip the measuring pass.
bool EncodeUnits(const char16_t* units, uint32_t count, char** outBytes, size_t* outCount)
{
    size_t inputBytes = size_t(count) * sizeof(char16_t);
    // Up to 64 units reserve three bytes each, at most 192, and encode once. Longer texts are
    // measured first, with a null buffer, and get the exact size.
    size_t room = count > kShortText ? ZRUTF8Encode(units, inputBytes, nullptr, 0) : 3 * size_t(count);
    char* bytes;
    if (!AllocateUnits(room + 1, &bytes))
        return false;
    // A room of zero is also what the measuring call passes, so an empty text skips the encoder.
    size_t length = room != 0 ? ZRUTF8Encode(units, inputBytes, bytes, room) : 0;
    bytes[length] = 0;
    *outBytes = bytes;
    *outCount = length;
    return true;
}

}  // namespace

// The unnamed flag has no effect. UTF-16 and UTF-32 without a stated order are read in the host's
// order, and no byte order mark is looked for here.
bool ZRStringCreateWithBytes(const void* bytes, size_t count, ZRStringEncoding encoding, bool, ZRStringRef* out)
{
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    // Checked before the bytes are touched, so the pointer is not read when the count is zero.
    if (count == 0) {
        *out = ZRRetain(kZREmptyString);  // whatever the encoding
        return true;
    }
    switch (encoding) {
    case kZRStringEncodingASCII:
    case kZRStringEncodingNative:
        if (count > kZRStringMaxLength)
            return ZRErrorThrowOutOfMemory();
        return ZRStringCreateWithNativeChars(static_cast<const char*>(bytes), uint32_t(count), out);
    case kZRStringEncodingUTF8:
        return DecodeUTF8(data, count, out);
    case kZRStringEncodingUTF16LE:
        return DecodeUTF16(data, count, !kHostIsLittleEndian, out);
    case kZRStringEncodingUTF16BE:
        return DecodeUTF16(data, count, kHostIsLittleEndian, out);
    case kZRStringEncodingUTF16:
        return DecodeUTF16(data, count, false, out);
    case kZRStringEncodingUTF32LE:
        return DecodeUTF32(data, count, !kHostIsLittleEndian, out);
    case kZRStringEncodingUTF32BE:
        return DecodeUTF32(data, count, kHostIsLittleEndian, out);
    case kZRStringEncodingUTF32:
        return DecodeUTF32(data, count, false, out);
    }
    return false;
}

bool ZRStringCreateWithBytesAndRelease(void* bytes, size_t count, ZRStringEncoding encoding, bool flag,
                                       ZRStringRef* out)
{
    // These encodings hand the buffer itself to the string instead of copying it. An empty input
    // takes the general path below, which returns the empty string and frees the buffer.
    if ((encoding == kZRStringEncodingASCII || encoding == kZRStringEncodingNative) && count != 0) {
        if (count > kZRStringMaxLength)
            return ZRErrorThrowOutOfMemory();
        return ZRStringCreateWithNativeCharBufferAndRelease(static_cast<char*>(bytes), uint32_t(count),
                                                            uint32_t(count), out);
    }
    if (!ZRStringCreateWithBytes(bytes, count, encoding, flag, out))
        return false;
    // Reached only after the bytes were decoded into a string of its own; after a failed decode
    // the caller still owns them.
    ZRMemoryDeallocate(bytes);
    return true;
}

// The count is in bytes for all encodings. ASCII and native differ only in what happens to bytes
// from 0x80 up.
bool ZRStringConvertToBytes(ZRStringRef string, ZRStringEncoding encoding, bool, void** outBytes, size_t* outCount)
{
    char* chars;
    uint32_t count;
    switch (encoding) {
    case kZRStringEncodingASCII:
    case kZRStringEncodingNative:
        if (!(encoding == kZRStringEncodingASCII ? ZRStringConvertToAscii(string, &chars, &count)
                                                 : ZRStringConvertToNative(string, &chars, &count)))
            return false;
        *outBytes = chars;
        *outCount = count;
        return true;
    case kZRStringEncodingUTF8: {
        size_t length;
        if (!ZRStringConvertToUTF8(string, &chars, &length))
            return false;
        *outBytes = chars;
        *outCount = length;
        return true;
    }
    case kZRStringEncodingUTF16LE:
        return ToUnits(string, !kHostIsLittleEndian, outBytes, outCount);
    case kZRStringEncodingUTF16BE:
        return ToUnits(string, kHostIsLittleEndian, outBytes, outCount);
    case kZRStringEncodingUTF16:
        return ToUnits(string, false, outBytes, outCount);
    case kZRStringEncodingUTF32LE:
        return ToUTF32(string, !kHostIsLittleEndian, outBytes, outCount);
    case kZRStringEncodingUTF32BE:
        return ToUTF32(string, kHostIsLittleEndian, outBytes, outCount);
    case kZRStringEncodingUTF32:
        return ToUTF32(string, false, outBytes, outCount);
    }
    return false;
}

bool ZRStringDecode(ZRDataRef data, ZRStringEncoding encoding, bool flag, ZRStringRef* out)
{
    return ZRStringCreateWithBytes(ZRDataGetBytePtr(data), ZRDataGetLength(data), encoding, flag, out);
}

// The data is released only on success, so a caller can still use it, and must still release it,
// after a failure.
bool ZRStringDecodeAndRelease(ZRDataRef data, ZRStringEncoding encoding, bool flag, ZRStringRef* out)
{
    if (!ZRStringDecode(data, encoding, flag, out))
        return false;
    ZRValueRelease(data);
    return true;
}

bool ZRStringEncode(ZRStringRef string, ZRStringEncoding encoding, bool flag, ZRDataRef* out)
{
    void* bytes;
    size_t count;
    if (!ZRStringConvertToBytes(string, encoding, flag, &bytes, &count))
        return false;
    // A data value's length is 32 bits; UTF-32 of the longest strings does not fit.
    if (count > UINT32_MAX) {
        ZRMemoryDeallocate(bytes);
        return ZRErrorThrowOutOfMemory();
    }
    // The data value takes the buffer over on success. The count leaves out the terminator, so the
    // terminator is not part of the data's length.
    if (!ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), uint32_t(count), out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

bool ZRStringEncodeAndRelease(ZRStringRef string, ZRStringEncoding encoding, bool flag, ZRDataRef* out)
{
    if (!ZRStringEncode(string, encoding, flag, out))
        return false;
    ZRValueRelease(string);
    return true;
}

bool ZRStringConvertToAscii(ZRStringRef string, char** outChars, uint32_t* outCount)
{
    if (!ZRStringConvertToNative(string, outChars, outCount))
        return false;
    for (uint32_t i = 0; i < *outCount; ++i)
        if (uint8_t((*outChars)[i]) >= 0x80)
            (*outChars)[i] = '?';
    return true;
}

bool ZRStringConvertToNative(ZRStringRef string, char** outChars, uint32_t* outCount)
{
    ZRStringText text = ZRStringGetText(string);
    char* chars;
    // Each unit becomes one byte, so the text's length is also the output's length.
    if (!AllocateUnits(size_t(text.m_length) + 1, &chars))
        return false;
    // Copying one unit more than the length brings the terminator along, which relies on the
    // string's storage being terminated.
    if (text.m_native)
        std::memcpy(chars, text.m_chars, size_t(text.m_length) + 1);
    else
        ZRUnicodeCharsToNative(text.Units(), size_t(text.m_length) + 1, chars, '?');
    *outChars = chars;
    *outCount = text.m_length;
    return true;
}

bool ZRStringConvertToUnicode(ZRStringRef string, char16_t** outUnits, uint32_t* outCount)
{
    ZRStringText text = ZRStringGetText(string);
    char16_t* units;
    if (!AllocateUnits(size_t(text.m_length) + 1, &units))
        return false;
    // As in the native conversion, the extra unit is the terminator, so none is written
    // separately.
    if (text.m_native)
        ZRNativeCharsToUnicode(text.Native(), size_t(text.m_length) + 1, units);
    else
        std::memcpy(units, text.m_chars, (size_t(text.m_length) + 1) * sizeof(char16_t));
    *outUnits = units;
    *outCount = text.m_length;
    return true;
}

bool ZRStringConvertToUTF8(ZRStringRef string, char** outBytes, size_t* outCount)
{
    ZRStringText text = ZRStringGetText(string);
    if (!text.m_native)
        return EncodeUnits(text.Units(), text.m_length, outBytes, outCount);
    // A native character takes at most three bytes; short texts skip the measuring pass.
    bool measure = text.m_length > kShortText;
    // The native encoder is not told the room, so this size must be an upper bound: the measured
    // size, or three bytes for each character, which makes 193 with the terminator for 64
    // characters.
    size_t room = measure ? ZRUTF8EncodeNative(text.Native(), text.m_length, nullptr) : 3 * size_t(text.m_length);
    char* bytes;
    if (!AllocateUnits(room + 1, &bytes))
        return false;
    size_t length = ZRUTF8EncodeNative(text.Native(), text.m_length, bytes);
    bytes[length] = 0;
    *outBytes = bytes;
    *outCount = length;
    return true;
}

// The length is dropped, so a caller who relies on the terminator sees a text with an embedded
// zero end early.
bool ZRStringConvertToUTF8String(ZRStringRef string, char** outBytes)
{
    size_t count;
    return ZRStringConvertToUTF8(string, outBytes, &count);
}

bool ZRStringConvertToUTF32(ZRStringRef string, uint32_t** outUnits, uint32_t* outCount)
{
    ZRStringText text = ZRStringGetText(string);
    uint32_t* units;
    // Pairs only make the text shorter, so one value per unit is always enough room.
    if (!AllocateUnits(size_t(text.m_length) + 1, &units))
        return false;
    uint32_t count = 0;
    for (uint32_t i = 0; i < text.m_length; ++i) {
        uint32_t unit = ZRStringTextUnitAt(text, i);
        // Only UTF-16 text can hold pairs: 0xD83D followed by 0xDE00 becomes the single value
        // 0x1F600. A high surrogate before anything but a low one fails the conversion; one in
        // last place is copied as it is.
        if (!text.m_native && ZRUnicodeIsHighSurrogate(unit) && i + 1 < text.m_length) {
            char16_t low = text.Units()[i + 1];
            if (!ZRUnicodeIsLowSurrogate(low)) {
                ZRMemoryDeallocate(units);
                return false;
            }
            unit = ZRStringSurrogatesToCodepoint(char16_t(unit), low);
            // Steps over the low half, which the pair has already used.
            ++i;
        }
        units[count++] = unit;
    }
    units[count] = 0;
    // The count is below the length only if pairs were joined. Four units with one pair make 3
    // values, and the buffer shrinks to 16 bytes with the terminator.
    if (count < text.m_length) {
        void* shrunk;
        if (!ZRMemoryReallocate(units, (size_t(count) + 1) * sizeof(uint32_t), &shrunk)) {
            ZRMemoryDeallocate(units);
            return false;
        }
        units = static_cast<uint32_t*>(shrunk);
    }
    *outUnits = units;
    *outCount = count;
    return true;
}

bool ZRStringConvertToCString(ZRStringRef string, char** outChars)
{
    uint32_t count;
    return ZRStringConvertToNative(string, outChars, &count);
}

bool ZRStringConvertToWString(ZRStringRef string, char16_t** outUnits)
{
    uint32_t count;
    return ZRStringConvertToUnicode(string, outUnits, &count);
}

// Well-formed UTF-8 has no form for half a surrogate pair, so UTF-16 text is first copied with
// each unpaired half replaced by U+FFFD. Native text has no surrogates and is encoded directly.
bool ZRStringConvertToSysString(ZRStringRef string, char** outBytes, size_t* outCount)
{
    ZRStringText text = ZRStringGetText(string);
    if (text.m_native)
        return ZRStringConvertToUTF8(string, outBytes, outCount);
    char16_t* units;
    if (!AllocateUnits(size_t(text.m_length) + 1, &units))
        return false;
    for (uint32_t i = 0; i < text.m_length; ++i) {
        char16_t unit = text.Units()[i];
        // The next unit is looked at only if there is one, so a high surrogate in last place
        // counts as unpaired.
        bool pair = ZRUnicodeIsHighSurrogate(unit) && i + 1 < text.m_length &&
                    ZRUnicodeIsLowSurrogate(text.Units()[i + 1]);
        if (pair) {
            units[i] = unit;
            units[i + 1] = text.Units()[i + 1];
            ++i;
        } else {
            // One unit replaces one unit, so the length passed to the encoder stays that of the
            // text.
            units[i] = ZRUnicodeIsHighSurrogate(unit) || ZRUnicodeIsLowSurrogate(unit) ? char16_t(0xFFFD) : unit;
        }
    }
    bool encoded = EncodeUnits(units, text.m_length, outBytes, outCount);
    // The copy is temporary and is freed whether or not the encoding worked.
    ZRMemoryDeallocate(units);
    return encoded;
}

bool ZRStringNormalizeAndConvertToNative(ZRStringRef string, char** outChars, uint32_t* outCount)
{
    ZRStringText text = ZRStringGetText(string);
    if (text.m_native)
        return ZRStringConvertToNative(string, outChars, outCount);
    char16_t* normalized;
    uint32_t length;
    // Composing first lets a letter and its combining mark share one native byte where the
    // character set has it: "e" with U+0301 becomes U+00E9 instead of two units converted apart.
    if (!ZRUnicodeNormaliseNFC(text.Units(), text.m_length, &normalized, &length))
        return false;
    char* chars;
    if (!AllocateUnits(size_t(length) + 1, &chars)) {
        ZRMemoryDeallocate(normalized);
        return false;
    }
    ZRUnicodeCharsToNative(normalized, length, chars, '?');
    // Only the normalised units were converted, so the terminator is added by hand, unlike in
    // ZRStringConvertToNative.
    chars[length] = 0;
    ZRMemoryDeallocate(normalized);
    *outChars = chars;
    *outCount = length;
    return true;
}

bool ZRStringNormalizeAndConvertToCString(ZRStringRef string, char** outChars)
{
    uint32_t count;
    return ZRStringNormalizeAndConvertToNative(string, outChars, &count);
}
