// Base64 coding. Encoding sizes its buffer exactly before writing, so the output is made in one
// allocation; decoding reads the native text once into a buffer of at most three quarters of it.
#include "storage/base64.h"

#include <cstdint>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kLineLength = 72;

// The value of each byte in the alphabet, 64 for "=", 255 for every other byte.
struct DecodeTable {
    // Indexed by a byte cast to unsigned, so text bytes of 128 and above stay inside the table.
    uint8_t values[256];
    constexpr DecodeTable() : values()
    {
        for (uint8_t& value : values)
            value = 255;
        // Runs after the fill with 255, which would otherwise wipe these entries.
        for (uint8_t i = 0; i < 64; ++i)
            values[static_cast<uint8_t>(kAlphabet[i])] = i;
        values[uint8_t('=')] = 64;
    }
};
constexpr DecodeTable kDecode;

}  // namespace

// Encodes whole groups of three bytes, then pads the rest. Empty data gives an empty string.
bool ZRBase64Encode(ZRDataRef data, ZRStringRef* out)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint64_t count = ZRDataGetLength(data);
    const uint64_t characters = (count + 2) / 3 * 4;
    // Each full line of 72 characters gets a newline, the last one too: 54 bytes make 72
    // characters and a total of 73.
    const uint64_t total = characters + characters / kLineLength;
    // The length and the capacity of total + 1 are handed on as 32-bit numbers, so both must fit.
    if (total >= UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    char* text;
    if (!ZRMemoryAllocate(size_t(total) + 1, reinterpret_cast<void**>(&text)))
        return false;

    char* write = text;
    uint32_t onLine = 0;
    auto put = [&](char c) {
        *write++ = c;
        if (++onLine == kLineLength) {
            *write++ = '\n';
            onLine = 0;
        }
    };
    uint64_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        // At a group's start onLine is a multiple of 4. At 64 the group is written here; at 68 it
        // would fill the line, so it goes through put, which adds the newline and starts the count
        // again.
        if (onLine + 4 < kLineLength) {
            // The common case: the group does not reach the end of a line.
            write[0] = kAlphabet[group >> 18];
            write[1] = kAlphabet[(group >> 12) & 63];
            write[2] = kAlphabet[(group >> 6) & 63];
            write[3] = kAlphabet[group & 63];
            write += 4;
            onLine += 4;
            continue;
        }
        put(kAlphabet[group >> 18]);
        put(kAlphabet[(group >> 12) & 63]);
        put(kAlphabet[(group >> 6) & 63]);
        put(kAlphabet[group & 63]);
    }
    // One byte left gives two characters and "==", two give three and "=". The single byte 77
    // becomes 19 and 16, so "TQ==".
    if (const uint64_t rest = count - i; rest > 0) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        put(kAlphabet[group >> 18]);
        put(kAlphabet[(group >> 12) & 63]);
        put(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
        put('=');
    }
    // On success the string takes over the buffer; only after a failure is it still freed here.
    if (!ZRStringCreateWithNativeCharBufferAndRelease(text, uint32_t(write - text), uint32_t(total) + 1, out)) {
        ZRMemoryDeallocate(text);
        return false;
    }
    return true;
}

// Decodes up to the first "=" or the end of the text, skipping bytes outside the alphabet, line
// breaks among them, even within a group.
bool ZRBase64Decode(ZRStringRef string, ZRDataRef* out)
{
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    if (text == nullptr)
        return false;
    uint8_t* bytes;
    // Three bytes for each four characters, and 3 more to cover a last group that is incomplete.
    if (!ZRMemoryAllocate(size_t(length) / 4 * 3 + 3, reinterpret_cast<void**>(&bytes)))
        return false;

    uint8_t* write = bytes;
    uint32_t slots[4];
    uint32_t filled = 0;
    for (uint32_t i = 0;; ++i) {
        // The common case: four characters of the alphabet at a group's start.
        while (filled == 0 && length - i >= 4) {
            const uint32_t a = kDecode.values[uint8_t(text[i])], b = kDecode.values[uint8_t(text[i + 1])];
            const uint32_t c = kDecode.values[uint8_t(text[i + 2])], d = kDecode.values[uint8_t(text[i + 3])];
            // Values below 64 cannot set bit 6 or 7, while 64 and 255 do, so one test covers all
            // four characters.
            if ((a | b | c | d) >= 64)
                break;
            const uint32_t group = a << 18 | b << 12 | c << 6 | d;
            write[0] = uint8_t(group >> 16);
            write[1] = uint8_t(group >> 8);
            write[2] = uint8_t(group);
            write += 3;
            i += 4;
        }
        // The end of the text counts as "=", so unpadded input finishes the same way.
        const uint8_t value = i < length ? kDecode.values[uint8_t(text[i])] : 64;
        if (value == 255)
            continue;
        if (value < 64) {
            slots[filled++] = value;
            if (filled < 4)
                continue;
            const uint32_t group = slots[0] << 18 | slots[1] << 12 | slots[2] << 6 | slots[3];
            *write++ = uint8_t(group >> 16);
            *write++ = uint8_t(group >> 8);
            *write++ = uint8_t(group);
            filled = 0;
            continue;
        }
        // Padding (or the end): the filled slots give what they can, and decoding stops.
        if (filled >= 2)
            *write++ = uint8_t(slots[0] << 2 | slots[1] >> 4);
        if (filled == 3)
            *write++ = uint8_t(slots[1] << 4 | slots[2] >> 2);
        break;
    }
    const uint32_t count = uint32_t(write - bytes);
    // Text that yields no bytes is a success with the shared empty data, not a failure.
    if (count == 0) {
        ZRMemoryDeallocate(bytes);
        *out = ZRRetain(kZREmptyData);
        return true;
    }
    if (!ZRDataCreateWithBytesAndRelease(bytes, count, out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}
