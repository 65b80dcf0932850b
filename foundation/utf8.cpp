// UTF-8 to and from UTF-16 and native text. Runs of ASCII move eight bytes at a time; the
// well-formedness test of a multi-byte sequence follows the table of valid second bytes per lead
// byte (E0 needs A0-BF, ED 80-9F, F0 90-BF, F4 80-8F, C0, C1 and F5-FF never lead).
#include <bit>
#include <cstring>

#include "native_charset_private.h"
#include "string_private.h"
#include "utf8_private.h"

namespace {

// Code points end at 0x10FFFF, so this value can't be mistaken for one. Each caller of DecodeOne
// tests for it before using the result.
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

inline bool IsContinuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the well-formed sequence at bytes[i] and its length, or kInvalid and 1.
inline uint32_t DecodeOne(const uint8_t* bytes, size_t count, size_t i, size_t* length)
{
    uint8_t lead = bytes[i];
    *length = 1;
    if (lead < 0x80)
        return lead;
    // At least 1, since callers pass i < count. Each branch checks left before it reads a later
    // byte, so a sequence cut off by the end of input is invalid and is not read past.
    size_t left = count - i;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !IsContinuation(bytes[i + 1]))
            return kInvalid;
        *length = 2;
        // C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
        return uint32_t(lead & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3)
            return kInvalid;
        uint8_t second = bytes[i + 1];
        // After E0, a second byte under A0 would encode a value below 0x800, which has a shorter
        // form; after ED, one above 9F would give a surrogate (ED A0 80 would be 0xD800).
        uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        if (second < low || second > high || !IsContinuation(bytes[i + 2]))
            return kInvalid;
        *length = 3;
        return uint32_t(lead & 0x0F) << 12 | uint32_t(second & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4)
            return kInvalid;
        uint8_t second = bytes[i + 1];
        // After F0, a second byte under 90 would give a value below 0x10000; after F4, one above
        // 8F would pass the last code point (F4 90 80 80 would be 0x110000).
        uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high || !IsContinuation(bytes[i + 2]) || !IsContinuation(bytes[i + 3]))
            return kInvalid;
        *length = 4;
        return uint32_t(lead & 0x07) << 18 | uint32_t(second & 0x3F) << 12 | uint32_t(bytes[i + 2] & 0x3F) << 6 |
               (bytes[i + 3] & 0x3F);
    }
    // Leads 80-C1 and F5-FF end here. Every failure leaves the length at 1, so the caller tries
    // again at the very next byte: E2 82 41 gives two invalid bytes, then the letter A.
    return kInvalid;
}

// How many of the eight bytes in word (in memory order) are ASCII before the first that is not.
inline size_t AsciiPrefix(uint64_t word)
{
    uint64_t high = word & 0x8080808080808080ull;
    if (high == 0)
        return 8;
    static_assert(std::endian::native == std::endian::little, "bytes in memory order are low bits first");
    // The lowest set bit is bit 7 of the first non-ASCII byte. For 61 62 C3 that is bit 23, and 23
    // / 8 = 2 ASCII bytes.
    return size_t(std::countr_zero(high)) / 8;
}

inline size_t EncodedLength(uint32_t codepoint)
{
    return codepoint < 0x80 ? 1 : codepoint < 0x800 ? 2 : codepoint < 0x10000 ? 3 : 4;
}

// The length must be EncodedLength of the same code point, and the caller has checked the room.
// U+20AC with length 3 becomes E2 82 AC.
inline void EncodeOne(uint32_t codepoint, size_t length, char* out)
{
    switch (length) {
    case 1:
        out[0] = char(codepoint);
        break;
    case 2:
        out[0] = char(0xC0 | codepoint >> 6);
        out[1] = char(0x80 | (codepoint & 0x3F));
        break;
    case 3:
        out[0] = char(0xE0 | codepoint >> 12);
        out[1] = char(0x80 | (codepoint >> 6 & 0x3F));
        out[2] = char(0x80 | (codepoint & 0x3F));
        break;
    default:
        out[0] = char(0xF0 | codepoint >> 18);
        out[1] = char(0x80 | (codepoint >> 12 & 0x3F));
        out[2] = char(0x80 | (codepoint >> 6 & 0x3F));
        out[3] = char(0x80 | (codepoint & 0x3F));
        break;
    }
}

}  // namespace

size_t ZRUTF8Decode(const uint8_t* bytes, size_t count, char16_t* out, size_t capacityBytes)
{
    size_t units = 0;
    // Rounds down, so an odd last byte of the buffer stays unused: 5 bytes hold 2 units.
    size_t capacity = capacityBytes / sizeof(char16_t);
    for (size_t i = 0; i < count;) {
        size_t length;
        uint32_t codepoint = DecodeOne(bytes, count, i, &length);
        // Advances before the validity test, as a skipped byte would otherwise be decoded again
        // without end.
        i += length;
        if (codepoint == kInvalid)
            continue;
        size_t needed = codepoint > 0xFFFF ? 2 : 1;
        if (out != nullptr) {
            // Stops at the first code point that doesn't fit, even if a later one would, so the
            // output is a prefix of the full text and a pair is never split.
            if (units + needed > capacity)
                break;
            ZRStringCodepointToSurrogates(codepoint, out + units);
        }
        units += needed;
    }
    return units * sizeof(char16_t);
}

size_t ZRUTF8DecodeEscapingBytes(const uint8_t* bytes, size_t count, char16_t* out)
{
    size_t units = 0;
    for (size_t i = 0; i < count;) {
        size_t length;
        uint32_t codepoint = DecodeOne(bytes, count, i, &length);
        if (codepoint == kInvalid)
            codepoint = kZRUTF8ByteEscapeBase + bytes[i];
        // Comes after the escape, which still needs bytes[i]: FF becomes 0xDCFF. As DecodeOne
        // refuses encoded surrogates, no well-formed sequence can produce the same lone unit.
        i += length;
        units += ZRStringCodepointToSurrogates(codepoint, out + units);
    }
    return units;
}

bool ZRUTF8DecodeToNative(const uint8_t* bytes, size_t count, char* out, size_t* outCount)
{
    size_t written = 0;
    size_t i = 0;
    while (i < count) {
        if (count - i >= 8) {
            // Eight bytes are stored at once (out has room: written never passes i); only the
            // ASCII ones before the first high bit count.
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            std::memcpy(out + written, &word, 8);
            size_t ascii = AsciiPrefix(word);
            written += ascii;
            i += ascii;
            if (ascii == 8)
                continue;
        }
        // Still in range: either fewer than eight bytes were left, or the prefix stopped short at
        // a non-ASCII byte.
        uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out[written++] = char(lead);
            ++i;
            continue;
        }
        // Latin-1 letters, the most frequent non-ASCII text, map without a lookup.
        if (lead == 0xC3 && i + 1 < count && IsContinuation(bytes[i + 1])) {
            out[written++] = char(0xC0 | (bytes[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        size_t length;
        uint32_t codepoint = DecodeOne(bytes, count, i, &length);
        i += length;
        if (codepoint == kInvalid)
            continue;
        uint8_t byte;
        // The range test must come first, since the cast would cut 0x10041 down to 0x41. On false,
        // out may hold a partial result and *outCount is not set.
        if (codepoint > 0xFFFF || !ZRUnicodeCharMapToNative(char16_t(codepoint), &byte))
            return false;
        out[written++] = char(byte);
    }
    *outCount = written;
    return true;
}

size_t ZRUTF8Encode(const char16_t* units, size_t inputBytes, char* out, size_t capacity)
{
    size_t count = inputBytes / sizeof(char16_t);
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t codepoint = units[i];
        // An unpaired surrogate falls through and is encoded by its own value: 0xD800 becomes ED
        // A0 80, which the decoders here don't accept back as a sequence.
        if (ZRUnicodeIsHighSurrogate(codepoint) && i + 1 < count && ZRUnicodeIsLowSurrogate(units[i + 1])) {
            codepoint = ZRStringSurrogatesToCodepoint(units[i], units[i + 1]);
            ++i;
        }
        size_t length = EncodedLength(codepoint);
        // Capacity, not out, selects measuring here, so a zero-sized buffer yields the full length
        // rather than 0.
        if (capacity != 0) {
            if (written + length > capacity)
                break;
            EncodeOne(codepoint, length, out + written);
        }
        written += length;
    }
    return written;
}

size_t ZRUTF8EncodeNative(const char* chars, size_t count, char* out)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(chars);
    size_t written = 0;
    size_t i = 0;
    while (i < count) {
        if (count - i >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            size_t ascii = AsciiPrefix(word);
            // Copies just the ASCII prefix; the bytes after it are read again in later rounds,
            // because a non-ASCII one has to be converted first.
            if (out != nullptr)
                std::memcpy(out + written, &word, ascii);
            written += ascii;
            i += ascii;
            if (ascii == 8)
                continue;
        }
        uint8_t byte = bytes[i++];
        if (byte < 0x80) {
            if (out != nullptr)
                out[written] = char(byte);
            ++written;
            continue;
        }
        char16_t unit = ZRNativeCharToUnicode(byte);
        // A single 16-bit unit takes at most three bytes. Measuring adds up the same lengths, so a
        // call with null out gives the exact size for a second call on the same input.
        size_t length = EncodedLength(unit);
        if (out != nullptr)
            EncodeOne(unit, length, out + written);
        written += length;
    }
    return written;
}
